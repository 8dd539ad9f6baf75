// The commands that look at shown dialogs and act on them as a person would: screenshot,
// dialog (the dump), tap, check, choose, type, select, expand and click-item.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Command.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceText.h"
#include "device/screen/DeviceUi.h"
#include "device/station/DeviceWindowStation.h"
#include "platform/Keyboard.h"

namespace cwx::tool {

namespace {

using nlohmann::json;

// Copies the file to a temporary one beside the target and renames that into place, so the
// target is either the whole new picture or left as it was. The error's text, "" on success.
std::string copyInPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::path temporary = to;
    // Lying beside the target keeps the rename within one directory, where it replaces the old
    // file in one step. The process number keeps two runs writing the same picture apart: process
    // 812 writes "a.png.cwxdevice-812".
    temporary += ".cwxdevice-" + std::to_string(::getpid());
    std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing, error);
    // The rename runs only after a complete copy, and error afterwards holds the failure of
    // whichever step went wrong.
    if (!error)
        std::filesystem::rename(temporary, to, error);
    if (!error)
        return {};
    // The cleanup has its own error code, so the message returned still tells why the copy or
    // rename failed.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return error.message();
}

// The first top-level window titled exactly title; 0 after a message when there is none.
platform::Hwnd dialogTitled(CommandContext& context, device::Device& device, const std::string& title) {
    // The class is left open with nullopt, so the title alone decides which window is taken.
    platform::Hwnd dialog = device.station().findWindow(std::nullopt, device::fromUtf8(title));
    if (dialog == 0)
        context.failure("no window titled \"" + title + "\"");
    return dialog;
}

// What the owner of a dialog wrote into state/screens/ for a tool message; the file is removed.
std::optional<std::string> takeScreenFile(device::Device& device, platform::Hwnd dialog, const char* extension) {
    // The name is the handle in decimal plus the extension: handle 42 and ".json" give 42.json.
    // The owner of the dialog has to write under the same name.
    std::filesystem::path file = device.layout().state() / "screens" / (std::to_string(dialog) + extension);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::error_code error;
    // The text is already in memory, so a failed removal does not matter to the caller and its
    // error is dropped.
    std::filesystem::remove(file, error);
    return bytes.str();
}

// Asks the window's owner to describe it, then picks up the JSON file the owner has written. Every
// empty result comes after a message through context.failure, so callers add none of their own.
std::optional<json> dumpOf(CommandContext& context, device::Device& device, platform::Hwnd dialog) {
    // A missing answer compares unequal to 1 just as a wrong answer does, so a timeout and a
    // window that does not know the message end the same way.
    if (device.station().sendMessageTimeout(dialog, device::WM_CWX_DUMP, 0, 0, std::chrono::seconds(10)) != 1) {
        context.failure("the window's owner did not describe it (is it a dialog?)");
        return std::nullopt;
    }
    auto text = takeScreenFile(device, dialog, ".json");
    // With exceptions turned off, broken JSON gives a discarded value, and a missing file gives
    // null. Neither is an object, so the one test below catches both.
    json dump = text ? json::parse(*text, nullptr, false) : json();
    if (!dump.is_object()) {
        context.failure("the window's owner wrote no description");
        return std::nullopt;
    }
    return dump;
}

// The options shared by the acting commands.
struct ActOptions {
    // When false, act returns as soon as the dialog has accepted the action.
    bool wait = true;
    // Limits each message sent to the dialog as well as the whole wait for it to settle.
    int timeoutSeconds = 10;
};

// Reads --no-wait and --timeout SECONDS; false after a usage message.
bool takeActOptions(CommandContext& context, const Arguments& arguments, ActOptions& options) {
    options.wait = !arguments.has("--no-wait");
    if (const auto* text = arguments.value("--timeout")) {
        char* end = nullptr;
        long seconds = std::strtol(text->c_str(), &end, 10);
        // The end test refuses text such as "10s". A number too large for long comes back as
        // LONG_MAX and fails the upper limit.
        if (text->empty() || *end != '\0' || seconds < 1 || seconds > 3600) {
            context.usageError("--timeout takes 1 to 3600 seconds");
            return false;
        }
        options.timeoutSeconds = int(seconds);
    }
    return true;
}

// The options every acting command takes.
const std::vector<OptionSpec> kActOptions{{"--no-wait"}, {"--timeout", true}};

