#include "device/screen/ControlPainter.h"

#include <algorithm>

namespace cwx::device {

using platform::ColorRef;
using platform::ControlKind;
using platform::Rect;

namespace {
constexpr ColorRef kMagenta = 0xFF00FF;
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kBlack = 0x000000;
constexpr ColorRef kGreyText = 0x808080;
constexpr ColorRef kFieldBorder = 0x404040;
constexpr ColorRef kSelection = 0x6A240A;  // the system's highlight, dark blue
constexpr ColorRef kHeader = 0xD8D8D8;
// One character cell of the drawn text.
constexpr int kCellWidth = 6;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
}  // namespace

void drawTransparent(Image& image, const Image& picture, int x, int y) {
    for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px)
            if (picture.at(px, py) != kMagenta)
                image.set(x + px, y + py, picture.at(px, py));
}

ControlPainter::ControlPainter(Image& image, platform::ColorScheme colors, int scale, ScreenFont* font)
    : image_(image), colors_(colors), scale_(scale), font_(font) {}

void ControlPainter::text(Rect rect, std::wstring_view text, Align align, ColorRef color) {
    if (font_) {
        Rect inner{rect.x + 2, rect.y, std::max(0, rect.width - 4), rect.height};
        font_->draw(image_, inner, text, color,
                    TextLayout{align == Align::Centre ? TextAlign::Centre : TextAlign::Left, TextVertical::Middle, false});
        return;
    }
    int width = int(text.size()) * kCellWidth;
    int x = align == Align::Centre ? rect.x + (rect.width - width) / 2 : rect.x + 2;
    int y = rect.y + std::max(0, (rect.height - kGlyphHeight) / 2);
    for (wchar_t c : text) {
        if (c != L' ' && x >= rect.x && x + kGlyphWidth <= rect.x + rect.width)
            image_.fill({x, y, kGlyphWidth, kGlyphHeight}, color);
        x += kCellWidth;
    }
}

void ControlPainter::paint(const ControlView& control, const std::vector<Image>& pictures) {
    ColorRef ink = control.enabled ? colors_.text : kGreyText;
    switch (control.kind) {
    case ControlKind::StaticText: {
        image_.fill(control.rect, colors_.background);
        bool centred = (control.style & platform::SS_CENTER) != 0;
        // A static text wraps inside its area from the top.
        if (font_)
            font_->draw(image_, control.rect, control.text, ink,
                        TextLayout{centred ? TextAlign::Centre : TextAlign::Left, TextVertical::Top, true});
        else
            text(control.rect, control.text, centred ? Align::Centre : Align::Left, ink);
        break;
    }
    case ControlKind::PushButton: button(control, ink); break;
    case ControlKind::CheckBox: checkBox(control, ink); break;
    case ControlKind::GroupBox: image_.frame(control.rect, colors_.text); break;
    case ControlKind::ComboBox: combo(control); break;
    case ControlKind::Edit: edit(control); break;
    case ControlKind::ListView: list(control); break;
    case ControlKind::TreeView: tree(control, pictures); break;
    case ControlKind::TimePicker:
        image_.fill(control.rect, control.enabled ? kWhite : kHeader);
        image_.frame(control.rect, kFieldBorder);
        text(control.rect, control.text, Align::Left, control.enabled ? kBlack : kGreyText);
        break;
    }
}

void ControlPainter::button(const ControlView& control, ColorRef ink) {
    image_.fill(control.rect, colors_.background);
    image_.frame(control.rect, ink);
    if (control.focused) {
        Rect inner{control.rect.x + 1, control.rect.y + 1, control.rect.width - 2, control.rect.height - 2};
        image_.frame(inner, ink);
    }
    text(control.rect, control.text, Align::Centre, ink);
}

