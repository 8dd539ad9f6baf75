#pragma once
#include "ui/editor/EditorPage.h"

namespace cwx {

// A page of switch rules ("Time", "Calendar"): the rules are the rows of a list, and every
// addition or removal writes the whole value again from the rows. Loading a mode turns the
// stored value back into rows.
class RuleListPage : public EditorPage {
public:
    using EditorPage::EditorPage;
    // Rows are taken off the list (the stored rules stay) unless the flag is 1.
    void enable(int flag) override;

protected:
    // The list at (15, 105), 90 high, as wide as the page has room for.
    void addRuleList(int width);
    // "-": the marked row goes (none is marked: nothing goes); the value is written all the same.
    void removeRule();
    // Writes the page's value from the rows, top first.
    virtual void rebuild() = 0;

    platform::Hwnd rules_ = 0;
};

}  // namespace cwx
