/*
 * Runs a combo box from input to pixels: taps, drags, keys and typed characters change the
 * control's ComboModel, and notifications tell the dialog about it. Opening computes the list's
 * rectangle once and stores it in the model; hit testing, dragging and painting then read that
 * stored rectangle. The scroll bar's geometry comes from one helper shared by input and drawing,
 * so what is tapped is what is shown. Sending a notification may change the controls, so the code
 * looks the handle up again before it touches the model afterwards. Painting and dumping work from
 * the ControlView that describe fills.
 */
#include "device/screen/ComboBox.h"

#include <algorithm>
#include <cwctype>

#include <nlohmann/json.hpp>

#include "device/core/DeviceText.h"
#include "device/screen/ControlPainter.h"

namespace cwx::device {

using platform::ColorRef;
using platform::Hwnd;
using platform::Point;
using platform::Rect;

namespace {
// The closed box's height at 96 DPI; the rest of its rectangle is the height of its list.
constexpr int kFieldHeight = 20;
// The width of the field's button and of the list's scroll bar at 96 DPI.
constexpr int kButtonWidth = 13;
// The open list shows at least this many entries where the dialog has the room.
constexpr int kFewestEntries = 3;

// Gives null when the handle finds nothing or a control of another kind. Callers repeat this
// lookup after a notification instead of keeping the old pointer, since the control may be gone by
// then.
ScreenControl* comboOf(ControlHost& host, Hwnd handle) {
    ScreenControl* control = host.find(handle);
    return control && control->kind == platform::ControlKind::ComboBox ? control : nullptr;
}

// The control's rectangle covers field and list together, so the field is cut from its top; a
// rectangle lower than the field limits it.
Rect fieldOf(const ScreenControl& control, int scale) {
    return {control.rect.x, control.rect.y, control.rect.width, std::min(control.rect.height, kFieldHeight * scale)};
}

// Where the open list lies in its dialog: below the field, or above it when there is more room
// there than below; as high as the box's rectangle allows (a few entries at least), never higher
// than its entries need and never outside the dialog; whole entries only.
Rect placeList(const ScreenControl& control, Rect dialog, int scale) {
    int row = 16 * scale;
    Rect field = fieldOf(control, scale);
    // An empty list still gets one row, and the 2 is the frame's top and bottom line. With scale
    // 1, five entries and a rectangle 100 high, wanted is 5 * 16 + 2 = 82 and room is 100 - 20 =
    // 80, so the height starts at 80.
    int wanted = std::max(1, control.combo.count()) * row + 2;
    int room = std::max(control.rect.height - field.height, kFewestEntries * row + 2);
    int height = std::min(wanted, room);
    int below = dialog.height - (field.y + field.height);
    int above = field.y;
    // The list goes up only when it does not fit below and there is more space above; a list that
    // fits below stays there even if the space above is larger.
    bool up = height > below && above > below;
    height = std::min(height, up ? above : below);
    // Rounds down to whole rows inside the frame: 80 becomes 2 + 78 / 16 * 16 = 66, four rows. The
    // lower bound keeps one row in the tightest dialog.
    height = std::max(row + 2, 2 + (height - 2) / row * row);
    return {field.x, up ? field.y - height : field.y + field.height, field.width, height};
}

bool hasScrollBar(const ComboModel& combo, int row) { return combo.count() > combo.shownEntries(row); }

// The list's scroll bar: its up arrow, its down arrow and the track between them.
struct ScrollBar {
    Rect bar;
    Rect up;
    Rect down;
    Rect thumb;
};

// Splits the strip inside the list's right frame line into its parts. Tapping, dragging and
// painting call it with the same kind of values, so a change here moves the drawn bar and its
// touch areas together.
ScrollBar scrollBarOf(Rect drop, int count, int top, int shown, int scale) {
    int width = kButtonWidth * scale;
    ScrollBar parts;
    parts.bar = {drop.x + drop.width - 1 - width, drop.y + 1, width, drop.height - 2};
    // Each arrow takes at most a third of the bar, which leaves a track between them in a very low
    // list.
    int arrow = std::min(width, parts.bar.height / 3);
    parts.up = {parts.bar.x, parts.bar.y, width, arrow};
    parts.down = {parts.bar.x, parts.bar.y + parts.bar.height - arrow, width, arrow};
    int track = parts.bar.height - 2 * arrow;
    // The thumb's share of the track is the share of entries in view, with a minimum so it can
    // still be grabbed. For a 64 pixel bar at scale 1 with 10 entries and 4 shown, the track is 64
    // - 26 = 38 and the thumb 38 * 4 / 10 = 15.
    int length = count <= 0 ? track : std::max(4 * scale, track * shown / count);
    // Maps the range of top, 0 to count - shown, onto the free track. With the numbers above, top
    // 6 gives 23 * 6 / 6 = 23, which puts the thumb against the down arrow. Testing count <= shown
    // first avoids a division by zero.
    int offset = count <= shown ? 0 : (track - length) * top / (count - shown);
    parts.thumb = {parts.bar.x, parts.up.y + arrow + offset, width, length};
    return parts;
}

// Does nothing on a list that is already open, so CBN_DROPDOWN is sent once per opening.
void open(ControlHost& host, Hwnd handle) {
    ScreenControl* control = comboOf(host, handle);
    if (!control || control->combo.dropped)
        return;
    ComboModel& combo = control->combo;
    Rect dialog = host.dialogArea(control->dialog);
    // The dialog is passed with its origin at 0, 0 because the control's rectangle is relative to
    // it; the stored list rectangle is therefore in dialog coordinates too.
    combo.dropRect = placeList(*control, {0, 0, dialog.width, dialog.height}, host.scale());
    combo.dropped = true;
    // The highlight starts on the selection, or at -1 without one, in which case scrollIntoView
    // leaves the list at its first entry.
    combo.highlight = combo.selection();
    combo.top = 0;
    combo.scrollIntoView(combo.highlight, host.rowHeight());
    host.command(handle, platform::CBN_DROPDOWN);
}

// Closes the list: CBN_SELENDCANCEL when nothing was chosen, then CBN_CLOSEUP.
void closeList(ControlHost& host, Hwnd handle) {
    ScreenControl* control = comboOf(host, handle);
    if (!control || !control->combo.dropped)
        return;
    // The flag is cleared before anything is sent, so if a handler moves the focus and this runs
    // again, the second call returns at once and the notifications are not doubled.
    control->combo.dropped = false;
    host.command(handle, platform::CBN_SELENDCANCEL);
    if (comboOf(host, handle))
        host.command(handle, platform::CBN_CLOSEUP);
}

// Chooses an entry of the open list and closes it.
void chooseEntry(ControlHost& host, Hwnd handle, int position) {
    ScreenControl* control = comboOf(host, handle);
    if (!control)
        return;
    // The old selection must be read before select overwrites it. Choosing the entry that is
    // already selected sends no CBN_SELCHANGE, but still CBN_SELENDOK and CBN_CLOSEUP.
    int old = control->combo.selection();
    control->combo.select(position);
    control->combo.highlight = position;
    host.syncTitle(handle);
    if (old != position)
        host.command(handle, platform::CBN_SELCHANGE);
    host.command(handle, platform::CBN_SELENDOK);
    // The list counts as open until CBN_SELENDOK has been handled. The handlers may have removed
    // the control, hence the new lookup before writing to it.
    if ((control = comboOf(host, handle))) {
        control->combo.dropped = false;
        host.command(handle, platform::CBN_CLOSEUP);
    }
}

// Moves past either end stop at the first or last entry, so callers can pass a position such as
// highlight - shown unchecked. The selection stays as it is until the entry is chosen.
void moveHighlight(ScreenControl& control, int position, int row) {
    ComboModel& combo = control.combo;
    if (combo.count() == 0)
        return;
    combo.highlight = std::clamp(position, 0, combo.count() - 1);
    combo.scrollIntoView(combo.highlight, row);
}
}  // namespace

void ComboBox::create(ScreenControl& control, std::wstring_view text) const {
    // The low two bits of the style are a number naming the kind of box. CBS_DROPDOWNLIST contains
    // the bit of CBS_DROPDOWN, so both bits have to be compared. The new model starts without
    // entries.
    control.combo = ComboModel((control.style & platform::CBS_SORT) ? ComboModel::Sorting::Sorted : ComboModel::Sorting::Unsorted,
                               (control.style & 3) == platform::CBS_DROPDOWN ? ComboModel::Field::Editable
                                                                             : ComboModel::Field::ListOnly);
    // Has an effect for an editable box only; the model ignores field text for a drop-down list.
    control.combo.setFieldText(std::wstring(text));
}

std::wstring ComboBox::shownText(const ScreenControl& control) const { return control.combo.fieldText(); }

std::wstring ComboBox::text(const ScreenControl& control) const { return control.combo.fieldText(); }

void ComboBox::setText(ControlHost& host, Hwnd handle, std::wstring_view text) const {
    if (ScreenControl* control = comboOf(host, handle))
        control->combo.setFieldText(std::wstring(text));
    host.syncTitle(handle);
}

Rect ComboBox::tapArea(const ScreenControl& control, int scale) const { return fieldOf(control, scale); }

// An open list reports the rectangle fixed when it opened, not one worked out anew.
std::optional<Rect> ComboBox::overlay(const ScreenControl& control, int) const {
    if (!control.combo.dropped)
        return std::nullopt;
    return control.combo.dropRect;
}

void ComboBox::tap(ControlHost& host, Hwnd handle) const {
    // Focus moves before the lookup because the change can run other handlers; the pointer is
    // fetched after they are done.
    host.setFocus(handle);
    ScreenControl* control = comboOf(host, handle);
    if (!control)
        return;
    if (!control->combo.dropped)
        open(host, handle);
    else
        closeList(host, handle);
}

void ComboBox::tapAt(ControlHost& host, Hwnd handle, Point point) const {
    ScreenControl* control = comboOf(host, handle);
    if (!control)
        return;
    ComboModel& combo = control->combo;
    // While the list is closed, or for a point outside it, this is a plain tap, which opens or
    // closes the list.
    if (!combo.dropped || !contains(combo.dropRect, point)) {
        tap(host, handle);
        return;
    }
    int row = host.rowHeight();
    int shown = combo.shownEntries(row);
    if (hasScrollBar(combo, row)) {
        ScrollBar parts = scrollBarOf(combo.dropRect, combo.count(), combo.top, shown, host.scale());
        // A tap on the bar never chooses an entry. The arrows move one entry, the track above or
        // below the thumb moves one page, and a tap on the thumb itself changes nothing.
        if (contains(parts.bar, point)) {
            if (contains(parts.up, point))
                combo.scrollBy(-1, row);
            else if (contains(parts.down, point))
                combo.scrollBy(1, row);
            else if (point.y < parts.thumb.y)
                combo.scrollBy(-shown, row);
            else if (point.y >= parts.thumb.y + parts.thumb.height)
                combo.scrollBy(shown, row);
            return;
        }
    }
    // The 1 skips the frame's top line. With rows of 16, the list at y 80 and top 3, a tap at y
    // 100 gives 3 + 19 / 16 = entry 4.
    int position = combo.top + (point.y - combo.dropRect.y - 1) / row;
    // The first test is needed because integer division rounds towards zero: on the frame line
    // itself -1 / row is 0 and would pass as the top entry. The upper bound rejects the bottom
    // frame line and the space after the last entry.
    if (point.y > combo.dropRect.y && position >= combo.top && position < std::min(combo.count(), combo.top + shown))
        chooseEntry(host, handle, position);
}

// Returns true for a drag that began in the open list, even if nothing scrolls, and false when the
// list has no part in it.
bool ComboBox::drag(ControlHost& host, Hwnd handle, Point from, Point to) const {
    ScreenControl* control = comboOf(host, handle);
    if (!control || !control->combo.dropped || !contains(control->combo.dropRect, from))
        return false;
    ComboModel& combo = control->combo;
    int row = host.rowHeight();
    if (!hasScrollBar(combo, row))
        return true;
    int shown = combo.shownEntries(row);
    ScrollBar parts = scrollBarOf(combo.dropRect, combo.count(), combo.top, shown, host.scale());
    int moved = to.y - from.y;
    // The thumb is tested before the rest of the bar; a drag that starts on an arrow or the bare
    // track matches neither branch and scrolls nothing.
    if (contains(parts.thumb, from)) {
        // The thumb follows the finger along its track.
        int track = parts.bar.height - parts.up.height - parts.down.height - parts.thumb.height;
        // Scales pixels to entries by the free track. With 23 free pixels and 6 entries out of
        // view, moving 8 pixels scrolls 8 * 6 / 23 = 2 entries. A thumb that fills the track would
        // divide by zero.
        if (track > 0)
            combo.scrollBy(moved * (combo.count() - shown) / track, row);
    } else if (!contains(parts.bar, from)) {
        // The entries follow the finger.
        combo.scrollBy(-moved / row, row);
    }
    return true;
}

void ComboBox::choose(ControlHost& host, Hwnd handle, int position) {
    host.setFocus(handle);
    // Opening first sends CBN_DROPDOWN, so the dialog gets the notifications in the same order as
    // from a tap. If the list is already open this step does nothing.
    open(host, handle);
    chooseEntry(host, handle, position);
}

bool ComboBox::key(ControlHost& host, Hwnd handle, std::uint8_t virtualKey) const {
    ScreenControl* control = comboOf(host, handle);
    if (!control)
        return false;
    ComboModel& combo = control->combo;
    int row = host.rowHeight();
    if (!combo.dropped) {
        if (virtualKey != platform::VK_RETURN && virtualKey != platform::VK_SPACE && virtualKey != platform::VK_F4)
            return false;
        // In an editable box a space is text, so the key is left unhandled here; type accepts it
        // as a character.
        if (virtualKey == platform::VK_SPACE && combo.editable())
            return false;
        open(host, handle);
        return true;
    }
    switch (virtualKey) {
    // With no highlight, Up goes to the first entry; Down gets there too, as -1 + 1 is 0.
    case platform::VK_UP: moveHighlight(*control, combo.highlight < 0 ? 0 : combo.highlight - 1, row); return true;
    case platform::VK_DOWN: moveHighlight(*control, combo.highlight + 1, row); return true;
    case platform::VK_PRIOR: moveHighlight(*control, combo.highlight - combo.shownEntries(row), row); return true;
    case platform::VK_NEXT: moveHighlight(*control, combo.highlight + combo.shownEntries(row), row); return true;
    case platform::VK_HOME: moveHighlight(*control, 0, row); return true;
    case platform::VK_END: moveHighlight(*control, combo.count() - 1, row); return true;
    case platform::VK_RETURN:
        // Without a highlighted entry there is nothing to choose, so Return closes the list as a
        // cancel.
        if (combo.highlight >= 0)
            chooseEntry(host, handle, combo.highlight);
        else
            closeList(host, handle);
        return true;
    case platform::VK_ESCAPE:
    case platform::VK_F4: closeList(host, handle); return true;
    default: return false;
    }
}

// For a closed list this does nothing, because closeList checks the flag itself.
void ComboBox::focusChanged(ControlHost& host, Hwnd handle, bool gained) const {
    if (!gained)
        closeList(host, handle);
}

bool ComboBox::type(ControlHost& host, Hwnd handle, wchar_t character) const {
    ScreenControl* control = comboOf(host, handle);
    if (!control)
        return false;
    ComboModel& combo = control->combo;
    if (!combo.editable()) {
        // A letter or digit moves to the next entry that starts with it.
        if (!std::iswalnum(std::wint_t(character)))
            return false;
        // The search starts after the highlight in an open list and after the selection in a
        // closed one, so typing the same letter again steps through its entries.
        int from = combo.dropped ? combo.highlight : combo.selection();
        int found = combo.findPrefix(from, std::wstring_view(&character, 1));
        if (found < 0)
            return true;
        // In an open list a letter moves the highlight alone; the selection and the notifications
        // wait until the entry is chosen.
        if (combo.dropped) {
            moveHighlight(*control, found, host.rowHeight());
            return true;
        }
        combo.select(found);
        host.syncTitle(handle);
        host.command(handle, platform::CBN_SELCHANGE);
        if (comboOf(host, handle))
            host.command(handle, platform::CBN_SELENDOK);
        return true;
    }
    std::wstring field = combo.fieldText();
    // Backspace is handled before the limit is checked, otherwise a full field could not be
    // shortened. In an empty field it is consumed without a CBN_EDITCHANGE.
    if (character == L'\b') {
        if (field.empty())
            return true;
        field.pop_back();
    } else if (combo.atLimit(field)) {
        // At the limit the character is swallowed: it counts as handled, but the text stays and
        // nothing is sent.
        return true;
    } else if (character >= 0x20 && character != 0x7F) {
        field += character;
    } else {
        return false;
    }
    // Storing the text also renews the selection, which becomes the entry equal to the text or -1.
    combo.setFieldText(field);
    host.syncTitle(handle);
    host.command(handle, platform::CBN_EDITCHANGE);
    return true;
}

// Unlike closeList, this drops the list without sending any notification.
void ComboBox::close(ControlHost& host, Hwnd handle) const {
    if (ScreenControl* control = comboOf(host, handle))
        control->combo.dropped = false;
}

void ComboBox::describe(const ScreenControl& control, ControlView& view) const {
    view.entries = control.combo.entries();
    view.selection = control.combo.selection();
    view.dropped = control.combo.dropped;
    view.limit = control.combo.limit();
    view.dropRect = control.combo.dropRect;
    view.topEntry = control.combo.top;
    view.highlight = control.combo.highlight;
}

void ComboBox::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>&) const {
    Image& image = painter.image();
    int scale = painter.scale();
    // The same height rule as fieldOf, so the drawn field covers the area that takes taps.
    Rect field{view.rect.x, view.rect.y, view.rect.width, std::min(view.rect.height, kFieldHeight * scale)};
    ColorRef ink = view.enabled ? ControlPainter::black : ControlPainter::greyText;
    image.fill(field, view.enabled ? ControlPainter::white : ControlPainter::face);
    image.frame(field, ControlPainter::fieldBorder);
    int arrow = std::min(field.width, kButtonWidth * scale);
    Rect button{field.x + field.width - arrow, field.y, arrow, field.height};
    image.fill(button, ControlPainter::face);
    image.frame(button, ControlPainter::fieldBorder);
    painter.arrow(button, false, ink);
    Rect text{field.x, field.y, field.width - arrow, field.height};
    bool editable = (view.style & 3) == platform::CBS_DROPDOWN;
    if (view.focused && view.enabled && !editable) {
        // The focused drop-down list shows its entry highlighted.
        Rect inner{text.x + 2, text.y + 2, text.width - 3, text.height - 4};
        image.fill(inner, ControlPainter::selection);
        painter.text(text, view.text, ControlPainter::Align::Left, ControlPainter::white);
        return;
    }
    painter.text(text, view.text, ControlPainter::Align::Left, ink);
    // A focused drop-down list has already returned above, so the caret appears only in an
    // editable field.
    if (view.focused && view.enabled)
        painter.caret(text, view.text, ControlPainter::Align::Left, ink);
}

