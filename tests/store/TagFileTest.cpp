/*
 * Checks how TagFile holds a settings file as one wide text, finds and changes its "<Key : value>"
 * entries and writes the text back. load() fills the text from an in-memory file system, get() and
 * set() work on that text alone, and save() compares it with the disk and writes only if the bytes
 * differ. The fixture shares the file system with the TagFile, so tests can look at the stored
 * bytes and count the writes. The last test covers installFolder, which needs no TagFile.
 */
#include "store/TagFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/WideText.h"
#include "support/MemoryFileSystem.h"

namespace cwx {
namespace {

constexpr std::wstring_view kPath = L"\\Data\\file.txt";

// The bytes of a literal, zero bytes included.
template <std::size_t N>
std::string bytesOf(const char (&literal)[N]) {
    // N includes the terminating zero, hence N - 1. Building the string from the pointer alone
    // would stop at the first zero byte inside the literal.
    return std::string(literal, N - 1);
}

class TagFileTest : public ::testing::Test {
protected:
    // Loads a file holding exactly these bytes.
    TagFile& loaded(std::string bytes) {
        // The bytes must not be empty or above the size limit, or load() returns 0 and the check
        // below fails.
        files.put(kPath, std::move(bytes));
        EXPECT_EQ(file.load(kPath), 1);
        return file;
    }
    // A missing file gives a text that no test expects, so the comparison fails with a readable
    // message.
    std::string onDisk() const { return files.content(kPath).value_or("<missing>"); }

