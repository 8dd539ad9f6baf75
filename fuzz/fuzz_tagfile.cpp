// Tagged text files from arbitrary bytes: load, get, set, save, close in any order, with
// arbitrary keys and values. Checks that nothing of the text is lost on a save and load (zero
// bytes included), and that a set on a well-formed entry, or of a new one, reads back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "store/TagFile.h"
#include "store/WideText.h"
#include "support/MemoryFileSystem.h"

namespace {

constexpr std::wstring_view kPath = L"\\Data\\fuzz.txt";

std::wstring wideFrom(FuzzedDataProvider& data, std::size_t maxLength) {
    std::wstring text;
    std::size_t length = data.ConsumeIntegralInRange<std::size_t>(0, maxLength);
    for (std::size_t i = 0; i < length && data.remaining_bytes() > 0; ++i) {
        // Mostly the characters that matter to the format, sometimes anything.
        static constexpr wchar_t kPick[] = L"<>: \t\r\nNotificationSwitchModeAa1\\";
        if (data.ConsumeBool())
            text.push_back(kPick[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kPick) - 2)]);
        else
            text.push_back(static_cast<wchar_t>(data.ConsumeIntegralInRange<std::uint32_t>(1, 0x2FF)));
    }
    return text;
}

// What a save followed by a load must give back.
std::wstring savedForm(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\r')
            continue;
        if (c == L'\n')
            out.push_back(L'\r');
        out.push_back(c);
    }
    return cwx::widenBytes(cwx::narrowText(out));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    cwx::test::MemoryFileSystem files;
    CHECK(files.createDirectory(L"\\Data"));
    std::string content = data.ConsumeRandomLengthString(size);
    files.put(kPath, content);

    cwx::TagFile file(files);
    int loaded = file.load(kPath);
    CHECK(loaded == (content.empty() ? 0 : 1));
    // Every byte is kept, zero bytes and what follows them included.
    CHECK(file.text() == cwx::widenBytes(content));

    for (int step = 0; step < 32 && data.remaining_bytes() > 0; ++step) {
        switch (data.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: {
            std::wstring key = wideFrom(data, 24);
            auto form = data.ConsumeBool() ? cwx::DefaultToKey::Yes : cwx::DefaultToKey::No;
            std::wstring value = file.get(key, form);
            // A value ends before the first closer; only a missing key may come back with one.
            CHECK(value.find(L'>') == std::wstring::npos || (form == cwx::DefaultToKey::Yes && value == key));
            break;
        }
        case 1: {
            std::wstring key = wideFrom(data, 24);
            std::wstring value = wideFrom(data, 64);
            std::wstring before = file.text();
            file.set(key, value);
            // Key and value end at their first line break: an entry stays on its line.
            std::wstring storedKey = key.substr(0, key.find_first_of(L"\r\n"));
            std::wstring stored = value.substr(0, value.find_first_of(L"\r\n"));
            auto at = before.find(L"<" + storedKey + L" :");
            bool plain = !storedKey.empty() && storedKey.find_first_of(L":>") == std::wstring::npos &&
                         stored.find(L'>') == std::wstring::npos;
            if (plain && at != std::wstring::npos) {
                // The entry's closer is the first ">" on its line.
                auto close = before.find_first_of(L">\n", at);
                auto colon = before.find(L':', at);
                if (close != std::wstring::npos && before[close] == L'>' && close >= colon + 2)
                    CHECK(file.get(storedKey) == stored);
                else
                    CHECK(file.text() == before);
            }
            if (at == std::wstring::npos && !storedKey.empty()) {
                std::size_t line = storedKey.size() + stored.size() + 7;  // "\t<" key " : " value ">\n"
                std::size_t grown = file.text().size() - before.size();
                CHECK(grown == 0 || grown == line || grown == 2 * line);
                if (grown != 0 && plain)
                    CHECK(file.get(storedKey) == stored);
            }
            break;
        }
        case 2: {
            std::wstring text = file.text();
            auto old = files.content(kPath);
            file.save();
            CHECK(file.text() == text);
            std::wstring expected = savedForm(text);
            if (expected.empty()) {
                CHECK(files.content(kPath) == old);  // nothing written
                break;
            }
            cwx::TagFile reread(files);
            CHECK(reread.load(kPath) == 1);
            CHECK(reread.text() == expected);
            break;
        }
        case 3:
            file.close();
            CHECK(file.text().empty());
            break;
        case 4:
            (void)file.load(kPath);
            break;
        }
    }
    return 0;
}
