#pragma once
// The screen room: the UI toolkit's dialogs and controls drawn headless (Ui), pictures, the
// display, hardware keys and power (Display, Keyboard, Power). Uses only the core.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/screen/Image.h"
#include "device/screen/PictureFiles.h"
#include "device/screen/ScreenControl.h"
#include "device/screen/ScreenFont.h"
#include "device/screen/ToolMessages.h"
#include "device/station/WindowPlaces.h"
#include "platform/FileSystem.h"
#include "platform/MessageLoop.h"
#include "platform/Ui.h"

namespace cwx::device {

// Sent to a shown top-level window by whoever composes the whole screen: the owner writes the
// window as drawn now to <snapshot folder>/<handle>.frame (FrameFile.h) and answers 1.
// In the range of the tool messages (ToolMessages.h), which no dialog uses.
inline constexpr std::uint32_t WM_CWX_FRAME = 0xBF03;

struct ScreenMetrics {
    int width = 240;
    int height = 320;
    int dpi = 96;
};

// The headless screen: dialogs and controls are windows of the given station; their model
// (position, visibility, enabled state, colours) lives here and is drawn into images. Text is
// drawn with the screen font (ScreenFont), opened at the screen's DPI when first needed. The
// user operations act as a person does and send exactly what a real tap sends.
class DeviceUi final : public platform::Ui, private ControlHost {
public:
    // Picture files are read through files; snapshots and dumps go to snapshotFolder.
    DeviceUi(platform::WindowStation& windows, platform::MessageLoop& loop, platform::FileSystem& files,
             ScreenMetrics screen, std::filesystem::path snapshotFolder = {});

    int deviceCaps(int index) override;
    int systemMetrics(int index) override;
    std::int64_t dialogBox(std::wstring_view caption, platform::ColorScheme colors, platform::WindowProc proc) override;
    bool endDialog(platform::Hwnd dialog, std::int64_t code) override;
    platform::Hwnd createControl(platform::Hwnd dialog, platform::ControlKind kind, std::wstring_view text,
                                 std::uint32_t style, platform::Rect rect) override;
    bool moveWindow(platform::Hwnd window, platform::Rect rect) override;
    std::optional<platform::Rect> windowRect(platform::Hwnd window) override;
    bool showWindow(platform::Hwnd window, platform::ShowCommand command) override;
    bool enableWindow(platform::Hwnd window, platform::EnableState state) override;
    bool redrawWindow(platform::Hwnd window) override;
    bool initFullScreenDialog(platform::Hwnd dialog) override;
    bool setFullScreen(platform::Hwnd dialog, std::uint32_t flags) override;
    bool showInputPanel(platform::ShowCommand command) override;
    bool setText(platform::Hwnd control, std::wstring_view text) override;
    std::wstring text(platform::Hwnd control) override;
    bool setFocus(platform::Hwnd control) override;
    platform::Hwnd focus() override;
    int checkState(platform::Hwnd checkBox) override;
    bool setCheck(platform::Hwnd checkBox, int state) override;
    int comboAddString(platform::Hwnd combo, std::wstring_view text) override;
    bool comboResetContent(platform::Hwnd combo) override;
    int comboCount(platform::Hwnd combo) override;
    int comboSelection(platform::Hwnd combo) override;
    bool comboSetSelection(platform::Hwnd combo, int position) override;
    std::optional<std::wstring> comboEntry(platform::Hwnd combo, int position) override;
    int comboFindPrefix(platform::Hwnd combo, int after, std::wstring_view prefix) override;
    bool comboSetLimit(platform::Hwnd combo, int characters) override;
    bool editSetLimit(platform::Hwnd edit, int characters) override;
    bool editSetPasswordChar(platform::Hwnd edit, wchar_t character) override;
    bool editModified(platform::Hwnd edit) override;
    bool editSetModified(platform::Hwnd edit, bool modified) override;
    int listInsertColumn(platform::Hwnd list, int position, const platform::ListColumn& column) override;
    int listInsertRow(platform::Hwnd list, int position, std::wstring_view text) override;
    bool listSetCell(platform::Hwnd list, int row, int column, std::wstring_view text) override;
    std::optional<std::wstring> listCell(platform::Hwnd list, int row, int column) override;
    int listRowCount(platform::Hwnd list) override;
    int listSelectionMark(platform::Hwnd list) override;
    bool listDeleteRow(platform::Hwnd list, int row) override;
    bool listDeleteAll(platform::Hwnd list) override;
    int treeSetPictures(platform::Hwnd tree, platform::Picture strip, int pictureWidth, platform::ColorRef mask) override;
    platform::TreeItem treeInsert(platform::Hwnd tree, platform::TreeItem parent, const platform::TreeItemSpec& item,
                                  platform::TreeOrder order) override;
    bool treeDelete(platform::Hwnd tree, platform::TreeItem item) override;
    std::optional<std::wstring> treeText(platform::Hwnd tree, platform::TreeItem item) override;
    platform::TreeItem treeParent(platform::Hwnd tree, platform::TreeItem item) override;
    platform::TreeItem treeChild(platform::Hwnd tree, platform::TreeItem item) override;
    platform::TreeItem treeNextSibling(platform::Hwnd tree, platform::TreeItem item) override;
    bool treeSetPicture(platform::Hwnd tree, platform::TreeItem item, int image, int selectedImage) override;
    bool treeSetHasChildren(platform::Hwnd tree, platform::TreeItem item, bool hasChildren) override;
    bool treeExpanded(platform::Hwnd tree, platform::TreeItem item) override;
    platform::TreeItem treeHitTest(platform::Hwnd tree, platform::Point point) override;
    platform::TreeItem treeSelection(platform::Hwnd tree) override;
    bool treeSelect(platform::Hwnd tree, platform::TreeItem item) override;
    bool timeSetFormat(platform::Hwnd picker, std::wstring_view format) override;
    bool timeSet(platform::Hwnd picker, platform::TimeOfDay time) override;
    std::optional<platform::TimeOfDay> timeGet(platform::Hwnd picker) override;
    // Where the places, visibility and full-screen flags of the dialogs are told, so that the
    // whole screen can be composed (the device's window station); none by default.
    void reportPlacesTo(WindowPlaces* places) { places_ = places; }
    platform::Picture loadImageFile(std::wstring_view path) override;
    void addResources(std::span<const platform::Resource> resources) override;
    platform::Picture loadImageResource(int id) override;
    std::optional<platform::Rect> pictureSize(platform::Picture picture) override;
    bool drawPicture(platform::Hwnd window, platform::Picture picture, int x, int y) override;
    void releasePicture(platform::Picture picture) override;

