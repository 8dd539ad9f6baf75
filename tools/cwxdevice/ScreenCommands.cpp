#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Command.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceText.h"
#include "device/screen/DeviceUi.h"
#include "device/station/DeviceWindowStation.h"

namespace cwx::tool {

namespace {

// Copies the file to a temporary one beside the target and renames that into place, so the
// target is either the whole new picture or left as it was. The error's text, "" on success.
std::string copyInPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::path temporary = to;
    temporary += ".cwxdevice-" + std::to_string(::getpid());
    std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing, error);
    if (!error)
        std::filesystem::rename(temporary, to, error);
    if (!error)
        return {};
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return error.message();
}

// A tap is answered once the click has been handled, which may switch a mode.
constexpr std::chrono::seconds kTapAnswerWait{120};

// The first top-level window titled exactly title; 0 after a message when there is none.
platform::Hwnd dialogTitled(CommandContext& context, device::Device& device, const std::string& title) {
    platform::Hwnd dialog = device.station().findWindow(std::nullopt, device::fromUtf8(title));
    if (dialog == 0)
        context.failure("no window titled \"" + title + "\"");
    return dialog;
}

int tapRun(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() != 2)
        return context.usageError("TITLE and TEXT expected");
    device::Device* device = context.device();
    if (!device)
        return exitFailure;
    platform::Hwnd dialog = dialogTitled(context, *device, args[0]);
    if (dialog == 0)
        return exitFailure;
    device::DeviceWindowStation& station = device->station();
    std::wstring text = device::fromUtf8(args[1]);
    for (platform::Hwnd control = station.getWindow(dialog, platform::GetWindowCommand::Child); control != 0;
         control = station.getWindow(control, platform::GetWindowCommand::Next)) {
        if (station.getClassName(control) != L"Button" || station.getWindowText(control) != text)
            continue;
        if (station.sendMessageTimeout(dialog, device::WM_CWX_TAP, 0, platform::LParam(control), kTapAnswerWait) == 1)
            return exitOk;
    }
    return context.failure("no button \"" + args[1] + "\" that can be tapped");
}

int screenshotRun(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() != 2)
        return context.usageError("TITLE and FILE expected");
    device::Device* device = context.device();
    if (!device)
        return exitFailure;
    platform::Hwnd dialog = dialogTitled(context, *device, args[0]);
    if (dialog == 0)
        return exitFailure;
    if (auto font = device::locateScreenFont(); font.file.empty())
        return context.failure(font.error);
    std::filesystem::path target = args[1];
    // Only a new file or a regular one is replaced: a folder, a device or a link to one is not
    // a picture file.
    std::error_code error;
    auto existing = std::filesystem::status(target, error);
    if (std::filesystem::exists(existing) && !std::filesystem::is_regular_file(existing))
        return context.failure("cannot write " + target.string() + ": not a regular file");
    std::filesystem::path drawn = device->layout().state() / "screens" / (std::to_string(dialog) + ".png");
    std::filesystem::remove(drawn, error);
    if (device->station().sendMessage(dialog, device::WM_CWX_SNAPSHOT, 0, 0) != 1 ||
        !std::filesystem::is_regular_file(drawn, error))
        return context.failure("the window's owner did not draw it");
    std::string failed = copyInPlace(drawn, target);
    std::filesystem::remove(drawn, error);
    if (!failed.empty())
        return context.failure("cannot write " + target.string() + ": " + failed);
    return exitOk;
}

}  // namespace

Command tapCommand() {
    return {"tap", "tap a push button of a shown dialog",
            "usage: cwxdevice tap TITLE TEXT\n\n"
            "Taps the push button showing exactly TEXT in the first top-level window titled\n"
            "exactly TITLE, as a person would: a disabled or hidden button takes no tap.\n"
            "Exit 1 when there is no such window or button.\n",
            tapRun};
}

Command screenshotCommand() {
    return {"screenshot", "save a shown dialog as a PNG picture",
            "usage: cwxdevice screenshot TITLE FILE\n\n"
            "Writes the first top-level window titled exactly TITLE, as it is drawn now, to FILE\n"
            "(8-bit RGB PNG). Exit 1 when there is no such window or it is not a dialog.\n",
            screenshotRun};
}

}  // namespace cwx::tool