// Works on a copy, so the shared kActOptions list stays as it is for the other commands.
std::vector<OptionSpec> actOptionsAnd(std::initializer_list<OptionSpec> more) {
    std::vector<OptionSpec> all = kActOptions;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// Names a control for a message: its quoted text or, without one, its class and number, such as
// `the Edit #3`. The number comes from the "index" that findTarget writes into the dump; without
// it the fallback is 0.
std::string describe(const json& control) {
    std::string text = control.value("text", "");
    if (!text.empty())
        return "\"" + text + "\"";
    return "the " + control.value("class", std::string("control")) + " #" + std::to_string(control.value("index", 0));
}

// A control of the dump named by its exact text, #N (its place in creation order, from 0) or
// its handle (0x...). Among several with the text, the first shown one wins.
const json* findControl(const json& dump, const std::string& name) {
    // The pointer returned leads into dump, so the dump has to stay alive and unchanged for as
    // long as the result is used.
    const json& controls = dump["controls"];
    // A name of this form is a number and nothing else: "#3x" or a number past the end gives
    // nullptr without a search by text. A lone "#" is still treated as text.
    if (name.size() > 1 && name[0] == '#') {
        char* end = nullptr;
        unsigned long index = std::strtoul(name.c_str() + 1, &end, 10);
        return *end == '\0' && index < controls.size() ? &controls[index] : nullptr;
    }
    // Likewise taken as a handle only: when no control has it, the text is not tried.
    if (name.rfind("0x", 0) == 0) {
        std::uint64_t handle = std::strtoull(name.c_str(), nullptr, 16);
        for (const json& control : controls)
            if (control["handle"].get<std::uint64_t>() == handle)
                return &control;
        return nullptr;
    }
    // The first hidden match is kept as a fallback. A name that fits only a hidden control is thus
    // found, and the person can be told that it is not shown instead of that it does not exist.
    const json* hidden = nullptr;
    for (const json& control : controls) {
        if (control.value("text", "") != name)
            continue;
        if (control.value("visible", false))
            return &control;
        if (!hidden)
            hidden = &control;
    }
    return hidden;
}

// What a person sees when a control cannot be acted on.
std::string refusalText(device::ActionRefusal refusal, const json& dump, const json* control) {
    // control is null for actions aimed at a point or at the focused control, so a neutral name
    // stands in.
    std::string name = control ? describe(*control) : "the control";
    switch (refusal) {
    case device::ActionRefusal::NoSuchControl: return "no such control";
    case device::ActionRefusal::Hidden: return name + " is not shown";
    case device::ActionRefusal::Disabled: return name + " is greyed out and takes no tap";
    case device::ActionRefusal::OffScreen: {
        if (!control)
            return "that point is off the screen";
        // A control's rectangle is relative to the dialog, so the dialog's own position is added:
        // a dialog at y 26 with a control at y 300 and height 20 gives "y 326 to 346".
        const json& d = dump["rect"];
        const json& r = (*control)["rect"];
        int top = d["y"].get<int>() + r["y"].get<int>();
        int left = d["x"].get<int>() + r["x"].get<int>();
        int width = dump["screen"]["width"].get<int>();
        int height = dump["screen"]["height"].get<int>();
        return name + " lies off the screen (at x " + std::to_string(left) + " to " +
               std::to_string(left + r["width"].get<int>()) + ", y " + std::to_string(top) + " to " +
               std::to_string(top + r["height"].get<int>()) + " of a " + std::to_string(width) + " x " +
               std::to_string(height) + " screen): a person cannot see or tap it";
    }
    case device::ActionRefusal::Covered: return name + " is covered by another dialog";
    case device::ActionRefusal::NotThatKind: return name + " does not take that action";
    case device::ActionRefusal::NoSuchEntry: return name + " has no such entry";
    case device::ActionRefusal::NothingFocused: return "no control of the dialog has the keyboard focus: tap a field first";
    }
    // Reached when the dialog answers with a negative number that is none of the listed refusals,
    // since act casts the answer unchecked.
    return "refused";
}

// Sends one action and, unless told not to, waits until the dialog has taken it.
int act(CommandContext& context, device::Device& device, platform::Hwnd dialog, const json& dump, const json* control,
        std::uint32_t message, platform::WParam wParam, platform::LParam lParam, const ActOptions& options) {
    device::DeviceWindowStation& station = device.station();
    auto bound = std::chrono::seconds(options.timeoutSeconds);
    // A missing answer is folded into 0, so three cases remain: 0 for no usable answer, a negative
    // number for a refusal, a positive one for an accepted action.
    platform::LResult answer = station.sendMessageTimeout(dialog, message, wParam, lParam, bound).value_or(0);
    if (answer == 0)
        return context.failure("the dialog is gone or does not answer");
    // The negative answer is itself the ActionRefusal value, and refusalText words it with the
    // dump taken before the action.
    if (answer < 0)
        return context.failure(refusalText(device::ActionRefusal(answer), dump, control));
    if (!options.wait)
        return exitOk;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    for (;;) {
        // The positive answer goes back as wParam, so the dialog can tell which action is being
        // asked about. An answer of 2 means that it is still at work.
        auto settled = station.sendMessageTimeout(dialog, device::WM_CWX_SETTLED, platform::WParam(answer), 0, bound);
        // The window is checked as well because an action may close it: after a tap on a closing
        // button no answer comes any more, and that counts as success.
        if ((settled && *settled != 2) || !station.windowOwner(dialog))
            break;  // taken, or the dialog is gone
        // A missing answer from a window that still exists is not asked for again, since that
        // message has already had the full time limit. The deadline stops a dialog that keeps
        // answering 2.
        if (!settled || std::chrono::steady_clock::now() > deadline)
            return context.failure("the dialog did not finish reacting within " + std::to_string(options.timeoutSeconds) +
                                   " s (--timeout to wait longer, --no-wait not to wait)");
        // The short pause keeps the polling from using up the processor while the dialog works.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitOk;
}

// The dialog, its dump and the named control, for the acting commands; nullptr control after a message.
struct Target {
    device::Device* device = nullptr;
    platform::Hwnd dialog = 0;
    // The state of the dialog before the action; findTarget adds an "index" to each control when
    // one is looked up by name.
    json dump;
    // Points into dump above, so a Target must not be copied, nor its dump replaced, while control
    // is in use. Null when the command names no control.
    const json* control = nullptr;
};

// Fills target in a fixed order, each step needing the one before: device, window by title,
// description, control. On false the callers simply return exitFailure and print nothing more.
bool findTarget(CommandContext& context, const std::string& title, const std::string* controlName, Target& target) {
    target.device = context.device();
    if (!target.device)
        return false;
    target.dialog = dialogTitled(context, *target.device, title);
    if (target.dialog == 0)
        return false;
    auto dump = dumpOf(context, *target.device, target.dialog);
    if (!dump)
        return false;
    target.dump = std::move(*dump);
    // Without a control name the work ends here, before numbers are added, so `dialog --json`
    // prints the description as the owner wrote it.
    if (!controlName)
        return true;
    // The numbers must be in place before the lookup, because describe uses them for controls
    // without a text.
    for (std::size_t i = 0; i < target.dump["controls"].size(); ++i)
        target.dump["controls"][i]["index"] = i;
    target.control = findControl(target.dump, *controlName);
    if (!target.control) {
        context.failure("no control \"" + *controlName + "\" in \"" + title + "\"");
        return false;
    }
    return true;
}

// Actions on one control carry its handle in lParam, which leaves wParam free for the action's own
// argument, such as a row or on and off.
platform::LParam handleOf(const json& control) { return platform::LParam(control["handle"].get<std::uint64_t>()); }

// Lets the window's owner draw itself into the device's state folder and then copies the picture
// to FILE, so the owner never needs to know the person's path.
int screenshotRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    if (args.size() != 2)
        return context.usageError("TITLE and FILE expected");
    device::Device* device = context.device();
    if (!device)
        return exitFailure;
    platform::Hwnd dialog = dialogTitled(context, *device, args[0]);
    if (dialog == 0)
        return exitFailure;
    // Tested before the owner is asked to draw, so a missing font is reported with its own message
    // and not as a window that failed to draw.
    if (auto font = device::locateScreenFont(); font.file.empty())
        return context.failure(font.error);
    std::filesystem::path target = args[1];
    // Only a new file or a regular one is replaced: a folder, a device or a link to one is not
    // a picture file.
    std::error_code error;
    // status follows links, so a link is judged by what it leads to. A file that does not exist
    // yet passes, and the error code keeps a failed lookup from throwing.
    auto existing = std::filesystem::status(target, error);
    if (std::filesystem::exists(existing) && !std::filesystem::is_regular_file(existing))
        return context.failure("cannot write " + target.string() + ": not a regular file");
    std::filesystem::path drawn = device->layout().state() / "screens" / (std::to_string(dialog) + ".png");
    // An old picture under the same handle is removed first, so a file found after the request
    // must come from this drawing.
    std::filesystem::remove(drawn, error);
    if (device->station().sendMessage(dialog, device::WM_CWX_SNAPSHOT, 0, 0) != 1 ||
        !std::filesystem::is_regular_file(drawn, error))
        return context.failure("the window's owner did not draw it");
    std::string failed = copyInPlace(drawn, target);
    // Removed before the result is looked at, so the drawn file disappears whether or not the copy
    // succeeded.
    std::filesystem::remove(drawn, error);
    if (!failed.empty())
        return context.failure("cannot write " + target.string() + ": " + failed);
    return exitOk;
}

// Formats one control for a person: a head with number, class, style and rectangle, then the text,
// then a word for each state worth showing, and last its entries on lines of their own.
std::string textLine(const json& control, std::size_t index) {
    const json& r = control["rect"];
    char head[160];
    // snprintf cuts the head to the buffer, whereas the text is appended to a std::string
    // afterwards and may have any length.
    std::snprintf(head, sizeof head, "#%zu %s 0x%08x (%d,%d %dx%d)", index, control["class"].get<std::string>().c_str(),
                  control["style"].get<unsigned>(), r["x"].get<int>(), r["y"].get<int>(), r["width"].get<int>(),
                  r["height"].get<int>());
    std::string line = std::string(head) + " \"" + control["text"].get<std::string>() + "\"";
    if (!control["visible"].get<bool>())
        line += " hidden";
    if (!control["enabled"].get<bool>())
        line += " disabled";
    if (control["focus"].get<bool>())
        line += " focus";
    // Printed either way when the dump has the key, so "unchecked" tells a check box from a
    // control without a check state. The word "modified", by contrast, appears only when true.
    if (control.contains("checked"))
        line += control["checked"].get<bool>() ? " checked" : " unchecked";
    if (control.contains("modified") && control["modified"].get<bool>())
        line += " modified";
    if (control.contains("selection"))
        line += " selection=" + std::to_string(control["selection"].get<long long>());
    if (control.contains("selectionMark"))
        line += " mark=" + std::to_string(control["selectionMark"].get<int>());
    if (control.contains("items")) {
        // The shape of an item tells its kind: a string is a plain list entry, an array is a row
        // with one cell per column, and an object is a tree item.
        for (const json& item : control["items"]) {
            if (item.is_string()) {
                line += "\n    \"" + item.get<std::string>() + "\"";
            } else if (item.is_array()) {
                line += "\n   ";
                for (const json& cell : item)
                    line += " \"" + cell.get<std::string>() + "\"";
            } else {
                // Each level indents by two more blanks. "- " marks an open item with children, "+
                // " a closed one, and two blanks an item without children. The number after "#" is
                // what treeItemOf accepts.
                line += "\n    " + std::string(std::size_t(item["depth"].get<int>()) * 2, ' ') +
                        (item["hasChildren"].get<bool>() ? (item["expanded"].get<bool>() ? "- " : "+ ") : "  ") + "#" +
                        std::to_string(item["item"].get<std::uint64_t>()) + " \"" + item["text"].get<std::string>() + "\"";
            }
        }
    }
    return line;
}

// Prints the description that findTarget fetched, without acting on the dialog.
int dialogRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    const bool asJson = arguments.has("--json");
    if (args.size() != 1)
        return context.usageError("TITLE expected");
    Target target;
    if (!findTarget(context, args[0], nullptr, target))
        return exitFailure;
    if (asJson) {
        context.out() << target.dump.dump(2) << "\n";
        return exitOk;
    }
    const json& r = target.dump["rect"];
    context.out() << "\"" << target.dump["title"].get<std::string>() << "\" (" << r["x"].get<int>() << ","
                  << r["y"].get<int>() << " " << r["width"].get<int>() << "x" << r["height"].get<int>() << ")"
                  << (target.dump["visible"].get<bool>() ? "" : " hidden") << "\n";
    // Counts in the order of the dump, so the number printed is the #N that findControl resolves
    // for the acting commands.
    std::size_t index = 0;
    for (const json& control : target.dump["controls"])
        context.out() << textLine(control, index++) << "\n";
    return exitOk;
}

