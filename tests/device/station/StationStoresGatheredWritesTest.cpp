// What the window station does where another process may act on it (a window made or changed,
// a message sent or posted, a wait in the loop) stores the device writes gathered before.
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

// Two connections to one file stand for two processes: db gathers its writes, while other only
// reads and so sees just what has been stored.
class StationStoresGatheredWritesTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        ASSERT_TRUE(db && other);
        // The key is made before gathering starts, so it is already stored and only the later
        // values are held back.
        ASSERT_TRUE(registry.createKey(RegistryRoot::CurrentUser, kKey));
        db->gatherWrites();
    }

    // Writes a new number that another connection does not see yet.
    void gather() {
        ++number;
        ASSERT_TRUE(registry.setValue(RegistryRoot::CurrentUser, kKey, L"Volume", platform::dwordValue(number)));
        // Makes sure the write is really held back. If it were stored at once, the checks after
        // each station call would pass without that call doing anything.
        ASSERT_NE(seen(), number);
    }
    // Reads through the second connection; empty as long as no value has been stored.
    std::optional<std::uint32_t> seen() {
        auto value = seenRegistry.getValue(RegistryRoot::CurrentUser, kKey, L"Volume");
        return value ? platform::asDword(*value) : std::nullopt;
    }

    std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(state.root / "registry.db");
    // Members are initialized in the order they are declared, so each database must stay above the
    // registry built on it.
    DeviceRegistry registry{*db};
    std::unique_ptr<SqliteDatabase> other = SqliteDatabase::open(state.root / "registry.db");
    DeviceRegistry seenRegistry{*other};
    std::uint32_t number = 0;
};

TEST_F(StationStoresGatheredWritesTest, AWindowMadeOrChanged) {
    gather();
    Hwnd window = station->createWindow(L"Own", L"Own", 0, [](Hwnd, std::uint32_t, WParam, LParam) -> LResult { return 0; });
    ASSERT_NE(window, 0u);
    EXPECT_EQ(seen(), number);

    // The call before has stored everything, so each kind of change needs a fresh write to prove
    // itself.
    gather();
    EXPECT_TRUE(station->setWindowText(window, L"Renamed"));
    EXPECT_EQ(seen(), number);

    gather();
    station->destroyWindow(window);
    EXPECT_EQ(seen(), number);
}

TEST_F(StationStoresGatheredWritesTest, AWaitInTheLoop) {
    gather();
    int turns = 0;
    // The condition is false at the first check (1 > 1) and true at the second (2 > 1), so the
    // loop cannot return without having gone on at least once.
    EXPECT_TRUE(runUntil([&] { return ++turns > 1; }));
    EXPECT_EQ(seen(), number);
}

TEST_F(StationStoresGatheredWritesTest, AMessageSentOrPostedToAnotherProcess) {
    constexpr std::uint32_t kAsk = platform::WM_USER + 7;
    ChildProcess child(state.root, [](device::DeviceWindowStation& s, device::DeviceMessageLoop&, const Reporter& r) {
        Hwnd window = s.createWindow(L"Peer", L"Peer", 0, [r](Hwnd, std::uint32_t m, WParam, LParam l) -> LResult {
            if (m == kAsk)
                r.report(static_cast<std::uint64_t>(l));
            return 1;
        });
        r.report(window);
    });
    auto window = child.next();
    ASSERT_TRUE(window);

    gather();
    EXPECT_TRUE(station->postMessage(static_cast<Hwnd>(*window), kAsk, 0, 5));
    // Checked before the child's report is read: the value must be stored by the time postMessage
    // returns.
    EXPECT_EQ(seen(), number);
    EXPECT_EQ(child.next(), 5u);

    gather();
    // The 1 is the result of the child's procedure, and lParam 6 tells this message from the
    // posted 5.
    EXPECT_EQ(station->sendMessage(static_cast<Hwnd>(*window), kAsk, 0, 6), 1);
    EXPECT_EQ(seen(), number);
    EXPECT_EQ(child.next(), 6u);
}

}  // namespace
}  // namespace cwx::test
