#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/Windows.h"

namespace cwx::platform {

inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_INITDIALOG = 0x0110;
inline constexpr std::uint32_t BN_CLICKED = 0;
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Control styles the dialogs use.
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t SS_CENTER = 0x00000001;

// SHFullScreen flags.
inline constexpr std::uint32_t SHFS_HIDETASKBAR = 0x0002;
inline constexpr std::uint32_t SHFS_HIDESIPBUTTON = 0x0008;
inline constexpr std::uint32_t SHFS_HIDESTARTICON = 0x0020;

// A colour as 0x00BBGGRR.
using ColorRef = std::uint32_t;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct ColorScheme {
    ColorRef background = 0;
    ColorRef text = 0;
};

enum class ControlKind { StaticText, PushButton };
enum class ShowCommand { Hide, Show };
enum class EnableState { Disabled, Enabled };

// A picture loaded for drawing; 0 is none. Pictures are released with releasePicture.
using Picture = std::uint64_t;

// One of the program's built-in resources: a picture file's bytes (PNG or BMP) under its id.
struct Resource {
    int id = 0;
    std::string_view bytes;
};

// The phone's dialogs and controls. A dialog is a top-level window of the window station,
// titled by its caption, so other processes find it and send it messages; its procedure gets
// WM_INITDIALOG first, then every message sent or posted to it. Controls are child windows
// of their dialog, recognised by their handles: a tapped push button sends WM_COMMAND
// (wParam BN_CLICKED << 16, lParam the button's handle) to its dialog. Everything runs on
// the calling thread.
class Ui {
public:
    virtual ~Ui() = default;
    // GetDeviceCaps of the screen: LOGPIXELSX or LOGPIXELSY; 0 for anything else.
    [[nodiscard]] virtual int deviceCaps(int index) = 0;
    // GetSystemMetrics: SM_CXSCREEN or SM_CYSCREEN; 0 for anything else.
    [[nodiscard]] virtual int systemMetrics(int index) = 0;

    // Creates the dialog, runs its modal loop and returns the code given to endDialog;
    // -1 when the dialog cannot be created. The dialog window is destroyed before return.
    virtual std::int64_t dialogBox(std::wstring_view caption, ColorScheme colors, WindowProc proc) = 0;
    // Ends the modal loop of a dialog after the current message.
    virtual bool endDialog(Hwnd dialog, std::int64_t code) = 0;

    // A control of the dialog at pixel position and size; 0 on failure.
    [[nodiscard]] virtual Hwnd createControl(Hwnd dialog, ControlKind kind, std::wstring_view text,
                                             std::uint32_t style, Rect rect) = 0;
    virtual bool moveWindow(Hwnd window, Rect rect) = 0;
    virtual bool showWindow(Hwnd window, ShowCommand command) = 0;
    virtual bool enableWindow(Hwnd window, EnableState state) = 0;
    // Redraws the whole window at once: its face, its controls and, through WM_PAINT, what it
    // paints itself.
    virtual bool redrawWindow(Hwnd window) = 0;

    // The full-screen steps of the shell. initFullScreenDialog (SHInitDialog with
    // SHIDIF_FULLSCREENNOMENUBAR) places the dialog on the whole screen below the taskbar
    // (26 pixels, 52 from 192 DPI on); false when it cannot. setFullScreen (SHFullScreen) hides
    // what the SHFS_* flags name while the dialog is in front. showInputPanel (SipShowIM).
    virtual bool initFullScreenDialog(Hwnd dialog) = 0;
    virtual bool setFullScreen(Hwnd dialog, std::uint32_t flags) = 0;
    virtual bool showInputPanel(ShowCommand command) = 0;

    // Loads a BMP, GIF, JPEG or PNG file at a device path; 0 when it does not decode.
    [[nodiscard]] virtual Picture loadImageFile(std::wstring_view path) = 0;
    // Gives the UI the program's built-in resources, found by loadImageResource afterwards. The
    // bytes are the program's own and outlive the UI; a later id replaces an earlier one.
    virtual void addResources(std::span<const Resource> resources) = 0;
    // One of the program's built-in pictures by resource id; 0 when there is none.
    [[nodiscard]] virtual Picture loadImageResource(int id) = 0;
    // Width and height in pixels; nullopt for no picture.
    [[nodiscard]] virtual std::optional<Rect> pictureSize(Picture picture) = 0;
    // Copies the picture unstretched to (x, y) of the window, leaving out pure magenta.
    // Called while the window handles WM_PAINT.
    virtual bool drawPicture(Hwnd window, Picture picture, int x, int y) = 0;
    virtual void releasePicture(Picture picture) = 0;
};

}  // namespace cwx::platform