// Handles three forms, tested in this order: a point with --at, a movement with --drag, and
// otherwise a named control. Each one checks its own number of words before the device is asked
// for.
int tapRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    ActOptions options;
    if (!takeActOptions(context, arguments, options))
        return exitUsage;
    if (const auto* at = arguments.value("--at")) {
        if (args.size() != 1)
            return context.usageError("expected TITLE --at X,Y");
        int x = 0;
        int y = 0;
        char tail = 0;
        // The extra %c detects trailing text: "10,20" converts two fields and passes, "10,20x"
        // converts three and "10" only one, so both are refused.
        if (std::sscanf(at->c_str(), "%d,%d%c", &x, &y, &tail) != 2)
            return context.usageError("--at takes X,Y");
        Target target;
        if (!findTarget(context, args[0], nullptr, target))
            return exitFailure;
        // No control is known for a point, so null is passed, and an OffScreen refusal is then
        // worded for the point itself.
        return act(context, *target.device, target.dialog, target.dump, nullptr, device::WM_CWX_TAP_AT, 0,
                   device::packPoint(x, y), options);
    }
    if (const auto* from = arguments.value("--drag")) {
        // The first point is the option's value, the second the word after it.
        if (args.size() != 2)
            return context.usageError("expected TITLE --drag X1,Y1 X2,Y2");
        // Both points go through the same loop and are parsed before the dialog is looked up, so a
        // bad second point does not start a drag.
        const std::string* points[2] = {from, &args[1]};
        int x[2] = {};
        int y[2] = {};
        char tail = 0;
        for (int i = 0; i < 2; ++i)
            if (std::sscanf(points[i]->c_str(), "%d,%d%c", &x[i], &y[i], &tail) != 2)
                return context.usageError("--drag takes X1,Y1 X2,Y2");
        Target target;
        if (!findTarget(context, args[0], nullptr, target))
            return exitFailure;
        // The two points need both parameters: the start travels in wParam and the end in lParam.
        return act(context, *target.device, target.dialog, target.dump, nullptr, device::WM_CWX_DRAG,
                   platform::WParam(device::packPoint(x[0], y[0])), device::packPoint(x[1], y[1]), options);
    }
    if (args.size() != 2)
        return context.usageError("TITLE and CONTROL (or --at X,Y, or --drag X1,Y1 X2,Y2) expected");
    Target target;
    if (!findTarget(context, args[0], &args[1], target))
        return exitFailure;
    return act(context, *target.device, target.dialog, target.dump, target.control, device::WM_CWX_TAP, 0,
               handleOf(*target.control), options);
}

int checkRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    ActOptions options;
    if (!takeActOptions(context, arguments, options))
        return exitUsage;
    if (args.size() != 3 || (args[2] != "on" && args[2] != "off"))
        return context.usageError("TITLE, CONTROL and on or off expected");
    Target target;
    if (!findTarget(context, args[0], &args[1], target))
        return exitFailure;
    // wParam carries the wanted state, 1 for on and 0 for off, not a tap to perform, so the
    // present state need not be compared here.
    return act(context, *target.device, target.dialog, target.dump, target.control, device::WM_CWX_CHECK,
               args[2] == "on" ? 1 : 0, handleOf(*target.control), options);
}

int chooseRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    ActOptions options;
    if (!takeActOptions(context, arguments, options))
        return exitUsage;
    if (args.size() != 3)
        return context.usageError("TITLE, CONTROL and ENTRY expected");
    Target target;
    if (!findTarget(context, args[0], &args[1], target))
        return exitFailure;
    const json& items = (*target.control)["items"];
    std::size_t position = 0;
    // The first entry with exactly this text wins, and its position, not the text, is sent.
    // is_string is tested first because get would throw for an entry of another kind.
    while (position < items.size() && !(items[position].is_string() && items[position].get<std::string>() == args[2]))
        ++position;
    if (!items.is_array() || position == items.size())
        return context.failure(describe(*target.control) + " has no entry \"" + args[2] + "\"");
    return act(context, *target.device, target.dialog, target.dump, target.control, device::WM_CWX_CHOOSE, position,
               handleOf(*target.control), options);
}

