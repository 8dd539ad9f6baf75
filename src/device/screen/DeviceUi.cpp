/*
 * Keeps the dialogs, controls and pictures of a simulated screen, and carries both the program's
 * calls and a person's acts to them. Program calls look a control up by handle and change its
 * model; a person's acts are first checked for whether the control could be reached, then handed
 * to its kind, which reports back through command() or notify(). A dialog runs a nested message
 * loop inside dialogBox(), so several can be open at once, oldest first in order_. An outside tool
 * sends messages to a dialog: its acts are queued, run later from the loop, and asked about by id.
 */
#include "device/screen/DeviceUi.h"

#include <algorithm>
#include <fstream>

#include "device/screen/CheckBox.h"
#include "device/screen/ComboBox.h"
#include "device/screen/ControlClass.h"
#include "device/screen/ControlPainter.h"
#include "device/screen/DialogDump.h"
#include "device/screen/FrameFile.h"
#include "device/screen/ListView.h"
#include "device/screen/TreeView.h"

namespace cwx::device {

using platform::ControlKind;
using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::Point;
using platform::Rect;
using platform::TreeItem;
using platform::WParam;

namespace {
// Marks the see-through pixels of tree pictures; it has to equal the colour that drawTransparent()
// leaves out.
constexpr platform::ColorRef kMagenta = 0xFF00FF;
// Posted by a dialog to itself: runs the tool action numbered wParam.
constexpr std::uint32_t kRunAction = kToolMessageLast;
// The actions kept for WM_CWX_SETTLED; older ones count as settled.
constexpr std::size_t kKeptActions = 64;
// The taskbar's height at 96 DPI.
constexpr int kTaskbarHeight = 26;

WindowPlace placeOf(Rect rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// Rects that merely touch have no common area: x 0 with width 10 and x 10 with any width give
// right = left = 10, hence none.
std::optional<Rect> intersect(Rect a, Rect b) {
    int left = std::max(a.x, b.x);
    int top = std::max(a.y, b.y);
    int right = std::min(a.x + a.width, b.x + b.width);
    int bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top)
        return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

}  // namespace

DeviceUi::DeviceUi(platform::WindowStation& windows, platform::MessageLoop& loop, platform::FileSystem& files,
                   ScreenMetrics screen, std::filesystem::path snapshotFolder)
    : windows_(windows), loop_(loop), files_(files), screen_(screen), snapshotFolder_(std::move(snapshotFolder)) {}

// The font is opened for one dpi, so a new dpi drops it, and also the remembered error, which
// would otherwise keep font() from trying again. A change of size alone keeps the font.
void DeviceUi::setScreen(ScreenMetrics screen) {
    if (screen.dpi != screen_.dpi) {
        font_.reset();
        fontError_.clear();
    }
    screen_ = screen;
}

// Opens the font at first use. A failure is remembered in fontError_, so that a device without the
// font does not search for it at each drawing; callers then get null and fall back to character
// cells.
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

// --- dialogs ---

std::int64_t DeviceUi::dialogBox(std::wstring_view caption, platform::ColorScheme colors, platform::WindowProc proc) {
    // Messages to the dialog's window go through dispatch(), which answers 0 for them until the
    // entry in dialogs_ exists.
    Hwnd dialog = windows_.createWindow(L"Dialog", caption, 0,
                                        [this](Hwnd w, std::uint32_t m, WParam wp, LParam lp) { return dispatch(w, m, wp, lp); });
    if (dialog == 0)
        return -1;
    // The entry must be in place before WM_INITDIALOG goes out below, since the procedure creates
    // its controls in it. From here on the dialog is looked up anew at each use, because its
    // procedure may open further dialogs that change the map.
    dialogs_[dialog] = Dialog{colors, std::move(proc), Rect{0, 0, screen_.width, screen_.height}};
    order_.push_back(dialog);
    if (places_)
        places_->placeWindow(dialog, placeOf(dialogs_.at(dialog).rect));
    // A tool action that opened this dialog has been taken: the dialog now waits for the person.
    settleRunningActions();
    dispatch(dialog, platform::WM_INITDIALOG, 0, 0);
    // Shown once set up, as a dialog of the phone is: WM_ACTIVATE comes after WM_INITDIALOG.
    if (places_ && !dialogs_.at(dialog).endCode && dialogs_.at(dialog).visible)
        places_->showWindow(dialog, Visibility::Shown);
    // A procedure that ended the dialog while setting it up leaves nothing to wait for. Otherwise
    // this call stays here until a quit message ends the loop, and messages for older dialogs are
    // handled by this inner loop too.
    if (!dialogs_.at(dialog).endCode)
        loop_.run();
    // A loop that stopped without endDialog() gives 0.
    std::int64_t code = dialogs_.at(dialog).endCode.value_or(0);
    // The controls go first, as their handles are listed only in the dialog's entry, which is
    // erased next.
    for (Hwnd control : dialogs_.at(dialog).controls)
        controls_.erase(control);
    dialogs_.erase(dialog);
    order_.erase(std::remove(order_.begin(), order_.end(), dialog), order_.end());
    windows_.destroyWindow(dialog);
    // An outer dialog ended while this one ran: its loop must end too.
    if (std::any_of(order_.begin(), order_.end(), [this](Hwnd d) { return dialogs_.at(d).endCode.has_value(); }))
        loop_.postQuitMessage(0);
    return code;
}

// Marks the dialog as ended and makes the innermost loop stop; the entry itself stays until
// dialogBox() clears it away. Suppose A opened B and A is ended with 5: B gets 0 and its loop
// quits, B's dialogBox() then sees that A has ended and posts another quit, and A's loop stops and
// returns 5.
bool DeviceUi::endDialog(Hwnd dialog, std::int64_t code) {
    auto found = dialogs_.find(dialog);
    // A second call is refused, so the first code stands.
    if (found == dialogs_.end() || found->second.endCode)
        return false;
    found->second.endCode = code;
    // Dialogs opened from this one end first, as if closed.
    for (auto at = std::find(order_.begin(), order_.end(), dialog) + 1; at < order_.end(); ++at)
        if (!dialogs_.at(*at).endCode)
            dialogs_.at(*at).endCode = 0;
    loop_.postQuitMessage(0);
    return true;
}

// Sorts the messages of a dialog's window: the tool's own are answered here and do not reach the
// program's procedure, the rest do. WM_PAINT does not mark the screen as changed, because render()
// itself sends it and each drawing would then ask for another.
LResult DeviceUi::dispatch(Hwnd window, std::uint32_t message, WParam wParam, LParam lParam) {
    auto found = dialogs_.find(window);
    if (found == dialogs_.end())
        return 0;
    // Taken out before the tool's range is tested, because toolMessage() has no case for it and
    // would answer 0.
    if (message == WM_CWX_FRAME) {
        if (snapshotFolder_.empty())
            return 0;
        std::error_code error;
        std::filesystem::create_directories(snapshotFolder_, error);
        return writeFrameFile(render(window), snapshotFolder_ / (std::to_string(window) + ".frame")) ? 1 : 0;
    }
    if (message >= kToolMessageFirst && message <= kToolMessageLast)
        return toolMessage(window, message, wParam, lParam);
    // WM_NOTIFY carries a pointer: only the toolkit's own controls send it, never the station.
    if (message == platform::WM_NOTIFY)
        return 0;
    platform::WindowProc proc = found->second.proc;  // the procedure may end its dialog
    LResult result = proc ? proc(window, message, wParam, lParam) : 0;
    // Whatever the dialog did may show: whoever composes the screen draws it again.
    if (places_ && message != platform::WM_PAINT && isVisible(window))
        places_->markChanged();
    return result;
}

Rect DeviceUi::dialogArea(Hwnd dialog) const {
    auto found = dialogs_.find(dialog);
    return found == dialogs_.end() ? Rect{} : found->second.rect;
}

// Measures as the painter does, cells included when there is no font, so that a layout made from
// it matches the drawing.
int DeviceUi::textWidth(std::wstring_view text) {
    return lineWidth(font(), text);
}

// Newest first, the reverse of order_.
std::vector<Hwnd> DeviceUi::dialogs() const { return {order_.rbegin(), order_.rend()}; }

std::optional<Rect> DeviceUi::dialogRect(Hwnd dialog) const {
    auto found = dialogs_.find(dialog);
    return found == dialogs_.end() ? std::nullopt : std::optional<Rect>(found->second.rect);
}

std::wstring DeviceUi::dialogTitle(Hwnd dialog) { return windows_.getWindowText(dialog); }

std::uint32_t DeviceUi::fullScreenFlags(Hwnd dialog) const {
    auto found = dialogs_.find(dialog);
    return found == dialogs_.end() ? 0 : found->second.fullScreenFlags;
}

// Leaves the strip of the taskbar free at the top. At scale 2 on a screen of 480 by 800 the dialog
// starts at y = 52 and is 748 high.
bool DeviceUi::initFullScreenDialog(Hwnd dialog) {
    int taskbar = kTaskbarHeight * scale();
    return dialogs_.contains(dialog) && moveWindow(dialog, {0, taskbar, screen_.width, screen_.height - taskbar});
}

bool DeviceUi::setFullScreen(Hwnd dialog, std::uint32_t flags) {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end())
        return false;
    // The flags replace the earlier ones; they are not merged with them.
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

// --- controls ---

DeviceUi::Control* DeviceUi::find(Hwnd control) {
    auto found = controls_.find(control);
    return found == controls_.end() ? nullptr : &found->second;
}

// Null both for an unknown handle and for a control of another kind, so the calls below treat the
// two alike.
DeviceUi::Control* DeviceUi::find(Hwnd control, ControlKind kind) {
    Control* found = find(control);
    return found && found->kind == kind ? found : nullptr;
}

Hwnd DeviceUi::createControl(Hwnd dialog, ControlKind kind, std::wstring_view text, std::uint32_t style, Rect rect) {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end())
        return 0;
    Control control;
    control.dialog = dialog;
    control.kind = kind;
    control.style = style;
    control.rect = rect;
    control.visible = (style & platform::WS_VISIBLE) != 0;
    control.text = std::wstring(text);
    // The kind sets up a local object that has no handle yet and is in no list, so nothing of it
    // remains if the window can't be created.
    controlClass(kind).create(control, text);
    // The control's own window answers 0 to everything; what happens to a control is decided by
    // its kind and reported to the dialog.
    Hwnd handle = windows_.createWindow(controlClass(kind).name(), text, dialog,
                                        [](Hwnd, std::uint32_t, WParam, LParam) { return LResult(0); });
    if (handle == 0)
        return 0;
    controls_[handle] = std::move(control);
    // Creation order has several uses: the tab key follows it, the first control under a tap wins,
    // and drawing runs through it backwards.
    found->second.controls.push_back(handle);
    // Has to come after the control is stored, since syncTitle() finds it by its handle.
    syncTitle(handle);
    return handle;
}

// A dialog's rect is in screen coordinates, a control's in those of its dialog, so moving a dialog
// takes its controls along without touching their rects.
bool DeviceUi::moveWindow(Hwnd window, Rect rect) {
    if (auto dialog = dialogs_.find(window); dialog != dialogs_.end()) {
        dialog->second.rect = rect;
        if (places_)
            places_->placeWindow(window, placeOf(rect));
        return true;
    }
    if (Control* control = find(window)) {
        control->rect = rect;
        return true;
    }
    return false;
}

std::optional<Rect> DeviceUi::windowRect(Hwnd window) {
    if (auto dialog = dialogs_.find(window); dialog != dialogs_.end())
        return dialog->second.rect;
    if (Control* control = find(window))
        return control->rect;
    return std::nullopt;
}

bool DeviceUi::showWindow(Hwnd window, platform::ShowCommand command) {
    bool visible = command == platform::ShowCommand::Show;
    if (auto dialog = dialogs_.find(window); dialog != dialogs_.end()) {
        dialog->second.visible = visible;
        if (places_)
            places_->showWindow(window, visible ? Visibility::Shown : Visibility::Hidden);
        return true;
    }
    Control* control = find(window);
    if (!control)
        return false;
    // Set before the focus is moved: takesFocus() must already be false for this control, or it
    // could be given the focus right back.
    control->visible = visible;
    if (!visible) {
        controlClass(control->kind).close(*this, window);
        moveFocusFrom(window);
    } else {
        restoreFocus(window);
    }
    return true;
}

// Works on controls alone; a dialog's handle gives false. The new state is stored first, for the
// same reason as in showWindow().
bool DeviceUi::enableWindow(Hwnd window, platform::EnableState state) {
    Control* control = find(window);
    if (!control)
        return false;
    control->enabled = state == platform::EnableState::Enabled;
    if (!control->enabled) {
        controlClass(control->kind).close(*this, window);
        moveFocusFrom(window);
    } else {
        restoreFocus(window);
    }
    return true;
}

// Drawing is done for its effect on the program, which gets its WM_PAINT; the image is thrown
// away.
bool DeviceUi::redrawWindow(Hwnd window) {
    if (!dialogs_.contains(window))
        return false;
    (void)render(window);
    return true;
}

bool DeviceUi::isVisible(Hwnd window) const {
    if (auto dialog = dialogs_.find(window); dialog != dialogs_.end())
        return dialog->second.visible;
    auto control = controls_.find(window);
    return control != controls_.end() && control->second.visible;
}

// Copies what the control shows into its window's title. control() reads the text from that title,
// so code that changes what a control shows must call this afterwards, or views, drawings and
// dumps keep the old text.
void DeviceUi::syncTitle(Hwnd handle) {
    Control* control = find(handle);
    if (!control)
        return;
    std::wstring shown = controlClass(control->kind).shownText(*control);
    windows_.setWindowText(handle, shown);
}

// A dialog's text is its window title; a control's goes through its kind, which decides what
// setting it means.
bool DeviceUi::setText(Hwnd handle, std::wstring_view text) {
    if (dialogs_.contains(handle))
        return windows_.setWindowText(handle, text);
    Control* control = find(handle);
    if (!control)
        return false;
    controlClass(control->kind).setText(*this, handle, text);
    return true;
}

std::wstring DeviceUi::text(Hwnd handle) {
    if (dialogs_.contains(handle))
        return windows_.getWindowText(handle);
    Control* control = find(handle);
    if (!control)
        return {};
    return controlClass(control->kind).text(*control);
}

// --- focus ---

bool DeviceUi::takesFocus(const Control& control) const {
    return controlClass(control.kind).interactive() && control.visible && control.enabled;
}

bool DeviceUi::setFocus(Hwnd handle) {
    Control* control = find(handle);
    if (!control || !takesFocus(*control))
        return false;
    Dialog& dialog = dialogs_.at(control->dialog);
    // A deliberate change of focus cancels the plan to give it back, so that a control enabled
    // later does not pull it away.
    dialog.lostFocus = 0;
    Hwnd old = dialog.focus;
    // No focusChanged() is sent when the focus stays where it is.
    if (old == handle)
        return true;
    // Changed before the two controls are told, so that either of them finds the new focus when it
    // asks.
    dialog.focus = handle;
    if (Control* previous = find(old))
        controlClass(previous->kind).focusChanged(*this, old, false);
    // Looked up again, not taken from above, because the call before was handed the host and could
    // act on it.
    if (Control* now = find(handle))
        controlClass(now->kind).focusChanged(*this, handle, true);
    return true;
}

// The newest visible dialog decides, even when nothing in it has the focus: the search does not go
// on to the dialogs below, and the answer is then 0.
Hwnd DeviceUi::focus() {
    for (auto at = order_.rbegin(); at != order_.rend(); ++at)
        if (dialogs_.at(*at).visible)
            return dialogs_.at(*at).focus;
    return 0;
}

// Passes the focus on when its holder is hidden or disabled, and remembers who had it. If A is
// disabled, B gets the focus and A is remembered; if B is then disabled too, C gets it and A is
// still the one remembered. Enabling A returns the focus to it, enabling B alone does not.
void DeviceUi::moveFocusFrom(Hwnd handle) {
    Control* control = find(handle);
    if (!control)
        return;
    Dialog& dialog = dialogs_.at(control->dialog);
    if (dialog.focus != handle)
        return;
    // The first control that lost it is remembered across the controls it passed through.
    Hwnd first = dialog.lostFocus != 0 ? dialog.lostFocus : handle;
    tabFocus(control->dialog);
    // No other control could take it, so the dialog is left without a focus.
    if (dialog.focus == handle)
        dialog.focus = 0;
    // Written last, because setFocus(), called by tabFocus(), clears it.
    dialog.lostFocus = first;
}

void DeviceUi::restoreFocus(Hwnd handle) {
    Control* control = find(handle);
    if (!control)
        return;
    Dialog& dialog = dialogs_.at(control->dialog);
    // A control that was both hidden and disabled stays remembered until both are undone; the
    // first of the two calls ends here.
    if (dialog.lostFocus != handle || !takesFocus(*control))
        return;
    dialog.lostFocus = 0;
    setFocus(handle);
}

void DeviceUi::tabFocus(Hwnd dialogHandle, bool backwards) {
    auto found = dialogs_.find(dialogHandle);
    if (found == dialogs_.end())
        return;
    // A reference to the dialog's own list, so no control may be added while the loop below runs;
    // it returns right after setting the focus.
    const std::vector<Hwnd>& order = found->second.controls;
    if (order.empty())
        return;
    // From the focused control (even one that no longer takes the focus) round the creation order.
    auto at = std::find(order.begin(), order.end(), found->second.focus);
    // Without a focused control the start is chosen so that the first step lands on an end: going
    // forwards from the last gives index 0, going backwards from 0 gives the last.
    std::size_t start = at == order.end() ? (backwards ? 0 : order.size() - 1) : std::size_t(at - order.begin());
    // The last step comes back to the starting control, so a lone tab stop keeps the focus.
    for (std::size_t step = 1; step <= order.size(); ++step) {
        // Twice the size is added before subtracting to keep the unsigned sum from dropping below
        // zero. With 4 controls and the focus at index 1, going backwards tries (1 + 8 - 1) % 4 =
        // 0, then (1 + 8 - 2) % 4 = 3.
        std::size_t index = backwards ? (start + order.size() * 2 - step) % order.size() : (start + step) % order.size();
        const Control& control = controls_.at(order[index]);
        // WS_TABSTOP counts for moving by key alone; setFocus() gives the focus to a control
        // without it as well.
        if ((control.style & platform::WS_TABSTOP) && takesFocus(control)) {
            setFocus(order[index]);
            return;
        }
    }
}

// --- check boxes ---

int DeviceUi::checkState(Hwnd handle) {
    Control* control = find(handle, ControlKind::CheckBox);
    return control ? control->check : platform::BST_UNCHECKED;
}

bool DeviceUi::setCheck(Hwnd handle, int state) {
    Control* control = find(handle, ControlKind::CheckBox);
    if (!control)
        return false;
    // Anything other than BST_CHECKED is stored as unchecked, so the state has just two values.
    // The program's own change sends the dialog no message.
    control->check = state == platform::BST_CHECKED ? platform::BST_CHECKED : platform::BST_UNCHECKED;
    return true;
}

// --- combo boxes ---

int DeviceUi::comboAddString(Hwnd handle, std::wstring_view text) {
    Control* control = find(handle, ControlKind::ComboBox);
    return control ? control->combo.add(std::wstring(text)) : platform::CB_ERR;
}

bool DeviceUi::comboResetContent(Hwnd handle) {
    Control* control = find(handle, ControlKind::ComboBox);
    if (!control)
        return false;
    control->combo.clear();
    // Clearing the entries can change what the box shows, so the title is renewed.
    syncTitle(handle);
    return true;
}

int DeviceUi::comboCount(Hwnd handle) {
    Control* control = find(handle, ControlKind::ComboBox);
    return control ? control->combo.count() : platform::CB_ERR;
}

int DeviceUi::comboSelection(Hwnd handle) {
    Control* control = find(handle, ControlKind::ComboBox);
    return control ? control->combo.selection() : platform::CB_ERR;
}

bool DeviceUi::comboSetSelection(Hwnd handle, int position) {
    Control* control = find(handle, ControlKind::ComboBox);
    if (!control)
        return false;
    // A position outside the entries clears the selection and gives false. The title is renewed in
    // that case as well, since the box then no longer shows the old entry.
    bool selected = control->combo.select(position);
    syncTitle(handle);
    return selected;
}

std::optional<std::wstring> DeviceUi::comboEntry(Hwnd handle, int position) {
    Control* control = find(handle, ControlKind::ComboBox);
    return control ? control->combo.entry(position) : std::nullopt;
}

int DeviceUi::comboFindPrefix(Hwnd handle, int after, std::wstring_view prefix) {
    Control* control = find(handle, ControlKind::ComboBox);
    return control ? control->combo.findPrefix(after, prefix) : platform::CB_ERR;
}

bool DeviceUi::comboSetLimit(Hwnd handle, int characters) {
    Control* control = find(handle, ControlKind::ComboBox);
    if (!control)
        return false;
    control->combo.setLimit(characters);
    return true;
}

// --- edit fields ---

bool DeviceUi::editSetLimit(Hwnd handle, int characters) {
    Control* control = find(handle, ControlKind::Edit);
    if (!control)
        return false;
    control->edit.setLimit(characters);
    return true;
}

bool DeviceUi::editSetPasswordChar(Hwnd handle, wchar_t character) {
    Control* control = find(handle, ControlKind::Edit);
    if (!control)
        return false;
    control->edit.setPasswordChar(character);
    // The character affects how the text is shown and not the text itself, so the title has to be
    // worked out again.
    syncTitle(handle);
    return true;
}

bool DeviceUi::editModified(Hwnd handle) {
    Control* control = find(handle, ControlKind::Edit);
    return control && control->edit.modified;
}

bool DeviceUi::editSetModified(Hwnd handle, bool modified) {
    Control* control = find(handle, ControlKind::Edit);
    if (!control)
        return false;
    control->edit.modified = modified;
    return true;
}

// --- list views ---

int DeviceUi::listInsertColumn(Hwnd handle, int position, const platform::ListColumn& column) {
    Control* control = find(handle, ControlKind::ListView);
    return control ? control->list.insertColumn(position, column) : platform::CB_ERR;
}

int DeviceUi::listInsertRow(Hwnd handle, int position, std::wstring_view text) {
    Control* control = find(handle, ControlKind::ListView);
    return control ? control->list.insertRow(position, text) : platform::CB_ERR;
}

bool DeviceUi::listSetCell(Hwnd handle, int row, int column, std::wstring_view text) {
    Control* control = find(handle, ControlKind::ListView);
    return control && control->list.setCell(row, column, text);
}

std::optional<std::wstring> DeviceUi::listCell(Hwnd handle, int row, int column) {
    Control* control = find(handle, ControlKind::ListView);
    return control ? control->list.cell(row, column) : std::nullopt;
}

// An unknown list counts as empty here, while the selection mark below gives CB_ERR.
int DeviceUi::listRowCount(Hwnd handle) {
    Control* control = find(handle, ControlKind::ListView);
    return control ? control->list.rowCount() : 0;
}

int DeviceUi::listSelectionMark(Hwnd handle) {
    Control* control = find(handle, ControlKind::ListView);
    return control ? control->list.selectionMark() : platform::CB_ERR;
}

bool DeviceUi::listDeleteRow(Hwnd handle, int row) {
    Control* control = find(handle, ControlKind::ListView);
    return control && control->list.deleteRow(row);
}

bool DeviceUi::listDeleteAll(Hwnd handle) {
    Control* control = find(handle, ControlKind::ListView);
    if (!control)
        return false;
    control->list.deleteAll();
    return true;
}

// --- tree views ---

int DeviceUi::treeSetPictures(Hwnd handle, platform::Picture strip, int pictureWidth, platform::ColorRef mask) {
    Control* control = find(handle, ControlKind::TreeView);
    auto picture = pictures_.find(strip);
    // The pictures the tree already has stay when the strip is unknown or the width is not
    // positive; a width of 0 would also keep the loop below from advancing.
    if (!control || picture == pictures_.end() || pictureWidth <= 0)
        return 0;
    const Image& source = picture->second;
    control->pictures.clear();
    // Cuts whole pictures off the strip from the left. A strip 70 wide with pictures of 16 gives
    // four, at 0, 16, 32 and 48; the last 6 columns are dropped.
    for (int left = 0; left + pictureWidth <= source.width; left += pictureWidth) {
        // Starts out entirely see-through, and pixels in the mask colour are then simply not
        // copied. The parts are copies, so the strip may be released afterwards.
        Image part(pictureWidth, source.height, kMagenta);
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < pictureWidth; ++x)
                if (source.at(left + x, y) != mask)
                    part.set(x, y, source.at(left + x, y));
        control->pictures.push_back(std::move(part));
    }
    return int(control->pictures.size());
}

