/*
 * Checks the functions that find and list sound files, run against an in-memory registry and file
 * system that the tests fill themselves. The ring folder is worked out from the Directory value of
 * the Ring category, and listAllRingTones lists that folder together with \Windows. The expected
 * vectors also fix the order of the names.
 */
#include <gtest/gtest.h>

#include "support/MemoryFileSystem.h"
#include "support/MemoryRegistry.h"
#include "ui/editor/SoundLists.h"

namespace cwx::test {
namespace {

using platform::RegistryRoot;

constexpr wchar_t kRing[] = L"\\ControlPanel\\SoundCategories\\Ring";

// The expected folder is the value up to its last backslash, in lower case: \My Documents\My
// Ringtones gives \my documents. If that leaves \windows, as for \Windows\Rings, the answer is
// \windows\rings. Without a backslash the result is empty.
TEST(RingToneFolderTest, IsTheFolderOfTheRingCategorysDirectoryWithWindowsMeaningItsRingsFolder) {
    struct Case {
        std::wstring_view directory, folder;
    };
    for (Case c : {Case{L"\\Windows\\Rings", L"\\windows\\rings"}, Case{L"\\Windows\\Rings\\*.*", L"\\windows\\rings"},
                   Case{L"\\WINDOWS\\", L"\\windows\\rings"},
                   Case{L"\\Storage Card\\Ringtones\\", L"\\storage card\\ringtones"},
                   Case{L"\\My Documents\\My Ringtones", L"\\my documents"}, Case{L"Ringtones", L""},
                   Case{L"", L""}}) {
        MemoryRegistry registry;
        registry.put(RegistryRoot::CurrentUser, kRing, L"Directory", platform::textValue(c.directory));
        EXPECT_EQ(ringToneFolder(registry), c.folder) << std::string(c.directory.begin(), c.directory.end());
    }
}

// A missing category differs from an empty Directory value, which gives an empty folder above.
TEST(RingToneFolderTest, IsTheWindowsRingsFolderWhenTheCategoryIsMissing) {
    MemoryRegistry registry;
    EXPECT_EQ(ringToneFolder(registry), L"\\windows\\rings");
}

TEST(ListRingTonesTest, ListsFilesOfTheExtensionCaseIgnoredButNoFolders) {
    MemoryFileSystem files;
    files.put(L"\\Storage Card\\Tones\\one.WMA", "");
    files.put(L"\\Storage Card\\Tones\\two.wma", "");
    files.put(L"\\Storage Card\\Tones\\three.wav", "");
    // Has no dot, so it does not match .wma.
    files.put(L"\\Storage Card\\Tones\\wma", "");
    // Gives a folder whose own name ends in .wma; neither it nor the file inside is listed.
    files.put(L"\\Storage Card\\Tones\\folder.wma\\four.wma", "");
    EXPECT_EQ(listRingTones(files, L"\\storage card\\tones", L".wma"), (std::vector<std::wstring>{L"one.WMA", L"two.wma"}));
    EXPECT_EQ(listRingTones(files, L"\\storage card\\tones\\", L".wav"), (std::vector<std::wstring>{L"three.wav"}));
    EXPECT_TRUE(listRingTones(files, L"\\nowhere", L".wma").empty());
}

TEST(ListRingTonesTest, TheEmptyFolderIsTheRoot) {
    MemoryFileSystem files;
    files.put(L"\\top.mid", "");
    files.put(L"\\Windows\\deep.mid", "");
    EXPECT_EQ(listRingTones(files, L"", L".mid"), (std::vector<std::wstring>{L"top.mid"}));
}

TEST(ListRingTonesTest, EveryToneComesFromWindowsWmaAndEveryKindInTheRingFolder) {
    MemoryFileSystem files;
    MemoryRegistry registry;
    registry.put(RegistryRoot::CurrentUser, kRing, L"Directory", platform::textValue(L"\\My Tones\\*.*"));
    for (std::wstring_view name : {L"a.wma", L"b.wav", L"c.mp3", L"d.mid", L"e.mmf", L"f.m4a", L"g.aac", L"h.ogg"})
        files.put(L"\\My Tones\\" + std::wstring(name), "");
    // From \Windows the .wma file comes first and the .wav is left out; h.ogg shows that the ring
    // folder is filtered by extension too.
    files.put(L"\\Windows\\w.wma", "");
    files.put(L"\\Windows\\w.wav", "");
    EXPECT_EQ(listAllRingTones(files, registry),
              (std::vector<std::wstring>{L"w.wma", L"a.wma", L"b.wav", L"c.mp3", L"d.mid", L"e.mmf", L"f.m4a", L"g.aac"}));
}

TEST(ListSystemSoundsTest, AreTheWindowsWavesLowerCasedWithoutExtension) {
    MemoryFileSystem files;
    files.put(L"\\Windows\\Alarm1.wav", "");
    files.put(L"\\Windows\\SMS.WAV", "");
    // Left out for its extension, and ring.wav for lying in a subfolder.
    files.put(L"\\Windows\\tone.wma", "");
    files.put(L"\\Windows\\Rings\\ring.wav", "");
    EXPECT_EQ(listSystemSounds(files), (std::vector<std::wstring>{L"alarm1", L"sms"}));
}

}  // namespace
}  // namespace cwx::test