// The typed text with \t (tab), \n (line break), \b (backspace) and \\ (backslash) read.
std::wstring typedText(const std::string& text) {
    // Decoded before the escapes are read, so each element of the result is a wide character that
    // typeRun can send as one message.
    std::wstring in = device::fromUtf8(text);
    std::wstring out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A backslash at the very end has nothing to escape and stands for itself.
        if (in[i] != L'\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        wchar_t next = in[++i];
        // A character without a special meaning stands for itself, which also covers the doubled
        // backslash; "a\tb" becomes three characters: a, tab and b.
        out += next == L't' ? L'\t' : next == L'n' ? L'\n' : next == L'b' ? L'\b' : next;
    }
    return out;
}

int typeRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    ActOptions options;
    if (!takeActOptions(context, arguments, options))
        return exitUsage;
    if (args.size() != 2)
        return context.usageError("TITLE and TEXT expected");
    std::wstring text = typedText(args[1]);
    // Counted after the escapes are read, so "\t" counts as one character and not two.
    if (text.size() > 4096)
        return context.usageError("at most 4096 characters at once");
    Target target;
    if (!findTarget(context, args[0], nullptr, target))
        return exitFailure;
    // Characters before the last are sent without waiting for the dialog to settle; only the last
    // uses the person's options, so the command waits once and not for each character. An empty
    // TEXT sends nothing and succeeds.
    ActOptions noWait = options;
    noWait.wait = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool last = i + 1 == text.size();
        int result = act(context, *target.device, target.dialog, target.dump, nullptr, device::WM_CWX_TYPE,
                         platform::WParam(text[i]), 0, last ? options : noWait);
        // The first refusal ends the command; characters accepted before it stay typed.
        if (result != exitOk)
            return result;
    }
    return exitOk;
}

