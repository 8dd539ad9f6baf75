#include "device/screen/DeviceUi.h"

#include <algorithm>
#include <iostream>

#include "device/screen/FrameFile.h"

namespace cwx::device {

using platform::ColorRef;
using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::Rect;
using platform::WParam;

namespace {
constexpr ColorRef kGreyText = 0x808080;
// The taskbar's height at 96 DPI.
constexpr int kTaskbarHeight = 26;

WindowPlace placeOf(Rect rect) { return {rect.x, rect.y, rect.width, rect.height}; }

}  // namespace

DeviceUi::DeviceUi(platform::WindowStation& windows, platform::MessageLoop& loop, platform::FileSystem& files,
                   ScreenMetrics screen, std::filesystem::path snapshotFolder)
    : windows_(windows), loop_(loop), files_(files), screen_(screen), snapshotFolder_(std::move(snapshotFolder)) {}

void DeviceUi::setScreen(ScreenMetrics screen) {
    if (screen.dpi != screen_.dpi) {
        font_.reset();
        fontError_.clear();
    }
    screen_ = screen;
}

ScreenFont* DeviceUi::font() {
    if (font_ || !fontError_.empty())
        return font_.get();
    FontLocation location = locateScreenFont();
    if (location.file.empty())
        fontError_ = location.error;
    else
        font_ = ScreenFont::open(location.file, screen_.dpi, fontError_);
    return font_.get();
}

int DeviceUi::deviceCaps(int index) {
    return index == platform::LOGPIXELSX || index == platform::LOGPIXELSY ? screen_.dpi : 0;
}

int DeviceUi::systemMetrics(int index) {
    if (index == platform::SM_CXSCREEN)
        return screen_.width;
    if (index == platform::SM_CYSCREEN)
        return screen_.height;
    return 0;
}

std::int64_t DeviceUi::dialogBox(std::wstring_view caption, platform::ColorScheme colors, platform::WindowProc proc) {
    Hwnd dialog = windows_.createWindow(L"Dialog", caption, 0,
                                        [this](Hwnd w, std::uint32_t m, WParam wp, LParam lp) { return dispatch(w, m, wp, lp); });
    if (dialog == 0)
        return -1;
    dialogs_[dialog] = Dialog{colors, std::move(proc), Rect{0, 0, screen_.width, screen_.height}};
    order_.push_back(dialog);
    if (places_)
        places_->placeWindow(dialog, placeOf(dialogs_.at(dialog).rect));
    dispatch(dialog, platform::WM_INITDIALOG, 0, 0);
    // Shown once set up, as a dialog of the phone is: WM_ACTIVATE comes after WM_INITDIALOG.
    if (places_ && !dialogs_.at(dialog).endCode && dialogs_.at(dialog).visible)
        places_->showWindow(dialog, Visibility::Shown);
    if (!dialogs_.at(dialog).endCode)
        loop_.run();
    std::int64_t code = dialogs_.at(dialog).endCode.value_or(0);
    for (Hwnd control : dialogs_.at(dialog).controls)
        controls_.erase(control);
    dialogs_.erase(dialog);
    order_.erase(std::remove(order_.begin(), order_.end(), dialog), order_.end());
    windows_.destroyWindow(dialog);
    return code;
}

bool DeviceUi::endDialog(Hwnd dialog, std::int64_t code) {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end() || found->second.endCode)
        return false;
    found->second.endCode = code;
    loop_.postQuitMessage(0);
    return true;
}

LResult DeviceUi::dispatch(Hwnd window, std::uint32_t message, WParam wParam, LParam lParam) {
    auto found = dialogs_.find(window);
    if (found == dialogs_.end())
        return 0;
    if (message == WM_CWX_SNAPSHOT) {
        if (snapshotFolder_.empty())
            return 0;
        if (font() == nullptr) {
            std::cerr << "cannot draw the screen: " << fontError_ << "\n";
            return 0;
        }
        std::error_code error;
        std::filesystem::create_directories(snapshotFolder_, error);
        return savePng(render(window), snapshotFolder_ / (std::to_string(window) + ".png")) ? 1 : 0;
    }
    if (message == WM_CWX_FRAME) {
        if (snapshotFolder_.empty())
            return 0;
        std::error_code error;
        std::filesystem::create_directories(snapshotFolder_, error);
        return writeFrameFile(render(window), snapshotFolder_ / (std::to_string(window) + ".frame")) ? 1 : 0;
    }
    if (message == WM_CWX_TAP_AT) {
        auto point = std::uint64_t(lParam);
        return tapAt(window, {int(std::int32_t(point & 0xFFFFFFFFu)), int(std::int32_t(point >> 32))}) ? 1 : 0;
    }
    if (message == WM_CWX_TAP)
        return tapControl(window, Hwnd(lParam)) ? 1 : 0;
    platform::WindowProc proc = found->second.proc;  // the procedure may end its dialog
    LResult result = proc ? proc(window, message, wParam, lParam) : 0;
    // Whatever the dialog did may show: whoever composes the screen draws it again.
    if (places_ && message != platform::WM_PAINT && isVisible(window))
        places_->markChanged();
    return result;
}