    // Has to be declared before the TagFile, which is built with a reference to it: members are
    // initialised in the order of declaration.
    test::MemoryFileSystem files;
    TagFile file{files};
};

struct GetCase {
    const char* what;
    std::string bytes;
    std::wstring key;
    std::wstring expected;
};

TEST_F(TagFileTest, GetReadsBetweenTheBlankAfterTheColonAndTheNextCloser) {
    // The value starts two characters after the colon, whatever stands between. So ":x42>" gives
    // "42", and ":7>" gives nothing because the 7 takes the place of the blank. It ends at the
    // first ">" on the same line; an entry without one counts as missing. The key has to match
    // from the "<" up to the blank before the colon.
    const std::vector<GetCase> cases{
        {"plain value", "\t<Ring Mode : av0pw3r>\n", L"Ring Mode", L"av0pw3r"},
        {"trailing blank kept", "\t<Ring Tone : mystic >\n", L"Ring Tone", L"mystic "},
        {"empty value", "\t<Sim Code : >\n", L"Sim Code", L""},
        {"colons inside the value", "\t<Switch Time : 7:30 12:45>\n", L"Switch Time", L"7:30 12:45"},
        {"cut at the first closer", "\t<Ring Mode : a>b>\n", L"Ring Mode", L"a"},
        {"one character right after the colon", "\t<Sound :7>\n", L"Sound", L""},
        {"nothing between colon and closer", "\t<Sound :>\n", L"Sound", L""},
        {"character after the colon skipped whatever it is", "\t<Sound :x42>\n", L"Sound", L"42"},
        {"no match inside a longer key", "\t<ACBrightness : 7>\n", L"Brightness", L""},
        {"longer key first, exact key later", "\t<BatteryTimeoutAC : 30>\n\t<BatteryTimeout : 60>\n", L"BatteryTimeout",
         L"60"},
        {"first of two entries", "\t<Sound : 1>\n\t<Sound : 2>\n", L"Sound", L"1"},
        {"letter case matters", "\t<Ring Mode : x>\n", L"ring mode", L""},
        {"CR LF line ends", "<Mode>\r\n\t<A : 1>\r\n\t<B : 2>\r\n<\\Mode>", L"B", L"2"},
        {"no closer anywhere after", "\t<Sound : 7\n", L"Sound", L""},
        {"closer inside the key", "\t<a>b : 7>\n", L"a>b", L""},
        {"8-bit characters", "\t<Mode Name : R\xE9veil>\n", L"Mode Name", L"R\u00E9veil"},
        {"bytes after a zero byte are read", bytesOf("\t<A : 1>\n\0\t<B : 2>\n"), L"B", L"2"},
        {"a closer on a later line does not close an entry", "\t<A : 1\n\t<B : 2>\n", L"A", L""},
        {"the entry after one without closer", "\t<A : 1\n\t<B : 2>\n", L"B", L"2"},
    };
    for (const auto& c : cases) {
        loaded(c.bytes);
        EXPECT_EQ(file.get(c.key), c.expected) << c.what;
    }
}

TEST_F(TagFileTest, DefaultToKeyGivesTheKeyOnlyWhenTheEntryIsMissing) {
    loaded("\t<Cancel : Annuler>\n\t<Empty : >\n\t<Open : x\n");
    EXPECT_EQ(file.get(L"Quit", DefaultToKey::Yes), L"Quit");
    EXPECT_EQ(file.get(L"Open", DefaultToKey::Yes), L"Open");  // no closer
    EXPECT_EQ(file.get(L"Cancel", DefaultToKey::Yes), L"Annuler");
    // An entry that is present but empty stays empty; the default is for missing entries.
    EXPECT_EQ(file.get(L"Empty", DefaultToKey::Yes), L"");
    EXPECT_EQ(file.get(L"Quit"), L"");
}

struct SetCase {
    const char* what;
    std::wstring before;
    std::wstring key;
    std::wstring value;
    std::wstring after;
};

TEST_F(TagFileTest, SetReplacesTheFirstValueOrInsertsBeforeTheMarkers) {
    // Only the first line of the block is a marker; the options line goes along with it.
    const std::wstring block = L"\t<Notification : Alarms>\n\t\t<Options : 1>\n";
    // A key that is found has its text replaced from the second character after the colon up to
    // the first closer. A missing key becomes a new line before the SwitchMode line and before the
    // first Notification line, whichever of them exist; with neither, the text stays as it is. An
    // entry like "<A :7>" has no old value to replace, so the new one goes in front of the closer
    // and gives "<A :7v>".
    const std::vector<SetCase> cases{
        {"fills an empty value", L"\t<Sim Code : >\n", L"Sim Code", L"1234", L"\t<Sim Code : 1234>\n"},
        {"grows", L"\t<A : 1>\n\t<B : 2>\n", L"A", L"12345", L"\t<A : 12345>\n\t<B : 2>\n"},
        {"shrinks to empty", L"\t<A : 12345>\n", L"A", L"", L"\t<A : >\n"},
        {"keeps what follows an inner closer", L"\t<A : x>y>\n", L"A", L"new", L"\t<A : new>y>\n"},
        {"leaves an entry without room alone", L"\t<A :>\n", L"A", L"v", L"\t<A :>\n"},
        {"one character after the colon stays, the value goes before the closer", L"\t<A :7>\n", L"A", L"v",
         L"\t<A :7v>\n"},
        {"leaves an entry without closer alone", L"\t<A : 1\n", L"A", L"v", L"\t<A : 1\n"},
        {"keeps the entry after one without closer", L"\t<A : 1\n\t<B : 2>\n", L"A", L"v", L"\t<A : 1\n\t<B : 2>\n"},
        {"changes only the first of two", L"\t<A : 1>\n\t<A : 2>\n", L"A", L"9", L"\t<A : 9>\n\t<A : 2>\n"},
        {"no exact key inside a longer one", L"\t<ACBrightness : 7>\n", L"Brightness", L"1", L"\t<ACBrightness : 7>\n"},
        {"writes colons and blanks unchanged", L"\t<Switch Time : >\n", L"Switch Time", L"7:30 1 %s",
         L"\t<Switch Time : 7:30 1 %s>\n"},
        {"empty key does nothing", L"\t<SwitchMode : -1>\n", L"", L"v", L"\t<SwitchMode : -1>\n"},
        {"missing key without markers", L"<Mode>\n\t<A : 1>\n<\\Mode>", L"B", L"2", L"<Mode>\n\t<A : 1>\n<\\Mode>"},
        {"missing key before the SwitchMode line", L"<Calmwise>\n\t<SwitchOption : 1>\n\t<SwitchMode : -1>\n<\\Calmwise>",
         L"New", L"5", L"<Calmwise>\n\t<SwitchOption : 1>\n\t<New : 5>\n\t<SwitchMode : -1>\n<\\Calmwise>"},
        {"missing key before the first block", L"<Mode>\n\t<A : 1>\n" + block + block + L"<\\Mode>", L"B", L"2",
         L"<Mode>\n\t<A : 1>\n\t<B : 2>\n" + block + block + L"<\\Mode>"},
        {"both markers get a copy each", L"\t<SwitchMode : -1>\n" + block, L"B", L"2",
         L"\t<B : 2>\n\t<SwitchMode : -1>\n\t<B : 2>\n" + block},
        // An entry stays on its line: a line break or a zero character ends the key or value.
        {"a zero character ends the value", L"\t<A : 1>\n\t<B : 2>\n", L"A", std::wstring(L"9\0lost", 6),
         L"\t<A : 9>\n\t<B : 2>\n"},
        {"a zero character ends the key", L"\t<A : 1>\n", std::wstring(L"A\0B", 3), L"9", L"\t<A : 9>\n"},
        {"a zero character ends a new entry", L"\t<SwitchMode : -1>\n", std::wstring(L"New\0er", 6),
         std::wstring(L"x\0y", 3), L"\t<New : x>\n\t<SwitchMode : -1>\n"},
        {"a line break ends the value", L"\t<A : 1>\n\t<B : 2>\n", L"A", L"9\nlost", L"\t<A : 9>\n\t<B : 2>\n"},
        {"a carriage return ends the value", L"\t<A : 1>\n", L"A", L"9\r\n", L"\t<A : 9>\n"},
        {"a value that starts with a line break is empty", L"\t<A : 1>\n", L"A", L"\n1", L"\t<A : >\n"},
        {"a line break ends the key", L"\t<A : 1>\n", L"A\nB", L"9", L"\t<A : 9>\n"},
        {"a line break ends a new entry", L"\t<SwitchMode : -1>\n", L"New\r\n\t<Old", L"x\ny",
         L"\t<New : x>\n\t<SwitchMode : -1>\n"},
    };
    for (const auto& c : cases) {
        // Sets the text directly, so no file is involved and the comparison sees the text before
        // save() changes its line ends.
        file.setText(c.before);
        file.set(c.key, c.value);
        EXPECT_EQ(file.text(), c.after) << c.what;
    }
}

// A value given with a line break (typed, pasted, read from elsewhere) would leave its entry
// without a ">" on its line: nothing could read it back, and later sets of the key would do
// nothing. What is set is read back, also after a save and a load.
TEST_F(TagFileTest, WhatIsSetIsReadBackEvenWhenTheValueHoldsALineBreak) {
    loaded(bytesOf("<Mode>\r\n\t<Mode Name : Mute>\r\n\t<Sound : 7>\r\n\0<\\Mode>"));
    // Each pair is the value given and the part before its first line break, which is what has to
    // come back.
    const std::pair<std::wstring, std::wstring> cases[] = {{L"Quiet\nhours", L"Quiet"}, {L"\r\n", L""}, {L"A\rB", L"A"}};
    for (const auto& [value, kept] : cases) {
        file.set(L"Mode Name", value);
        EXPECT_EQ(file.get(L"Mode Name"), kept);
        EXPECT_EQ(file.get(L"Sound"), L"7");
        file.set(L"Mode Name", L"Mute");
        EXPECT_EQ(file.get(L"Mode Name"), L"Mute") << "the entry can still be changed";
        // The entry holds "Mute" again at this point, so the value with the line break is set once
        // more for the save to carry it.
        file.set(L"Mode Name", value);
        file.save();
        // A fresh object knows only what is on disk, so text still held by the first one cannot
        // hide a loss.
        TagFile reread(files);
        ASSERT_EQ(reread.load(kPath), 1);
        EXPECT_EQ(reread.get(L"Mode Name"), kept);
        EXPECT_EQ(reread.get(L"Sound"), L"7");
    }
}

TEST_F(TagFileTest, TheFirstOfTwoInsertedCopiesIsTheOneReadAndChanged) {
    file.setText(L"\t<SwitchMode : -1>\n\t<Notification : Alarms>\n");
    file.set(L"B", L"2");
    // The first set() inserted two copies, one before each marker. Now the key exists, so only the
    // first copy changes and the one before the Notification line stays at 2.
    file.set(L"B", L"3");
    EXPECT_EQ(file.get(L"B"), L"3");
    EXPECT_EQ(file.text(), L"\t<B : 3>\n\t<SwitchMode : -1>\n\t<B : 2>\n\t<Notification : Alarms>\n");
}

TEST_F(TagFileTest, LoadFailsWithEmptyTextButKeepsThePath) {
    files.put(L"\\Data\\empty.txt", "");
    files.put(L"\\Data\\locked.txt", "\t<A : 1>\n");
    // In MemoryFileSystem this mark makes reading fail too, which is what the test needs.
    files.makeReadOnly(L"\\Data\\locked.txt");
    for (std::wstring_view path : {L"\\Data\\missing.txt", L"\\Data\\empty.txt", L"\\Data\\locked.txt", L"\\Data"}) {
        // Old text is put in place first, to show that a failed load clears it.
        file.setText(L"\t<SwitchMode : 1>\n");
        EXPECT_EQ(file.load(path), 0) << std::wstring(path).c_str();
        EXPECT_EQ(file.text(), L"");
        EXPECT_EQ(file.path(), path);
        file.set(L"A", L"1");  // no marker in an empty text: nothing to insert before
        EXPECT_EQ(file.text(), L"");
    }
    EXPECT_EQ(files.writeCount, 0);
}

TEST_F(TagFileTest, ZeroBytesAreKeptThroughLoadAndSave) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"first", bytesOf("\0<Calmwise>\r\n\t<A : 1>\r\n<\\Calmwise>")},
        {"in the middle", bytesOf("<Calmwise>\r\n\t<A : 1>\0\r\n\0\0\t<B : 2>\r\n<\\Calmwise>")},
        {"inside a value", bytesOf("\t<A : 1\0x>\r\n\t<B : 2>\r\n")},
    };
    for (const auto& c : cases) {
        loaded(c.bytes);
        // load() keeps one character for each byte, carriage returns and zeros included, so the
        // sizes are equal.
        EXPECT_EQ(file.text().size(), c.bytes.size()) << c.what;
        // The first case has no B entry and gives the key back; in the others B stands behind a
        // zero byte and has to be found.
        EXPECT_EQ(file.get(L"B", DefaultToKey::Yes), c.bytes.find("<B :") != std::string::npos ? L"2" : L"B") << c.what;
        file.save();
        EXPECT_EQ(onDisk(), c.bytes) << c.what;
    }
    // Starts again from the first case, as the loop left the last one loaded. The zero byte ahead
    // of the first tag has to survive a change further on.
    loaded(cases[0].bytes);
    EXPECT_EQ(file.get(L"A"), L"1");
    file.set(L"A", L"7");
    file.save();
    EXPECT_EQ(onDisk(), bytesOf("\0<Calmwise>\r\n\t<A : 7>\r\n<\\Calmwise>"));
}