    // Another screen (tests of other sizes and densities).
    void setScreen(ScreenMetrics screen);
    [[nodiscard]] const ScreenMetrics& screen() const { return screen_; }
    // The text painter at the screen's DPI, opened at the first call; nullptr when the font
    // cannot be opened, with the reason in fontError().
    [[nodiscard]] ScreenFont* font();
    [[nodiscard]] const std::string& fontError() const { return fontError_; }
    // Where the places, visibility and full-screen flags of the dialogs are told, so that the
    // whole screen can be composed (the device's window station); none by default.
    // 2 from 192 DPI on, else 1: the factor of the shell's own sizes (the taskbar).
    [[nodiscard]] int scale() const override { return screen_.dpi >= 192 ? 2 : 1; }

    // --- what a person sees ---
    using ControlView = device::ControlView;
    // The dialogs being shown, the newest first.
    [[nodiscard]] std::vector<platform::Hwnd> dialogs() const;
    [[nodiscard]] std::optional<platform::Rect> dialogRect(platform::Hwnd dialog) const;
    [[nodiscard]] std::wstring dialogTitle(platform::Hwnd dialog);
    [[nodiscard]] bool isVisible(platform::Hwnd window) const;
    // The controls of a dialog in creation order.
    [[nodiscard]] std::vector<ControlView> controls(platform::Hwnd dialog);
    [[nodiscard]] std::optional<ControlView> control(platform::Hwnd control);
    // The texts of the visible controls in creation order.
    [[nodiscard]] std::vector<std::wstring> shownTexts(platform::Hwnd dialog);
    // The SHFS_* flags the dialog last asked for; whether the input panel shows.
    [[nodiscard]] std::uint32_t fullScreenFlags(platform::Hwnd dialog) const;
    [[nodiscard]] bool inputPanelShown() const { return inputPanelShown_; }
    // The dialog drawn as it shows now.
    [[nodiscard]] Image render(platform::Hwnd dialog);

