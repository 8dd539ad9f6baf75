#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Windows.h"

namespace cwx::platform {

inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_NOTIFY = 0x004E;
inline constexpr std::uint32_t WM_INITDIALOG = 0x0110;
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Window and control styles the dialogs use.
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t SS_LEFT = 0x00000000;
inline constexpr std::uint32_t SS_CENTER = 0x00000001;
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x00000000;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x00000003;
inline constexpr std::uint32_t BS_GROUPBOX = 0x00000007;
inline constexpr std::uint32_t BS_PUSHLIKE = 0x00001000;
inline constexpr std::uint32_t BS_MULTILINE = 0x00002000;
inline constexpr std::uint32_t CBS_DROPDOWN = 0x00000002;
inline constexpr std::uint32_t CBS_DROPDOWNLIST = 0x00000003;
inline constexpr std::uint32_t CBS_SORT = 0x00000100;
inline constexpr std::uint32_t ES_LEFT = 0x00000000;
inline constexpr std::uint32_t ES_CENTER = 0x00000001;
inline constexpr std::uint32_t ES_MULTILINE = 0x00000004;
inline constexpr std::uint32_t ES_PASSWORD = 0x00000020;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x00000080;
inline constexpr std::uint32_t LVS_REPORT = 0x00000001;
inline constexpr std::uint32_t LVS_EDITLABELS = 0x00000200;
inline constexpr std::uint32_t LVS_NOSORTHEADER = 0x00008000;
inline constexpr std::uint32_t TVS_HASBUTTONS = 0x00000001;
inline constexpr std::uint32_t TVS_HASLINES = 0x00000002;
inline constexpr std::uint32_t TVS_LINESATROOT = 0x00000004;
inline constexpr std::uint32_t DTS_TIMEFORMAT = 0x00000009;

// Notification codes of WM_COMMAND (the high word of wParam; lParam is the control).
inline constexpr std::uint32_t BN_CLICKED = 0;
inline constexpr std::uint32_t CBN_SELCHANGE = 1;
inline constexpr std::uint32_t CBN_EDITCHANGE = 5;
inline constexpr std::uint32_t CBN_DROPDOWN = 7;
inline constexpr std::uint32_t CBN_CLOSEUP = 8;
inline constexpr std::uint32_t CBN_SELENDOK = 9;
inline constexpr std::uint32_t CBN_SELENDCANCEL = 10;
inline constexpr std::uint32_t EN_SETFOCUS = 0x0100;
inline constexpr std::uint32_t EN_KILLFOCUS = 0x0200;
inline constexpr std::uint32_t EN_CHANGE = 0x0300;
inline constexpr std::uint32_t EN_MAXTEXT = 0x0501;
// The notification code of a WM_COMMAND.
[[nodiscard]] constexpr std::uint32_t commandCode(WParam wParam) { return std::uint32_t((wParam >> 16) & 0xFFFF); }

// Notification codes of WM_NOTIFY (Notification::code).
inline constexpr std::int32_t NM_CLICK = -2;
inline constexpr std::int32_t NM_DBLCLK = -3;
inline constexpr std::int32_t LVN_ITEMCHANGED = -101;
inline constexpr std::int32_t TVN_SELCHANGEDW = -451;
inline constexpr std::int32_t TVN_ITEMEXPANDINGW = -454;
inline constexpr std::int32_t TVN_ITEMEXPANDEDW = -455;
inline constexpr std::int32_t DTN_DATETIMECHANGE = -759;
// Tree expand actions (Notification::action).
inline constexpr std::uint32_t TVE_COLLAPSE = 1;
inline constexpr std::uint32_t TVE_EXPAND = 2;

// SHFullScreen flags.
inline constexpr std::uint32_t SHFS_HIDETASKBAR = 0x0002;
inline constexpr std::uint32_t SHFS_HIDESIPBUTTON = 0x0008;
inline constexpr std::uint32_t SHFS_HIDESTARTICON = 0x0020;

// Check states of check boxes (BM_GETCHECK / BM_SETCHECK).
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
// "No entry", "no row", "failed" of combo boxes and list views.
inline constexpr int CB_ERR = -1;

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

// What a control is. Its style refines it: the alignment of texts and edit fields, a push-like
// check box (BS_PUSHLIKE), a combo box with an edit field (CBS_DROPDOWN) or without
// (CBS_DROPDOWNLIST) and kept sorted (CBS_SORT), a password (ES_PASSWORD) or multi-line
// (ES_MULTILINE) edit field. Window classes: "Static", "Button" (push button, check box, group
// box), "COMBOBOX", "Edit", "SysListView32", "SysTreeView32", "SysDateTimePick32".
enum class ControlKind { StaticText, PushButton, CheckBox, GroupBox, ComboBox, Edit, ListView, TreeView, TimePicker };
// A picture loaded for drawing; 0 is none. Pictures are released with releasePicture.
using Picture = std::uint64_t;

enum class ShowCommand { Hide, Show };
enum class EnableState { Disabled, Enabled };

// An item of a tree view; 0 is none, and as a parent the root of the tree.
using TreeItem = std::uint64_t;
inline constexpr TreeItem TVI_ROOT = 0;
enum class TreeOrder { Last, Sorted };
struct TreeItemSpec {
    std::wstring text;
    int image = 0;          // index in the tree's picture list
    int selectedImage = 0;  // shown while the item is selected
    bool hasChildren = false;  // shows an expand button before its children are added
};

// A report list view's column: title and pixel width.
struct ListColumn {
    std::wstring title;
    int width = 0;
};

// A time of day, 24-hour clock.
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// What WM_NOTIFY's lParam points to, valid while the dialog handles the message. WM_NOTIFY
// reaches a dialog only from its own controls, inside its own process: the toolkit never
// delivers one that came from elsewhere.
struct Notification {
    Hwnd from = 0;          // the control
    std::int32_t code = 0;  // NM_CLICK, TVN_ITEMEXPANDINGW, ...
    TreeItem item = 0;      // tree notifications: the item; TVN_SELCHANGEDW: the newly selected one
    int row = -1;           // list view notifications: the row
    std::uint32_t action = 0;  // TVN_ITEMEXPANDINGW / TVN_ITEMEXPANDEDW: TVE_EXPAND or TVE_COLLAPSE
    Point point;            // NM_CLICK / NM_DBLCLK: where, in the control's coordinates
};
[[nodiscard]] inline const Notification& notificationOf(LParam lParam) {
    return *reinterpret_cast<const Notification*>(lParam);  // NOLINT: WM_NOTIFY's contract
}


// One of the program's built-in resources: a picture file's bytes (PNG or BMP) under its id.
struct Resource {
    int id = 0;
    std::string_view bytes;
};

// The phone's dialogs and controls. A dialog is a top-level window of the window station,
// titled by its caption, so other processes find it and send it messages; its procedure gets
// WM_INITDIALOG first, then every message sent or posted to it. Controls are child windows
// of their dialog, recognised by their handles. What a person does to a control reaches its
// dialog as WM_COMMAND (wParam: notification code << 16, lParam: the control's handle) or, for
// list views, tree views and time pickers, as WM_NOTIFY; a control changed by the program
// itself sends nothing, except an edit field's EN_CHANGE after setText (with its modified
// flag cleared, which is how a dialog tells the two apart). Everything runs on the calling
// thread. Operations on a control of the wrong kind do nothing and report failure.
//
// Ending a dialog while a dialog opened from it still runs ends that inner dialog first, then
// the outer one: each dialogBox call returns in turn.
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
    // A dialog's place on the screen, a control's in its dialog; nullopt for neither.
    [[nodiscard]] virtual std::optional<Rect> windowRect(Hwnd window) = 0;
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

