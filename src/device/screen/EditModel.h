#pragma once
#include <string>
#include <string_view>

namespace cwx::device {

// The text of an edit field and what typing does to it. The caret stays at the end: typing
// appends, backspace removes the last character. A multi-line field takes line breaks and
// scrolls so that the last line stays in view; a single-line field ignores them.
class EditModel {
public:
    enum class Lines { Single, Multi };
    explicit EditModel(Lines lines = Lines::Single) : lines_(lines) {}

    // The platform's default limit of a field.
    static constexpr int defaultLimit = 30000;

    enum class Typed { Changed, AtLimit, Ignored };
    // One typed character: '\b' deletes, '\n' breaks a line (multi-line only); other control
    // characters are ignored. Typing sets the modified flag.
    Typed type(wchar_t character);
    // Set by the program: the text as given, modified flag cleared.
    void setText(std::wstring_view text);
    [[nodiscard]] const std::wstring& text() const { return text_; }
    // The text as drawn: every character replaced by the password character when there is one.
    [[nodiscard]] std::wstring shown() const;

    // A limit below 1 means the default.
    void setLimit(int characters) { limit_ = characters < 1 ? defaultLimit : characters; }
    [[nodiscard]] int limit() const { return limit_; }
    void setPasswordChar(wchar_t character) { passwordChar_ = character; }
    [[nodiscard]] wchar_t passwordChar() const { return passwordChar_; }
    bool modified = false;

    [[nodiscard]] bool multiLine() const { return lines_ == Lines::Multi; }
    [[nodiscard]] int lineCount() const;
    // The first line in view, for a field that shows visibleLines lines.
    [[nodiscard]] int firstVisibleLine() const { return firstLine_; }
    // Scrolls so that the last line is in view.
    void scrollToEnd(int visibleLines);

private:
    Lines lines_;
    std::wstring text_;
    int limit_ = defaultLimit;
    wchar_t passwordChar_ = 0;
    int firstLine_ = 0;
};

}  // namespace cwx::device