    // --- what a person does ---
    // Every action first checks that a person could do it now; nullopt when one could. What a
    // person would notice first is told: hidden, off the screen, covered, then greyed out.
    // A control can be acted on when it and its dialog are shown, it is enabled, some of it
    // lies on the screen inside its dialog, and no newer dialog covers that part.
    [[nodiscard]] std::optional<ActionRefusal> refusal(platform::Hwnd control);
    // Taps the control as a person does: a push button sends BN_CLICKED; a check box flips
    // (automatic ones) and sends BN_CLICKED; an edit field, list or tree takes the focus; a
    // combo box opens its drop-down (or closes it: CBN_SELENDCANCEL, CBN_CLOSEUP).
    std::optional<ActionRefusal> tap(platform::Hwnd control);
    // Taps the point of the screen: the newest shown dialog under it takes the tap. An open list
    // of that dialog takes it first, and a tap outside the list and its field only closes it;
    // otherwise the first control in creation order whose tap area (a combo box's field only)
    // lies under the point takes it (static texts and group boxes take none).
    std::optional<ActionRefusal> tapAt(platform::Point screenPoint);
    // Taps the visible, enabled push button showing the text in a visible dialog. false when
    // there is no such button a person could tap.
    bool tapButton(platform::Hwnd dialog, std::wstring_view text);
    bool tapControl(platform::Hwnd dialog, platform::Hwnd control);
    // Taps a check box until it shows the state.
    std::optional<ActionRefusal> check(platform::Hwnd checkBox, int state);
    // Opens the combo box's list, picks the entry and closes it: CBN_DROPDOWN, CBN_SELCHANGE
    // when the selection changed, CBN_SELENDOK, CBN_CLOSEUP.
    std::optional<ActionRefusal> choose(platform::Hwnd combo, int position);
    // Types into the focused control: an edit field (EN_CHANGE per character, EN_MAXTEXT at
    // its limit), the field of an editable combo box (CBN_EDITCHANGE), a drop-down list (a letter
    // moves to the next entry starting with it), a time picker (DTN_DATETIMECHANGE once the
    // typed text spells a time "H:mm", "Hmm" or "HHmm"). A tab moves the focus to the next
    // control in tab order; a line break or a blank that the control does not take is the
    // Return or Space key.
    std::optional<ActionRefusal> type(std::wstring_view text);
    // Moves the focus to the next (or previous) shown, enabled WS_TABSTOP control.
    void tabFocus(platform::Hwnd dialog, bool backwards = false);
    // Presses a key on the dialog (VK_RETURN, VK_ESCAPE, ...). The focused control takes it
    // first (a button pressed by Return or Space, an open list's keys, ...); what it leaves, the
    // dialog takes: Tab, Down and Right move the focus to the next control in tab order, shift
    // and Tab, Up and Left to the previous one; Escape closes the dialog (WM_CLOSE).
    std::optional<ActionRefusal> press(platform::Hwnd dialog, std::uint8_t virtualKey, bool shift = false);
    // A finger moved from one point of the screen to another: an open list scrolls.
    std::optional<ActionRefusal> drag(platform::Point from, platform::Point to);
    // Taps a row of a list view: it becomes selected and marked (LVN_ITEMCHANGED, NM_CLICK).
    std::optional<ActionRefusal> selectRow(platform::Hwnd list, int row);
    // Taps an item's expand button: TVN_ITEMEXPANDINGW (a non-zero answer keeps it as it is),
    // then TVN_ITEMEXPANDEDW.
    std::optional<ActionRefusal> expandItem(platform::Hwnd tree, platform::TreeItem item, bool expand = true);
    // Taps an item: it becomes selected (TVN_SELCHANGEDW) and NM_CLICK carries the point.
    std::optional<ActionRefusal> clickItem(platform::Hwnd tree, platform::TreeItem item);

    // The toolkit's row height in lists and trees, and the list header's height.
    using ControlHost::rowHeight;

private:
    using Control = ScreenControl;
    struct Dialog {
        platform::ColorScheme colors;
        platform::WindowProc proc;
        platform::Rect rect;
        bool visible = true;
        std::optional<std::int64_t> endCode;
        std::vector<platform::Hwnd> controls;
        platform::Hwnd focus = 0;
        // The control that lost the focus because it was hidden or disabled (the focus went on
        // to the next control or nowhere): it gets it back when it is shown and enabled again,
        // unless the focus was given elsewhere meanwhile.
        platform::Hwnd lostFocus = 0;
        std::uint32_t fullScreenFlags = 0;
    };
    // An action of the tool, done after its message was answered.
    struct Action {
        std::function<void()> run;
        bool settled = false;
    };

    platform::LResult dispatch(platform::Hwnd window, std::uint32_t message, platform::WParam wParam,
                               platform::LParam lParam);
    platform::LResult toolMessage(platform::Hwnd dialog, std::uint32_t message, platform::WParam wParam,
                                  platform::LParam lParam);
    platform::LResult queueAction(platform::Hwnd dialog, std::optional<ActionRefusal> refused, std::function<void()> run);
    void settleRunningActions();
    [[nodiscard]] Control* find(platform::Hwnd control, platform::ControlKind kind);
    // ControlHost
    [[nodiscard]] Control* find(platform::Hwnd control) override;
    void command(platform::Hwnd control, std::uint32_t code) override;
    platform::LResult notify(platform::Hwnd control, platform::Notification notification) override;
    void syncTitle(platform::Hwnd control) override;
    [[nodiscard]] platform::Rect dialogArea(platform::Hwnd dialog) const override;
    [[nodiscard]] int textWidth(std::wstring_view text) override;

    void moveFocusFrom(platform::Hwnd control);
    void restoreFocus(platform::Hwnd control);
    // The newest shown dialog under a point of the screen; the control of a dialog whose list
    // is open.
    [[nodiscard]] std::optional<platform::Hwnd> dialogAt(platform::Point point) const;
    [[nodiscard]] std::optional<platform::Hwnd> openOverlay(platform::Hwnd dialog) const;
    [[nodiscard]] bool takesFocus(const Control& control) const;
    [[nodiscard]] std::optional<platform::Rect> tappableArea(platform::Hwnd control, std::optional<ActionRefusal>& refusal);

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
    std::map<std::int64_t, Action> actions_;
    std::int64_t nextAction_ = 1;
    std::vector<std::int64_t> runningActions_;
    // The image a dialog's WM_PAINT draws into, with the dialog's origin.
    Image* painting_ = nullptr;
    platform::Hwnd paintingWindow_ = 0;
};

}  // namespace cwx::device