Hwnd DeviceUi::createControl(Hwnd dialog, platform::ControlKind kind, std::wstring_view text, std::uint32_t style,
                             Rect rect) {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end())
        return 0;
    const wchar_t* className = kind == platform::ControlKind::PushButton ? L"Button" : L"Static";
    Hwnd control = windows_.createWindow(className, text, dialog, [](Hwnd, std::uint32_t, WParam, LParam) { return LResult(0); });
    if (control == 0)
        return 0;
    controls_[control] = Control{dialog, kind, style, rect, (style & platform::WS_VISIBLE) != 0, true};
    found->second.controls.push_back(control);
    return control;
}

bool DeviceUi::moveWindow(Hwnd window, Rect rect) {
    if (auto dialog = dialogs_.find(window); dialog != dialogs_.end()) {
        dialog->second.rect = rect;
        if (places_)
            places_->placeWindow(window, placeOf(rect));
        return true;
    }
    if (auto control = controls_.find(window); control != controls_.end()) {
        control->second.rect = rect;
        return true;
    }
    return false;
}

bool DeviceUi::showWindow(Hwnd window, platform::ShowCommand command) {
    bool visible = command == platform::ShowCommand::Show;
    if (auto dialog = dialogs_.find(window); dialog != dialogs_.end()) {
        dialog->second.visible = visible;
        if (places_)
            places_->showWindow(window, visible ? Visibility::Shown : Visibility::Hidden);
        return true;
    }
    if (auto control = controls_.find(window); control != controls_.end()) {
        control->second.visible = visible;
        return true;
    }
    return false;
}

bool DeviceUi::enableWindow(Hwnd window, platform::EnableState state) {
    auto control = controls_.find(window);
    if (control == controls_.end())
        return false;
    control->second.enabled = state == platform::EnableState::Enabled;
    return true;
}

bool DeviceUi::redrawWindow(Hwnd window) {
    if (!dialogs_.contains(window))
        return false;
    (void)render(window);
    return true;
}

bool DeviceUi::initFullScreenDialog(Hwnd dialog) {
    int taskbar = kTaskbarHeight * scale();
    return moveWindow(dialog, {0, taskbar, screen_.width, screen_.height - taskbar}) && dialogs_.contains(dialog);
}

bool DeviceUi::setFullScreen(Hwnd dialog, std::uint32_t flags) {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end())
        return false;
    found->second.fullScreenFlags = flags;
    if (places_)
        places_->setFullScreenFlags(dialog, flags);
    return true;
}

bool DeviceUi::showInputPanel(platform::ShowCommand command) {
    inputPanelShown_ = command == platform::ShowCommand::Show;
    if (places_)
        places_->showInputPanel(inputPanelShown_ ? Visibility::Shown : Visibility::Hidden);
    return true;
}

std::uint32_t DeviceUi::fullScreenFlags(Hwnd dialog) const {
    auto found = dialogs_.find(dialog);
    return found == dialogs_.end() ? 0 : found->second.fullScreenFlags;
}

platform::Picture DeviceUi::loadImageFile(std::wstring_view path) {
    auto bytes = files_.readFile(path);
    if (!bytes)
        return 0;
    auto image = decodePicture(*bytes);
    if (!image)
        return 0;
    platform::Picture picture = nextPicture_++;
    pictures_[picture] = std::move(*image);
    return picture;
}

void DeviceUi::addResources(std::span<const platform::Resource> resources) {
    for (const platform::Resource& resource : resources)
        resources_[resource.id] = resource.bytes;
}

platform::Picture DeviceUi::loadImageResource(int id) {
    auto found = resources_.find(id);
    if (found == resources_.end())
        return 0;
    auto image = decodePicture(found->second);
    if (!image)
        return 0;
    platform::Picture picture = nextPicture_++;
    pictures_[picture] = std::move(*image);
    return picture;
}