TEST_F(TagFileTest, AFileLargerThanTheLimitIsNotRead) {
    std::string line = "\t<Key : value>\r\n";
    std::string big;
    // Adds 16 bytes a turn while the size is still within the limit, so the text ends at most 16
    // bytes above it.
    while (big.size() <= maxSettingsFileBytes)
        big += line;
    files.put(kPath, big);
    EXPECT_EQ(file.load(kPath), 0);
    EXPECT_EQ(file.loadResult(), LoadResult::TooLarge);
    EXPECT_EQ(file.text(), L"");
    // The text is empty after the refused load. Writing it out would wipe a file that was only too
    // large to read.
    file.save();
    EXPECT_EQ(onDisk(), big);

    // Exactly the limit is still accepted. The cut may fall inside an entry, which does not matter
    // because load() does not check the form of the text.
    big.resize(maxSettingsFileBytes);
    files.put(kPath, big);
    EXPECT_EQ(file.load(kPath), 1);
    EXPECT_EQ(file.loadResult(), LoadResult::Loaded);
}

TEST_F(TagFileTest, LoadTellsWhyNothingWasLoaded) {
    files.put(L"\\Data\\empty.txt", "");
    EXPECT_EQ(file.load(L"\\Data\\empty.txt"), 0);
    EXPECT_EQ(file.loadResult(), LoadResult::Empty);
    // A later load replaces the result of the one before; the return value is 0 both times and
    // cannot tell the cases apart.
    EXPECT_EQ(file.load(L"\\Data\\missing.txt"), 0);
    EXPECT_EQ(file.loadResult(), LoadResult::Missing);
}

