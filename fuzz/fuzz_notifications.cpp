// Notification blocks on arbitrary texts: count, read by name and index, change, capture the
// phone's classes and write blocks back to them. Checks that reading never changes a text
// whose blocks are all found, and that a capture repeated changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "store/NotificationEntries.h"
#include "store/TagFile.h"
#include "support/MemoryFileSystem.h"
#include "support/MemoryRegistry.h"

namespace {

using cwx::platform::RegistryRoot;

// Builds up to maxLength characters and stops early when the input runs out. About half the draws
// come from pieces of tag text, so that delimiters turn up often; the others span 1 to 0x2FF, so a
// NUL never occurs.
std::wstring wideFrom(FuzzedDataProvider& data, std::size_t maxLength) {
    std::wstring text;
    std::size_t length = data.ConsumeIntegralInRange<std::size_t>(0, maxLength);
    for (std::size_t i = 0; i < length && data.remaining_bytes() > 0; ++i) {
        static constexpr wchar_t kPick[] =
            L"<>: \t\nNotification<Notification : \t\t<Options : \t\t<Duration : \t\t<Wave : <\\Mode>Phone1";
        // The array's size includes its terminating NUL, hence the 2: for L"ab" the size is 3 and
        // the last usable index 1.
        if (data.ConsumeBool())
            text.push_back(kPick[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kPick) - 2)]);
        else
            text.push_back(static_cast<wchar_t>(data.ConsumeIntegralInRange<std::uint32_t>(1, 0x2FF)));
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    // New for every input, so that a result depends on its bytes alone.
    cwx::test::MemoryFileSystem files;
    cwx::test::MemoryRegistry registry;
    const std::wstring root(cwx::notificationsKeyPath);
    if (data.ConsumeBool())
        registry.createKey(RegistryRoot::CurrentUser, root);
    int classes = data.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < classes; ++i) {
        // Several rounds may pick "Phone" and then share one key, while the number keeps the other
        // names apart.
        std::wstring subkey = data.ConsumeBool() ? L"Phone" : L"C" + std::to_wstring(i) + wideFrom(data, 4);
        // A backslash separates path parts, so one left in the name would put the class a level
        // deeper.
        subkey.erase(std::remove(subkey.begin(), subkey.end(), L'\\'), subkey.end());
        std::wstring path = root + L"\\" + subkey;
        registry.createKey(RegistryRoot::CurrentUser, path);
        if (data.ConsumeBool())
            registry.put(RegistryRoot::CurrentUser, path, L"", cwx::platform::textValue(wideFrom(data, 24)));
        if (data.ConsumeBool())
            registry.put(RegistryRoot::CurrentUser, path, L"Wave", cwx::platform::textValue(wideFrom(data, 24)));
        // Uses the same unnamed value as the text above, so it has to come after it to leave a
        // number there.
        if (data.ConsumeBool())
            registry.put(RegistryRoot::CurrentUser, path, L"", cwx::platform::dwordValue(7));  // wrong type
    }

    cwx::TagFile mode(files);
    mode.setText(wideFrom(data, 4096));

    // Once the bytes are used up each draw gives its lowest value, so further steps would only
    // repeat case 0.
    for (int step = 0; step < 24 && data.remaining_bytes() > 0; ++step) {
        int options = 0;
        int duration = 0;
        std::wstring name;
        std::wstring wave;
        switch (data.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
            CHECK(mode.countNotifications() >= 0);
            break;
        case 1: {
            name = wideFrom(data, 16);
            wave = wideFrom(data, 16);
            // Looks for the name anywhere in the text, not just in a block; an empty name counts
            // as present.
            bool present = mode.text().find(name) != std::wstring::npos;
            std::wstring before = mode.text();
            int result = mode.getNotification(name, options, duration, wave);
            // Judged by the copy taken before the call, since a lookup of an absent name may
            // change the text.
            CHECK(result == (before.empty() ? -1 : 0));
            if (present || before.empty())
                CHECK(mode.text() == before);
            break;
        }
        case 2: {
            int count = mode.countNotifications();
            std::wstring before = mode.text();
            // With three blocks this tries -1 to 4, so it covers indices on both sides of the
            // valid range.
            mode.getNotificationAt(data.ConsumeIntegralInRange<int>(-1, count + 1), name, options, duration, wave);
            CHECK(mode.text() == before);
            break;
        }
        case 3:
            // Nothing is checked here; the later steps run on the text this leaves.
            mode.setNotification(wideFrom(data, 16), data.ConsumeIntegral<int>(), data.ConsumeIntegral<int>(),
                                 wideFrom(data, 16));
            break;
        case 4: {
            int asked = mode.captureNotifications(registry);
            std::wstring once = mode.text();
            // The second capture must return the same number and leave the text as the first did.
            CHECK(mode.captureNotifications(registry) == asked);
            CHECK(mode.text() == once);
            CHECK(registry.openKeys() == 0);
            break;
        }
        case 5:
            // Found without its namespace through the type of mode, which lives in cwx.
            writeNotificationsToRegistry(mode, registry);
            CHECK(registry.openKeys() == 0);
            break;
        }
    }
    return 0;
}