TreeItem DeviceUi::treeInsert(Hwnd handle, TreeItem parent, const platform::TreeItemSpec& item, platform::TreeOrder order) {
    Control* control = find(handle, ControlKind::TreeView);
    return control ? control->tree.insert(parent, item, order) : 0;
}

bool DeviceUi::treeDelete(Hwnd handle, TreeItem item) {
    Control* control = find(handle, ControlKind::TreeView);
    return control && control->tree.remove(item);
}

std::optional<std::wstring> DeviceUi::treeText(Hwnd handle, TreeItem item) {
    Control* control = find(handle, ControlKind::TreeView);
    const TreeViewModel::Item* found = control ? control->tree.find(item) : nullptr;
    return found ? std::optional<std::wstring>(found->spec.text) : std::nullopt;
}

TreeItem DeviceUi::treeParent(Hwnd handle, TreeItem item) {
    Control* control = find(handle, ControlKind::TreeView);
    const TreeViewModel::Item* found = control ? control->tree.find(item) : nullptr;
    return found ? found->parent : 0;
}

TreeItem DeviceUi::treeChild(Hwnd handle, TreeItem item) {
    Control* control = find(handle, ControlKind::TreeView);
    if (!control)
        return 0;
    // The first child is the way into a level; treeNextSibling() leads on from there, and 0 ends
    // the walk.
    const auto& children = control->tree.children(item);
    return children.empty() ? 0 : children.front();
}