// The keys `cwxdevice key` knows by name, with their virtual key codes.
struct KeyName {
    // Compared exactly, including case, so "return" is not known while "Return" is.
    const char* name;
    std::uint8_t key;
};
constexpr KeyName kKeyNames[] = {
    {"Return", platform::VK_RETURN}, {"Escape", platform::VK_ESCAPE}, {"Tab", platform::VK_TAB},
    {"Space", platform::VK_SPACE},   {"Up", platform::VK_UP},         {"Down", platform::VK_DOWN},
    {"Left", platform::VK_LEFT},     {"Right", platform::VK_RIGHT},   {"Home", platform::VK_HOME},
    {"End", platform::VK_END},       {"PageUp", platform::VK_PRIOR},  {"PageDown", platform::VK_NEXT},
    {"Backspace", platform::VK_BACK}, {"Delete", platform::VK_DELETE}, {"F4", platform::VK_F4},
};

// Turns a key name into the wParam of WM_CWX_KEY: the key code, combined with kShiftFlag when
// "Shift+" stands in front. "Shift+Tab" thus gives VK_TAB with the flag. The prefix is taken off
// once, so a name with it twice matches nothing and gives nullopt.
std::optional<platform::WParam> keyOf(const std::string& text) {
    std::string name = text;
    platform::WParam shift = 0;
    if (name.rfind("Shift+", 0) == 0) {
        name = name.substr(6);
        shift = device::kShiftFlag;
    }
    for (const KeyName& key : kKeyNames)
        if (name == key.name)
            return platform::WParam(key.key) | shift;
    return std::nullopt;
}

int keyRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    ActOptions options;
    if (!takeActOptions(context, arguments, options))
        return exitUsage;
    if (args.size() < 2)
        return context.usageError("TITLE and at least one KEY expected");
    // The title is counted too: 65 words are one title and 64 keys.
    if (args.size() > 65)
        return context.usageError("at most 64 keys at once");
    // All names are translated before the device is touched, so a mistyped last key does not leave
    // the earlier ones already pressed.
    std::vector<platform::WParam> keys;
    for (std::size_t i = 1; i < args.size(); ++i) {
        auto key = keyOf(args[i]);
        if (!key)
            return context.usageError("unknown key \"" + args[i] + "\"");
        keys.push_back(*key);
    }
    Target target;
    if (!findTarget(context, args[0], nullptr, target))
        return exitFailure;
    // As in typeRun, only the last key waits for the dialog to settle.
    ActOptions noWait = options;
    noWait.wait = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        int result = act(context, *target.device, target.dialog, target.dump, nullptr, device::WM_CWX_KEY, keys[i], 0,
                         i + 1 == keys.size() ? options : noWait);
        if (result != exitOk)
            return result;
    }
    return exitOk;
}

int selectRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    ActOptions options;
    if (!takeActOptions(context, arguments, options))
        return exitUsage;
    if (args.size() != 3)
        return context.usageError("TITLE, LIST and ROW expected");
    Target target;
    if (!findTarget(context, args[0], &args[1], target))
        return exitFailure;
    const json& rows = (*target.control)["items"];
    // The row search below reads cells by position, which fits only the rows of a list view, so
    // other classes are turned away first.
    if ((*target.control)["class"] != "SysListView32")
        return context.failure(describe(*target.control) + " is not a list view");
    // ROW: a row number from 0, or the text of a row's first column.
    std::size_t row = 0;
    char* end = nullptr;
    unsigned long number = std::strtoul(args[2].c_str(), &end, 10);
    // Text made up entirely of a number is taken as a row number, even if some row shows that same
    // text in its first column: "12" is the thirteenth row.
    if (!args[2].empty() && *end == '\0') {
        row = number;
    } else {
        // A row without cells is skipped by the size test, since it has no first column to
        // compare. Among equal texts the first row wins.
        while (row < rows.size() && !(rows[row].size() > 0 && rows[row][0].get<std::string>() == args[2]))
            ++row;
    }
    // One test serves both forms: a number past the end, and a search that ran through without a
    // match.
    if (row >= rows.size())
        return context.failure(describe(*target.control) + " has no row \"" + args[2] + "\"");
    return act(context, *target.device, target.dialog, target.dump, target.control, device::WM_CWX_SELECT_ROW, row,
               handleOf(*target.control), options);
}

