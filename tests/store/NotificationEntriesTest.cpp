/*
 * Checks how notification blocks in the text of a mode file are counted, read, changed and
 * inserted, and how they are exchanged with the notification classes in the registry. The first
 * fixture sets the text directly and compares it after calls by name or index. The second adds a
 * registry: capturing turns classes into default blocks, and writing copies the values of matching
 * blocks back into the classes. A block's name is the link between the two sides, so several tests
 * guard exact matching, both within the text and across save and load.
 */
#include "store/NotificationEntries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/MemoryFileSystem.h"
#include "support/MemoryRegistry.h"

namespace cwx {
namespace {

using platform::RegistryRoot;

// Builds a block exactly as the code under test inserts it, so whole texts can be compared. Lines
// end in a bare \n here, while the bytes of a saved file have \r\n.
std::wstring block(std::wstring_view name, std::wstring_view options, std::wstring_view duration, std::wstring_view wave) {
    return L"\t<Notification : " + std::wstring(name) + L">\n\t\t<Options : " + std::wstring(options) +
           L">\n\t\t<Duration : " + std::wstring(duration) + L">\n\t\t<Wave : " + std::wstring(wave) + L">\n";
}

// The closing tag matters: it is where a read of an unknown name inserts its block when the text
// has no other block.
std::wstring modeText(const std::wstring& blocks) { return L"<Mode>\n\t<EnableNotifs : 1>\n" + blocks + L"<\\Mode>"; }

// The -7 values appear in no test text, so an output that getNotification failed to set would show
// up as -7 instead of passing for 0.
struct Read {
    int result = 0;
    int options = -7;
    int duration = -7;
    std::wstring wave;
};

class NotificationBlocksTest : public ::testing::Test {
protected:
    // The wave goes in as well as out: it is kept when the block has no Wave field, and it becomes
    // the wave of a block inserted for an unknown name.
    Read read(std::wstring_view name, std::wstring wave = L"") {
        Read r;
        r.wave = std::move(wave);
        r.result = mode.getNotification(name, r.options, r.duration, r.wave);
        return r;
    }