std::optional<Rect> DeviceUi::pictureSize(platform::Picture picture) {
    auto found = pictures_.find(picture);
    if (found == pictures_.end())
        return std::nullopt;
    return Rect{0, 0, found->second.width, found->second.height};
}

bool DeviceUi::drawPicture(Hwnd window, platform::Picture picture, int x, int y) {
    auto found = pictures_.find(picture);
    if (found == pictures_.end() || painting_ == nullptr || paintingWindow_ != window)
        return false;
    const Image& source = found->second;
    for (int py = 0; py < source.height; ++py)
        for (int px = 0; px < source.width; ++px)
            if (source.at(px, py) != kTransparent)
                painting_->set(x + px, y + py, source.at(px, py));
    return true;
}

void DeviceUi::releasePicture(platform::Picture picture) { pictures_.erase(picture); }

std::vector<Hwnd> DeviceUi::dialogs() const { return {order_.rbegin(), order_.rend()}; }

std::optional<Rect> DeviceUi::dialogRect(Hwnd dialog) const {
    auto found = dialogs_.find(dialog);
    return found == dialogs_.end() ? std::nullopt : std::optional<Rect>(found->second.rect);
}

bool DeviceUi::isVisible(Hwnd window) const {
    if (auto dialog = dialogs_.find(window); dialog != dialogs_.end())
        return dialog->second.visible;
    auto control = controls_.find(window);
    return control != controls_.end() && control->second.visible;
}

std::vector<DeviceUi::ControlView> DeviceUi::controls(Hwnd dialog) {
    std::vector<ControlView> views;
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end())
        return views;
    for (Hwnd handle : found->second.controls) {
        const Control& control = controls_.at(handle);
        views.push_back({handle, control.kind, windows_.getWindowText(handle), control.rect, control.visible,
                         control.enabled});
    }
    return views;
}

std::vector<std::wstring> DeviceUi::shownTexts(Hwnd dialog) {
    std::vector<std::wstring> texts;
    for (const ControlView& view : controls(dialog))
        if (view.visible)
            texts.push_back(view.text);
    return texts;
}

bool DeviceUi::tapButton(Hwnd dialog, std::wstring_view text) {
    for (const ControlView& view : controls(dialog))
        if (view.text == text && tapControl(dialog, view.handle))
            return true;
    return false;
}

bool DeviceUi::tapAt(Hwnd dialog, platform::Point screenPoint) {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end())
        return false;
    int x = screenPoint.x - found->second.rect.x;
    int y = screenPoint.y - found->second.rect.y;
    for (Hwnd handle : found->second.controls) {
        const Control& control = controls_.at(handle);
        const Rect& r = control.rect;
        if (control.visible && x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height)
            return tapControl(dialog, handle);
    }
    return false;
}

bool DeviceUi::tapControl(Hwnd dialog, Hwnd control) {
    auto found = controls_.find(control);
    if (!isVisible(dialog) || found == controls_.end() || found->second.dialog != dialog)
        return false;
    const Control& tapped = found->second;
    if (tapped.kind != platform::ControlKind::PushButton || !tapped.visible || !tapped.enabled)
        return false;
    windows_.sendMessage(dialog, platform::WM_COMMAND, WParam(platform::BN_CLICKED) << 16, LParam(control));
    return true;
}

Image DeviceUi::render(Hwnd dialog) {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end())
        return {};
    const Dialog& d = found->second;
    Image image(d.rect.width, d.rect.height, d.colors.background);
    for (Hwnd handle : d.controls) {
        const Control& control = controls_.at(handle);
        if (!control.visible)
            continue;
        ColorRef text = control.enabled ? d.colors.text : kGreyText;
        bool button = control.kind == platform::ControlKind::PushButton;
        image.fill(control.rect, d.colors.background);
        if (button)
            image.frame(control.rect, text);
        // A push button's one line is centred both ways; a static text wraps from its top.
        TextLayout layout{button || (control.style & platform::SS_CENTER) != 0 ? TextAlign::Centre : TextAlign::Left,
                          button ? TextVertical::Middle : TextVertical::Top, !button};
        if (ScreenFont* painter = font())
            painter->draw(image, control.rect, windows_.getWindowText(handle), text, layout);
    }
    painting_ = &image;
    paintingWindow_ = dialog;
    dispatch(dialog, platform::WM_PAINT, 0, 0);
    painting_ = nullptr;
    paintingWindow_ = 0;
    return image;
}

}  // namespace cwx::device