void ControlPainter::checkBox(const ControlView& control, ColorRef ink) {
    bool checked = control.check == platform::BST_CHECKED;
    if (control.style & platform::BS_PUSHLIKE) {
        // A toggle drawn as a push button: pressed ones are filled with the text colour.
        image_.fill(control.rect, checked ? ink : colors_.background);
        image_.frame(control.rect, ink);
        text(control.rect, control.text, Align::Centre, checked ? colors_.background : ink);
        return;
    }
    image_.fill(control.rect, colors_.background);
    int box = std::min(11 * scale_, control.rect.height);
    Rect square{control.rect.x, control.rect.y + (control.rect.height - box) / 2, box, box};
    image_.fill(square, control.enabled ? kWhite : kHeader);
    image_.frame(square, kFieldBorder);
    if (checked)
        image_.fill({square.x + 2 * scale_ + 1, square.y + 2 * scale_ + 1, box - 4 * scale_ - 2, box - 4 * scale_ - 2}, kBlack);
    Rect label{square.x + box + 2 * scale_, control.rect.y, control.rect.width - box - 2 * scale_, control.rect.height};
    if (font_ && (control.style & platform::BS_MULTILINE)) {
        // A multi-line check box breaks its label between words; the lines stand centred beside the box.
        Rect inner{label.x + 2, label.y, std::max(0, label.width - 4), label.height};
        font_->draw(image_, inner, control.text, ink, TextLayout{TextAlign::Left, TextVertical::Middle, true});
        return;
    }
    text(label, control.text, Align::Left, ink);
}

void ControlPainter::combo(const ControlView& control) {
    // The closed box is one field high; the rest of the rectangle is its drop-down.
    int fieldHeight = std::min(control.rect.height, 20 * scale_);
    Rect field{control.rect.x, control.rect.y, control.rect.width, fieldHeight};
    ColorRef ink = control.enabled ? kBlack : kGreyText;
    image_.fill(field, control.enabled ? kWhite : kHeader);
    image_.frame(field, kFieldBorder);
    int arrow = std::min(field.width, 13 * scale_);
    Rect button{field.x + field.width - arrow, field.y, arrow, field.height};
    image_.fill(button, kHeader);
    image_.frame(button, kFieldBorder);
    for (int row = 0; row < 3 * scale_; ++row)
        image_.fill({button.x + button.width / 2 - 3 * scale_ + row, button.y + button.height / 2 - scale_ + row,
                     6 * scale_ - 2 * row, 1},
                    ink);
    text({field.x, field.y, field.width - arrow, field.height}, control.text, Align::Left, ink);
}

void ControlPainter::dropDown(const ControlView& control) {
    if (control.kind != ControlKind::ComboBox || !control.dropped)
        return;
    int fieldHeight = std::min(control.rect.height, 20 * scale_);
    int rowHeight = 16 * scale_;
    Rect drop{control.rect.x, control.rect.y + fieldHeight, control.rect.width,
              std::min(control.rect.height - fieldHeight, int(control.entries.size()) * rowHeight + 2)};
    image_.fill(drop, kWhite);
    image_.frame(drop, kFieldBorder);
    for (std::size_t i = 0; i < control.entries.size(); ++i) {
        Rect row{drop.x + 1, drop.y + 1 + int(i) * rowHeight, drop.width - 2, rowHeight};
        if (row.y + row.height > drop.y + drop.height)
            break;
        bool selected = int(i) == control.selection;
        if (selected)
            image_.fill(row, kSelection);
        text(row, control.entries[i], Align::Left, selected ? kWhite : kBlack);
    }
}

