// cwxgallery: a dialog titled "Gallery" holding one control of every kind of the toolkit, for
// the end-to-end tests of the controls. Each control a person acts on writes what its dialog
// was told into the static text "Heard", so a test reads the notifications in the dump.
// "Ask" opens the question dialog; "Quit" ends.
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "apply/PlatformDeviceSettings.h"
#include "device/assembly/Device.h"
#include "store/SettingsFiles.h"
#include "ui/QuestionDialog.h"

namespace {

using namespace cwx;
using platform::ControlKind;
using platform::Hwnd;

// Builds its controls on WM_INITDIALOG and from then on turns notifications into text in heard_,
// one line replacing the last. Controls are told apart by their window handles, so a new control
// needs a member to hold its handle, a line in setUp and a branch in handle or notified before its
// actions can be reported.
class Gallery {
public:
    explicit Gallery(UiContext& context) : context_(context), ui_(context.platform.ui) {}

    // The lambda captures this, so the Gallery must live for as long as the dialog can send it
    // messages.
    void show() {
        openDialog(context_, L"Gallery", SingleWindow::Yes,
                   [this](Hwnd dialog, std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                       return handle(dialog, message, wParam, lParam);
                   });
    }

private:
    // Places the control under dialog_, so it may be called only once handle has stored that
    // handle.
    Hwnd make(ControlKind kind, std::uint32_t style, platform::Rect rect, std::wstring_view text = L"") {
        return ui_.createControl(dialog_, kind, text, style, rect);
    }
    void heard(const std::wstring& what) { ui_.setText(heard_, what); }

    // Runs once, from WM_INITDIALOG. The contents set here are the starting state that the
    // reported texts refer to.
    void setUp() {
        fullScreenSetUp(context_, dialog_, InputPanel::Unchanged, hideTaskbarSipAndStart);
        heard_ = make(ControlKind::StaticText, 0x50000000, {5, 2, 230, 14}, L"Heard");
        box_ = make(ControlKind::CheckBox, 0x50010003, {5, 18, 110, 16}, L"Handle Phone Events");
        // Its style differs from that of box_ by the bit 0x1000, while clicks on both are reported
        // by the same branch.
        day_ = make(ControlKind::CheckBox, 0x50011003, {120, 18, 17, 16}, L"M");
        modes_ = make(ControlKind::ComboBox, 0x50210003, {5, 38, 110, 100});
        for (const wchar_t* name : {L"Mute", L"Loud", L"Soft"})
            ui_.comboAddString(modes_, name);
        ui_.comboSetSelection(modes_, 0);
        tones_ = make(ControlKind::ComboBox, 0x50210103, {120, 38, 110, 100});
        // These names are added out of alphabetical order, and unlike modes_ this box gets no
        // selection afterwards.
        for (const wchar_t* name : {L"mystic.wma", L"Alarm1.wav", L"beep.wav"})
            ui_.comboAddString(tones_, name);
        categories_ = make(ControlKind::ComboBox, 0x50210002, {5, 62, 110, 100});
        // The blank entry goes in before "Work", so the list offers an empty category as well.
        ui_.comboAddString(categories_, L"");
        ui_.comboAddString(categories_, L"Work");
        pin_ = make(ControlKind::Edit, 0x50810001, {120, 62, 60, 18});
        ui_.editSetLimit(pin_, 8);
        ui_.editSetPasswordChar(pin_, L'*');
        name_ = make(ControlKind::Edit, 0x50810000, {185, 62, 50, 18});
        rules_ = make(ControlKind::ListView, 0x50818201, {5, 84, 170, 70});
        ui_.listInsertColumn(rules_, 0, {L"Days", 110});
        ui_.listInsertColumn(rules_, 1, {L"Time", 58});
        // Both rows go in at index 0, so the second pushes the first down: row 0 ends as "-T-----"
        // and row 1 as "M------". The cells set below follow that final order, which gives "07:05"
        // to "-T-----" and "9:3" to "M------".
        for (const wchar_t* days : {L"M------", L"-T-----"})
            ui_.listInsertRow(rules_, 0, days);
        ui_.listSetCell(rules_, 0, 1, L"07:05");
        ui_.listSetCell(rules_, 1, 1, L"9:3");
        time_ = make(ControlKind::TimePicker, 0x50810009, {180, 84, 50, 20});
        ui_.timeSetFormat(time_, L"H:mm");
        ui_.timeSet(time_, {9, 3, 0});
        tree_ = make(ControlKind::TreeView, 0x50800007, {5, 158, 170, 110}, L"Tree View");
        // The root folder starts without children; notified adds them when it is expanded. The
        // last field is true for folders and false for files.
        ui_.treeInsert(tree_, platform::TVI_ROOT, {L"\\", 1, 1, true}, platform::TreeOrder::Sorted);
        ask_ = make(ControlKind::PushButton, 0x50010000, {180, 158, 55, 20}, L"Ask");
        quit_ = make(ControlKind::PushButton, 0x50010000, {180, 290, 55, 20}, L"Quit");
        hidden_ = make(ControlKind::PushButton, 0x50010000, {180, 182, 55, 20}, L"Hidden");
        ui_.showWindow(hidden_, platform::ShowCommand::Hide);
        // The handle is dropped because no later code refers to the group box.
        make(ControlKind::GroupBox, 0x50000007, {2, 16, 236, 70});
    }

