/*
 * Checks the device's sound and volume calls by what they leave behind: entries in the log and
 * values in the state, with no sound played. Each test builds a DeviceAudio on the fixture's
 * shared state, log and registry, calls it, and reads the traces back by event name. Device paths
 * go through a resolver that maps them into a temporary folder, so whether a sound file exists is
 * decided there.
 */
#include "device/sound/DeviceAudio.h"

#include <fstream>

#include "StandInFixture.h"
#include "support/MemoryRegistry.h"

namespace cwx::test {
namespace {

using namespace platform;

class DeviceAudioTest : public StandInFixture {
protected:
    // Four bytes are enough for a sound file here, since the tests only look at whether it exists.
    DeviceAudioTest() {
        std::filesystem::create_directories(folder() / "fs" / "Windows");
        std::ofstream(folder() / "fs" / "Windows" / "ring.wav") << "RIFF";
    }
    // Maps "\Windows\x" to the temp folder; refuses paths with "..".
    device::HostPathResolver resolver() {
        // The root is captured by value, so the resolver does not depend on this call's locals
        // once it has been handed over.
        return [root = folder() / "fs"](std::wstring_view path) -> std::optional<std::filesystem::path> {
            if (path.find(L"..") != std::wstring_view::npos)
                return std::nullopt;
            std::wstring relative(path);
            for (auto& c : relative)
                if (c == L'\\')
                    c = L'/';
            // relative_path() drops the leading slash. Joining root with "/Windows/ring.wav" as it
            // stands would discard root and give the absolute path.
            return root / std::filesystem::path(relative).relative_path();
        };
    }
    device::DeviceAudio audio() { return device::DeviceAudio(state, log, registry, resolver(), device::SoundOutput::LogOnly); }

    MemoryRegistry registry;
};

TEST_F(DeviceAudioTest, WaveVolumeIsStoredAndLoggedWithItsChannels) {
    auto a = audio();
    // The low 16 bits are the left channel and the high 16 the right: 0x9999 is 39321 on the left,
    // and the right is 0. The state holds the whole value as decimal text.
    a.waveOutSetVolume(0x00009999);
    EXPECT_EQ(stateOf("audio.waveVolume"), "39321");
    auto logged = entries("audio.wave_volume");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].field("left"), "39321");
    EXPECT_EQ(logged[0].field("right"), "0");
}

TEST_F(DeviceAudioTest, PlayingLogsThePathAndWhetherTheFileExists) {
    auto a = audio();
    EXPECT_TRUE(a.playSound(L"\\Windows\\ring.wav", SND_ASYNC));
    EXPECT_FALSE(a.playSound(L"\\Windows\\missing.wav", SND_ASYNC));
    // The resolver gives no host path for this one. The call still fails like a missing file, is
    // logged, and becomes the last sound in the state.
    EXPECT_FALSE(a.playSound(L"\\..\\outside.wav", SND_ASYNC));
    auto logged = entries("sound.play");
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0].field("path"), "\\Windows\\ring.wav");
    EXPECT_EQ(logged[0].field("exists"), "1");
    EXPECT_EQ(logged[0].field("played"), "0") << "log-only output plays nothing";
    EXPECT_EQ(logged[1].field("exists"), "0");
    EXPECT_EQ(logged[2].field("exists"), "0");
    EXPECT_EQ(stateOf("sound.last"), "\\..\\outside.wav");
}

TEST_F(DeviceAudioTest, AnEmptyPathStopsSoundsWithoutPlaying) {
    auto a = audio();
    EXPECT_TRUE(a.playSound(L"", SND_ASYNC));
    EXPECT_EQ(entries("sound.stop").size(), 1u);
    EXPECT_TRUE(entries("sound.play").empty());
    // Stopping is not playing: it leaves the last sound unset.
    EXPECT_FALSE(state.get("sound.last"));
}

TEST_F(DeviceAudioTest, RefreshLogsTheVolumeSettingsItFollows) {
    registry.put(RegistryRoot::CurrentUser, L"\\ControlPanel\\Volume", L"Volume", dwordValue(0x66666666));
    registry.put(RegistryRoot::CurrentUser, L"\\ControlPanel\\Volume", L"Mute", dwordValue(5));
    auto a = audio();
    a.audioUpdateFromRegistry();
    auto logged = entries("audio.refresh");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].field("volume"), std::to_string(0x66666666));
    EXPECT_EQ(logged[0].field("mute"), "5");
    // No ringer value was put into the registry, and an absent setting is logged as empty text,
    // not as 0.
    EXPECT_EQ(logged[0].field("ringer"), "");
    // Each registry key opened for the refresh has to be closed again.
    EXPECT_EQ(registry.openKeys(), 0u);
}

}  // namespace
}  // namespace cwx::test