    // A control's text (the label of buttons and statics, the content of edit fields, the field
    // of a combo box with CBS_DROPDOWN). Other processes see it as the window's title, a
    // password field's as its password characters only.
    virtual bool setText(Hwnd control, std::wstring_view text) = 0;
    [[nodiscard]] virtual std::wstring text(Hwnd control) = 0;

    // Keyboard focus: the control that typed keys go to, in the newest dialog. setFocus takes a
    // visible, enabled control of a dialog; hiding or disabling the focused control moves the
    // focus to the next control in tab order. 0 when no control has it.
    virtual bool setFocus(Hwnd control) = 0;
    [[nodiscard]] virtual Hwnd focus() = 0;

    // Check boxes: BST_CHECKED or BST_UNCHECKED; an automatic check box flips when tapped.
    [[nodiscard]] virtual int checkState(Hwnd checkBox) = 0;
    virtual bool setCheck(Hwnd checkBox, int state) = 0;

    // Combo boxes. Positions count from 0; CB_ERR is none. A sorted box (CBS_SORT) inserts by
    // case-insensitive order, others at the end; the result is the entry's position.
    virtual int comboAddString(Hwnd combo, std::wstring_view text) = 0;
    virtual bool comboResetContent(Hwnd combo) = 0;
    [[nodiscard]] virtual int comboCount(Hwnd combo) = 0;
    [[nodiscard]] virtual int comboSelection(Hwnd combo) = 0;
    // A position outside the list leaves no entry selected (and returns false).
    virtual bool comboSetSelection(Hwnd combo, int position) = 0;
    [[nodiscard]] virtual std::optional<std::wstring> comboEntry(Hwnd combo, int position) = 0;
    // The first entry after position `after` (CB_ERR: from the start) that begins with the text,
    // case ignored, wrapping round to the first; CB_ERR when none or for the empty text.
    [[nodiscard]] virtual int comboFindPrefix(Hwnd combo, int after, std::wstring_view prefix) = 0;
    // CB_LIMITTEXT: the field of an editable box (CBS_DROPDOWN) takes at most that many typed
    // characters; typing stops there. Below 1: no limit. Choosing an entry is not limited.
    virtual bool comboSetLimit(Hwnd combo, int characters) = 0;

