// --help and --version: every program answers them before it touches the device.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eDevice.h"

namespace cwx::e2e {
namespace {

// Runs each listed program with --help and --version on a device that was never initialised, then
// checks that no state folder has appeared. A separate test confirms that an ordinary SetMode
// command still runs silently instead of printing usage.
struct InfoCase {
    const char* program;
    const char* usageStart;
};

class ProgramInfoE2e : public ::testing::TestWithParam<InfoCase> {};

TEST_P(ProgramInfoE2e, HelpAndVersionAnswerWithoutOpeningTheDevice) {
    E2eDevice device(WatcherPlace::Free);
    auto help = device.run(GetParam().program, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Only the start of the usage text is compared, so the rest of the help can change freely.
    EXPECT_EQ(help.out.rfind(GetParam().usageStart, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    auto version = device.run(GetParam().program, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version macro must be a string literal, as it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(version.out, std::string(GetParam().program) + " " CWX_PROJECT_VERSION "\n");

    // Nothing was set up: no device state, so no watcher and no window either.
    EXPECT_FALSE(std::filesystem::exists(device.root() / "state")) << GetParam().program;
}

// The last argument names each case after its program. GoogleTest needs these names to be unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramInfoE2e,
                         ::testing::Values(InfoCase{"CWXTools", "usage: CWXTools "},
                                           InfoCase{"CWXToolsShortCut", "usage: CWXToolsShortCut"},
                                           InfoCase{"cwxdevice", "usage: cwxdevice "},
                                           InfoCase{"cwxscreen", "usage: cwxscreen "}),
                         [](const auto& info) { return std::string(info.param.program); });

TEST(ProgramInfoE2eWords, ThePhonesOwnCommandLinesAreNotTakenForHelp) {
    E2eDevice device;
    device.tool({"init"});
    auto result = device.run("CWXTools", {"SetMode", "2"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace cwx::e2e
