/*
 * Reads, writes, deletes and prints registry keys of the device from the command line. The first
 * word selects a handler, which gets the remaining words, and each handler checks their number and
 * the root before it asks for the device, so a usage error is reported without opening one. Text
 * output of get and dump goes through the same line formatter, and the JSON of dump tests value
 * types in the same order, so the forms agree on what a value is.
 */
#include <charconv>
#include <cstdio>
#include <ostream>

#include <nlohmann/json.hpp>

#include "Command.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceRegistry.h"
#include "device/core/DeviceText.h"

namespace cwx::tool {

namespace {

using platform::RegistryRoot;
using platform::RegistryType;
using platform::RegistryValue;

// Accepts the short and the long name in any letter case, so "HkCu" works too. Anything else gives
// an empty result, which the handlers turn into a usage error that quotes the word.
std::optional<RegistryRoot> parseRoot(std::string_view text) {
    std::string lower = device::asciiLower(text);
    if (lower == "hkcu" || lower == "hkey_current_user")
        return RegistryRoot::CurrentUser;
    if (lower == "hklm" || lower == "hkey_local_machine")
        return RegistryRoot::LocalMachine;
    return std::nullopt;
}

// Gives the short name even when the user typed the long one. Any root other than CurrentUser
// prints as HKLM, so a further root would need its own case here.
std::string rootName(RegistryRoot root) { return root == RegistryRoot::CurrentUser ? "HKCU" : "HKLM"; }

// Quoted, with backslash, quote and control characters escaped.
std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: bytes of a multi-byte UTF-8 character would
            // be negative, fall below 0x20 and be escaped. With it, only real control characters
            // are, so byte 1 becomes \x01 and an umlaut passes unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(c));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string upperHex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (auto byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

// Tries the readings from the most specific to the least: number, text, plain bytes. A value that
// neither asDword nor asText accepts is shown as hex, after "binary:" or, for other types, after
// the type's number, so a type 7 value holding 01 02 prints as type7:0102.
std::string formatData(const RegistryValue& value) {
    if (auto number = platform::asDword(value)) {
        // The longest result, such as dword:0x0000000A, takes 16 characters and the terminator.
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "dword:0x%08X", *number);
        return buffer;
    }
    if (auto text = platform::asText(value))
        return "sz:" + quotedText(device::toUtf8(*text));
    if (value.type == RegistryType::Binary)
        return "binary:" + upperHex(value.data);
    return "type" + std::to_string(static_cast<std::uint32_t>(value.type)) + ":" + upperHex(value.data);
}

// One value line: "Name" = dword:0x00000005; the unnamed default value is @.
std::string formatValueLine(const std::wstring& name, const RegistryValue& value) {
    return (name.empty() ? std::string("@") : quotedText(device::toUtf8(name))) + " = " + formatData(value);
}

// Puts the separator in only when there is a path: HKCU with ControlPanel\Volume gives
// [HKCU\ControlPanel\Volume], and the root itself gives [HKCU]. The brackets are part of the
// result; the JSON dump cuts them off again.
std::string keyHeader(RegistryRoot root, const std::wstring& path) {
    return "[" + rootName(root) + (path.empty() ? "" : "\\" + device::toUtf8(path)) + "]";
}

// Turns the TYPE and DATA words into a value. An unknown type and malformed data both give an
// empty result, and regSet answers both with the same message. Text is the one type whose data is
// not checked here.
std::optional<RegistryValue> parseData(std::string_view type, std::string_view data) {
    std::string lower = device::asciiLower(type);
    if (lower == "sz")
        return platform::textValue(device::fromUtf8(data));
    if (lower == "dword") {
        int base = 10;
        // from_chars does not take a 0x prefix, so it is removed here and the base switched:
        // "0x1F" is read as 1F in base 16, which is 31. A bare "0x" is too short for this branch
        // and fails below, because decimal reading stops at the x.
        if (data.size() > 2 && data[0] == '0' && (data[1] == 'x' || data[1] == 'X')) {
            data.remove_prefix(2);
            base = 16;
        }
        std::uint32_t number = 0;
        auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), number, base);
        // The whole text must be used up: "12a" stops early and is refused. A number beyond 32
        // bits, such as 4294967296, comes back as an error instead of wrapping round to 0.
        if (data.empty() || error != std::errc() || end != data.data() + data.size())
            return std::nullopt;
        return platform::dwordValue(number);
    }
    if (lower == "binary") {
        // Two digits make one byte, so an odd count is refused. Empty data passes and gives a
        // binary value of no bytes.
        if (data.size() % 2 != 0)
            return std::nullopt;
        RegistryValue value{RegistryType::Binary, {}};
        for (std::size_t i = 0; i < data.size(); i += 2) {
            std::uint8_t byte = 0;
            // Reads exactly two digits per byte: "01FF" gives 0x01 and 0xFF. The end position is
            // compared as well, because "1G" would otherwise be taken as 1.
            auto [end, error] = std::from_chars(data.data() + i, data.data() + i + 2, byte, 16);
            if (error != std::errc() || end != data.data() + i + 2)
                return std::nullopt;
            value.data.push_back(byte);
        }
        return value;
    }
    return std::nullopt;
}

