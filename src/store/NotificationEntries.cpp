#include "store/NotificationEntries.h"

#include <optional>
#include <string>
#include <unordered_map>

#include "store/WideText.h"

namespace cwx {

using platform::RegistryKey;
using platform::RegistryRoot;

namespace {

constexpr auto npos = std::wstring::npos;
constexpr std::wstring_view blockMarker = L"<Notification";
constexpr std::wstring_view phoneClassPath = L"\\ControlPanel\\Notifications\\Phone";

std::wstring blockText(std::wstring_view name, int options, int duration, std::wstring_view wave) {
    std::wstring block = L"\t<Notification : ";
    block += name;
    block += L">\n\t\t<Options : ";
    block += decimalText(options);
    block += L">\n\t\t<Duration : ";
    block += decimalText(duration);
    block += L">\n\t\t<Wave : ";
    block += wave;
    block += L">\n";
    return block;
}

// A field of a block: its key searched from a place, then the first ":" and ">" after the key.
struct Field {
    std::size_t colon = npos;
    std::size_t close = npos;
    [[nodiscard]] bool found() const { return colon != npos && close != npos; }
    // The value starts at the second character after the colon.
    [[nodiscard]] std::wstring value(const std::wstring& text) const {
        return close > colon + 2 ? text.substr(colon + 2, close - colon - 2) : std::wstring();
    }
};

// A field searched from a place up to the end of its block: its key, then the first ":" and the
// ">" that closes it on the same line.
Field findField(const std::wstring& text, std::wstring_view key, std::size_t from, std::size_t until) {
    auto at = text.find(key, from);
    if (at == npos || at >= until)
        return {};
    auto colon = text.find(L':', at);
    auto close = text.find_first_of(L">\n", at);
    if (close == npos || text[close] != L'>')
        close = npos;
    if (colon >= until || close >= until)
        return {};
    return {colon, close};
}

// Position of the index-th block marker, counting from 0.
std::size_t blockMarkerAt(const std::wstring& text, int index) {
    std::size_t at = text.find(blockMarker);
    for (int i = 0; i < index && at != npos; ++i)
        at = text.find(blockMarker, at + blockMarker.size());
    return at;
}

// The header of the block whose marker is at `at`: its name is read like any value.
Field blockHeader(const std::wstring& text, std::size_t at) {
    return findField(text, blockMarker, at, text.size());
}

// Where the block whose marker is at `at` ends: the next marker, or the end of the text.
std::size_t blockEnd(const std::wstring& text, std::size_t at) {
    auto next = text.find(blockMarker, at + blockMarker.size());
    return next == npos ? text.size() : next;
}

// The marker of the first block whose own header names exactly this class; a name that only
// occurs inside another block's name or elsewhere in the mode does not count.
std::size_t findBlock(const std::wstring& text, std::wstring_view name) {
    for (auto at = text.find(blockMarker); at != npos; at = text.find(blockMarker, at + blockMarker.size())) {
        if (Field header = blockHeader(text, at); header.found() && header.value(text) == name)
            return at;
    }
    return npos;
}

struct BlockFields {
    int options = 0;
    int duration = 0;
    std::optional<std::wstring> wave;  // nullopt when the block has no "Wave" field
};

// The fields of the block at `at`, each looked for after the ">" that ends the previous one;
// a missing field leaves its value and the place to look from as they were.
BlockFields readBlock(const std::wstring& text, std::size_t at) {
    BlockFields fields;
    Field header = blockHeader(text, at);
    if (!header.found())
        return fields;
    std::size_t from = header.close;
    std::size_t until = blockEnd(text, at);
    if (auto field = findField(text, L"Options", from, until); field.found()) {
        fields.options = wtoi(field.value(text));
        from = field.close;
    }
    if (auto field = findField(text, L"Duration", from, until); field.found()) {
        fields.duration = wtoi(field.value(text));
        from = field.close;
    }
    if (auto field = findField(text, L"Wave", from, until); field.found())
        fields.wave = field.value(text);
    return fields;
}

// The text as the 8-bit mode file keeps it; block names are written and compared in this form.
std::wstring storedForm(std::wstring_view text) { return widenBytes(narrowText(text)); }

std::wstring textOf(std::optional<platform::RegistryValue> value) {
    if (!value)
        return {};
    return platform::asText(*value).value_or(std::wstring());
}

}  // namespace

int TagFile::countNotifications() const {
    int count = 0;
    for (auto at = text_.find(blockMarker); at != npos; at = text_.find(blockMarker, at + blockMarker.size()))
        ++count;
    return count;
}

int TagFile::getNotification(std::wstring_view name, int& options, int& duration, std::wstring& wave) {
    options = 0;
    duration = 0;
    if (text_.empty())
        return -1;
    name = untilZero(name);
    auto at = findBlock(text_, name);
    if (at == npos) {
        auto before = text_.find(L"\t<Notification");
        if (before == npos)
            before = text_.find(L"<\\Mode");
        if (before != npos)
            text_.insert(before,
                         blockText(name, defaultNotificationOptions, defaultNotificationDuration, untilZero(wave)));
        return 0;
    }
    BlockFields fields = readBlock(text_, at);
    options = fields.options;
    duration = fields.duration;
    if (fields.wave)
        wave = std::move(*fields.wave);
    return 0;
}

void TagFile::getNotificationAt(int index, std::wstring& name, int& options, int& duration, std::wstring& wave) {
    name.clear();
    options = 0;
    duration = 0;
    wave.clear();
    if (index < 0)
        return;
    auto at = blockMarkerAt(text_, index);
    if (at == npos)
        return;
    Field header = blockHeader(text_, at);
    if (!header.found())
        return;
    std::wstring found = header.value(text_);
    getNotification(found, options, duration, wave);
    name = std::move(found);
}

void TagFile::setNotification(std::wstring_view name, int options, int duration, std::wstring_view wave) {
    name = untilZero(name);
    wave = untilZero(wave);
    auto at = findBlock(text_, name);
    if (at == npos) {
        auto before = text_.find(L"\t<Notification");
        if (before != npos)
            text_.insert(before, blockText(name, options, duration, wave));
        return;
    }
    std::size_t from = blockHeader(text_, at).close;
    // Each field is looked for afresh after the header, within the block, which grows or
    // shrinks with every change.
    std::size_t until = blockEnd(text_, at);
    auto replaceField = [&](std::wstring_view key, std::wstring_view value) {
        Field field = findField(text_, key, from, until);
        if (field.found() && field.close >= field.colon + 2) {
            text_.replace(field.colon + 2, field.close - field.colon - 2, value);
            until = blockEnd(text_, at);
        }
    };
    replaceField(L"Options", decimalText(options));
    replaceField(L"Duration", decimalText(duration));
    replaceField(L"Wave", wave);
}

int TagFile::captureNotifications(platform::Registry& registry) {
    auto classes = registry.openKey(RegistryRoot::CurrentUser, notificationsKeyPath);
    if (!classes)
        return 0;
    int asked = 0;
    std::uint32_t count = registry.subkeyCount(*classes).value_or(0);
    for (std::uint32_t index = 0; index < count; ++index) {
        auto subkey = registry.subkeyName(*classes, index);
        if (!subkey)
            continue;
        std::wstring classPath = std::wstring(notificationsKeyPath) + L"\\" + *subkey;
        if (classPath == phoneClassPath)
            continue;
        auto key = registry.openKey(RegistryRoot::CurrentUser, classPath);
        if (!key)
            continue;
        std::wstring displayName = storedForm(textOf(registry.queryValue(*key, L"")));
        // Classes with very short display names are not captured.
        if (displayName.size() > 5) {
            std::wstring wave = textOf(registry.queryValue(*key, L"Wave"));
            int options = 0;
            int duration = 0;
            getNotification(displayName, options, duration, wave);
            ++asked;
        }
        registry.closeKey(*key);
    }
    registry.closeKey(*classes);
    return asked;
}

std::vector<std::wstring> writeNotificationsToRegistry(TagFile& mode, platform::Registry& registry) {
    std::vector<std::wstring> refused;
    // The blocks are read in one pass; the first block of a name is the one that counts.
    const std::wstring& text = mode.text();
    std::unordered_map<std::wstring, BlockFields> blocks;
    for (auto at = text.find(blockMarker); at != npos; at = text.find(blockMarker, at + blockMarker.size())) {
        Field header = blockHeader(text, at);
        if (header.found())
            blocks.try_emplace(header.value(text), readBlock(text, at));
    }
    auto classes = registry.openKey(RegistryRoot::CurrentUser, notificationsKeyPath);
    if (!classes)
        return refused;
    std::uint32_t count = registry.subkeyCount(*classes).value_or(0);
    for (std::uint32_t index = 0; index < count; ++index) {
        auto subkey = registry.subkeyName(*classes, index);
        if (!subkey)
            continue;
        const std::wstring classPath = std::wstring(notificationsKeyPath) + L"\\" + *subkey;
        auto key = registry.openKey(RegistryRoot::CurrentUser, classPath);
        if (!key)
            continue;
        std::wstring displayName = storedForm(textOf(registry.queryValue(*key, L"")));
        auto block = displayName.empty() ? blocks.end() : blocks.find(displayName);
        if (block != blocks.end()) {
            const BlockFields& fields = block->second;
            // Failed writes are not retried; the class keeps what it had, and the caller is told.
            const std::pair<std::wstring_view, platform::RegistryValue> values[] = {
                {L"Options", platform::dwordValue(static_cast<std::uint32_t>(fields.options))},
                {L"Duration", platform::dwordValue(static_cast<std::uint32_t>(fields.duration))},
                {L"Wave", platform::textValue(fields.wave.value_or(std::wstring()))},
            };
            for (const auto& [name, value] : values)
                if (!registry.setValue(*key, name, value))
                    refused.push_back(classPath + L"\\" + std::wstring(name) + L" not written");
        }
        registry.closeKey(*key);
    }
    registry.closeKey(*classes);
    return refused;
}

}  // namespace cwx
