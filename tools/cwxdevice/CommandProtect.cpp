/*
 * Turns a text from standard input into the hex form of its protected bytes. The text passes
 * through three buffers, the UTF-8 input, a wide string and UTF-16LE bytes, and each is
 * overwritten as soon as the next one is filled. Only the sealed bytes reach the output.
 */
#include <iostream>
#include <iterator>
#include <string>

#include "Command.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceProtection.h"
#include "device/core/DeviceText.h"
#include "platform/Registry.h"

namespace cwx::tool {

namespace {

// Overwrites a secret before its memory is given back.
template <typename Text>
void wipe(Text& text) {
    // Volatile writes count as visible effects, so the compiler may not drop them although nothing
    // reads the buffer again.
    volatile auto* bytes = reinterpret_cast<volatile unsigned char*>(text.data());
    // size() counts elements, not bytes: a wide string needs the factor, or only part of it would
    // be cleared.
    for (std::size_t i = 0; i < text.size() * sizeof(typename Text::value_type); ++i)
        bytes[i] = 0;
}

std::string upperHex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (auto b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return hex;
}

// The text comes from standard input so that it is never a process argument; one final line
// end is dropped.
int runProtect(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    if (!args.empty())
        return context.usageError("takes no arguments; the text comes from standard input");
    std::string text(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>{});
    // The newline goes first, then the carriage return before it: "1234\r\n" becomes "1234", while
    // "1234\n\n" keeps one newline.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (text.empty())
        return context.failure("standard input holds no text");
    auto* device = context.device();
    if (!device) {
        wipe(text);
        return exitFailure;
    }
    // UTF-16LE of the text without its terminating zero, as the settings store it.
    std::wstring wide = device::fromUtf8(text);
    wipe(text);
    std::vector<std::uint8_t> clear = platform::textValue(wide).data;
    wipe(wide);
    // Cuts the two bytes of the UTF-16 terminator: "12" arrives as 31 00 32 00 00 00 and leaves
    // four bytes.
    clear.resize(clear.size() - 2);
    auto sealed = device->protection().protect(clear);
    wipe(clear);
    if (!sealed)
        return context.failure("the device cannot protect data");
    context.out() << upperHex(*sealed) << "\n";
    return exitOk;
}

}  // namespace

Command protectCommand() {
    return {"protect", "print the protected form of a text read from standard input",
            "usage: cwxdevice protect < FILE\n"
            "  Reads a text (e.g. a SIM PIN) from standard input, drops one final line end, and\n"
            "  prints it protected as the settings files keep a \"Sim Code\": the text as UTF-16LE\n"
            "  bytes without terminating zero, protected with this device's key, as upper-case hex.\n"
            "  Only this device can turn the value back. The text is never an argument, so it shows\n"
            "  in no process list. Exit 1 when standard input is empty.\n",
            runProtect};
}

}  // namespace cwx::tool
