/*
 * Checks the device's file system, which maps backslash paths without regard to case onto a host
 * folder and keeps them inside it. Each test gets a fresh temporary folder with the root "fs" and,
 * beside it, a folder "outside" that no device path may reach. Operations go through
 * DeviceFileSystem, and many results are then checked directly on the host, so a mistake in the
 * path lookup cannot hide itself. Failures show as false or an empty optional.
 */
#include "device/core/DeviceFileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "TempFolder.h"

namespace cwx::device {
namespace {

namespace fs = std::filesystem;

class DeviceFileSystemTest : public ::testing::Test {
protected:
    // The comma expression creates the root folder before files is constructed on it. This relies
    // on the members being declared in the order temp, root, files.
    DeviceFileSystemTest() : root(temp.path() / "fs"), files((fs::create_directories(root), root)) {
        fs::create_directories(root / "Windows" / "Rings");
        std::ofstream(root / "Windows" / "Rings" / "Classic.wav") << "tone";
        fs::create_directories(temp.path() / "outside");
        std::ofstream(temp.path() / "outside" / "secret.txt") << "secret";
    }
    // Reads through the host, past the class under test. A file that cannot be opened gives an
    // empty string.
    std::string hostContent(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    test::TempFolder temp;
    fs::path root;
    DeviceFileSystem files;
};

TEST_F(DeviceFileSystemTest, LooksUpEachComponentWithoutRegardToCase) {
    // The last path has no leading backslash and still starts at the root.
    for (const wchar_t* path : {L"\\Windows\\Rings\\Classic.wav", L"\\WINDOWS\\rings\\classic.WAV", L"windows\\Rings\\CLASSIC.wav"}) {
        SCOPED_TRACE(std::string(path, path + std::wcslen(path)));
        EXPECT_EQ(files.readFile(path), "tone");
        // Compared with the canonical root, because the temporary folder may itself be reached
        // through a link.
        EXPECT_EQ(files.hostPath(path), fs::canonical(root) / "Windows" / "Rings" / "Classic.wav");
    }
}

TEST_F(DeviceFileSystemTest, NewComponentsKeepTheCaseGiven) {
    // The existing parent is found as "Windows" although it is asked for in lower case; only the
    // new last component takes its spelling from the caller.
    ASSERT_TRUE(files.createDirectory(L"\\windows\\MyFolder"));
    ASSERT_TRUE(files.writeFile(L"\\WINDOWS\\myfolder\\New File.TXT", "x"));
    EXPECT_TRUE(fs::is_regular_file(root / "Windows" / "MyFolder" / "New File.TXT"));
    // Writing again under another case replaces the same file and keeps its first name.
    ASSERT_TRUE(files.writeFile(L"\\windows\\MYFOLDER\\new file.txt", "y"));
    auto entries = files.listDirectory(L"\\Windows\\MyFolder");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, L"New File.TXT");
    EXPECT_EQ(files.readFile(L"\\Windows\\MyFolder\\New File.TXT"), "y");
}

TEST_F(DeviceFileSystemTest, RefusesPathsThatLeaveTheFileSystem) {
    fs::create_symlink(temp.path() / "outside", root / "Link");
    fs::create_symlink(temp.path() / "outside" / "secret.txt", root / "secret.txt");
    // In turn: climbing out with "..", going through a linked folder to existing and to new names,
    // a link to a single file, and forms that are not device paths at all. "\.\Windows" would stay
    // inside, yet a "." component is refused as well.
    for (const wchar_t* path : {L"\\..\\outside\\secret.txt", L"\\Windows\\..\\..\\outside\\secret.txt",
                                L"\\Link\\secret.txt", L"\\LINK\\Secret.TXT", L"\\Link\\new.txt", L"\\link\\new\\deeper.txt",
                                L"\\secret.txt", L"\\SECRET.txt",
                                L"/etc/passwd", L"C:\\Windows", L"\\.\\Windows"}) {
        SCOPED_TRACE(std::string(path, path + std::wcslen(path)));
        EXPECT_FALSE(files.hostPath(path));
        EXPECT_FALSE(files.readFile(path));
        EXPECT_FALSE(files.writeFile(path, "overwritten"));
        EXPECT_FALSE(files.deleteFile(path));
    }
    // Looks from the host side, since a refused call could still have changed or created something
    // outside.
    EXPECT_EQ(hostContent(temp.path() / "outside" / "secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(temp.path() / "outside" / "new.txt"));
    auto entries = files.listDirectory(L"\\");
    ASSERT_TRUE(entries);
    for (const auto& entry : *entries)
        EXPECT_NE(entry.name, L"secret.txt") << "a link out of the file system is not listed";
}

TEST_F(DeviceFileSystemTest, AllowsLinksThatStayInside) {
    fs::create_symlink(root / "Windows", root / "Win");
    fs::create_symlink(root / "Windows" / "Rings" / "Classic.wav", root / "Tone.wav");
    for (const wchar_t* path : {L"\\win\\rings\\classic.wav", L"\\Win\\Rings\\Classic.wav", L"\\Tone.wav", L"\\tone.WAV"}) {
        SCOPED_TRACE(std::string(path, path + std::wcslen(path)));
        EXPECT_EQ(files.readFile(path), "tone");
    }
    // Writing through the link puts the file into the folder the link leads to.
    EXPECT_TRUE(files.writeFile(L"\\Win\\Rings\\New.wav", "new"));
    EXPECT_EQ(hostContent(root / "Windows" / "Rings" / "New.wav"), "new");
}

// Paths are resolved to their real location, so the root has to be resolved too; otherwise each
// file under the alias would seem to lie outside it.
TEST_F(DeviceFileSystemTest, ARootNamedThroughALinkIsTheFolderItLeadsTo) {
    fs::create_directory_symlink(root, temp.path() / "alias");
    DeviceFileSystem aliased(temp.path() / "alias");
    EXPECT_EQ(aliased.hostPath(L"\\windows\\RINGS\\classic.wav"), fs::canonical(root) / "Windows" / "Rings" / "Classic.wav");
    EXPECT_EQ(aliased.readFile(L"\\Windows\\Rings\\Classic.wav"), "tone");
    EXPECT_TRUE(aliased.writeFile(L"\\Windows\\Written.txt", "w"));
    EXPECT_EQ(hostContent(root / "Windows" / "Written.txt"), "w");
}

TEST_F(DeviceFileSystemTest, ReadFileRefusesFoldersMissingAndReadOnlyFiles) {
    std::ofstream(root / "ReadOnly.txt") << "locked";
    ::chmod((root / "ReadOnly.txt").c_str(), 0444);
    EXPECT_FALSE(files.readFile(L"\\Windows"));
    EXPECT_FALSE(files.readFile(L"\\Missing.txt"));
    // readFile treats a read-only file as a failure although its bytes could be read; readContent
    // below is the call that returns them.
    EXPECT_FALSE(files.readFile(L"\\ReadOnly.txt"));
    EXPECT_FALSE(files.writeFile(L"\\ReadOnly.txt", "changed"));
    EXPECT_FALSE(files.deleteFile(L"\\ReadOnly.txt"));
    EXPECT_EQ(files.readContent(L"\\ReadOnly.txt"), "locked");
}

TEST_F(DeviceFileSystemTest, WriteNeedsAnExistingParentFolder) {
    EXPECT_FALSE(files.writeFile(L"\\NoSuchFolder\\a.txt", "x"));
    // An existing folder is not replaced by a file.
    EXPECT_FALSE(files.writeFile(L"\\Windows", "x"));
    EXPECT_TRUE(files.writeFile(L"\\Windows\\a.txt", ""));
    // An empty file yields an empty string, which differs from the empty optional of a missing
    // file.
    EXPECT_EQ(files.readFile(L"\\Windows\\a.txt"), "");
}

TEST_F(DeviceFileSystemTest, WriteIsAtomicForConcurrentReaders) {
    // The two contents differ in letter and length, so a cut-off or mixed read matches neither.
    const std::string small(1000, 'a');
    const std::string large(400000, 'b');
    ASSERT_TRUE(files.writeFile(L"\\Windows\\big.txt", small));
    std::atomic<bool> done = false;
    std::atomic<int> mixed = 0;
    std::thread reader([&] {
        // The reader has its own instance and shares nothing with the writer but the folder on
        // disk.
        DeviceFileSystem readerFiles(root);
        while (!done) {
            auto content = readerFiles.readFile(L"\\Windows\\big.txt");
            // A missing file counts as an error too: the name must lead to a complete file at
            // every moment of a replacement.
            if (!content || (*content != small && *content != large))
                ++mixed;
        }
    });
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(files.writeFile(L"\\Windows\\big.txt", i % 2 ? small : large));
    // Has to come before the join, as the reader loops until it sees the flag.
    done = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
    auto entries = files.listDirectory(L"\\Windows");
    ASSERT_TRUE(entries);
    // The two are Rings and big.txt.
    EXPECT_EQ(entries->size(), 2u) << "no temporary files remain";
}

TEST_F(DeviceFileSystemTest, CreateDirectoryFailsWhenPresentOrParentMissing) {
    EXPECT_FALSE(files.createDirectory(L"\\windows"));
    // Only one level is created per call, so \A has to exist before \A\B can succeed.
    EXPECT_FALSE(files.createDirectory(L"\\A\\B"));
    EXPECT_TRUE(files.createDirectory(L"\\A"));
    EXPECT_TRUE(files.createDirectory(L"\\a\\B"));
}

TEST_F(DeviceFileSystemTest, CopyMoveDelete) {
    EXPECT_TRUE(files.copyFile(L"\\windows\\rings\\classic.wav", L"\\Windows\\Copy.wav", true));
    // With true as the last argument an existing target makes the copy fail, and Copy.wav counts
    // as existing under any case. With false it is overwritten.
    EXPECT_FALSE(files.copyFile(L"\\windows\\rings\\classic.wav", L"\\windows\\COPY.WAV", true));
    EXPECT_TRUE(files.copyFile(L"\\windows\\rings\\classic.wav", L"\\windows\\COPY.WAV", false));
    EXPECT_FALSE(files.copyFile(L"\\windows\\missing.wav", L"\\windows\\x.wav", false));
    EXPECT_EQ(files.readFile(L"\\Windows\\Copy.wav"), "tone");

    EXPECT_FALSE(files.moveFile(L"\\Windows\\Copy.wav", L"\\Windows\\Rings\\Classic.wav")) << "target exists";
    EXPECT_TRUE(files.moveFile(L"\\Windows\\Copy.wav", L"\\Windows\\Moved.wav"));
    EXPECT_FALSE(files.readFile(L"\\Windows\\Copy.wav"));
    // The lookup of the target finds the source itself here. That must not count as an existing
    // target, or a file could never change the case of its name.
    EXPECT_TRUE(files.moveFile(L"\\Windows\\moved.wav", L"\\Windows\\MOVED.wav")) << "a new case of the same name";
    EXPECT_TRUE(fs::exists(root / "Windows" / "MOVED.wav"));

    EXPECT_FALSE(files.deleteFile(L"\\Windows\\Rings")) << "folders are not files";
    EXPECT_TRUE(files.deleteFile(L"\\windows\\moved.WAV"));
    EXPECT_FALSE(files.deleteFile(L"\\windows\\moved.WAV"));
}

TEST_F(DeviceFileSystemTest, ListsInNameOrderWithoutRegardToCase) {
    // Written out of order, so that the sorted result cannot come from the order of creation.
    for (const wchar_t* name : {L"\\Windows\\b.txt", L"\\Windows\\A.txt", L"\\Windows\\c.txt"})
        ASSERT_TRUE(files.writeFile(name, "x"));
    auto entries = files.listDirectory(L"\\windows");
    ASSERT_TRUE(entries);
    std::vector<std::wstring> names;
    for (const auto& e : *entries)
        names.push_back(e.name + (e.isDirectory ? L"/" : L""));
    // Plain character order would put capitals first: A.txt, Rings, b.txt, c.txt. Folders are
    // sorted among the files, not ahead of them.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A.txt", L"b.txt", L"c.txt", L"Rings/"}));
    EXPECT_FALSE(files.listDirectory(L"\\Nothing"));
    // A file cannot be listed, just like a missing folder.
    EXPECT_FALSE(files.listDirectory(L"\\Windows\\Rings\\Classic.wav"));
}

}  // namespace
}  // namespace cwx::device