void ControlPainter::edit(const ControlView& control) {
    ColorRef ink = control.enabled ? kBlack : kGreyText;
    image_.fill(control.rect, control.enabled ? kWhite : kHeader);
    if (control.style & platform::WS_BORDER)
        image_.frame(control.rect, kFieldBorder);
    Align align = (control.style & platform::ES_CENTER) ? Align::Centre : Align::Left;
    if (!(control.style & platform::ES_MULTILINE)) {
        text(control.rect, control.text, align, ink);
        return;
    }
    int lineHeight = 13 * scale_;
    int line = 0;
    std::size_t start = 0;
    while (start <= control.text.size()) {
        std::size_t end = control.text.find(L'\n', start);
        std::wstring_view shown = std::wstring_view(control.text).substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        int row = line - control.firstVisibleLine;
        if (row >= 0 && 2 + (row + 1) * lineHeight <= control.rect.height)
            text({control.rect.x, control.rect.y + 2 + row * lineHeight, control.rect.width, lineHeight}, shown, align, ink);
        if (end == std::wstring::npos)
            break;
        start = end + 1;
        ++line;
    }
}

void ControlPainter::list(const ControlView& control) {
    int rowHeight = 16 * scale_;
    ColorRef ink = control.enabled ? kBlack : kGreyText;
    image_.fill(control.rect, kWhite);
    image_.frame(control.rect, kFieldBorder);
    int x = control.rect.x + 1;
    for (const auto& column : control.columns) {
        Rect header{x, control.rect.y + 1, std::min(column.width, control.rect.x + control.rect.width - 1 - x), rowHeight};
        if (header.width <= 0)
            break;
        image_.fill(header, kHeader);
        image_.frame(header, kFieldBorder);
        text(header, column.title, Align::Left, ink);
        x += column.width;
    }
    int visible = std::max(1, (control.rect.height - rowHeight - 2) / rowHeight);
    for (int r = control.topRow; r < int(control.rows.size()) && r - control.topRow < visible; ++r) {
        int y = control.rect.y + 1 + rowHeight + (r - control.topRow) * rowHeight;
        bool selected = r == control.selection;
        if (selected)
            image_.fill({control.rect.x + 1, y, control.rect.width - 2, rowHeight}, kSelection);
        int cx = control.rect.x + 1;
        for (std::size_t c = 0; c < control.columns.size() && c < control.rows[std::size_t(r)].size(); ++c) {
            int width = std::min(control.columns[c].width, control.rect.x + control.rect.width - 1 - cx);
            if (width <= 0)
                break;
            text({cx, y, width, rowHeight}, control.rows[std::size_t(r)][c], Align::Left, selected ? kWhite : ink);
            cx += control.columns[c].width;
        }
    }
}

void ControlPainter::tree(const ControlView& control, const std::vector<Image>& pictures) {
    int rowHeight = 16 * scale_;
    ColorRef ink = control.enabled ? kBlack : kGreyText;
    image_.fill(control.rect, kWhite);
    image_.frame(control.rect, kFieldBorder);
    int visible = std::max(1, (control.rect.height - 4) / rowHeight);
    for (int r = control.topRow; r < int(control.treeRows.size()) && r - control.topRow < visible; ++r) {
        const auto& row = control.treeRows[std::size_t(r)];
        int y = control.rect.y + 2 + (r - control.topRow) * rowHeight;
        int x = control.rect.x + 2 + row.depth * rowHeight;
        if (row.hasChildren) {
            // The expand button: a small square with a minus, and a plus while collapsed.
            int size = 9 * scale_;
            Rect box{x + (rowHeight - size) / 2, y + (rowHeight - size) / 2, size, size};
            image_.frame(box, kFieldBorder);
            image_.fill({box.x + 2, box.y + size / 2, size - 4, 1}, ink);
            if (!row.expanded)
                image_.fill({box.x + size / 2, box.y + 2, 1, size - 4}, ink);
        }
        x += rowHeight;
        if (row.image >= 0 && row.image < int(pictures.size())) {
            drawTransparent(image_, pictures[std::size_t(row.image)], x, y);
            x += pictures[std::size_t(row.image)].width + 2;
        }
        Rect label{x, y, control.rect.x + control.rect.width - 1 - x, rowHeight};
        bool selected = row.item == control.treeSelection;
        if (selected)
            image_.fill(label, kSelection);
        text(label, row.text, Align::Left, selected ? kWhite : ink);
    }
}

}  // namespace cwx::device