// "@" names the unnamed default value on the command line.
std::wstring valueName(std::string_view text) { return text == "@" ? std::wstring() : device::fromUtf8(text); }

// Prints all values of one key, or the single one asked for. It dumps the key and reads only the
// first entry of the result, so it relies on the dump listing the key itself before the keys below
// it.
int regGet(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() != 2 && args.size() != 3)
        return context.usageError("reg get expects ROOT KEY [VALUE]");
    auto root = parseRoot(args[0]);
    if (!root)
        return context.usageError("unknown root \"" + args[0] + "\"");
    auto* device = context.device();
    if (!device)
        return exitFailure;
    std::wstring path = device::fromUtf8(args[1]);
    auto keys = device->registry().dump(*root, path);
    if (!keys)
        return context.failure("no key " + rootName(*root) + "\\" + device::toUtf8(device::DeviceRegistry::normalizeKeyPath(path)));
    if (args.size() == 2) {
        for (const auto& [name, value] : keys->front().values)
            context.out() << formatValueLine(name, value) << "\n";
        return exitOk;
    }
    // Both names are lowered before they are compared, so "volume" finds "Volume". For @ the
    // wanted name is empty and matches the unnamed value. The line printed shows the name as the
    // registry has it.
    std::wstring wanted = device::asciiLower(valueName(args[2]));
    for (const auto& [name, value] : keys->front().values) {
        if (device::asciiLower(name) == wanted) {
            context.out() << formatValueLine(name, value) << "\n";
            return exitOk;
        }
    }
    return context.failure("no value \"" + args[2] + "\" in " + keyHeader(*root, keys->front().path));
}

int regSet(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() != 5)
        return context.usageError("reg set expects ROOT KEY VALUE TYPE DATA");
    auto root = parseRoot(args[0]);
    if (!root)
        return context.usageError("unknown root \"" + args[0] + "\"");
    // Data is parsed before the device is opened and the key created, so a mistyped number leaves
    // no empty key behind.
    auto value = parseData(args[3], args[4]);
    if (!value)
        return context.usageError("\"" + args[4] + "\" is not valid " + args[3] + " data (types: dword, sz, binary)");
    auto* device = context.device();
    if (!device)
        return exitFailure;
    std::wstring path = device::fromUtf8(args[1]);
    // The key must exist before the value goes in; when createKey fails, setValue is not tried.
    if (!device->registry().createKey(*root, path) ||
        !device->registry().setValue(*root, path, valueName(args[2]), *value))
        return context.failure("the value cannot be written");
    return exitOk;
}

int regDelete(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() != 2)
        return context.usageError("reg delete expects ROOT KEY");
    auto root = parseRoot(args[0]);
    if (!root)
        return context.usageError("unknown root \"" + args[0] + "\"");
    auto* device = context.device();
    if (!device)
        return exitFailure;
    if (!device->registry().deleteKey(*root, device::fromUtf8(args[1])))
        return context.failure("no key " + args[1] + " to delete (roots cannot be deleted)");
    return exitOk;
}

// A value for scripts: its type and its data as a number, a text or hex digits.
nlohmann::json valueJson(const std::wstring& name, const RegistryValue& value) {
    nlohmann::json entry{{"name", device::toUtf8(name)}};
    // The same order of tests as in formatData. Keep the two in step, or the text and JSON dumps
    // would name different types for one value.
    if (auto number = platform::asDword(value)) {
        entry["type"] = "dword";
        entry["data"] = *number;
    } else if (auto text = platform::asText(value)) {
        entry["type"] = "sz";
        entry["data"] = device::toUtf8(*text);
    } else {
        entry["type"] = value.type == RegistryType::Binary ? std::string("binary")
                                                           : "type" + std::to_string(static_cast<std::uint32_t>(value.type));
        entry["data"] = upperHex(value.data);
    }
    return entry;
}