TEST_F(TagFileTest, LoadLeavesTheFileAsItWas) {
    loaded("\t<A : 1>\r\n");
    file.set(L"A", L"2");
    // close() drops the change without writing it; only save() touches the file.
    file.close();
    EXPECT_EQ(onDisk(), "\t<A : 1>\r\n");
    EXPECT_EQ(files.writeCount, 0);
}

TEST_F(TagFileTest, SaveWritesCrLfWithoutDoublingCarriageReturns) {
    // Holds three kinds of line end: CR LF, a bare LF, and CR CR LF. Each has to come out as a
    // single CR LF.
    loaded("<Mode>\r\n\t<A : 1>\r\n\t<B : 2>\n\t<C : 3>\r\r\n<\\Mode>");
    EXPECT_EQ(file.get(L"A"), L"1");
    file.set(L"A", L"22");
    file.save();
    EXPECT_EQ(onDisk(), "<Mode>\r\n\t<A : 22>\r\n\t<B : 2>\r\n\t<C : 3>\r\n<\\Mode>");
    // The text is kept after save and a second round trip changes nothing.
    EXPECT_EQ(file.get(L"B"), L"2");
    ASSERT_EQ(file.load(kPath), 1);
    // The first save already put the text in its final form, so this one has to leave the same
    // bytes.
    file.save();
    EXPECT_EQ(onDisk(), "<Mode>\r\n\t<A : 22>\r\n\t<B : 2>\r\n\t<C : 3>\r\n<\\Mode>");
}

