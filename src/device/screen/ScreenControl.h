#pragma once
// A control of the headless screen: its state, what a person sees of it, and what its kind
// asks of the screen it lives on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/screen/ComboModel.h"
#include "device/screen/EditModel.h"
#include "device/screen/Image.h"
#include "device/screen/ListViewModel.h"
#include "device/screen/TimePickerModel.h"
#include "device/screen/TreeViewModel.h"
#include "platform/Ui.h"

namespace cwx::device {

class ScreenFont;

// Everything about one control that a person can see, for drawing and for the dump.
struct ControlView {
    platform::Hwnd handle = 0;
    platform::ControlKind kind = platform::ControlKind::StaticText;
    std::wstring className;
    std::uint32_t style = 0;
    std::wstring text;  // as shown: a password field's characters are masked
    platform::Rect rect;  // in the dialog
    bool visible = true;
    bool enabled = true;
    bool focused = false;
    int check = platform::BST_UNCHECKED;
    // Combo boxes.
    std::vector<std::wstring> entries;
    int selection = -1;
    bool dropped = false;
    // Combo boxes: the open list's place in the dialog and its first entry in view.
    platform::Rect dropRect;
    int topEntry = 0;
    int highlight = -1;  // the entry the keys moved to
    // Edit fields.
    bool modified = false;
    int limit = 0;
    wchar_t passwordChar = 0;
    int firstVisibleLine = 0;
    // List views.
    std::vector<platform::ListColumn> columns;
    std::vector<std::vector<std::wstring>> rows;
    int selectionMark = -1;
    int topRow = 0;
    // Tree views: the shown rows, depth first.
    struct TreeRow {
        platform::TreeItem item = 0;
        std::wstring text;
        std::wstring path;  // the texts from the top, joined by "/"
        int depth = 0;
        int image = 0;
        bool expanded = false;
        bool hasChildren = false;
        bool lastChild = false;  // no sibling follows it
        std::vector<bool> openAncestors;  // per depth above it: a sibling of that ancestor follows
    };
    std::vector<TreeRow> treeRows;
    platform::TreeItem treeSelection = 0;
    // Time pickers: the field the arrows change (0 hour, 1 minute) and what is typed so far.
    int timeField = 0;
    std::wstring typed;
};

// The state of one control. Its kind (ControlClass) says which of the models it uses.
struct ScreenControl {
    platform::Hwnd dialog = 0;
    platform::ControlKind kind = platform::ControlKind::StaticText;
    std::uint32_t style = 0;
    platform::Rect rect;
    bool visible = true;
    bool enabled = true;
    std::wstring text;
    int check = platform::BST_UNCHECKED;
    ComboModel combo;
    EditModel edit;
    ListViewModel list;
    TreeViewModel tree;
    std::vector<Image> pictures;
    TimePickerModel time;
};

// What a control's kind asks of the screen it lives on. Every call that reaches the dialog
// (command, notify) may change or destroy any control: look the control up again afterwards.
class ControlHost {
public:
    virtual ~ControlHost() = default;
    // nullptr when there is no such control (any more).
    [[nodiscard]] virtual ScreenControl* find(platform::Hwnd control) = 0;
    // WM_COMMAND with the notification code to the control's dialog.
    virtual void command(platform::Hwnd control, std::uint32_t code) = 0;
    // WM_NOTIFY to the control's dialog; its answer.
    virtual platform::LResult notify(platform::Hwnd control, platform::Notification notification) = 0;
    virtual bool setFocus(platform::Hwnd control) = 0;
    // Tells the window station the control's text as shown.
    virtual void syncTitle(platform::Hwnd control) = 0;
    // The dialog's place on the screen, for what may not leave it (an open list).
    [[nodiscard]] virtual platform::Rect dialogArea(platform::Hwnd dialog) const = 0;
    // 1, or 2 from 192 DPI on.
    [[nodiscard]] virtual int scale() const = 0;
    // The width of one line of text in the screen's font.
    [[nodiscard]] virtual int textWidth(std::wstring_view text) = 0;
    // The row height of lists and trees.
    [[nodiscard]] int rowHeight() const { return 16 * scale(); }
};

[[nodiscard]] inline bool contains(platform::Rect r, platform::Point p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

}  // namespace cwx::device