// Collects the starting points first, then walks them in one loop for both output forms. Text is
// printed key by key as it is found, while JSON is gathered and printed once at the end. When a
// start has no key, the command fails: text already printed stays, but no partial JSON is written.
int regDump(CommandContext& context, const std::vector<std::string>& args, bool json) {
    // Forms: nothing (both roots), ROOT, ROOT\KEY, ROOT KEY.
    std::vector<std::pair<RegistryRoot, std::wstring>> starts;
    if (args.empty()) {
        starts = {{RegistryRoot::CurrentUser, L""}, {RegistryRoot::LocalMachine, L""}};
    } else if (args.size() <= 2) {
        std::string first = args[0];
        std::string rest = args.size() == 2 ? args[1] : "";
        if (args.size() == 1) {
            // Splits at the first backslash only: HKCU\ControlPanel\Volume gives the root HKCU and
            // the path ControlPanel\Volume. Without a backslash the whole word is the root and the
            // path is empty. The path is taken before the word is shortened, since both come from
            // the same string.
            auto slash = first.find('\\');
            rest = slash == std::string::npos ? "" : first.substr(slash + 1);
            first = first.substr(0, slash);
        }
        auto root = parseRoot(first);
        if (!root)
            return context.usageError("unknown root \"" + first + "\"");
        starts.emplace_back(*root, device::fromUtf8(rest));
    } else {
        return context.usageError("reg dump expects [ROOT[\\KEY]] or [ROOT KEY]");
    }
    auto* device = context.device();
    if (!device)
        return exitFailure;
    auto listed = nlohmann::json::array();
    for (const auto& [root, path] : starts) {
        auto keys = device->registry().dump(root, path);
        if (!keys)
            return context.failure("no key " + rootName(root) + "\\" + device::toUtf8(path));
        for (const auto& key : *keys) {
            if (json) {
                auto values = nlohmann::json::array();
                for (const auto& [name, value] : key.values)
                    values.push_back(valueJson(name, value));
                // Drops the first and last character of the header, so [HKCU\Path] is listed as
                // HKCU\Path.
                listed.push_back({{"key", keyHeader(key.root, key.path).substr(1, keyHeader(key.root, key.path).size() - 2)},
                                  {"values", values}});
                continue;
            }
            context.out() << keyHeader(key.root, key.path) << "\n";
            for (const auto& [name, value] : key.values)
                context.out() << "  " << formatValueLine(name, value) << "\n";
        }
    }
    // Indent -1 puts the array on one line. The replace handler substitutes bytes that are not
    // valid UTF-8; the default handler would throw and lose the whole dump.
    if (json)
        context.out() << listed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return exitOk;
}

int runReg(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    if (args.empty())
        return context.usageError("expects get, set, delete or dump");
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // The option is declared for the whole command, so the actions that have no JSON form must
    // refuse it here.
    if (args[0] != "dump" && arguments.has("--json"))
        return context.usageError("--json goes with reg dump only");
    if (args[0] == "get")
        return regGet(context, rest);
    if (args[0] == "set")
        return regSet(context, rest);
    if (args[0] == "delete")
        return regDelete(context, rest);
    if (args[0] == "dump")
        return regDump(context, rest, arguments.has("--json"));
    return context.usageError("unknown action \"" + args[0] + "\"");
}

}  // namespace

Command regCommand() {
    return {"reg", "read and write the device registry",
            "usage: cwxdevice reg get ROOT KEY [VALUE]\n"
            "       cwxdevice reg set ROOT KEY VALUE TYPE DATA\n"
            "       cwxdevice reg delete ROOT KEY\n"
            "       cwxdevice reg dump [ROOT[\\KEY] | ROOT KEY] [--json]\n"
            "  ROOT is HKEY_CURRENT_USER (HKCU) or HKEY_LOCAL_MACHINE (HKLM); KEY is a path such as\n"
            "  '\\ControlPanel\\Volume' (case-insensitive). VALUE @ is the key's unnamed default value.\n"
            "  TYPE is dword (decimal or 0x hex), sz (text) or binary (hex digits, e.g. 01FF).\n"
            "  set creates the key when it is missing. delete removes the key and all below it.\n"
            "  Value lines:  \"Name\" = dword:0x0000000A | sz:\"text\" | binary:01FF   (@ = ... for the default)\n"
            "  sz text escapes \\\\ \\\" \\n \\r \\t and \\xNN. get prints the value lines of the key (or the one value);\n"
            "  dump prints [HKCU\\Path] per key, then its values indented by two blanks, sorted by path and name.\n"
            "  dump --json prints one JSON array of {key, values: [{name, type, data}]}: data a number\n"
            "  for dword, a text for sz, hex digits otherwise.\n",
            runReg,
            {{"--json"}}};
}

}  // namespace cwx::tool