TreeItem DeviceUi::treeNextSibling(Hwnd handle, TreeItem item) {
    Control* control = find(handle, ControlKind::TreeView);
    return control ? control->tree.nextSibling(item) : 0;
}

bool DeviceUi::treeSetPicture(Hwnd handle, TreeItem item, int image, int selectedImage) {
    Control* control = find(handle, ControlKind::TreeView);
    TreeViewModel::Item* found = control ? control->tree.find(item) : nullptr;
    if (!found)
        return false;
    found->spec.image = image;
    found->spec.selectedImage = selectedImage;
    return true;
}

bool DeviceUi::treeSetHasChildren(Hwnd handle, TreeItem item, bool hasChildren) {
    Control* control = find(handle, ControlKind::TreeView);
    TreeViewModel::Item* found = control ? control->tree.find(item) : nullptr;
    if (!found)
        return false;
    // Lets an item count as expandable before it has any children: expandItem() accepts this flag
    // or real children, which allows a program to fill a branch when it is opened.
    found->spec.hasChildren = hasChildren;
    return true;
}

bool DeviceUi::treeExpanded(Hwnd handle, TreeItem item) {
    Control* control = find(handle, ControlKind::TreeView);
    const TreeViewModel::Item* found = control ? control->tree.find(item) : nullptr;
    return found && found->expanded;
}