// ITEM: #N (an item number of the dump) or the texts from the top joined by "/".
std::optional<std::uint64_t> treeItemOf(const json& control, const std::string& name) {
    for (const json& item : control["items"]) {
        // The number is compared as text, so "#05" does not find item 5. A name that matches no
        // number is still compared with the paths.
        if (name.size() > 1 && name[0] == '#' && std::to_string(item["item"].get<std::uint64_t>()) == name.substr(1))
            return item["item"].get<std::uint64_t>();
        if (item["path"].get<std::string>() == name)
            return item["item"].get<std::uint64_t>();
    }
    return std::nullopt;
}

// Shared by expand and click-item, which differ in the message sent and in whether --collapse is
// allowed; click chooses between them.
int treeRun(CommandContext& context, const Arguments& arguments, bool click) {
    const auto& args = arguments.words;
    ActOptions options;
    if (!takeActOptions(context, arguments, options))
        return exitUsage;
    bool collapse = false;
    if (click && arguments.has("--collapse"))
        return context.usageError("--collapse goes with expand only");
    if (!click && arguments.has("--collapse"))
        collapse = true;
    if (args.size() != 3)
        return context.usageError("TITLE, TREE and ITEM expected");
    Target target;
    if (!findTarget(context, args[0], &args[1], target))
        return exitFailure;
    // Must come before treeItemOf, which reads the "item" and "path" values of every entry it
    // passes.
    if ((*target.control)["class"] != "SysTreeView32")
        return context.failure(describe(*target.control) + " is not a tree view");
    auto item = treeItemOf(*target.control, args[2]);
    if (!item)
        return context.failure(describe(*target.control) + " shows no item \"" + args[2] + "\"");
    // The item number and the collapse flag share wParam, because lParam already holds the handle
    // of the tree.
    platform::WParam wParam = *item | (collapse ? device::kCollapseFlag : 0);
    return act(context, *target.device, target.dialog, target.dump, target.control,
               click ? device::WM_CWX_CLICK_ITEM : device::WM_CWX_EXPAND, wParam, handleOf(*target.control), options);
}

int expandRun(CommandContext& context, const Arguments& arguments) { return treeRun(context, arguments, false); }
int clickItemRun(CommandContext& context, const Arguments& arguments) { return treeRun(context, arguments, true); }

// Ends the help text of every acting command, so the rules on waiting, refusal and naming a
// control are worded in one place.
constexpr const char* kActNote =
    "Waits (at most --timeout SECONDS, 10 by default) until the dialog has taken the action:\n"
    "its handling has returned or it shows another dialog. --no-wait returns once the action\n"
    "is accepted. A control a person could not reach is refused with what a person sees:\n"
    "hidden, greyed out, off the screen or covered by another dialog. Exit 1 when refused.\n"
    "CONTROL is a control's exact text, #N (its place in `cwxdevice dialog`, from 0) or its\n"
    "handle (0x...). A TEXT, ENTRY or title that begins with \"-\" follows \"--\".\n";

}  // namespace

// Registers no options: a picture is taken of the dialog as it stands, so --no-wait and --timeout
// have no use here.
Command screenshotCommand() {
    return {"screenshot", "save a shown dialog as a PNG picture",
            "usage: cwxdevice screenshot TITLE FILE\n\n"
            "Writes the first top-level window titled exactly TITLE, as it is drawn now, to FILE\n"
            "(8-bit RGB PNG). Exit 1 when there is no such window or it is not a dialog.\n",
            screenshotRun};
}

Command dialogCommand() {
    return {"dialog", "describe a shown dialog's controls and their state",
            "usage: cwxdevice dialog TITLE [--json]\n\n"
            "Describes the first top-level window titled exactly TITLE and its controls in creation\n"
            "order: class, text as shown (a password field's masked), style, rectangle in the\n"
            "dialog, hidden, disabled, focus, check state, entries and selection, list rows and\n"
            "selection mark, tree items. --json gives the same as one JSON object (see\n"
            "docs/cwxdevice.md).\n",
            dialogRun,
            {{"--json"}}};
}

