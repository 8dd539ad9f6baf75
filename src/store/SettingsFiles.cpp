#include "store/SettingsFiles.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "store/TagFile.h"
#include "store/WideText.h"

namespace cwx {

namespace {

using Entry = std::pair<std::wstring_view, std::wstring_view>;

std::wstring tagText(std::wstring_view openTag, const std::vector<Entry>& entries, std::wstring_view closeTag) {
    std::wstring text(openTag);
    text += L'\n';
    for (const auto& [key, value] : entries) {
        text += L"\t<";
        text += key;
        text += L" : ";
        text += value;
        text += L">\n";
    }
    text += closeTag;
    return text;
}

std::wstring globalDefaultText() {
    return tagText(L"<Calmwise>",
                   {{L"DefaultMode", L"3"},
                    {L"WatchCalendar", L"1"},
                    {L"WatchPhone", L"1"},
                    {L"SwitchCalendar", L"1"},
                    {L"SwitchTime", L"1"},
                    {L"SwitchOption", L"1"},
                    {L"SwitchMode", L"-1"},
                    {L"CWXTodayDPad", L"1"}},
                   L"<\\Calmwise>");
}

// What sets the five default modes apart.
struct ModeDefaults {
    std::wstring_view name;
    std::wstring_view systemVolume;
    std::wstring_view phoneVolume;
    std::wstring_view speakerVolume;
    std::wstring_view ringMode;
    std::wstring_view radioState;
    std::wstring_view sound;
    std::wstring_view brightness;
};

constexpr std::array<ModeDefaults, 5> modeDefaults{{
    {L"Mute", L"1", L"1", L"1", L"av3w3r", L"0", L"0", L"5"},
    {L"Quiet", L"2", L"2", L"2", L"v3w3apw3r", L"1", L"7", L"6"},
    {L"Normal", L"4", L"4", L"4", L"av0pw3r", L"1", L"7", L"7"},
    {L"Loud", L"5", L"5", L"5", L"av0pw3r", L"1", L"7", L"8"},
    {L"Soft", L"2", L"2", L"3", L"c50apv3w3c150r", L"1", L"7", L"8"},
}};

// Default mode text for mode 1 to 5. Mode 2 keeps the three keys that follow
// "PhoneNumber" in the other modes directly after "ACBrightness".
std::wstring modeDefaultText(int mode) {
    const ModeDefaults& d = modeDefaults[static_cast<std::size_t>(mode - 1)];
    const std::vector<Entry> lateKeys{{L"BatteryTimeoutUncheckedBatt", L"0"}, {L"Switch Time", L""}, {L"Calendar Rule", L""}};
    std::vector<Entry> entries{
        {L"System Volume", d.systemVolume},
        {L"Phone Volume", d.phoneVolume},
        {L"Speaker Volume", d.speakerVolume},
        {L"Ring Mode", d.ringMode},
        {L"Ring Tone", L"mystic "},
        {L"Radio State", d.radioState},
        {L"BT State", L"0"},
        {L"Headset State", L"0"},
        {L"GPRS State", L"2"},
        {L"Wifi State", L"2"},
        {L"AutoPickUp", L"0"},
        {L"NbRingPickUp", L"3"},
        {L"Sim Code", L""},
        {L"Mode Name", d.name},
        {L"Sound", d.sound},
        {L"ProgramToRun", L""},
        {L"Brightness", d.brightness},
        {L"BatteryTimeout", L"240"},
        {L"BacklightOnTap", L"1"},
        {L"PowerBatt", L"120"},
        {L"PowerAC", L"300"},
        {L"BacklightOnTapAC", L"1"},
        {L"BatteryTimeoutAC", L"240"},
        {L"BatteryTimeoutUncheckedAC", L"0"},
        {L"ACBrightness", d.brightness},
    };
    if (mode == 2)
        entries.insert(entries.end(), lateKeys.begin(), lateKeys.end());
    entries.insert(entries.end(), {{L"ModeSound", L""}, {L"ScreenState", L"5"}, {L"PhoneNumber", L""}});
    if (mode != 2)
        entries.insert(entries.end(), lateKeys.begin(), lateKeys.end());
    for (std::wstring_view flag : {L"EnableVolume", L"EnableRing", L"EnableNotifs", L"EnableRadioBT",
                                   L"EnableProgrammedSwitches", L"Enablesound", L"EnableOutlook",
                                   L"EnableProgramRun", L"EnableBckLightBatt", L"EnableBckLightAC", L"EnablePower"})
        entries.emplace_back(flag, L"1");
    return tagText(L"<Mode>", entries, L"<\\Mode>");
}

bool contains(std::wstring_view text, std::wstring_view part) { return text.find(part) != std::wstring_view::npos; }

std::optional<int> hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> fromHex(std::wstring_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        auto high = hexDigit(text[i]);
        auto low = hexDigit(text[i + 1]);
        if (!high || !low)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*high * 16 + *low));
    }
    return bytes;
}