TreeItem DeviceUi::treeHitTest(Hwnd handle, Point point) {
    Control* control = find(handle, ControlKind::TreeView);
    return control ? TreeView::hitTest(*control, point, rowHeight()) : 0;
}

TreeItem DeviceUi::treeSelection(Hwnd handle) {
    Control* control = find(handle, ControlKind::TreeView);
    return control ? control->tree.selection() : 0;
}

// Sets the selection in the model without going through the tap path that clickItem() takes for a
// person.
bool DeviceUi::treeSelect(Hwnd handle, TreeItem item) {
    Control* control = find(handle, ControlKind::TreeView);
    return control && control->tree.select(item);
}

// --- time pickers ---

bool DeviceUi::timeSetFormat(Hwnd handle, std::wstring_view format) {
    Control* control = find(handle, ControlKind::TimePicker);
    if (!control)
        return false;
    control->time.format = std::wstring(format);
    syncTitle(handle);
    return true;
}

bool DeviceUi::timeSet(Hwnd handle, platform::TimeOfDay time) {
    Control* control = find(handle, ControlKind::TimePicker);
    // 23:59:59 is the latest time accepted. A time outside the range leaves the old one in place
    // and gives false.
    if (!control || time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 59)
        return false;
    control->time.time = time;
    syncTitle(handle);
    return true;
}