TEST_F(TagFileTest, SaveKeepsEightBitCharactersAndMarksWiderOnes) {
    loaded("\t<A : \xE9\xFF\x01>\n");
    file.set(L"B", L"");  // no marker: no change
    file.set(L"A", L"\u00E9\u0416\xFF");
    file.save();
    // Each character becomes one byte. U+00E9 and U+00FF fit and are kept; U+0416 does not and
    // turns into a question mark, so it cannot be read back later.
    EXPECT_EQ(onDisk(), "\t<A : \xE9?\xFF>\r\n");
}

TEST_F(TagFileTest, EmptyTextWritesNothing) {
    files.put(kPath, "keep");
    // Makes the load fail although the file has content, leaving an empty text next to a file
    // worth keeping.
    files.makeReadOnly(kPath);
    EXPECT_EQ(file.load(kPath), 0);
    file.save();
    EXPECT_EQ(files.writeCount, 0);

    TagFile other(files);
    other.load(L"\\Data\\other.txt");
    other.save();
    EXPECT_FALSE(files.content(L"\\Data\\other.txt"));

    // The text is not empty here, but save() takes carriage returns out and nothing is left to
    // write.
    other.setText(L"\r\r");  // nothing but carriage returns
    other.save();
    EXPECT_FALSE(files.content(L"\\Data\\other.txt"));

    files.put(L"\\Data\\third.txt", "\t<A : 1>\n");
    other.load(L"\\Data\\third.txt");
    // After close() the text is empty, so the save that follows has to leave the file alone.
    other.close();
    EXPECT_EQ(other.text(), L"");
    other.save();
    EXPECT_EQ(files.content(L"\\Data\\third.txt"), "\t<A : 1>\n");
    EXPECT_EQ(files.writeCount, 0);
}

TEST_F(TagFileTest, SavingTheBytesTheFileHoldsAlreadyWritesNothing) {
    loaded("<Mode>\r\n\t<A : 1>\r\n<\\Mode>");
    file.set(L"A", L"1");
    // Setting the value it already had gives the same bytes. Skipping the write still counts as
    // success.
    EXPECT_TRUE(file.save());
    EXPECT_EQ(files.writeCount, 0);
    // Bytes that differ only where the file has bare line feeds are written in the file's form.
    files.put(kPath, "\t<A : 1>\n");
    ASSERT_EQ(file.load(kPath), 1);
    EXPECT_TRUE(file.save());
    EXPECT_EQ(files.writeCount, 1);
    EXPECT_EQ(onDisk(), "\t<A : 1>\r\n");
    // Changed meanwhile by someone else: the text is written over it.
    files.put(kPath, "\t<A : 9>\r\n");
    // The comparison is with the file as it is now, not as it was loaded, so the foreign change is
    // noticed and replaced.
    EXPECT_TRUE(file.save());
    EXPECT_EQ(onDisk(), "\t<A : 1>\r\n");
    // put() is not counted as a write, so the two are the two saves that found a difference.
    EXPECT_EQ(files.writeCount, 2);
}

TEST_F(TagFileTest, AFailedSaveLeavesTheOldFile) {
    loaded("\t<A : 1>\r\n");
    file.set(L"A", L"2");
    files.failWrites(true);
    EXPECT_FALSE(file.save());
    EXPECT_EQ(onDisk(), "\t<A : 1>\r\n");
    // The change stays in the text after a failed save, so the caller can save again.
    EXPECT_EQ(file.get(L"A"), L"2");

    TagFile nowhere(files);
    nowhere.load(L"\\No Such Folder\\x.txt");
    nowhere.setText(L"\t<A : 1>\n");
    // Writes work again from here, so the missing folder is the only reason left for the save to
    // fail.
    files.failWrites(false);
    nowhere.save();
    EXPECT_FALSE(files.content(L"\\No Such Folder\\x.txt"));
}

