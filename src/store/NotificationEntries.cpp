#include "store/NotificationEntries.h"

#include <optional>
#include <string>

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

Field findField(const std::wstring& text, std::wstring_view key, std::size_t from) {
    auto at = text.find(key, from);
    if (at == npos)
        return {};
    return {text.find(L':', at), text.find(L'>', at)};
}

// Position of the index-th block marker, counting from 0.
std::size_t blockMarkerAt(const std::wstring& text, int index) {
    std::size_t at = text.find(blockMarker);
    for (int i = 0; i < index && at != npos; ++i)
        at = text.find(blockMarker, at + blockMarker.size());
    return at;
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
    auto at = text_.find(name);
    if (at == npos) {
        auto before = text_.find(L"\t<Notification");
        if (before == npos)
            before = text_.find(L"<\\Mode");
        if (before != npos)
            text_.insert(before,
                         blockText(name, defaultNotificationOptions, defaultNotificationDuration, untilZero(wave)));
        return 0;
    }
    auto from = text_.find(L'>', at);
    if (from == npos)
        return 0;
    // Each field is looked for after the ">" that ends the previous one; a missing field
    // leaves its output and the place to look from as they were.
    if (auto field = findField(text_, L"Options", from); field.found()) {
        options = wtoi(field.value(text_));
        from = field.close;
    }
    if (auto field = findField(text_, L"Duration", from); field.found()) {
        duration = wtoi(field.value(text_));
        from = field.close;
    }
    if (auto field = findField(text_, L"Wave", from); field.found())
        wave = field.value(text_);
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
    Field header{text_.find(L':', at), text_.find(L'>', at)};
    if (!header.found())
        return;
    std::wstring found = header.value(text_);
    getNotification(found, options, duration, wave);
    name = std::move(found);
}

void TagFile::setNotification(std::wstring_view name, int options, int duration, std::wstring_view wave) {
    name = untilZero(name);
    wave = untilZero(wave);
    auto at = text_.find(name);
    if (at == npos) {
        auto before = text_.find(L"\t<Notification");
        if (before != npos)
            text_.insert(before, blockText(name, options, duration, wave));
        return;
    }
    auto from = text_.find(L'>', at);
    if (from == npos)
        return;
    auto replaceField = [&](std::wstring_view key, std::wstring_view value) {
        Field field = findField(text_, key, from);
        if (field.found() && field.close >= field.colon + 2)
            text_.replace(field.colon + 2, field.close - field.colon - 2, value);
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

void writeNotificationsToRegistry(TagFile& mode, platform::Registry& registry) {
    int blocks = mode.countNotifications();
    auto classes = registry.openKey(RegistryRoot::CurrentUser, notificationsKeyPath);
    if (!classes)
        return;
    std::uint32_t count = registry.subkeyCount(*classes).value_or(0);
    for (std::uint32_t index = 0; index < count; ++index) {
        auto subkey = registry.subkeyName(*classes, index);
        if (!subkey)
            continue;
        auto key = registry.openKey(RegistryRoot::CurrentUser, std::wstring(notificationsKeyPath) + L"\\" + *subkey);
        if (!key)
            continue;
        std::wstring displayName = storedForm(textOf(registry.queryValue(*key, L"")));
        for (int j = 0; j < blocks && !displayName.empty(); ++j) {
            std::wstring name;
            std::wstring wave;
            int options = 0;
            int duration = 0;
            mode.getNotificationAt(j, name, options, duration, wave);
            if (name != displayName)
                continue;
            // Failed writes are not retried; the class keeps what it had.
            (void)registry.setValue(*key, L"Options", platform::dwordValue(static_cast<std::uint32_t>(options)));
            (void)registry.setValue(*key, L"Duration", platform::dwordValue(static_cast<std::uint32_t>(duration)));
            (void)registry.setValue(*key, L"Wave", platform::textValue(wave));
            break;
        }
        registry.closeKey(*key);
    }
    registry.closeKey(*classes);
}

}  // namespace cwx