std::optional<platform::TimeOfDay> DeviceUi::timeGet(Hwnd handle) {
    Control* control = find(handle, ControlKind::TimePicker);
    return control ? std::optional<platform::TimeOfDay>(control->time.time) : std::nullopt;
}

// --- pictures ---

platform::Picture DeviceUi::loadImageFile(std::wstring_view path) {
    // A file that can't be read and one that can't be decoded both give 0, and neither uses up a
    // picture number.
    auto bytes = files_.readFile(path);
    if (!bytes)
        return 0;
    auto image = decodePicture(*bytes);
    if (!image)
        return 0;
    // Numbers count upwards and those of released pictures are not used again, so an old handle
    // does not turn into another picture.
    platform::Picture picture = nextPicture_++;
    pictures_[picture] = std::move(*image);
    return picture;
}

// A resource whose id is already known replaces the earlier one; pictures loaded from that one
// stay as they are.
void DeviceUi::addResources(std::span<const platform::Resource> resources) {
    for (const platform::Resource& resource : resources)
        resources_[resource.id] = resource.bytes;
}

// Decodes afresh at each call, so loading the same id twice gives two pictures, each to be
// released on its own.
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

// Works only while render() is sending WM_PAINT, and only for the window being drawn; at any other
// time there is no image to draw into and the answer is false. The picture is drawn at its own
// size, without the screen's scale.
bool DeviceUi::drawPicture(Hwnd window, platform::Picture picture, int x, int y) {
    auto found = pictures_.find(picture);
    if (found == pictures_.end() || painting_ == nullptr || paintingWindow_ != window)
        return false;
    drawTransparent(*painting_, found->second, x, y);
    return true;
}

// Trees that took their pictures from this one keep them, because treeSetPictures() copied the
// pixels.
void DeviceUi::releasePicture(platform::Picture picture) { pictures_.erase(picture); }

// --- what a person sees ---

std::optional<ControlView> DeviceUi::control(Hwnd handle) {
    Control* found = find(handle);
    if (!found)
        return std::nullopt;
    const Control& c = *found;
    ControlView view;
    view.handle = handle;
    view.kind = c.kind;
    view.className = controlClass(c.kind).name();
    view.style = c.style;
    // Read from the window's title, which syncTitle() keeps equal to the shown text, and not from
    // the control's stored text.
    view.text = windows_.getWindowText(handle);
    view.rect = c.rect;
    view.visible = c.visible;
    view.enabled = c.enabled;
    view.focused = dialogs_.at(c.dialog).focus == handle;
    view.check = c.check;
    // Called last, so the kind finds the common fields filled in.
    controlClass(c.kind).describe(c, view);
    return view;
}

std::vector<ControlView> DeviceUi::controls(Hwnd dialog) {
    std::vector<ControlView> views;
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end())
        return views;
    for (Hwnd handle : found->second.controls)
        if (auto view = control(handle))
            views.push_back(std::move(*view));
    return views;
}

// Hidden controls are left out, but a control that lies off the screen or under another dialog
// still counts.
std::vector<std::wstring> DeviceUi::shownTexts(Hwnd dialog) {
    std::vector<std::wstring> texts;
    for (const ControlView& view : controls(dialog))
        if (view.visible)
            texts.push_back(view.text);
    return texts;
}

// Draws in layers: the background, the controls, the open lists, then whatever the dialog's
// procedure draws itself. The result is in the dialog's own coordinates and does not show other
// dialogs that cover it.
Image DeviceUi::render(Hwnd dialog) {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end())
        return {};
    const Dialog& d = found->second;
    Image image(d.rect.width, d.rect.height, d.colors.background);
    ControlPainter painter(image, d.colors, scale(), font());
    // The first created lies on top: draw from the last.
    for (auto at = d.controls.rbegin(); at != d.controls.rend(); ++at) {
        auto view = control(*at);
        if (view && view->visible)
            painter.paint(*view, controls_.at(*at).pictures);
    }
    // A second pass, because a list opened by one control must also cover controls drawn after it.
    for (Hwnd handle : d.controls)
        if (auto view = control(handle); view && view->visible)
            painter.paintOverlay(*view);
    // Points drawPicture() at the local image while the procedure handles WM_PAINT.
    painting_ = &image;
    paintingWindow_ = dialog;
    dispatch(dialog, platform::WM_PAINT, 0, 0);
    // Cleared before the image leaves this function; a later drawPicture() would otherwise write
    // through a dangling pointer.
    painting_ = nullptr;
    paintingWindow_ = 0;
    return image;
}

// --- what a person does ---

void DeviceUi::command(Hwnd control, std::uint32_t code) {
    Control* found = find(control);
    if (!found)
        return;
    // The code goes in the upper half of wParam, so code 1 is sent as 0x10000. The lower half
    // stays 0: a procedure tells its controls apart by the handle in lParam.
    windows_.sendMessage(found->dialog, platform::WM_COMMAND, WParam(code) << 16, LParam(control));
}

// Calls the dialog's procedure directly, because lParam is a pointer to the local notification and
// dispatch() drops WM_NOTIFY. The procedure may change the notification, but the caller sees just
// the result, as the notification was passed by value.
LResult DeviceUi::notify(Hwnd control, platform::Notification notification) {
    Control* found = find(control);
    if (!found)
        return 0;
    auto dialog = dialogs_.find(found->dialog);
    if (dialog == dialogs_.end() || !dialog->second.proc)
        return 0;
    notification.from = control;
    // A copy, since the dialog's entry may change while its procedure runs.
    platform::WindowProc proc = dialog->second.proc;
    return proc(found->dialog, platform::WM_NOTIFY, 0, LParam(&notification));
}

