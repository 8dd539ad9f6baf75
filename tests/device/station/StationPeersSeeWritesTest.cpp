// A peer that acts on a message reads what this process wrote before sending it: a registry step
// (open, write, close) is stored when its last key closes, and no write waits for a later moment.
#include "StationTestSupport.h"
#include "device/core/DeviceRegistry.h"
#include "device/core/SqliteDatabase.h"

namespace cwx::test {
namespace {

using device::DeviceRegistry;
using device::SqliteDatabase;
using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::RegistryRoot;
using platform::WParam;

constexpr std::wstring_view kKey = L"\\ControlPanel\\Volume";

class StationPeersSeeWritesTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        ASSERT_TRUE(db);
        ASSERT_TRUE(registry.createKey(RegistryRoot::CurrentUser, kKey));
    }

    // Writes a new number as the system does: through an open key, closed again.
    void write() {
        ++number;
        auto key = registry.openKey(RegistryRoot::CurrentUser, kKey);
        ASSERT_TRUE(key);
        ASSERT_TRUE(registry.setValue(*key, L"Volume", platform::dwordValue(number)));
        registry.closeKey(*key);
    }

    std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(state.root / "registry.db");
    DeviceRegistry registry{*db};
    std::uint32_t number = 0;
};

TEST_F(StationPeersSeeWritesTest, APeerReadsWhatWasWrittenBeforeAMessageSentOrPostedToIt) {
    constexpr std::uint32_t kAsk = platform::WM_USER + 7;
    const auto file = state.root / "registry.db";
    ChildProcess child(state.root, [file](device::DeviceWindowStation& s, device::DeviceMessageLoop&, const Reporter& r) {
        Hwnd window = s.createWindow(L"Peer", L"Peer", 0, [r, file](Hwnd, std::uint32_t m, WParam, LParam) -> LResult {
            if (m != kAsk)
                return 0;
            // What the peer finds in the registry as the message arrives.
            auto mine = SqliteDatabase::open(file);
            DeviceRegistry seen(*mine);
            auto value = seen.getValue(RegistryRoot::CurrentUser, kKey, L"Volume");
            auto number = value ? platform::asDword(*value) : std::nullopt;
            r.report(number.value_or(0));
            return 1;
        });
        r.report(window);
    });
    auto window = child.next();
    ASSERT_TRUE(window);

    write();
    EXPECT_TRUE(station->postMessage(static_cast<Hwnd>(*window), kAsk, 0, 0));
    EXPECT_EQ(child.next(), number);

    write();
    EXPECT_EQ(station->sendMessage(static_cast<Hwnd>(*window), kAsk, 0, 0), 1);
    EXPECT_EQ(child.next(), number);
}

}  // namespace
}  // namespace cwx::test