Command tapCommand() {
    // Built once, on the first call, because joining the text with kActNote has to happen at run
    // time; the other acting commands do the same.
    static const std::string usage = std::string("usage: cwxdevice tap TITLE CONTROL [--no-wait] [--timeout S]\n"
                                                 "       cwxdevice tap TITLE --at X,Y [--no-wait] [--timeout S]\n"
                                                 "       cwxdevice tap TITLE --drag X1,Y1 X2,Y2 [--no-wait] [--timeout S]\n\n"
                                                 "Taps a control of the dialog titled TITLE, or the point (X, Y) of the screen,\n"
                                                 "as a person would. --drag moves a finger from one point of the screen to\n"
                                                 "another: an open list scrolls.\n") +
                                     kActNote;
    // Each of the two options takes one value, so the second point of a drag arrives as an
    // ordinary word, where tapRun looks for it.
    return {"tap", "tap a control of a shown dialog, or a point of the screen", usage, tapRun,
            actOptionsAnd({{"--at", true}, {"--drag", true}})};
}

Command checkCommand() {
    static const std::string usage =
        std::string("usage: cwxdevice check TITLE CONTROL on|off [--no-wait] [--timeout S]\n\n"
                    "Taps the check box until it shows checked (on) or unchecked (off); nothing when it\n"
                    "already does.\n") +
        kActNote;
    return {"check", "check or uncheck a check box", usage, checkRun, kActOptions};
}

Command chooseCommand() {
    static const std::string usage =
        std::string("usage: cwxdevice choose TITLE CONTROL ENTRY [--no-wait] [--timeout S]\n\n"
                    "Opens the combo box's list and picks the entry showing exactly ENTRY.\n") +
        kActNote;
    return {"choose", "choose an entry of a combo box", usage, chooseRun, kActOptions};
}

Command typeCommand() {
    static const std::string usage =
        std::string("usage: cwxdevice type TITLE TEXT [--no-wait] [--timeout S]\n\n"
                    "Types TEXT into the control of the dialog that has the keyboard focus (tap it first):\n"
                    "an edit field, an editable combo box or a time picker (\"7:45\"). \\t is the tab key\n"
                    "(the focus moves on), \\n a line break, \\b backspace, \\\\ a backslash.\n") +
        kActNote;
    return {"type", "type into the focused control of a dialog", usage, typeRun, kActOptions};
}

Command keyCommand() {
    static const std::string usage =
        std::string("usage: cwxdevice key TITLE KEY... [--no-wait] [--timeout S]\n\n"
                    "Presses keys on the dialog titled TITLE, one after another: Return, Escape, Tab,\n"
                    "Space, Up, Down, Left, Right, Home, End, PageUp, PageDown, Backspace, Delete, F4,\n"
                    "each also as Shift+KEY. The control with the keyboard focus takes a key first (Return\n"
                    "or Space presses a button, an open list moves and chooses); the dialog takes the\n"
                    "rest: Tab and the arrows move the focus, Escape closes the dialog.\n") +
        kActNote;
    return {"key", "press keys on a shown dialog", usage, keyRun, kActOptions};
}

Command selectCommand() {
    static const std::string usage =
        std::string("usage: cwxdevice select TITLE LIST ROW [--no-wait] [--timeout S]\n\n"
                    "Taps a row of a list view: ROW is its number from 0 or the text of its first column.\n") +
        kActNote;
    return {"select", "select a row of a list view", usage, selectRun, kActOptions};
}

Command expandCommand() {
    static const std::string usage =
        std::string("usage: cwxdevice expand TITLE TREE ITEM [--collapse] [--no-wait] [--timeout S]\n\n"
                    "Taps the expand button of a shown tree item (with --collapse, to close it). ITEM is\n"
                    "#N (the item's number in `cwxdevice dialog`) or its texts from the top joined by\n"
                    "\"/\" (\\/Windows for the folder Windows under an item \"\\\").\n") +
        kActNote;
    // Declared without a value, so the word after --collapse still counts as one of TITLE, TREE
    // and ITEM.
    return {"expand", "expand or collapse a tree item", usage, expandRun, actOptionsAnd({{"--collapse"}})};
}

Command clickItemCommand() {
    static const std::string usage =
        std::string("usage: cwxdevice click-item TITLE TREE ITEM [--no-wait] [--timeout S]\n\n"
                    "Taps a shown tree item: it becomes selected. ITEM as for expand.\n") +
        kActNote;
    return {"click-item", "tap an item of a tree view", usage, clickItemRun, kActOptions};
}

}  // namespace cwx::tool