// Finds the part of a control a person could touch, in screen coordinates, or why there is none.
// The order of the tests decides which refusal is given when several apply: unknown, hidden, off
// the screen, covered, disabled.
std::optional<Rect> DeviceUi::tappableArea(Hwnd handle, std::optional<ActionRefusal>& refused) {
    refused.reset();
    Control* control = find(handle);
    if (!control) {
        refused = ActionRefusal::NoSuchControl;
        return std::nullopt;
    }
    const Dialog& dialog = dialogs_.at(control->dialog);
    if (!dialog.visible || !control->visible) {
        refused = ActionRefusal::Hidden;
        return std::nullopt;
    }
    Rect onScreen{dialog.rect.x + control->rect.x, dialog.rect.y + control->rect.y, control->rect.width,
                  control->rect.height};
    // Cut first to the dialog and then to the screen. In a dialog from y = 26 down to 800, a
    // control at y = 760 with height 40 lies at 786 to 826 on the screen; 786 to 800 is left, and
    // its centre is y = 793.
    auto inDialog = intersect(onScreen, dialog.rect);
    auto shown = inDialog ? intersect(*inDialog, Rect{0, 0, screen_.width, screen_.height}) : std::nullopt;
    if (!shown) {
        refused = ActionRefusal::OffScreen;
        return std::nullopt;
    }
    Point centre{shown->x + shown->width / 2, shown->y + shown->height / 2};
    // Dialogs after this one in order_ lie above it. Only the centre of the visible part is
    // tested, so a newer dialog that overlaps just an edge does not count as covering.
    for (auto at = std::find(order_.begin(), order_.end(), control->dialog) + 1; at < order_.end(); ++at) {
        const Dialog& newer = dialogs_.at(*at);
        if (newer.visible && contains(newer.rect, centre)) {
            refused = ActionRefusal::Covered;
            return std::nullopt;
        }
    }
    // Only what a person can see can show itself greyed out.
    if (!control->enabled) {
        refused = ActionRefusal::Disabled;
        return std::nullopt;
    }
    return shown;
}

std::optional<ActionRefusal> DeviceUi::refusal(Hwnd control) {
    std::optional<ActionRefusal> refused;
    (void)tappableArea(control, refused);
    return refused;
}

std::optional<ActionRefusal> DeviceUi::tap(Hwnd handle) {
    if (auto refused = refusal(handle))
        return refused;
    const ControlClass& kind = controlClass(controls_.at(handle).kind);
    // Asked after the other refusals, so a hidden static text is reported as hidden and not as the
    // wrong kind.
    if (!kind.interactive())
        return ActionRefusal::NotThatKind;
    kind.tap(*this, handle);
    return std::nullopt;
}

std::optional<Hwnd> DeviceUi::dialogAt(Point point) const {
    for (auto at = order_.rbegin(); at != order_.rend(); ++at) {
        const Dialog& dialog = dialogs_.at(*at);
        if (dialog.visible && contains(dialog.rect, point))
            return *at;
    }
    return std::nullopt;
}

// The first control found this way takes taps and drags before the others in its dialog, so at
// most one open list is served at a time.
std::optional<Hwnd> DeviceUi::openOverlay(Hwnd dialog) const {
    for (Hwnd handle : dialogs_.at(dialog).controls) {
        const Control& control = controls_.at(handle);
        if (control.visible && controlClass(control.kind).overlay(control, scale()))
            return handle;
    }
    return std::nullopt;
}

std::optional<ActionRefusal> DeviceUi::tapAt(Point point) {
    if (!contains(Rect{0, 0, screen_.width, screen_.height}, point))
        return ActionRefusal::OffScreen;
    auto dialogHandle = dialogAt(point);
    if (!dialogHandle)
        return ActionRefusal::NoSuchControl;
    const Dialog& dialog = dialogs_.at(*dialogHandle);
    // Kinds work in dialog coordinates: with the dialog at (0, 26), a tap at (50, 126) becomes
    // (50, 100).
    Point local{point.x - dialog.rect.x, point.y - dialog.rect.y};
    // While a list is open, taps anywhere in the dialog belong to its control. A tap outside both
    // the list and the control's own area reaches no other control, even if one lies there.
    if (auto open = openOverlay(*dialogHandle)) {
        const Control& control = controls_.at(*open);
        const ControlClass& kind = controlClass(control.kind);
        if (contains(*kind.overlay(control, scale()), local) || contains(kind.tapArea(control, scale()), local))
            kind.tapAt(*this, *open, local);
        else
            kind.tap(*this, *open);  // closes it
        return std::nullopt;
    }
    for (Hwnd handle : dialog.controls) {
        const Control& control = controls_.at(handle);
        const ControlClass& kind = controlClass(control.kind);
        if (!control.visible || !kind.interactive() || !contains(kind.tapArea(control, scale()), local))
            continue;
        // A disabled control still stops the tap; it does not fall through to a control created
        // later at the same place.
        if (!control.enabled)
            return ActionRefusal::Disabled;
        kind.tapAt(*this, handle, local);
        return std::nullopt;
    }
    return ActionRefusal::NoSuchControl;
}

// The starting point picks the dialog and the control; the end may lie outside both. Unlike
// tapAt(), the search passes over disabled controls.
std::optional<ActionRefusal> DeviceUi::drag(Point from, Point to) {
    auto dialogHandle = dialogAt(from);
    if (!dialogHandle)
        return ActionRefusal::NoSuchControl;
    const Dialog& dialog = dialogs_.at(*dialogHandle);
    Point start{from.x - dialog.rect.x, from.y - dialog.rect.y};
    Point end{to.x - dialog.rect.x, to.y - dialog.rect.y};
    std::optional<Hwnd> target = openOverlay(*dialogHandle);
    if (!target) {
        for (Hwnd handle : dialog.controls) {
            const Control& control = controls_.at(handle);
            const ControlClass& kind = controlClass(control.kind);
            if (control.visible && control.enabled && kind.interactive() && contains(kind.tapArea(control, scale()), start)) {
                target = handle;
                break;
            }
        }
    }
    if (!target || !controlClass(controls_.at(*target).kind).drag(*this, *target, start, end))
        return ActionRefusal::NotThatKind;
    return std::nullopt;
}

std::optional<ActionRefusal> DeviceUi::press(Hwnd dialogHandle, std::uint8_t virtualKey, bool shift) {
    auto found = dialogs_.find(dialogHandle);
    if (found == dialogs_.end() || !found->second.visible)
        return ActionRefusal::Hidden;
    Hwnd focused = found->second.focus;
    // The focused control gets the key first, but only if a person could act on it now. When it is
    // hidden, covered or disabled, the key goes straight to the dialog's own handling.
    if (focused != 0 && !refusal(focused)) {
        const ControlClass& kind = controlClass(controls_.at(focused).kind);
        // Tab is withheld from the control, so that no control can hold on to the focus.
        if (virtualKey != platform::VK_TAB && kind.key(*this, focused, virtualKey))
            return std::nullopt;
        // Keys that make a character: a field takes them as typed.
        if (virtualKey == platform::VK_BACK && kind.type(*this, focused, L'\b'))
            return std::nullopt;
        if (virtualKey == platform::VK_RETURN && kind.type(*this, focused, L'\n'))
            return std::nullopt;
        if (virtualKey == platform::VK_SPACE && kind.type(*this, focused, L' '))
            return std::nullopt;
    }
    // Nobody took the key, so it moves the focus or closes the dialog. Escape sends WM_CLOSE and
    // leaves it to the dialog's procedure whether the dialog ends.
    switch (virtualKey) {
    case platform::VK_TAB: tabFocus(dialogHandle, shift); break;
    case platform::VK_DOWN:
    case platform::VK_RIGHT: tabFocus(dialogHandle, false); break;
    case platform::VK_UP:
    case platform::VK_LEFT: tabFocus(dialogHandle, true); break;
    case platform::VK_ESCAPE: windows_.sendMessage(dialogHandle, platform::WM_CLOSE, 0, 0); break;
    default: break;
    }
    // Reported as done even for a key that had no effect; a refusal means that the dialog can't be
    // seen.
    return std::nullopt;
}