TEST_F(TagFileTest, ALargeFileGrowsAndIsSavedWhole) {
    std::string bytes = "<Mode>\r\n";
    for (int i = 0; i < 4000; ++i)
        bytes += "\t<Key" + std::to_string(i) + " : value number " + std::to_string(i) + ">\r\n";
    bytes += "\t<Notification : Alarms>\r\n<\\Mode>";
    ASSERT_GT(bytes.size(), 100000u);
    loaded(bytes);
    EXPECT_EQ(file.get(L"Key3999"), L"value number 3999");

    // Grows one value from 17 to 3000 characters close to the end of the text, so what follows has
    // to move without loss.
    file.set(L"Key3999", std::wstring(3000, L'x'));
    file.set(L"Added", L"at the end");
    file.save();

    std::string expected = bytes;
    auto at = expected.find("value number 3999");
    // "value number 3999" is 17 characters long; the count has to change along with the text
    // searched for.
    expected.replace(at, 17, std::string(3000, 'x'));
    // A new entry goes before the Notification marker, not at the end of the text, and its line
    // also ends in CR LF once saved.
    expected.insert(expected.find("\t<Notification"), "\t<Added : at the end>\r\n");
    EXPECT_EQ(onDisk(), expected);
}

TEST_F(TagFileTest, JunkLoadsAndSavesWithoutLoss) {
    // Markers cut short, loose colons and closers, then every byte but zero, CR and LF in a
    // scrambled order.
    const std::string head = "<<: >>\t<Notificatio :<SwitchMod : ::>";
    std::string junk = head;
    for (int i = 0; i < 5000; ++i) {
        // 37 is odd, so the sequence 11, 48, 85 and so on reaches all 256 byte values before it
        // repeats.
        auto b = static_cast<unsigned char>((i * 37 + 11) % 256);
        if (b != 0 && b != '\r' && b != '\n')
            junk.push_back(static_cast<char>(b));
    }
    loaded(junk);
    // The "<" right after the colon sits where the blank belongs and is skipped; the value then
    // runs on to the first closer, across the start of the next tag.
    EXPECT_EQ(file.get(L"Notificatio"), L"SwitchMod : ::");
    EXPECT_EQ(file.get(L"SwitchMod"), L"::");
    for (std::wstring_view key : {L"", L":", L">", L"<", L" ", L"Notification", L"SwitchMode", L"\xFF"}) {
        EXPECT_EQ(file.get(key, DefaultToKey::Yes), key);
        file.set(key, L"x");  // no entry of these keys and no marker to insert before
    }
    int options = 0;
    int duration = 0;
    std::wstring name;
    std::wstring wave;
    EXPECT_EQ(file.countNotifications(), 0);
    // Asking for an entry when there are none has to leave the name empty.
    file.getNotificationAt(0, name, options, duration, wave);
    EXPECT_EQ(name, L"");
    file.set(L"SwitchMod", L"");
    file.save();
    std::string expected = junk;
    // The head ends in "::>". Starting three from its end and erasing two takes out the old value
    // and leaves the closer.
    expected.erase(head.size() - 3, 2);
    EXPECT_EQ(onDisk(), expected);
}

TEST_F(TagFileTest, JunkRoundTripIsByteExactWhenNothingChanges) {
    std::string junk;
    // CR and LF are left out because save() rewrites line ends, so text holding them need not come
    // back byte for byte.
    for (int i = 1; i < 256; ++i)
        if (i != '\r' && i != '\n')
            junk.push_back(static_cast<char>(i));
    loaded(junk);
    EXPECT_EQ(file.text(), widenBytes(junk));
    file.save();
    EXPECT_EQ(onDisk(), junk);
}

TEST(InstallFolderTest, CutsAtTheLastBackslash) {
    // Only a backslash separates folders here, so a path with forward slashes has no folder. The
    // cut is at the last one even when nothing follows it.
    const std::vector<std::pair<std::wstring, std::wstring>> cases{
        {L"\\Program Files\\CWXTools\\CWXTools.exe", L"\\Program Files\\CWXTools"},
        {L"\\CWXTools.exe", L""},
        {L"CWXTools.exe", L""},
        {L"", L""},
        {L"\\a\\b\\", L"\\a\\b"},
        {L"/unix/style/path.exe", L""},
    };
    for (const auto& [module, folder] : cases)
        EXPECT_EQ(installFolder(module), folder) << std::string(module.begin(), module.end());
}

}  // namespace
}  // namespace cwx
