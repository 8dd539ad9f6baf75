#pragma once
#include <string>
#include <utility>
#include <vector>

namespace cwx::test {

// A mode file as the settings files hold it: entry lines, then notification blocks.
struct ModeText {
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    std::wstring blocks;

    // Replaces the value of the key, or adds the key at the end.
    ModeText& with(const std::wstring& key, const std::wstring& value) {
        for (auto& entry : entries)
            if (entry.first == key) {
                entry.second = value;
                return *this;
            }
        entries.emplace_back(key, value);
        return *this;
    }

    ModeText& without(const std::wstring& key) {
        std::erase_if(entries, [&](const auto& entry) { return entry.first == key; });
        return *this;
    }

    ModeText& withBlock(const std::wstring& name, int options, int duration, const std::wstring& wave) {
        blocks += L"\t<Notification : " + name + L">\n\t\t<Options : " + std::to_wstring(options) +
                  L">\n\t\t<Duration : " + std::to_wstring(duration) + L">\n\t\t<Wave : " + wave + L">\n";
        return *this;
    }

    // The file's bytes, CR LF line ends, one byte per character.
    [[nodiscard]] std::string bytes() const {
        std::wstring text = L"<Mode>\n";
        for (const auto& [key, value] : entries)
            text += L"\t<" + key + L" : " + value + L">\n";
        text += blocks + L"<\\Mode>";
        std::string out;
        for (wchar_t c : text) {
            if (c == L'\n')
                out += '\r';
            out += static_cast<char>(c);
        }
        return out;
    }
};

}  // namespace cwx::test