bool DeviceUi::tapButton(Hwnd dialog, std::wstring_view text) {
    // Goes on to the next button with the same text when one refuses the tap, for example because
    // it is hidden.
    for (const ControlView& view : controls(dialog))
        if (view.kind == ControlKind::PushButton && view.text == text && tapControl(dialog, view.handle))
            return true;
    return false;
}

bool DeviceUi::tapControl(Hwnd dialog, Hwnd handle) {
    Control* control = find(handle);
    if (!control || control->dialog != dialog || control->kind != ControlKind::PushButton)
        return false;
    // tap() returns a refusal, so an empty answer means success.
    return !tap(handle);
}

std::optional<ActionRefusal> DeviceUi::check(Hwnd handle, int state) {
    Control* control = find(handle);
    if (!control)
        return ActionRefusal::NoSuchControl;
    if (control->kind != ControlKind::CheckBox || !CheckBox::automatic(*control))
        return ActionRefusal::NotThatKind;
    // A tap would change a box that is already right, so it is left alone. The answer still tells
    // whether a person could have reached it.
    if (control->check == state)
        return refusal(handle);
    return tap(handle);
}

// Picks an entry in one act, without the list having to be open. Reachability is tested before the
// kind and the position, so a hidden control is reported as hidden.
std::optional<ActionRefusal> DeviceUi::choose(Hwnd handle, int position) {
    if (auto refused = refusal(handle))
        return refused;
    Control* control = find(handle, ControlKind::ComboBox);
    if (!control)
        return ActionRefusal::NotThatKind;
    if (position < 0 || position >= control->combo.count())
        return ActionRefusal::NoSuchEntry;
    ComboBox::choose(*this, handle, position);
    return std::nullopt;
}

std::optional<ActionRefusal> DeviceUi::type(std::wstring_view text) {
    for (wchar_t character : text) {
        // Asked for each character, because the one before may have moved the focus or opened a
        // dialog: "a", tab, "b" puts the two letters in neighbouring fields. A refusal midway
        // leaves the earlier characters typed.
        Hwnd focused = focus();
        if (focused == 0)
            return ActionRefusal::NothingFocused;
        if (auto refused = refusal(focused))
            return refused;
        Control& control = controls_.at(focused);
        if (character == L'\t') {
            tabFocus(control.dialog);
            continue;
        }
        // What the control does not take as text is tried as a key: line ends, space and escape go
        // through press(). Other characters are dropped without a refusal.
        if (controlClass(control.kind).type(*this, focused, character))
            continue;
        if (character == L'\n' || character == L'\r')
            (void)press(control.dialog, platform::VK_RETURN);
        else if (character == L' ')
            (void)press(control.dialog, platform::VK_SPACE);
        else if (character == 0x1B)
            (void)press(control.dialog, platform::VK_ESCAPE);
    }
    return std::nullopt;
}

std::optional<ActionRefusal> DeviceUi::selectRow(Hwnd handle, int row) {
    if (auto refused = refusal(handle))
        return refused;
    Control* control = find(handle, ControlKind::ListView);
    if (!control)
        return ActionRefusal::NotThatKind;
    if (row < 0 || row >= control->list.rowCount())
        return ActionRefusal::NoSuchEntry;
    ListView::selectRow(*this, handle, row);
    return std::nullopt;
}

std::optional<ActionRefusal> DeviceUi::expandItem(Hwnd handle, TreeItem item, bool expand) {
    if (auto refused = refusal(handle))
        return refused;
    Control* control = find(handle, ControlKind::TreeView);
    if (!control)
        return ActionRefusal::NotThatKind;
    // The tree has to show the item now; one inside a closed branch can't be reached by a person.
    if (!TreeView::shows(*control, item))
        return ActionRefusal::NoSuchEntry;
    const auto* found = control->tree.find(item);
    // A leaf has nothing to open or close.
    if (!found->spec.hasChildren && found->children.empty())
        return ActionRefusal::NotThatKind;
    // Already as wanted, which counts as success and sends the dialog nothing.
    if (found->expanded == expand)
        return std::nullopt;
    TreeView::expandItem(*this, handle, item, expand);
    return std::nullopt;
}

std::optional<ActionRefusal> DeviceUi::clickItem(Hwnd handle, TreeItem item) {
    if (auto refused = refusal(handle))
        return refused;
    Control* control = find(handle, ControlKind::TreeView);
    if (!control)
        return ActionRefusal::NotThatKind;
    if (!TreeView::shows(*control, item))
        return ActionRefusal::NoSuchEntry;
    TreeView::clickItem(*this, handle, item);
    return std::nullopt;
}

// --- the tool's messages ---

void DeviceUi::settleRunningActions() {
    // dialogBox() calls this when a dialog opens. An action that opened it does not return from
    // run() until that dialog ends, so a tool waiting for the action would otherwise wait while
    // the dialog waits for the tool.
    for (std::int64_t id : runningActions_)
        if (auto found = actions_.find(id); found != actions_.end())
            found->second.settled = true;
}

// Answers with the refusal's number or with the new action's id. The act is posted and not run
// here, so the sender gets its answer at once even if the act opens a dialog and stays in that
// dialog's loop.
LResult DeviceUi::queueAction(Hwnd dialog, std::optional<ActionRefusal> refused, std::function<void()> run) {
    if (refused)
        return LResult(*refused);
    std::int64_t id = nextAction_++;
    actions_[id] = Action{std::move(run), false};
    // Keeps the table at 64 entries: adding a 65th drops one from the front.
    while (actions_.size() > kKeptActions)
        actions_.erase(actions_.begin());
    if (!windows_.postMessage(dialog, kRunAction, WParam(id), 0))
        actions_.erase(id);
    return id;
}