    // Must be declared before mode, which is constructed from it; members are initialised in
    // declaration order.
    test::MemoryFileSystem files;
    TagFile mode{files};
};

TEST_F(NotificationBlocksTest, CountsEveryBlockMarker) {
    // Counting looks for the opening marker alone, without needing a name or a closer. The third
    // marker in the fourth text lacks its last letter and does not count, and a lower-case one is
    // not recognised.
    const std::vector<std::pair<std::wstring, int>> cases{
        {L"", 0},
        {modeText(L""), 0},
        {modeText(block(L"Alarms", L"1", L"0", L"") + block(L"Reminders", L"1", L"0", L"")), 2},
        {L"<Notification<Notification<Notificatio", 2},
        {L"<notification : x>", 0},
    };
    for (const auto& [text, count] : cases) {
        mode.setText(text);
        EXPECT_EQ(mode.countNotifications(), count) << std::string(text.begin(), text.end());
    }
}

TEST_F(NotificationBlocksTest, ReadsTheFieldsOfTheNamedBlock) {
    mode.setText(modeText(block(L"Alarms", L"1073741839", L"45", L"\\Windows\\Alarm1.wav") +
                          block(L"Reminders", L"3", L"5", L"")));
    Read alarms = read(L"Alarms", L"passed in");
    EXPECT_EQ(alarms.result, 0);
    EXPECT_EQ(alarms.options, 1073741839);
    EXPECT_EQ(alarms.duration, 45);
    EXPECT_EQ(alarms.wave, L"\\Windows\\Alarm1.wav");

    // The Wave field is present but empty, so it replaces the passed value; only an absent field
    // would leave it.
    Read reminders = read(L"Reminders", L"passed in");
    EXPECT_EQ(reminders.options, 3);
    EXPECT_EQ(reminders.duration, 5);
    EXPECT_EQ(reminders.wave, L"");
}

TEST_F(NotificationBlocksTest, ABlockIsFoundByItsOwnHeaderOnly) {
    // The name inside a longer class name, in the mode's name or in a wave path is not the block.
    mode.setText(L"<Mode>\n\t<Mode Name : Reminders>\n\t<EnableNotifs : 1>\n" +
                 block(L"Long Reminders", L"2", L"15", L"long.wav") + block(L"Low battery", L"4", L"20", L"Reminders.wav") +
                 block(L"Reminders", L"3", L"5", L"short.wav") + L"<\\Mode>");
    Read r = read(L"Reminders");
    EXPECT_EQ(r.options, 3);
    EXPECT_EQ(r.duration, 5);
    EXPECT_EQ(r.wave, L"short.wav");

    // Setting has to find the same block as reading. A plain text search would stop in Long
    // Reminders or in the wave path of Low battery and change one of those.
    mode.setNotification(L"Reminders", 9, 10, L"new.wav");
    EXPECT_EQ(read(L"Long Reminders").options, 2);
    EXPECT_EQ(read(L"Low battery").wave, L"Reminders.wav");
    EXPECT_EQ(read(L"Reminders").wave, L"new.wav");

    // A name found only outside headers gets its own block.
    const std::wstring before = mode.text();
    // Long is only the beginning of another block's name, so it does not match and the read
    // inserts a fourth block.
    read(L"Long");
    EXPECT_EQ(mode.countNotifications(), 4);
    EXPECT_NE(mode.text(), before);
}

// The search for a field ends where the next block begins. Without that limit Alarms would report
// the duration 5 and wave r.wav of Reminders, and setting Alarms would overwrite them.
TEST_F(NotificationBlocksTest, AFieldMissingFromABlockIsNotTakenFromTheNext) {
    mode.setText(modeText(L"\t<Notification : Alarms>\n\t\t<Options : 9>\n" + block(L"Reminders", L"3", L"5", L"r.wav")));
    Read r = read(L"Alarms", L"passed in");
    EXPECT_EQ(r.options, 9);
    EXPECT_EQ(r.duration, 0);
    EXPECT_EQ(r.wave, L"passed in");

    mode.setNotification(L"Alarms", 1, 2, L"a.wav");
    EXPECT_EQ(read(L"Reminders").duration, 5);
    EXPECT_EQ(read(L"Reminders").wave, L"r.wav");
}

// A missing Duration must not stop the search for the Wave after it. Numbers that are not found
// come back as 0, whereas the wave keeps what the caller passed.
TEST_F(NotificationBlocksTest, AMissingFieldLeavesItsOutputAndThePlaceToLookFrom) {
    mode.setText(modeText(L"\t<Notification : Alarms>\n\t\t<Options : 9>\n\t\t<Wave : a.wav>\n"));
    Read r = read(L"Alarms", L"passed in");
    EXPECT_EQ(r.options, 9);
    EXPECT_EQ(r.duration, 0);
    EXPECT_EQ(r.wave, L"a.wav");

    mode.setText(modeText(L"\t<Notification : Alarms>\n"));
    r = read(L"Alarms", L"passed in");
    EXPECT_EQ(r.options, 0);
    EXPECT_EQ(r.duration, 0);
    EXPECT_EQ(r.wave, L"passed in");
}

// Empty text is the one case here that gives -1. The numbers are still reset to 0, and no block is
// inserted.
TEST_F(NotificationBlocksTest, AnEmptyTextGivesMinusOneAndStaysEmpty) {
    Read r = read(L"Alarms", L"w");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.options, 0);
    EXPECT_EQ(r.duration, 0);
    EXPECT_EQ(mode.text(), L"");
}

// Reading an unknown name changes the text but not the answer: the new block holds 1073741832 and
// 10, while this call still returns 0 for both. Only a later read sees the defaults.
TEST_F(NotificationBlocksTest, AnUnknownNameInsertsADefaultBlock) {
    struct Case {
        const char* what;
        std::wstring before;
        std::wstring after;
    };
    const std::wstring existing = block(L"Reminders", L"3", L"5", L"");
    const std::wstring added = block(L"Alarms", L"1073741832", L"10", L"\\Windows\\Alarm1.wav");
    // The place for a new block is before the first existing one, otherwise before the closing
    // tag. That tag is recognised without its final closer, but not when its name is cut short;
    // with no place found, the text stays as it was and the result is still 0.
    const std::vector<Case> cases{
        {"before the first block", modeText(existing + existing), modeText(added + existing + existing)},
        {"before the closing tag", modeText(L""), modeText(added)},
        {"closing tag cut short", L"<Mode>\n<\\Mod", L"<Mode>\n<\\Mod"},
        {"closing tag without its closer", L"<Mode>\n<\\Mode", L"<Mode>\n" + added + L"<\\Mode"},
        {"neither marker", L"\t<SwitchMode : -1>\n", L"\t<SwitchMode : -1>\n"},
    };
    for (const auto& c : cases) {
        mode.setText(c.before);
        Read r = read(L"Alarms", L"\\Windows\\Alarm1.wav");
        EXPECT_EQ(r.result, 0) << c.what;
        EXPECT_EQ(r.options, 0) << c.what;
        EXPECT_EQ(r.duration, 0) << c.what;
        EXPECT_EQ(r.wave, L"\\Windows\\Alarm1.wav") << c.what;
        EXPECT_EQ(mode.text(), c.after) << c.what;
    }
}

// Indexes start at 0 and follow the order in the text.
TEST_F(NotificationBlocksTest, ReadsTheBlockAtAnIndex) {
    mode.setText(modeText(block(L"Alarms", L"7", L"10", L"a.wav") + block(L"Reminders", L"3", L"0", L"")));
    std::wstring name = L"x";
    std::wstring wave = L"x";
    int options = -1;
    int duration = -1;
    mode.getNotificationAt(1, name, options, duration, wave);
    EXPECT_EQ(name, L"Reminders");
    EXPECT_EQ(options, 3);
    EXPECT_EQ(duration, 0);
    EXPECT_EQ(wave, L"");

    mode.getNotificationAt(0, name, options, duration, wave);
    EXPECT_EQ(name, L"Alarms");
    EXPECT_EQ(options, 7);
    EXPECT_EQ(duration, 10);
    EXPECT_EQ(wave, L"a.wav");

    const std::wstring before = mode.text();
    // An index outside the blocks clears all outputs, the wave included, which differs from a read
    // by name. It also inserts nothing.
    for (int index : {2, 100, -1}) {
        mode.getNotificationAt(index, name, options, duration, wave);
        EXPECT_EQ(name, L"") << index;
        EXPECT_EQ(options, 0) << index;
        EXPECT_EQ(duration, 0) << index;
        EXPECT_EQ(wave, L"") << index;
    }
    EXPECT_EQ(mode.text(), before);
}

TEST_F(NotificationBlocksTest, SetChangesTheNamedBlockOnly) {
    mode.setText(modeText(block(L"Alarms", L"1", L"0", L"a.wav") + block(L"Reminders", L"3", L"5", L"")));
    // The new values are longer than the old ones, so the text after them moves; the Alarms block
    // before them must stay untouched.
    mode.setNotification(L"Reminders", 1073741843, 60, L"\\My Documents\\r.wav");
    EXPECT_EQ(mode.text(), modeText(block(L"Alarms", L"1", L"0", L"a.wav") +
                                    block(L"Reminders", L"1073741843", L"60", L"\\My Documents\\r.wav")));
    // Now the first block shrinks, and the second has to survive the shift. Options are written as
    // a signed decimal number, hence -1.
    mode.setNotification(L"Alarms", -1, 0, L"");
    EXPECT_EQ(mode.text(), modeText(block(L"Alarms", L"-1", L"0", L"") +
                                    block(L"Reminders", L"1073741843", L"60", L"\\My Documents\\r.wav")));
}

// A value is replaced from the second character after the colon up to the closer, the first
// normally being the space. Where the closer follows the colon directly there is no such position,
// so the field is skipped while the others are still set.
TEST_F(NotificationBlocksTest, SetLeavesFieldsWithoutRoomAlone) {
    mode.setText(modeText(L"\t<Notification : Alarms>\n\t\t<Options :>\n\t\t<Duration : 5>\n\t\t<Wave :>\n"));
    mode.setNotification(L"Alarms", 9, 10, L"w");
    EXPECT_EQ(mode.text(), modeText(L"\t<Notification : Alarms>\n\t\t<Options :>\n\t\t<Duration : 10>\n\t\t<Wave :>\n"));

    // One character between colon and closer is room: it stays, the value goes before the closer.
    mode.setText(modeText(L"\t<Notification : Alarms>\n\t\t<Options :1>\n\t\t<Duration :2>\n\t\t<Wave :3>\n"));
    // The 1 takes the place of the usual space: it stays and 9 goes after it, giving 19. In the
    // same way 2 and 10 give 210.
    mode.setNotification(L"Alarms", 9, 10, L"w");
    EXPECT_EQ(mode.text(), modeText(L"\t<Notification : Alarms>\n\t\t<Options :19>\n\t\t<Duration :210>\n\t\t<Wave :3w>\n"));
}

// Setting is stricter than reading: it does not fall back to the closing tag, so in a mode without
// blocks a new name is dropped silently.
TEST_F(NotificationBlocksTest, SetOfANewNameInsertsBeforeTheFirstBlockOnly) {
    const std::wstring existing = block(L"Alarms", L"1", L"0", L"");
    mode.setText(modeText(existing));
    mode.setNotification(L"SMS messages", 5, 15, L"s.wav");
    EXPECT_EQ(mode.text(), modeText(block(L"SMS messages", L"5", L"15", L"s.wav") + existing));

    mode.setText(modeText(L""));
    mode.setNotification(L"SMS messages", 5, 15, L"s.wav");
    EXPECT_EQ(mode.text(), modeText(L""));
}

TEST_F(NotificationBlocksTest, AZeroCharacterEndsANameOrWave) {
    // A zero character written to the file would end it at the next load.
    const std::wstring alarms = block(L"Alarms", L"1", L"0", L"");
    mode.setText(modeText(alarms));
    // The lengths are given so that the zero and the characters after it really reach the call.
    // The name is cut before the search, so it still finds Alarms and no second block appears.
    mode.setNotification(std::wstring(L"Alarms\0x", 8), 5, 15, std::wstring(L"a.wav\0junk", 10));
    EXPECT_EQ(mode.text(), modeText(block(L"Alarms", L"5", L"15", L"a.wav")));

    mode.setText(modeText(alarms));
    mode.setNotification(std::wstring(L"SMS messages\0x", 14), 1, 0, std::wstring(L"s.wav\0j", 7));
    EXPECT_EQ(mode.text(), modeText(block(L"SMS messages", L"1", L"0", L"s.wav") + alarms));

    mode.setText(modeText(alarms));
    // The insertion made by a read cuts both strings as well, so the new block is named Reminders
    // and has the wave r.wav.
    Read r = read(std::wstring(L"Reminders\0x", 11), std::wstring(L"r.wav\0junk", 10));
    EXPECT_EQ(mode.text(), modeText(block(L"Reminders", L"1073741832", L"10", L"r.wav") + alarms));
    EXPECT_EQ(r.options, 0);
}

// Notification classes of the phone, in subkey order.
class NotificationClassesTest : public NotificationBlocksTest {
protected:
    // Passing nullopt leaves the value out altogether, which is not the same as an empty text. The
    // numbers are cast to unsigned as the registry stores them. These preparations do not show up
    // in registry.writes.
    void addClass(std::wstring_view subkey, std::optional<std::wstring> displayName, std::optional<std::wstring> wave,
                  int options = 1, int duration = 0) {
        std::wstring path = std::wstring(notificationsKeyPath) + L"\\" + std::wstring(subkey);
        registry.createKey(RegistryRoot::CurrentUser, path);
        if (displayName)
            registry.put(RegistryRoot::CurrentUser, path, L"", platform::textValue(*displayName));
        if (wave)
            registry.put(RegistryRoot::CurrentUser, path, L"Wave", platform::textValue(*wave));
        registry.put(RegistryRoot::CurrentUser, path, L"Options", platform::dwordValue(static_cast<std::uint32_t>(options)));
        registry.put(RegistryRoot::CurrentUser, path, L"Duration", platform::dwordValue(static_cast<std::uint32_t>(duration)));
    }
    // Covers the cases capture has to tell apart: the Phone subkey, names of three and five
    // characters that are too short, one of six that is just long enough, a class without a wave
    // and one without a display name. Alarms, 123456 and Reminders remain.
    void addTypicalClasses() {
        addClass(L"{A1}", L"Alarms", L"\\Windows\\Alarm1.wav", 15, 5);
        addClass(L"Phone", L"Phone: incoming call", L"\\Windows\\Ring.wav");
        addClass(L"{B2}", L"SMS", L"\\Windows\\Sms.wav");
        addClass(L"{C3}", L"12345", L"five.wav");
        addClass(L"{D4}", L"123456", std::nullopt);
        addClass(L"{E5}", std::nullopt, L"noname.wav");
        addClass(L"{F6}", L"Reminders", L"\\Windows\\Remind.wav");
    }
    std::optional<platform::RegistryValue> valueOf(std::wstring_view subkey, std::wstring_view name) const {
        return registry.value(RegistryRoot::CurrentUser, std::wstring(notificationsKeyPath) + L"\\" + std::wstring(subkey),
                              name);
    }