std::wstring toHex(const std::vector<std::uint8_t>& bytes) {
    constexpr std::wstring_view digits = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

// Whether a text holds at least one entry: "<", a key, ":" and a ">" on the same line.
bool holdsEntries(std::wstring_view text) {
    for (auto at = text.find(L'<'); at != std::wstring_view::npos; at = text.find(L'<', at + 1)) {
        auto stop = text.find_first_of(L":>\n", at + 1);
        if (stop == std::wstring_view::npos || text[stop] != L':')
            continue;
        auto closer = text.find_first_of(L">\n", stop);
        if (closer != std::wstring_view::npos && text[closer] == L'>')
            return true;
    }
    return false;
}

// Keeps a settings file that cannot serve beside its place under a free name ("CWXPhone.txt"
// becomes "CWXPhone.txt.damaged", "CWXPhone.txt.damaged2", ...); false when it could not be moved.
bool keepAside(platform::FileSystem& files, platform::Log& log, const std::wstring& path, LoadResult why) {
    constexpr int tries = 100;
    const std::wstring reason = why == LoadResult::TooLarge
                                    ? L" is larger than " + decimalText(static_cast<long long>(maxSettingsFileBytes)) +
                                          L" bytes and is not read"
                                    : std::wstring(L" holds no entries");
    for (int n = 1; n <= tries; ++n) {
        std::wstring aside = path + L".damaged" + (n == 1 ? std::wstring() : decimalText(n));
        if (files.moveFile(path, aside)) {
            log.report("settings.damaged", path + reason + L"; kept as " + aside + L" and written afresh");
            return true;
        }
        if (!files.fileSize(aside) && !files.listDirectory(aside))
            break;  // the name is free, so the move itself failed
    }
    log.report("settings.damaged", path + reason + L"; it could not be kept aside and is left as it is");
    return false;
}

// Reports and notes go nowhere.
class NoLog final : public platform::Log {
public:
    void report(std::string_view, std::wstring_view) override {}
    void note(std::string_view, const std::vector<Field>&) override {}
};

// Stored values of at most this many characters are plain PINs of older files.
constexpr std::size_t plainPinLength = 8;

}  // namespace

std::wstring globalSettingsPath(std::wstring_view folder) {
    return std::wstring(folder) + L"\\CWXModes\\CWXPhone.txt";
}

std::wstring modeFilePath(std::wstring_view folder, int mode) { return modeFilePath(folder, decimalText(mode)); }

std::wstring modeFilePath(std::wstring_view folder, std::wstring_view modeText) {
    return std::wstring(folder) + L"\\CWXModes\\CWXMode" + std::wstring(modeText) + L".txt";
}

std::wstring logSettingsPath(std::wstring_view folder) { return std::wstring(folder) + L"\\CWXLog.txt"; }