LResult DeviceUi::toolMessage(Hwnd dialog, std::uint32_t message, WParam wParam, LParam lParam) {
    // The control must belong to the dialog the message was sent to; a handle from another dialog
    // is treated as unknown.
    auto ownControl = [&](LParam handle) -> std::optional<ActionRefusal> {
        Control* control = find(Hwnd(handle));
        if (!control || control->dialog != dialog)
            return ActionRefusal::NoSuchControl;
        return refusal(Hwnd(handle));
    };
    Hwnd control = Hwnd(lParam);
    switch (message) {
    case WM_CWX_SNAPSHOT: {
        // Without a folder for the files the request gives 0.
        if (snapshotFolder_.empty())
            return 0;
        // The error is not looked at here: if the folder is missing, saving the file fails and the
        // answer is 0 all the same.
        std::error_code error;
        std::filesystem::create_directories(snapshotFolder_, error);
        return savePng(render(dialog), snapshotFolder_ / (std::to_string(dialog) + ".png")) ? 1 : 0;
    }
    case WM_CWX_DUMP: {
        if (snapshotFolder_.empty())
            return 0;
        std::error_code error;
        std::filesystem::create_directories(snapshotFolder_, error);
        std::ofstream out(snapshotFolder_ / (std::to_string(dialog) + ".json"), std::ios::trunc);
        out << dialogJson(*this, dialog);
        // The stream also turns bad when the file could not be opened, so that case gives 0 too.
        return out.good() ? 1 : 0;
    }
    case WM_CWX_TAP: {
        auto refused = ownControl(lParam);
        Control* found = find(control);
        // The pointer may be used because a handle that is not found has already been refused
        // above. The later cases rely on the same order.
        if (!refused && (found->kind == platform::ControlKind::StaticText || found->kind == platform::ControlKind::GroupBox))
            refused = ActionRefusal::NotThatKind;
        // The action keeps the handle and not the pointer, as the control may be gone by the time
        // it runs. tap() then tests everything again, and a refusal at that point is not reported
        // to the tool.
        return queueAction(dialog, refused, [this, control] { (void)tap(control); });
    }
    case WM_CWX_TAP_AT: {
        Point point{pointX(lParam), pointY(lParam)};
        // Nothing is tested beforehand: which control lies under the point is settled when the
        // action runs.
        return queueAction(dialog, std::nullopt, [this, point] { (void)tapAt(point); });
    }
    case WM_CWX_CHECK: {
        int state = wParam == 0 ? platform::BST_UNCHECKED : platform::BST_CHECKED;
        auto refused = ownControl(lParam);
        Control* found = find(control);
        if (!refused && (found->kind != platform::ControlKind::CheckBox || !CheckBox::automatic(*found)))
            refused = ActionRefusal::NotThatKind;
        return queueAction(dialog, refused, [this, control, state] { (void)check(control, state); });
    }
    case WM_CWX_CHOOSE: {
        auto refused = ownControl(lParam);
        Control* found = find(control);
        if (!refused && found->kind != platform::ControlKind::ComboBox)
            refused = ActionRefusal::NotThatKind;
        else if (!refused && wParam >= WParam(found->combo.count()))
            refused = ActionRefusal::NoSuchEntry;
        // Narrowed after the comparison above, which uses the full width, so that a value too
        // large for an int can't turn into a valid position.
        int position = int(wParam);
        return queueAction(dialog, refused, [this, control, position] { (void)choose(control, position); });
    }
    case WM_CWX_TYPE: {
        Hwnd focused = focus();
        std::optional<ActionRefusal> refused;
        // focus() looks at the newest visible dialog, so text sent to a dialog below it is
        // refused.
        if (focused == 0 || find(focused)->dialog != dialog)
            refused = ActionRefusal::NothingFocused;
        wchar_t character = wchar_t(wParam);
        return queueAction(dialog, refused, [this, character] { (void)type(std::wstring(1, character)); });
    }
    case WM_CWX_KEY: {
        std::uint8_t key = std::uint8_t(wParam & 0xFF);
        bool shift = (wParam & kShiftFlag) != 0;
        std::optional<ActionRefusal> refused;
        // A dialog with nothing focused still accepts keys, since tab and escape work without a
        // focused control.
        if (focus() != 0 && find(focus())->dialog != dialog)
            refused = ActionRefusal::Covered;
        return queueAction(dialog, refused, [this, dialog, key, shift] { (void)press(dialog, key, shift); });
    }
    case WM_CWX_DRAG: {
        // The starting point is packed into wParam in the same way as the end into lParam.
        Point from{pointX(LParam(wParam)), pointY(LParam(wParam))};
        Point to{pointX(lParam), pointY(lParam)};
        return queueAction(dialog, std::nullopt, [this, from, to] { (void)drag(from, to); });
    }
    case WM_CWX_SELECT_ROW: {
        auto refused = ownControl(lParam);
        Control* found = find(control);
        if (!refused && found->kind != platform::ControlKind::ListView)
            refused = ActionRefusal::NotThatKind;
        else if (!refused && wParam >= WParam(found->list.rowCount()))
            refused = ActionRefusal::NoSuchEntry;
        int row = int(wParam);
        return queueAction(dialog, refused, [this, control, row] { (void)selectRow(control, row); });
    }
    case WM_CWX_EXPAND:
    case WM_CWX_CLICK_ITEM: {
        auto refused = ownControl(lParam);
        Control* found = find(control);
        // The collapse flag shares wParam with the item and has to be removed before the item is
        // looked up.
        TreeItem item = wParam & ~kCollapseFlag;
        if (!refused && found->kind != platform::ControlKind::TreeView)
            refused = ActionRefusal::NotThatKind;
        else if (!refused && !found->tree.find(item))
            refused = ActionRefusal::NoSuchEntry;
        if (message == WM_CWX_CLICK_ITEM)
            return queueAction(dialog, refused, [this, control, item] { (void)clickItem(control, item); });
        bool expand = (wParam & kCollapseFlag) == 0;
        return queueAction(dialog, refused, [this, control, item, expand] { (void)expandItem(control, item, expand); });
    }
    case WM_CWX_SETTLED: {
        // An id that is no longer in the table counts as settled: 1 means settled or unknown, 2
        // means still waiting or running.
        auto found = actions_.find(std::int64_t(wParam));
        return found == actions_.end() || found->second.settled ? 1 : 2;
    }
    case kRunAction: {
        auto found = actions_.find(std::int64_t(wParam));
        // An action that was dropped from the table or is already settled is not run.
        if (found == actions_.end() || found->second.settled || !found->second.run)
            return 0;
        std::int64_t id = found->first;
        // Moved out of the table, because the action may run a dialog's loop in which further
        // actions are queued and this entry is dropped; the function must not be destroyed while
        // it runs.
        auto run = std::move(found->second.run);
        runningActions_.push_back(id);
        run();
        // Removed by its id, as nested loops can have several actions running at once.
        runningActions_.erase(std::remove(runningActions_.begin(), runningActions_.end(), id), runningActions_.end());
        // Looked up again, since the entry may have been dropped while the action ran.
        if (auto done = actions_.find(id); done != actions_.end())
            done->second.settled = true;
        // The action may have closed its dialog; isVisible() is false for a handle that is gone.
        if (places_ && isVisible(dialog))
            places_->markChanged();
        return 0;
    }
    default: return 0;
    }
}

}  // namespace cwx::device
