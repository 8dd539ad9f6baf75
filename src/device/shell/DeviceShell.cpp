/*
 * Plays the device's shell: the Today desktop, the phone window, the taskbar, the input panel and
 * its button, and puts the picture of the whole screen together. open creates the windows, which
 * share onMessage; it draws a window into a frame file on request, handles taps and follows the
 * clock. Call events show and hide the phone window. composeScreen and windowAtPoint cover the
 * station's top-level windows and use the same list from shownFromBottom, so what is drawn on top
 * is also what a tap finds.
 */
#include "device/shell/DeviceShell.h"

#include <algorithm>
#include <cstdio>

#include "device/core/DeviceLog.h"
#include "device/core/DeviceState.h"
#include "device/core/DeviceText.h"
#include "device/core/StandInState.h"
#include "device/phone/CallEvents.h"
#include "device/screen/FrameFile.h"
#include "device/screen/ScreenFont.h"
#include "device/shell/ShellText.h"
#include "device/station/CompanionStandIn.h"
#include "platform/Telephony.h"
#include "platform/Ui.h"

namespace cwx::device {

using platform::ColorRef;
using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::Point;
using platform::Rect;
using platform::WParam;

namespace {

// Blue is in the high byte and red in the low one: 0xF4E8D8 is blue F4, green E8, red D8.
constexpr ColorRef kTodayBackground = 0xF4E8D8;  // a pale blue
constexpr ColorRef kTodayHeading = 0x8A4A1A;     // a deep blue
constexpr ColorRef kTaskbarBackground = 0x6B2A0A;
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kBlack = 0x000000;
constexpr ColorRef kKeyFace = 0xE0E0E0;
constexpr ColorRef kKeyBorder = 0x707070;
constexpr ColorRef kPanelBackground = 0xB0B0B0;
constexpr ColorRef kPhoneBackground = 0xFFFFFF;
constexpr ColorRef kPhoneAccent = 0x2E8B2E;
// The start icon's four panes.
constexpr ColorRef kFlag[4] = {0x3030E0, 0x30B030, 0xE07030, 0x30D0F0};

constexpr std::uint32_t kClockTimer = 1;
constexpr std::uint32_t kClockPeriodMs = 1000;

// The input panel's keys, row by row; '\b' is the back-space key and ' ' the space bar.
// Ten columns a row; the same character in neighbouring columns is one wide key (the space bar).
constexpr const wchar_t* kKeyRows[] = {L"1234567890", L"qwertyuiop", L"asdfghjkl\b", L"zxcvbnm  ."};

// The right and bottom edges lie outside, so of two windows that touch only one contains a point
// on their border.
bool inside(Rect r, Point p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height; }

void blit(Image& target, const Image& source, int x, int y) {
    for (int row = 0; row < source.height; ++row)
        for (int column = 0; column < source.width; ++column)
            target.set(x + column, y + row, source.at(column, row));
}

}  // namespace

DeviceShell::DeviceShell(ShellServices services) : services_(std::move(services)) {}

std::unique_ptr<DeviceShell> DeviceShell::open(ShellServices services) {
    // The callbacks set up below keep the address of this object; returning the unique_ptr does
    // not move it.
    std::unique_ptr<DeviceShell> shell(new DeviceShell(std::move(services)));
    DeviceShell& s = *shell;
    const ScreenMetrics& screen = s.services_.screen;
    int bar = kShellBarHeight * s.scale();
    int panel = kInputPanelHeight * s.scale();
    s.today_ = s.makeWindow(kTodayClass, L"Today", WindowLayer::Desktop, {0, 0, screen.width, screen.height});
    // Fills the space between the two bars. drawPhone computes the same height, so both must
    // change together.
    s.phone_ = s.makeWindow(kPhoneClass, L"Phone", WindowLayer::Normal, {0, bar, screen.width, screen.height - 2 * bar});
    s.taskbar_ = s.makeWindow(kTaskbarClass, L"", WindowLayer::ShellBar, {0, 0, screen.width, bar});
    s.sipButton_ = s.makeWindow(kSipButtonClass, L"", WindowLayer::ShellBar, {0, screen.height - bar, screen.width, bar});
    s.inputPanel_ = s.makeWindow(kInputPanelClass, L"", WindowLayer::ShellBar,
                                 {0, screen.height - bar - panel, screen.width, panel});
    // Returning here destroys the shell, and its destructor removes the windows that were created.
    if (!s.today_ || !s.phone_ || !s.taskbar_ || !s.sipButton_ || !s.inputPanel_)
        return nullptr;
    // The phone window is left out until a call begins, and the input panel follows the station's
    // own setting.
    for (Hwnd shown : {s.today_, s.taskbar_, s.sipButton_})
        s.services_.station.showWindow(shown, Visibility::Shown);
    s.syncInputPanel();
    DeviceWindowStation& station = s.services_.station;
    s.todayItem_ = std::make_unique<CompanionStandIn>(station, s.services_.log, s.services_.fsRoot, CompanionKind::Today,
                                                      s.today_, [&station] { station.markChanged(); });
    // Set up after the windows, because onCall uses phone_.
    s.calls_ = CallEventListener::open(s.services_.callsFolder, s.services_.loop,
                                       [&s](const CallEvent& event) { s.onCall(event.message, event.param1); });
    // The clock shows minutes: the screen changes when the minute does.
    s.clockTimer_ = s.services_.loop.setTimer(s.taskbar_, kClockTimer, kClockPeriodMs, {});
    return shell;
}

DeviceShell::~DeviceShell() {
    // The listener and the Today item go first, as both were set up to work with the windows
    // destroyed below.
    calls_.reset();
    todayItem_.reset();
    for (Hwnd window : {phone_, inputPanel_, sipButton_, taskbar_, today_})
        if (window != 0)
            services_.station.destroyWindow(window);
}

Hwnd DeviceShell::makeWindow(const wchar_t* className, const wchar_t* title, WindowLayer layer, Rect rect) {
    DeviceWindowStation& station = services_.station;
    // The procedure holds a plain this, so a window must not outlive the shell; the destructor
    // sees to that.
    Hwnd window = station.createWindow(className, title, 0, [this](Hwnd w, std::uint32_t message, WParam wParam, LParam lParam) {
        return onMessage(w, message, wParam, lParam);
    });
    if (window == 0)
        return 0;
    station.setLayer(window, layer);
    station.placeWindow(window, {rect.x, rect.y, rect.width, rect.height});
    return window;
}

LResult DeviceShell::onMessage(Hwnd window, std::uint32_t message, WParam, LParam lParam) {
    switch (message) {
    // Answers 1 only once the frame file is written; composeScreen leaves the window out on any
    // other answer.
    case WM_CWX_FRAME: {
        auto image = draw(window);
        if (!image)
            return 0;
        // The error is not looked at: without the folder, the write that follows decides the
        // answer.
        std::error_code error;
        std::filesystem::create_directories(services_.frameFolder, error);
        return writeFrameFile(*image, services_.frameFolder / (std::to_string(window) + ".frame")) ? 1 : 0;
    }
    case WM_CWX_TAP_AT:
        tap(window, unpackPoint(lParam));
        return 1;
    case platform::WM_TIMER: {
        // shownMinute_ is set by drawTaskbar, so the screen is marked as changed on each tick
        // until the taskbar has been drawn with the new minute.
        int minute = services_.clock.now().minute;
        if (minute != shownMinute_)
            services_.station.markChanged();
        // Picks up a change of the panel setting that did not come from a tap on the button,
        // within about a second.
        syncInputPanel();
        return 0;
    }
    default:
        return 0;
    }
}

// --- the phone application's window ---

void DeviceShell::onCall(std::uint32_t message, std::uint32_t state) {
    using namespace platform;
    // An incoming call begins with LINE_APPNEWCALL, an outgoing one when it starts dialling. Other
    // states, such as a connected call, leave the window as it is.
    bool begins = message == LINE_APPNEWCALL || (message == LINE_CALLSTATE && state == LINECALLSTATE_DIALING);
    bool ends = message == LINE_CALLSTATE && state == LINECALLSTATE_DISCONNECTED;
    if (begins) {
        std::string number = services_.state.get(stateKey::lineCallNumber).value_or("");
        std::string what = message == LINE_APPNEWCALL ? "Incoming call" : "Calling";
        // The line break separates heading and number; drawPhone draws each part as a line of its
        // own. Without a number only the heading remains.
        callText_ = number.empty() ? what : what + "\n" + number;
        services_.station.setForegroundWindow(phone_);
        services_.station.showWindow(phone_, Visibility::Shown);
        services_.log.append("shell.phone", {{"shown", 1}});
    } else if (ends) {
        callText_.clear();
        services_.station.showWindow(phone_, Visibility::Hidden);
        services_.log.append("shell.phone", {{"shown", 0}});
    }
}

// --- the input panel ---

void DeviceShell::syncInputPanel() {
    bool shown = services_.station.screen().inputPanel;
    auto row = services_.station.windowRow(inputPanel_);
    // The station's setting decides and the window follows. Acting only on a difference matters
    // because the timer calls this every second.
    if (row && row->visible != shown)
        services_.station.showWindow(inputPanel_, shown ? Visibility::Shown : Visibility::Hidden);
}

std::optional<wchar_t> DeviceShell::keyAt(Point point) const {
    int s = scale();
    // The point is in screen coordinates, so this must match the panel's place given in open.
    int panelTop = services_.screen.height - (kShellBarHeight + kInputPanelHeight) * s;
    int rowHeight = kInputPanelHeight * s / 4;
    int row = (point.y - panelTop) / rowHeight;
    // The test against panelTop is needed besides the row: a point just above the panel divides to
    // row 0, not to a negative one.
    if (point.y < panelTop || row < 0 || row >= 4 || point.x < 0)
        return std::nullopt;
    // On a screen 240 wide a key is 24 wide, and x 100 in the first row is column 4, the key '5'.
    int keyWidth = services_.screen.width / 10;
    std::wstring_view keys = kKeyRows[row];
    int column = point.x / keyWidth;
    // A width that is not a multiple of ten leaves a strip at the right without keys: at 245, x
    // 242 gives column 10.
    if (column >= int(keys.size()))
        return std::nullopt;
    return keys[std::size_t(column)];
}

void DeviceShell::tap(Hwnd window, Point point) {
    if (window == sipButton_) {
        // The button toggles the panel.
        services_.station.showInputPanel(services_.station.screen().inputPanel ? Visibility::Hidden : Visibility::Shown);
        // Shows or hides the panel's window at once instead of at the next tick.
        syncInputPanel();
        return;
    }
    if (window == inputPanel_) {
        auto key = keyAt(point);
        Hwnd front = services_.station.foregroundWindow();
        // lParam 0 addresses the focused control of the front window. The message is posted, so
        // the tap does not wait for the character to be handled.
        if (key && front != 0)
            services_.station.postMessage(front, WM_CWX_TYPE, WParam(*key), 0);
    }
}

// --- drawing ---

std::uint32_t DeviceShell::frontFlags() {
    Hwnd front = services_.station.foregroundWindow();
    auto row = front ? services_.station.windowRow(front) : std::nullopt;
    // Without a front window no flag is set, so nothing is hidden.
    return row ? row->fullScreenFlags : 0;
}

std::optional<Image> DeviceShell::draw(Hwnd window) {
    if (window == today_)
        return drawToday();
    if (window == taskbar_)
        return drawTaskbar();
    if (window == sipButton_)
        return drawSipButton();
    if (window == inputPanel_)
        return drawInputPanel();
    if (window == phone_)
        return drawPhone();
    return std::nullopt;
}

ScreenFont* DeviceShell::font() {
    // The font is looked for on first use. A recorded error stops further attempts, so a missing
    // font is not searched for again with each drawing; the result is then null.
    if (font_ || !fontError_.empty())
        return font_.get();
    FontLocation location = locateScreenFont();
    if (location.file.empty())
        fontError_ = location.error;
    else
        font_ = ScreenFont::open(location.file, services_.screen.dpi, fontError_);
    return font_.get();
}

Image DeviceShell::drawToday() {
    const ScreenMetrics& screen = services_.screen;
    int s = scale();
    Image image(screen.width, screen.height, kTodayBackground);
    ShellText text(font(), screen.dpi);
    // The window covers the full screen, so the content starts below the taskbar lying over it.
    int top = kShellBarHeight * s + 8 * s;
    platform::LocalTime now = services_.clock.now();
    static constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    char date[64];
    // The clamps keep a day or month out of range from reading past the name tables; months count
    // from 1, days of the week from 0 for Sunday.
    std::snprintf(date, sizeof date, "%s, %d %s %d", kDays[std::clamp(now.dayOfWeek, 0, 6)], now.day,
                  kMonths[std::clamp(now.month, 1, 12) - 1], now.year);
    image.fill({0, top - 4 * s, screen.width, text.lineHeight() + 8 * s}, kTodayHeading);
    text.draw(image, {8 * s, top, screen.width - 16 * s, text.lineHeight()}, fromUtf8(date), kWhite, ShellAlign::Left);
    top += text.lineHeight() + 16 * s;
    // Read anew for each drawing, so a change of mode appears as soon as the window is drawn
    // again.
    CurrentMode mode = readCurrentMode(services_.fsRoot);
    text.draw(image, {8 * s, top, screen.width - 16 * s, text.lineHeight()}, L"Calmwise mode", kTodayHeading, ShellAlign::Left);
    top += text.lineHeight() + 4 * s;
    std::wstring name = mode.name.empty() ? L"(none)" : fromUtf8(mode.name);
    image.frame({6 * s, top - 2 * s, screen.width - 12 * s, text.lineHeight() + 4 * s}, kTodayHeading);
    text.draw(image, {12 * s, top, screen.width - 24 * s, text.lineHeight()}, name, kBlack, ShellAlign::Left);
    return image;
}

Image DeviceShell::drawTaskbar() {
    const ScreenMetrics& screen = services_.screen;
    int s = scale();
    int bar = kShellBarHeight * s;
    Image image(screen.width, bar, kTaskbarBackground);
    ShellText text(font(), screen.dpi);
    int left = 4 * s;
    // The front window can ask for the start icon to go; the title then moves left into its place.
    if ((frontFlags() & platform::SHFS_HIDESTARTICON) == 0) {
        int pane = 7 * s;
        int y = (bar - 2 * pane - s) / 2;
        for (int i = 0; i < 4; ++i)
            image.fill({left + (i % 2) * (pane + s), y + (i / 2) * (pane + s), pane, pane}, kFlag[i]);
        left += 2 * pane + 6 * s;
    }
    Hwnd front = services_.station.foregroundWindow();
    std::wstring title = front ? services_.station.getWindowText(front) : L"Start";
    platform::LocalTime now = services_.clock.now();
    // Tells the timer which minute is on the screen.
    shownMinute_ = now.minute;
    wchar_t clock[8];
    std::swprintf(clock, 8, L"%d:%02d", now.hour, now.minute);
    // Measured before the title is drawn, so that the title's space ends where the clock's begins.
    int clockWidth = text.measure(clock) + 8 * s;
    int y = (bar - text.lineHeight()) / 2;
    text.draw(image, {left, y, screen.width - left - clockWidth, text.lineHeight()}, title, kWhite, ShellAlign::Left);
    text.draw(image, {screen.width - clockWidth, y, clockWidth - 4 * s, text.lineHeight()}, clock, kWhite, ShellAlign::Right);
    return image;
}

Image DeviceShell::drawSipButton() {
    const ScreenMetrics& screen = services_.screen;
    int s = scale();
    int bar = kShellBarHeight * s;
    Image image(screen.width, bar, kTaskbarBackground);
    // A small keyboard in the middle of the bar.
    int width = 22 * s;
    int height = 14 * s;
    Rect key{(screen.width - width) / 2, (bar - height) / 2, width, height};
    image.fill(key, kWhite);
    image.frame(key, kBlack);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            image.fill({key.x + 2 * s + column * 5 * s, key.y + 2 * s + row * 4 * s, 3 * s, 2 * s}, kBlack);
    image.fill({key.x + 6 * s, key.y + 10 * s, 10 * s, 2 * s}, kBlack);
    return image;
}

Image DeviceShell::drawInputPanel() {
    const ScreenMetrics& screen = services_.screen;
    int s = scale();
    int height = kInputPanelHeight * s;
    Image image(screen.width, height, kPanelBackground);
    ShellText text(font(), screen.dpi);
    // Row height and key width are computed as in keyAt; if they differed, a tap would type a key
    // other than the one drawn.
    int rowHeight = height / 4;
    int keyWidth = screen.width / 10;
    for (int row = 0; row < 4; ++row) {
        std::wstring_view keys = kKeyRows[row];
        for (std::size_t column = 0; column < keys.size();) {
            wchar_t c = keys[column];
            std::size_t span = 1;
            // Joins equal neighbours into one key. The two spaces of the last row, columns 7 and
            // 8, become a key 2 * 24 - 2 = 46 wide on a screen 240 wide at scale 1. keyAt needs no
            // such step, as both columns give the same character.
            while (column + span < keys.size() && keys[column + span] == c)
                ++span;
            Rect key{int(column) * keyWidth + s, row * rowHeight + s, int(span) * keyWidth - 2 * s, rowHeight - 2 * s};
            column += span;
            image.fill(key, kKeyFace);
            image.frame(key, kKeyBorder);
            std::wstring label = c == L'\b' ? L"\u2190" : c == L' ' ? L"space" : std::wstring(1, c);
            text.draw(image, key, label, kBlack, ShellAlign::Centre);
        }
    }
    return image;
}

Image DeviceShell::drawPhone() {
    const ScreenMetrics& screen = services_.screen;
    int s = scale();
    int height = screen.height - 2 * kShellBarHeight * s;
    Image image(screen.width, height, kPhoneBackground);
    ShellText text(font(), screen.dpi);
    image.fill({0, 0, screen.width, text.lineHeight() + 8 * s}, kPhoneAccent);
    text.draw(image, {8 * s, 4 * s, screen.width - 16 * s, text.lineHeight()}, L"Phone", kWhite, ShellAlign::Left);
    int top = text.lineHeight() + 24 * s;
    std::wstring call = fromUtf8(callText_);
    std::size_t at = 0;
    // With <= an empty text still passes once, drawing one empty line, and leaves at the break.
    while (at <= call.size()) {
        auto end = call.find(L'\n', at);
        std::wstring line = call.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
        text.draw(image, {8 * s, top, screen.width - 16 * s, text.lineHeight()}, line, kBlack, ShellAlign::Centre);
        top += text.lineHeight() + 6 * s;
        if (end == std::wstring::npos)
            break;
        at = end + 1;
    }
    return image;
}

// --- the whole screen ---

namespace {

// The order of the enumerators is the stacking order, so a new layer has to be declared at its
// place from the bottom up.
int layerRank(WindowLayer layer) { return static_cast<int>(layer); }

// The shown windows from the bottom up, without what the front window hides.
std::vector<WindowRow> shownFromBottom(DeviceWindowStation& station) {
    // Brings the front window up to date before its flags and the window order are read.
    station.refreshFront();
    auto rows = station.topLevelWindows();
    std::reverse(rows.begin(), rows.end());
    // The sort has to be stable: within a layer the windows keep the bottom-up order made by the
    // reversal.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const WindowRow& a, const WindowRow& b) { return layerRank(a.layer) < layerRank(b.layer); });
    std::uint32_t flags = 0;
    if (Hwnd front = station.foregroundWindow(); front != 0)
        if (auto row = station.windowRow(front))
            flags = row->fullScreenFlags;
    std::vector<WindowRow> shown;
    for (auto& row : rows) {
        if (!row.visible || row.place.width <= 0 || row.place.height <= 0)
            continue;
        std::wstring className = fromUtf8(row.className);
        // Only the two bars can be dropped here; the flag for the start icon is handled in
        // drawTaskbar.
        if ((flags & platform::SHFS_HIDETASKBAR) && className == kTaskbarClass)
            continue;
        if ((flags & platform::SHFS_HIDESIPBUTTON) && className == kSipButtonClass)
            continue;
        shown.push_back(std::move(row));
    }
    return shown;
}

}  // namespace

Image composeScreen(DeviceWindowStation& station, const std::filesystem::path& frameFolder, ScreenMetrics screen) {
    Image image(screen.width, screen.height, kBlack);
    for (const WindowRow& row : shownFromBottom(station)) {
        // The owner writes its frame file before the answer arrives, so the file can be read
        // straight away. A window that does not answer 1 is skipped, and what lies below it stays
        // visible.
        if (station.sendMessage(row.window, WM_CWX_FRAME, 0, 0) != 1)
            continue;
        auto file = frameFolder / (std::to_string(row.window) + ".frame");
        auto frame = readFrameFile(file);
        std::error_code error;
        // Removed even if it could not be read, so an old frame is not taken for a new one later.
        std::filesystem::remove(file, error);
        if (frame)
            blit(image, *frame, row.place.x, row.place.y);
    }
    return image;
}

Hwnd windowAtPoint(DeviceWindowStation& station, Point point) {
    auto rows = shownFromBottom(station);
    // Runs from the top down, so the first window containing the point is the one seen there; 0
    // means there is none.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (inside({row->place.x, row->place.y, row->place.width, row->place.height}, point))
            return row->window;
    return 0;
}

}  // namespace cwx::device