void writeDefaultText(TagFile& file, platform::Registry& registry) {
    const std::wstring& path = file.path();
    if (contains(path, L"CWXPhone")) {
        file.setText(globalDefaultText());
    } else {
        for (int mode = 1; mode <= 5; ++mode) {
            if (contains(path, L"CWXMode" + decimalText(mode))) {
                file.setText(modeDefaultText(mode));
                file.captureNotifications(registry);
                break;
            }
        }
    }
    if (contains(path, L"CWXLog"))
        file.setText(L"<LogMessages : 0>\n");
}

void prepareFirstRun(platform::Platform& platform) {
    prepareFirstRun(platform.files, platform.registry, platform.processes, platform.log);
}

void prepareFirstRun(platform::FileSystem& files, platform::Registry& registry, platform::Processes& processes) {
    NoLog nowhere;
    prepareFirstRun(files, registry, processes, nowhere);
}

void prepareFirstRun(platform::FileSystem& files, platform::Registry& registry, platform::Processes& processes,
                     platform::Log& log) {
    std::wstring folder = installFolder(processes.moduleFileName());
    // A folder that exists already or cannot be made is passed over.
    for (std::wstring_view name : {L"\\CWXIcons", L"\\CWXModes", L"\\CWXLang"})
        (void)files.createDirectory(folder + std::wstring(name));

    const std::wstring globalPath = globalSettingsPath(folder);
    {
        TagFile global(files);
        if (global.load(globalPath) && holdsEntries(global.text()))
            return;
        // A global file that holds no entries, or is too large to read, is kept beside the new
        // one; when it cannot be kept, it is not replaced either.
        if (global.loadResult() == LoadResult::Loaded || global.loadResult() == LoadResult::TooLarge) {
            if (!keepAside(files, log, globalPath, global.loadResult()))
                return;
        }
    }

    // The mode files come first and the global file last: its presence says that first run is
    // complete, so a start that ends half-way (killed, power lost) is completed by the next.
    for (int mode = 1; mode <= 5; ++mode) {
        TagFile file(files);
        std::wstring path = modeFilePath(folder, mode);
        if (file.load(path))
            continue;
        if (file.loadResult() == LoadResult::TooLarge && !keepAside(files, log, path, LoadResult::TooLarge))
            continue;
        writeDefaultText(file, registry);
        if (!file.save())
            log.report("settings.unwritten", path + L" could not be written");
    }

    TagFile global(files);
    // Another start may have finished first run meanwhile, and even recorded a mode since.
    if (global.load(globalPath) && holdsEntries(global.text()))
        return;
    writeDefaultText(global, registry);
    if (!global.save())
        log.report("settings.unwritten", globalPath + L" could not be written");
}

std::wstring unprotectSimCode(platform::DataProtection& protection, std::wstring_view stored) {
    if (stored.size() <= plainPinLength)
        return std::wstring(stored);
    auto sealed = fromHex(stored);
    if (!sealed)
        return {};
    auto clear = protection.unprotect(*sealed);
    if (!clear || clear->size() % 2 != 0)
        return {};
    // The protected bytes are the PIN as UTF-16LE, without a terminating zero.
    platform::RegistryValue utf16{platform::RegistryType::Sz, std::move(*clear)};
    return platform::asText(utf16).value_or(std::wstring());
}

std::wstring protectSimCode(platform::DataProtection& protection, std::wstring_view pin) {
    if (pin.empty())
        return {};
    // UTF-16LE of the PIN without its terminating zero.
    std::vector<std::uint8_t> clear = platform::textValue(pin).data;
    clear.resize(clear.size() - 2);
    auto sealed = protection.protect(clear);
    // A protected form short enough to pass for a plain PIN could not be read back.
    if (!sealed || sealed->size() * 2 <= plainPinLength)
        return {};
    return toHex(*sealed);
}

}  // namespace cwx