    platform::LResult handle(Hwnd dialog, std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
        if (message == platform::WM_INITDIALOG) {
            // Must come before setUp, because make creates the controls under dialog_.
            dialog_ = dialog;
            setUp();
            return 0;
        }
        if (message == platform::WM_NOTIFY)
            return notified(platform::notificationOf(lParam));
        if (message != platform::WM_COMMAND) {
            handleCommonMessage(ui_, dialog, message);
            return 0;
        }
        Hwnd sender = commandSender(lParam);
        // The code is consulted for the combo boxes and edit fields only; the buttons and check
        // boxes react to their handle alone. An edit field must also be marked as modified,
        // otherwise its EN_CHANGE is not reported.
        std::uint32_t code = platform::commandCode(wParam);
        if (sender == quit_) {
            ui_.endDialog(dialog_, 0);
        } else if (sender == ask_) {
            // The text is written once the question has been answered, so "answer" in heard_ also
            // shows that the question dialog has returned.
            int answer = QuestionDialog(context_).ask(L"Backup All Your Modes ?", L"Yes", L"No");
            heard(L"answer " + std::to_wstring(answer));
        } else if (sender == box_ || sender == day_) {
            // For the box labelled M with a check state of 1 this gives "clicked M 1".
            heard(L"clicked " + ui_.text(sender) + L" " + std::to_wstring(ui_.checkState(sender)));
        } else if ((sender == modes_ || sender == tones_) && code == platform::CBN_SELCHANGE) {
            // The entry is looked up by its index; "?" stands in when there is no entry at the
            // selection.
            heard(L"selchange " + ui_.comboEntry(sender, ui_.comboSelection(sender)).value_or(L"?"));
        } else if (sender == categories_ && code == platform::CBN_EDITCHANGE) {
            // Text and index are reported together, because what is typed need not be one of the
            // entries.
            heard(L"editchange " + ui_.text(categories_) + L" " + std::to_wstring(ui_.comboSelection(categories_)));
        } else if ((sender == pin_ || sender == name_) && code == platform::EN_CHANGE && ui_.editModified(sender)) {
            // The field's own text: the PIN is shown only as its length.
            heard(sender == pin_ ? L"pin " + std::to_wstring(ui_.text(pin_).size()) : L"name " + ui_.text(name_));
        }
        // Commands that match no branch also end here, and heard_ then keeps its previous text.
        return 0;
    }

    // Handles the list, the time picker and the tree. Tree children exist only while their folder
    // is open: they are inserted on expanding and deleted after collapsing, so opening a folder
    // again does not double them.
    platform::LResult notified(const platform::Notification& n) {
        if (n.from == rules_ && n.code == platform::NM_CLICK) {
            // Row number and time cell both come from the selection mark. With the mark on row 0
            // the text is "row 0 07:05".
            heard(L"row " + std::to_wstring(ui_.listSelectionMark(rules_)) + L" " +
                  ui_.listCell(rules_, ui_.listSelectionMark(rules_), 1).value_or(L"?"));
        } else if (n.from == time_ && n.code == platform::DTN_DATETIMECHANGE) {
            auto time = ui_.timeGet(time_);
            // The numbers are not padded: 9:03 in the picker is reported as "time 9:3".
            heard(L"time " + std::to_wstring(time->hour) + L":" + std::to_wstring(time->minute));
        } else if (n.from == tree_ && n.code == platform::TVN_ITEMEXPANDINGW && n.action == platform::TVE_EXPAND) {
            // Children come when their folder opens.
            bool root = ui_.treeParent(tree_, n.item) == 0;
            // Opening the root adds these two folders, and opening either of them adds the file
            // below.
            static const std::vector<const wchar_t*> folders{L"Windows", L"apps"};
            static const std::vector<const wchar_t*> files{L"calc.exe"};
            for (const wchar_t* name : root ? folders : files)
                ui_.treeInsert(tree_, n.item, {name, 1, 1, root}, platform::TreeOrder::Sorted);
        } else if (n.from == tree_ && n.code == platform::TVN_ITEMEXPANDEDW && n.action == platform::TVE_COLLAPSE) {
            // Takes the first child again after each deletion and ends when treeChild returns 0.
            while (platform::TreeItem child = ui_.treeChild(tree_, n.item))
                ui_.treeDelete(tree_, child);
        } else if (n.from == tree_ && n.code == platform::NM_CLICK) {
            // A click that hits no item is reported as "click beside".
            heard(L"click " + ui_.treeText(tree_, ui_.treeHitTest(tree_, n.point)).value_or(L"beside"));
        }
        return 0;
    }

    UiContext& context_;
    platform::Ui& ui_;
    Hwnd dialog_ = 0;
    Hwnd heard_ = 0, box_ = 0, day_ = 0, modes_ = 0, tones_ = 0, categories_ = 0, pin_ = 0, name_ = 0;
    Hwnd rules_ = 0, time_ = 0, tree_ = 0, ask_ = 0, quit_ = 0, hidden_ = 0;
};

}  // namespace

int main() {
    // Done before the device is opened, so that the C library's character conversions already use
    // UTF-8.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    try {
        auto device = device::Device::open(device::defaultDeviceRoot(), "cwxgallery.exe", device::SelfInstall::Skip);
        if (!device) {
            std::cerr << "cwxgallery: the device cannot be opened\n";
            return 1;
        }
        // The settings and the context are built from the device's platform, so the device is
        // declared before them and destroyed after them.
        PlatformDeviceSettings settings(device->platform());
        UiContext context{device->platform(), settings, L"\\Program Files\\CWXTools"};
        Gallery(context).show();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "cwxgallery: " << error.what() << "\n";
        return 1;
    }
}
