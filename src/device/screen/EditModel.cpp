/*
 * Applies typed characters at the end of a field's text and tells the caller whether the text
 * changed, was full or ignored the character.
 */
#include "device/screen/EditModel.h"

#include <algorithm>

namespace cwx::device {

EditModel::Typed EditModel::type(wchar_t character) {
    if (character == L'\b') {
        if (text_.empty())
            return Typed::Ignored;
        text_.pop_back();
        modified = true;
        return Typed::Changed;
    }
    if (character == L'\r')
        character = L'\n';
    if (character == L'\n' ? !multiLine() : character < 0x20 || character == 0x7F)
        return Typed::Ignored;
    // Backspace has returned by now, so a full field can still shrink. setText does not check the
    // limit; a longer text stays and only blocks further typing.
    if (int(text_.size()) >= limit_)
        return Typed::AtLimit;
    text_ += character;
    modified = true;
    return Typed::Changed;
}

void EditModel::setText(std::wstring_view text) {
    text_.assign(text);
    modified = false;
    firstLine_ = 0;
}

std::wstring EditModel::shown() const {
    if (passwordChar_ == 0)
        return text_;
    return std::wstring(text_.size(), passwordChar_);
}

int EditModel::lineCount() const { return 1 + int(std::count(text_.begin(), text_.end(), L'\n')); }

void EditModel::scrollToEnd(int visibleLines) {
    firstLine_ = std::max(0, lineCount() - std::max(1, visibleLines));
}

}  // namespace cwx::device