    // Edit fields. The limit counts characters (typing stops there and sends EN_MAXTEXT); the
    // password character replaces every character shown (0 shows them); the modified flag
    // is set by typing and cleared by setText.
    virtual bool editSetLimit(Hwnd edit, int characters) = 0;
    virtual bool editSetPasswordChar(Hwnd edit, wchar_t character) = 0;
    [[nodiscard]] virtual bool editModified(Hwnd edit) = 0;
    virtual bool editSetModified(Hwnd edit, bool modified) = 0;

    // Report list views: columns, rows of texts, the selection mark (the row a person last
    // selected; CB_ERR when none).
    virtual int listInsertColumn(Hwnd list, int position, const ListColumn& column) = 0;
    // Inserts a row at the position (clamped to the rows there are) with column 0's text;
    // returns its position.
    virtual int listInsertRow(Hwnd list, int position, std::wstring_view text) = 0;
    virtual bool listSetCell(Hwnd list, int row, int column, std::wstring_view text) = 0;
    [[nodiscard]] virtual std::optional<std::wstring> listCell(Hwnd list, int row, int column) = 0;
    [[nodiscard]] virtual int listRowCount(Hwnd list) = 0;
    [[nodiscard]] virtual int listSelectionMark(Hwnd list) = 0;
    virtual bool listDeleteRow(Hwnd list, int row) = 0;
    virtual bool listDeleteAll(Hwnd list) = 0;

    // Tree views. The picture list is a strip of pictures of equal width cut from a picture,
    // with `mask` drawn transparent; returns how many pictures it holds (0: none).
    virtual int treeSetPictures(Hwnd tree, Picture strip, int pictureWidth, ColorRef mask) = 0;
    // 0 on failure. The item starts collapsed.
    virtual TreeItem treeInsert(Hwnd tree, TreeItem parent, const TreeItemSpec& item, TreeOrder order) = 0;
    // Deletes the item with all its children.
    virtual bool treeDelete(Hwnd tree, TreeItem item) = 0;
    [[nodiscard]] virtual std::optional<std::wstring> treeText(Hwnd tree, TreeItem item) = 0;
    [[nodiscard]] virtual TreeItem treeParent(Hwnd tree, TreeItem item) = 0;
    // The first child (of the root for TVI_ROOT) and the next sibling; 0 when none.
    [[nodiscard]] virtual TreeItem treeChild(Hwnd tree, TreeItem item) = 0;
    [[nodiscard]] virtual TreeItem treeNextSibling(Hwnd tree, TreeItem item) = 0;
    virtual bool treeSetPicture(Hwnd tree, TreeItem item, int image, int selectedImage) = 0;
    virtual bool treeSetHasChildren(Hwnd tree, TreeItem item, bool hasChildren) = 0;
    [[nodiscard]] virtual bool treeExpanded(Hwnd tree, TreeItem item) = 0;
    // The item shown at a point of the tree's client area; 0 beside every item.
    [[nodiscard]] virtual TreeItem treeHitTest(Hwnd tree, Point point) = 0;
    [[nodiscard]] virtual TreeItem treeSelection(Hwnd tree) = 0;
    virtual bool treeSelect(Hwnd tree, TreeItem item) = 0;

    // Time pickers: the shown format ("H:mm": hour without a leading zero, two-digit minutes)
    // and the time of day.
    virtual bool timeSetFormat(Hwnd picker, std::wstring_view format) = 0;
    virtual bool timeSet(Hwnd picker, TimeOfDay time) = 0;
    [[nodiscard]] virtual std::optional<TimeOfDay> timeGet(Hwnd picker) = 0;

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
