#include "device/station/CompanionStandIn.h"

#include <fstream>

#include "StationTestSupport.h"
#include "device/core/DeviceLog.h"

namespace cwx::test {
namespace {

constexpr std::uint32_t kRefresh = 1576;

class CompanionStandInTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        // Letter case differs from the device paths the companion asks for.
        modes = state.root / "fs" / "program files" / "cwxtools" / "cwxmodes";
        std::filesystem::create_directories(modes);
        // The two files form a chain: DefaultMode 2 here leads to CWXMode2.txt, whose Mode Name is
        // the name that gets logged.
        write("cwxphone.TXT", "<Calmwise>\r\n\t<DefaultMode : 2>\r\n\t<SwitchMode : 0>\r\n<\\Calmwise>\r\n");
        write("CWXMode2.txt", "<Mode>\r\n\t<Mode Name : Meeting>\r\n<\\Mode>\r\n");
    }
    // Binary mode keeps the line ends exactly as given. Opening truncates, so writing the same
    // name again replaces the file.
    void write(const std::string& name, const std::string& text) { std::ofstream(modes / name, std::ios::binary) << text; }
    std::vector<device::LogEntry> refreshes() {
        std::vector<device::LogEntry> found;
        for (auto& entry : log.read())
            if (entry.event == "companion.refresh")
                found.push_back(entry);
        return found;
    }

    std::filesystem::path modes;
    // A fixed time keeps the entries independent of the real clock. The initialiser can use
    // state.root because the base class is constructed before this member.
    device::DeviceLog log{state.root / "log.jsonl", "test", [] { return std::string("2026-01-01 00:00:00"); }};
};

TEST_F(CompanionStandInTest, TodayItemIsAChildOfTodayAndLogsTheModeOnRefresh) {
    device::CompanionStandIn today(*station, log, state.root / "fs", device::CompanionKind::Today);
    ASSERT_NE(today.window(), 0u);
    platform::Hwnd top = station->findWindow(L"DesktopExplorerWindow", L"Today");
    ASSERT_NE(top, 0u);
    // The item has to sit under the Today window, where a search through that window's children
    // finds it.
    EXPECT_EQ(station->getWindow(top, platform::GetWindowCommand::Child), today.window());
    EXPECT_NE(station->getWindowText(today.window()).find(L"CWXToday"), std::wstring::npos);

    // The refresh message is answered with 1; the tray test shows that another number gets 0 and
    // logs nothing.
    EXPECT_EQ(station->sendMessage(today.window(), kRefresh, 0, 0), 1);
    auto entries = refreshes();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].field("companion"), "today");
    EXPECT_EQ(entries[0].field("mode"), "2");
    EXPECT_EQ(entries[0].field("name"), "Meeting");
}

TEST_F(CompanionStandInTest, TrayReactsOnlyToTheRefreshMessageAndReadsTheCurrentFiles) {
    device::CompanionStandIn tray(*station, log, state.root / "fs", device::CompanionKind::Tray);
    EXPECT_EQ(station->findWindow(std::nullopt, L"CWXTray"), tray.window());
    EXPECT_EQ(station->sendMessage(tray.window(), kRefresh + 1, 0, 0), 0);
    EXPECT_TRUE(refreshes().empty());

    write("cwxphone.TXT", "<Calmwise>\r\n\t<DefaultMode : 7>\r\n<\\Calmwise>\r\n");
    station->sendMessage(tray.window(), kRefresh, 0, 0);
    auto entries = refreshes();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].field("companion"), "tray");
    EXPECT_EQ(entries[0].field("mode"), "7");
    EXPECT_EQ(entries[0].field("name"), "") << "mode 7 has no file";
}

TEST_F(CompanionStandInTest, WindowsGoWithTheObject) {
    {
        device::CompanionStandIn today(*station, log, state.root / "fs", device::CompanionKind::Today);
    }
    EXPECT_TRUE(station->enumWindows().empty());
}

TEST(DeviceFileReading, ResolvesWithoutCaseAndRefusesEscapes) {
    TempState state;
    std::filesystem::create_directories(state.root / "fs" / "Dir");
    std::ofstream(state.root / "fs" / "Dir" / "File.txt") << "x";
    // This file really exists one level above the device root, so the lookups below fail because
    // the path leaves the root and not because nothing is there.
    std::ofstream(state.root / "outside.txt") << "x";
    // The result carries the letter case of the disk, not that of the request.
    EXPECT_EQ(device::resolveDeviceFile(state.root / "fs", "\\dir\\FILE.TXT"), state.root / "fs" / "Dir" / "File.txt");
    EXPECT_FALSE(device::resolveDeviceFile(state.root / "fs", "\\Dir\\missing.txt"));
    EXPECT_FALSE(device::resolveDeviceFile(state.root / "fs", "\\..\\outside.txt"));
    // Going through an existing folder first does not help: one ".." returns to the root and the
    // second leaves it.
    EXPECT_FALSE(device::resolveDeviceFile(state.root / "fs", "\\Dir\\..\\..\\outside.txt"));
}

TEST(DeviceFileReading, TagValueFollowsTheSettingsFileRules) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    };
    // The value runs from " : " to the closing ">", so "7:30" keeps its own colon. The key has to
    // follow "<" directly: ACBrightness does not answer for Brightness. A missing blank before the
    // number or a missing ">" means no value, and that gives the same empty text as a blank one.
    const Case cases[] = {
        {"\t<Mode Name : Quiet hours>\n", "Mode Name", "Quiet hours"},
        {"\t<Sim Code : >\n", "Sim Code", ""},
        {"\t<Switch Time : 7:30>\n", "Switch Time", "7:30"},
        {"\t<ACBrightness : 5>\n", "Brightness", ""},
        {"\t<DefaultMode :3>\n", "DefaultMode", ""},
        {"\t<DefaultMode : 3", "DefaultMode", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device::tagValue(c.text, c.key), c.value) << c.text;
}

}  // namespace
}  // namespace cwx::test
