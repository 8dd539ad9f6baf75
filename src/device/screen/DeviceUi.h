#pragma once
// The screen room: the UI toolkit's dialogs and controls drawn headless (Ui), pictures, the
// display, hardware keys and power (Display, Keyboard, Power). Uses only the core.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/screen/Image.h"
#include "device/screen/PictureFiles.h"
#include "device/screen/ScreenFont.h"
#include "device/station/WindowPlaces.h"
#include "platform/FileSystem.h"
#include "platform/MessageLoop.h"
#include "platform/Ui.h"

namespace cwx::device {

// Sent to a dialog of another process by `cwxdevice screenshot`: the owner writes the dialog
// as drawn now to <snapshot folder>/<handle>.png and answers 1.
inline constexpr std::uint32_t WM_CWX_SNAPSHOT = 0x7F01;
// Sent to a dialog by `cwxdevice tap`: the owner taps the control whose handle is lParam as a
// person would (only a visible, enabled push button of a visible dialog) and answers 1, else 0.
inline constexpr std::uint32_t WM_CWX_TAP = 0x7F02;
// Sent to a shown top-level window by whoever composes the whole screen: the owner writes the
// window as drawn now to <snapshot folder>/<handle>.frame (FrameFile.h) and answers 1.
inline constexpr std::uint32_t WM_CWX_FRAME = 0x7F03;
// Posted to a shown dialog by the screen viewer: the owner taps what lies at the screen point
// whose x and y are lParam's low and high 32 bits, as tapAt does.
inline constexpr std::uint32_t WM_CWX_TAP_AT = 0x7F04;

struct ScreenMetrics {
    int width = 240;
    int height = 320;
    int dpi = 96;
};

// The headless screen: dialogs and controls are windows of the given station; their model
// (position, visibility, enabled state, colours) lives here and is drawn into images. Text is
// drawn with the screen font (ScreenFont), opened at the screen's DPI when first needed. The
// user operations act as a person does and send exactly what a real tap sends.
class DeviceUi final : public platform::Ui {
public:
    // Picture files are read through files.
    DeviceUi(platform::WindowStation& windows, platform::MessageLoop& loop, platform::FileSystem& files,
             ScreenMetrics screen, std::filesystem::path snapshotFolder = {});

    int deviceCaps(int index) override;
    int systemMetrics(int index) override;
    std::int64_t dialogBox(std::wstring_view caption, platform::ColorScheme colors, platform::WindowProc proc) override;
    bool endDialog(platform::Hwnd dialog, std::int64_t code) override;
    platform::Hwnd createControl(platform::Hwnd dialog, platform::ControlKind kind, std::wstring_view text,
                                 std::uint32_t style, platform::Rect rect) override;
    bool moveWindow(platform::Hwnd window, platform::Rect rect) override;
    bool showWindow(platform::Hwnd window, platform::ShowCommand command) override;
    bool enableWindow(platform::Hwnd window, platform::EnableState state) override;
    bool redrawWindow(platform::Hwnd window) override;
    bool initFullScreenDialog(platform::Hwnd dialog) override;
    bool setFullScreen(platform::Hwnd dialog, std::uint32_t flags) override;
    bool showInputPanel(platform::ShowCommand command) override;
    platform::Picture loadImageFile(std::wstring_view path) override;
    void addResources(std::span<const platform::Resource> resources) override;
    platform::Picture loadImageResource(int id) override;
    std::optional<platform::Rect> pictureSize(platform::Picture picture) override;
    bool drawPicture(platform::Hwnd window, platform::Picture picture, int x, int y) override;
    void releasePicture(platform::Picture picture) override;

    // Another screen (tests of other sizes and densities).
    void setScreen(ScreenMetrics screen);
    // The text painter at the screen's DPI, opened at the first call; nullptr when the font
    // cannot be opened, with the reason in fontError().
    [[nodiscard]] ScreenFont* font();
    [[nodiscard]] const std::string& fontError() const { return fontError_; }
    // Where the places, visibility and full-screen flags of the dialogs are told, so that the
    // whole screen can be composed (the device's window station); none by default.
    void reportPlacesTo(WindowPlaces* places) { places_ = places; }
    // 2 from 192 DPI on, else 1: the factor of the shell's own sizes (the taskbar).
    [[nodiscard]] int scale() const { return screen_.dpi >= 192 ? 2 : 1; }
    // The SHFS_* flags the dialog last asked for; whether the input panel shows.
    [[nodiscard]] std::uint32_t fullScreenFlags(platform::Hwnd dialog) const;
    [[nodiscard]] bool inputPanelShown() const { return inputPanelShown_; }

    // --- what a person sees and does ---
    struct ControlView {
        platform::Hwnd handle = 0;
        platform::ControlKind kind = platform::ControlKind::StaticText;
        std::wstring text;
        platform::Rect rect;
        bool visible = true;
        bool enabled = true;
    };
    // The dialogs being shown, the newest first.
    [[nodiscard]] std::vector<platform::Hwnd> dialogs() const;
    [[nodiscard]] std::optional<platform::Rect> dialogRect(platform::Hwnd dialog) const;
    [[nodiscard]] bool isVisible(platform::Hwnd window) const;
    // The controls of a dialog in creation order.
    [[nodiscard]] std::vector<ControlView> controls(platform::Hwnd dialog);
    // The texts of the visible controls in creation order.
    [[nodiscard]] std::vector<std::wstring> shownTexts(platform::Hwnd dialog);
    // Taps the visible, enabled push button showing the text in a visible dialog: its dialog
    // gets WM_COMMAND with the button's handle. false when there is no such button.
    bool tapButton(platform::Hwnd dialog, std::wstring_view text);
    // Taps what lies at a point of the screen in the dialog: the visible push button there.
    // false when there is none.
    bool tapAt(platform::Hwnd dialog, platform::Point screenPoint);
    // Taps one control of a dialog the same way.
    bool tapControl(platform::Hwnd dialog, platform::Hwnd control);
    // The dialog drawn as it shows now.
    [[nodiscard]] Image render(platform::Hwnd dialog);

private:
    struct Control {
        platform::Hwnd dialog = 0;
        platform::ControlKind kind = platform::ControlKind::StaticText;
        std::uint32_t style = 0;
        platform::Rect rect;
        bool visible = true;
        bool enabled = true;
    };
    struct Dialog {
        platform::ColorScheme colors;
        platform::WindowProc proc;
        platform::Rect rect;
        bool visible = true;
        std::optional<std::int64_t> endCode;
        std::vector<platform::Hwnd> controls;
        std::uint32_t fullScreenFlags = 0;
    };
    platform::LResult dispatch(platform::Hwnd window, std::uint32_t message, platform::WParam wParam,
                               platform::LParam lParam);

    platform::WindowStation& windows_;
    platform::MessageLoop& loop_;
    platform::FileSystem& files_;
    ScreenMetrics screen_;
    std::unique_ptr<ScreenFont> font_;
    std::string fontError_;
    std::filesystem::path snapshotFolder_;
    std::map<platform::Hwnd, Dialog> dialogs_;
    std::vector<platform::Hwnd> order_;  // dialogs, oldest first
    std::map<platform::Hwnd, Control> controls_;
    std::map<platform::Picture, Image> pictures_;
    std::map<int, std::string_view> resources_;
    platform::Picture nextPicture_ = 1;
    WindowPlaces* places_ = nullptr;
    bool inputPanelShown_ = false;
    // The image a dialog's WM_PAINT draws into, with the dialog's origin.
    Image* painting_ = nullptr;
    platform::Hwnd paintingWindow_ = 0;
};

}  // namespace cwx::device