    test::MemoryRegistry registry;
};

// Each new block goes before the first existing one, so the class read last ends up on top. Only
// name and wave come from the class; the options 15 and duration 5 of Alarms are replaced by the
// defaults.
TEST_F(NotificationClassesTest, CaptureAddsDefaultBlocksInReverseOrderSkippingPhoneAndShortNames) {
    addTypicalClasses();
    mode.setText(modeText(L""));
    EXPECT_EQ(mode.captureNotifications(registry), 3);
    EXPECT_EQ(mode.text(), modeText(block(L"Reminders", L"1073741832", L"10", L"\\Windows\\Remind.wav") +
                                    block(L"123456", L"1073741832", L"10", L"") +
                                    block(L"Alarms", L"1073741832", L"10", L"\\Windows\\Alarm1.wav")));
    EXPECT_EQ(registry.openKeys(), 0);
    EXPECT_TRUE(registry.writes.empty());

    // A second capture finds every block and adds nothing.
    const std::wstring once = mode.text();
    // The result counts the classes that qualify, not the blocks added, so it is 3 again.
    EXPECT_EQ(mode.captureNotifications(registry), 3);
    EXPECT_EQ(mode.text(), once);
}

// The comparison is case-sensitive and covers the whole subkey name. The display name plays no
// part in it, as Phone calls is captured here.
TEST_F(NotificationClassesTest, OnlyTheSubkeyNamedExactlyPhoneIsSkipped) {
    addClass(L"PHONE", L"Phone calls", L"ring.wav");
    addClass(L"Phone2", L"Second line", L"");
    mode.setText(modeText(L""));
    EXPECT_EQ(mode.captureNotifications(registry), 2);
    EXPECT_EQ(mode.countNotifications(), 2);
    EXPECT_NE(mode.text().find(L"<Notification : Phone calls>"), std::wstring::npos);
}

TEST_F(NotificationClassesTest, CaptureWithoutClassesAddsNothing) {
    mode.setText(modeText(L""));
    EXPECT_EQ(mode.captureNotifications(registry), 0);  // no key at all
    registry.createKey(RegistryRoot::CurrentUser, notificationsKeyPath);
    EXPECT_EQ(mode.captureNotifications(registry), 0);  // key without subkeys
    EXPECT_EQ(mode.text(), modeText(L""));
    EXPECT_EQ(registry.openKeys(), 0);
}

// Without a block or a closing tag there is nowhere to insert. The return value does not reveal
// this, so a caller can't take 3 as proof that three blocks exist.
TEST_F(NotificationClassesTest, CaptureIntoATextWithoutPlaceCountsButInsertsNothing) {
    addTypicalClasses();
    mode.setText(L"\t<A : 1>\n");
    EXPECT_EQ(mode.captureNotifications(registry), 3);
    EXPECT_EQ(mode.text(), L"\t<A : 1>\n");
}

TEST_F(NotificationClassesTest, WritesTheFirstMatchingBlockIntoEachClass) {
    addTypicalClasses();
    addClass(L"{G7}", L"Calendar", L"cal.wav", 4, 20);
    // Vanished class has no counterpart in the registry and is ignored. Alarms appears twice, and
    // the earlier block with 45 and a.wav wins over second.wav.
    mode.setText(modeText(block(L"Reminders", L"1073741827", L"0", L"") + block(L"Vanished class", L"5", L"5", L"v.wav") +
                          block(L"Alarms", L"1073741853", L"45", L"\\My Documents\\a.wav") +
                          block(L"Alarms", L"1", L"1", L"second.wav") +
                          block(L"Phone: incoming call", L"-1", L"0", L"r.wav")));
    writeNotificationsToRegistry(mode, registry);

    EXPECT_EQ(valueOf(L"{A1}", L"Options"), platform::dwordValue(1073741853));
    EXPECT_EQ(valueOf(L"{A1}", L"Duration"), platform::dwordValue(45));
    EXPECT_EQ(valueOf(L"{A1}", L"Wave"), platform::textValue(L"\\My Documents\\a.wav"));
    EXPECT_EQ(valueOf(L"{F6}", L"Options"), platform::dwordValue(1073741827));
    EXPECT_EQ(valueOf(L"{F6}", L"Duration"), platform::dwordValue(0));
    EXPECT_EQ(valueOf(L"{F6}", L"Wave"), platform::textValue(L""));  // an empty wave is written, with its zero
    // Phone is skipped when capturing but not when writing, so a block with its display name does
    // reach the class. The -1 arrives as the unsigned value with all bits set.
    EXPECT_EQ(valueOf(L"Phone", L"Options"), platform::dwordValue(0xFFFFFFFFu));
    // Classes without a block keep their values.
    EXPECT_EQ(valueOf(L"{G7}", L"Options"), platform::dwordValue(4));
    EXPECT_EQ(valueOf(L"{G7}", L"Wave"), platform::textValue(L"cal.wav"));

    // The order follows the classes, not the blocks: Reminders comes first in the text but its
    // class {F6} is written last. Within a class it is Options, Duration, Wave, and classes
    // without a block cause no write.
    std::vector<std::wstring> written;
    for (const auto& w : registry.writes)
        written.push_back(w.key + L"|" + w.name);
    const std::wstring base = L"ControlPanel\\Notifications\\";
    EXPECT_EQ(written, (std::vector<std::wstring>{base + L"{A1}|Options", base + L"{A1}|Duration", base + L"{A1}|Wave",
                                                  base + L"Phone|Options", base + L"Phone|Duration", base + L"Phone|Wave",
                                                  base + L"{F6}|Options", base + L"{F6}|Duration", base + L"{F6}|Wave"}));
    EXPECT_EQ(registry.openKeys(), 0);
}

// The text holds a block with an empty name, which must not match a class whose display name is
// absent or empty; otherwise 5, 5 and x would be written into both.
TEST_F(NotificationClassesTest, AClassWithoutDisplayNameTakesNoBlock) {
    addClass(L"{E5}", std::nullopt, L"noname.wav");
    addClass(L"{E6}", L"", L"empty.wav");
    mode.setText(modeText(L"\t<Notification : >\n\t\t<Options : 5>\n\t\t<Duration : 5>\n\t\t<Wave : x>\n"));
    writeNotificationsToRegistry(mode, registry);
    EXPECT_TRUE(registry.writes.empty());
}

// A name that changed on its way through the file would no longer match its class. The classes
// start with options 1 and duration 0, so finding 1073741832 and 10 afterwards proves that
// accented, Cyrillic and very long names came back unchanged.
TEST_F(NotificationClassesTest, CapturedNamesMatchTheirClassesAfterSaveAndLoad) {
    addClass(L"{A1}", L"R\u00E9veil du matin", L"\\Windows\\r\u00E9veil.wav");
    addClass(L"{B2}", L"\u0411\u0443\u0434\u0438\u043B\u044C\u043D\u0438\u043A", L"b.wav");
    addClass(L"{C3}", std::wstring(300, L'N'), std::wstring(300, L'w'));  // long texts are kept whole
    files.put(L"\\m.txt", "<Mode>\r\n\t<EnableNotifs : 1>\r\n<\\Mode>");
    ASSERT_EQ(mode.load(L"\\m.txt"), 1);
    EXPECT_EQ(mode.captureNotifications(registry), 3);
    // Capturing changes only the text in memory; without this call the second TagFile would load
    // the file as it was put.
    mode.save();

    TagFile reread(files);
    ASSERT_EQ(reread.load(L"\\m.txt"), 1);
    writeNotificationsToRegistry(reread, registry);
    for (std::wstring_view subkey : {L"{A1}", L"{B2}", L"{C3}"}) {
        EXPECT_EQ(valueOf(subkey, L"Options"), platform::dwordValue(1073741832)) << std::wstring(subkey).c_str();
        EXPECT_EQ(valueOf(subkey, L"Duration"), platform::dwordValue(10)) << std::wstring(subkey).c_str();
    }
    EXPECT_EQ(valueOf(L"{A1}", L"Wave"), platform::textValue(L"\\Windows\\r\u00E9veil.wav"));
    EXPECT_EQ(valueOf(L"{C3}", L"Wave"), platform::textValue(std::wstring(300, L'w')));
}

// Each value is written independently, so a refused Options does not hold back Duration and Wave
// of the same class or the classes after it.
TEST_F(NotificationClassesTest, FailedWritesAreNotRetriedAndStopNothing) {
    addTypicalClasses();
    registry.failWritesTo(L"Options");
    mode.setText(modeText(block(L"Alarms", L"3", L"45", L"a.wav") + block(L"Reminders", L"7", L"15", L"r.wav")));
    writeNotificationsToRegistry(mode, registry);
    EXPECT_EQ(valueOf(L"{A1}", L"Options"), platform::dwordValue(15));
    EXPECT_EQ(valueOf(L"{A1}", L"Duration"), platform::dwordValue(45));
    EXPECT_EQ(valueOf(L"{F6}", L"Wave"), platform::textValue(L"r.wav"));
    // Two matching classes make six attempts; the two refused Options writes are not recorded,
    // which leaves four.
    EXPECT_EQ(registry.writes.size(), 4u);
}

}  // namespace
}  // namespace cwx
