#include "ui/editor/ModeEditor.h"

#include "ui/editor/CommunicationPage.h"
#include "ui/editor/VolumesPage.h"
#include "ui/editor/PhonePage.h"

namespace cwx {

EditorPages makeEditorPages(PageHost& host) {
    EditorPages pages;

    pages[0] = std::make_unique<VolumesPage>(host);

    pages[1] = std::make_unique<PhonePage>(host);

    // 2 Notifications

    pages[3] = std::make_unique<CommunicationPage>(host);

    // 4 Sounds

    // 5 Backlight Battery

    // 6 Backlight Power

    // 7 Power

    // 8 Misc

    // 9 Time

    // 10 Calendar

    return pages;
}

}  // namespace cwx