// Draws the list apart from the field because it lies over neighbouring controls.
void ComboBox::paintOverlay(ControlPainter& painter, const ControlView& view) const {
    if (!view.dropped)
        return;
    Image& image = painter.image();
    int scale = painter.scale();
    int row = 16 * scale;
    Rect drop = view.dropRect;
    image.fill(drop, ControlPainter::white);
    image.frame(drop, ControlPainter::fieldBorder);
    int count = int(view.entries.size());
    int shown = std::max(1, (drop.height - 2) / row);
    bool scrolling = count > shown;
    // The rows leave out the two frame lines and, when there is one, the scroll bar, so the
    // highlight does not run under it.
    int width = drop.width - 2 - (scrolling ? kButtonWidth * scale : 0);
    for (int i = view.topEntry; i < count && i < view.topEntry + shown; ++i) {
        Rect line{drop.x + 1, drop.y + 1 + (i - view.topEntry) * row, width, row};
        bool marked = i == view.highlight;
        if (marked)
            image.fill(line, ControlPainter::selection);
        painter.text(line, view.entries[std::size_t(i)], ControlPainter::Align::Left,
                     marked ? ControlPainter::white : ControlPainter::black);
    }
    if (scrolling) {
        ScrollBar parts = scrollBarOf(drop, count, view.topEntry, shown, scale);
        painter.scrollBar(parts.bar, parts.up, parts.down, parts.thumb);
    }
}

void ComboBox::dump(nlohmann::json& out, const ControlView& view) const {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& entry : view.entries)
        items.push_back(toUtf8(entry));
    out["items"] = items;
    out["selection"] = view.selection;
    out["dropped"] = view.dropped;
    out["limit"] = view.limit;
    // The rectangle, top entry and highlight are written only for an open list; a closed one may
    // still hold values from its last opening.
    if (view.dropped) {
        out["list"] = {{"x", view.dropRect.x}, {"y", view.dropRect.y}, {"width", view.dropRect.width},
                       {"height", view.dropRect.height}};
        out["topEntry"] = view.topEntry;
        out["highlight"] = view.highlight;
    }
}

}  // namespace cwx::device
