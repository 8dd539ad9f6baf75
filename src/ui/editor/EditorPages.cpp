/*
 * Builds the mode editor's eleven pages for one host, at fixed indices, and hands their ownership
 * to the caller. The pages keep a reference to the host, so it must outlive them.
 */
#include "ui/editor/ModeEditor.h"

#include "ui/editor/BacklightPage.h"
#include "ui/editor/CommunicationPage.h"
#include "ui/editor/MiscPage.h"
#include "ui/editor/PowerPage.h"
#include "ui/editor/VolumesPage.h"
#include "ui/editor/PhonePage.h"
#include "ui/editor/NotificationsPage.h"
#include "ui/editor/SoundsPage.h"
#include "ui/editor/TimePage.h"
#include "ui/editor/CalendarPage.h"

namespace cwx {

EditorPages makeEditorPages(PageHost& host) {
    EditorPages pages;

    pages[0] = std::make_unique<VolumesPage>(host);

    pages[1] = std::make_unique<PhonePage>(host);

    pages[2] = std::make_unique<NotificationsPage>(host);

    pages[3] = std::make_unique<CommunicationPage>(host);

    pages[4] = std::make_unique<SoundsPage>(host);

    // The same class fills this index and the next; the power source decides which keys and
    // timeout entries a page uses.
    pages[5] = std::make_unique<BacklightPage>(host, PowerSource::Battery);

    pages[6] = std::make_unique<BacklightPage>(host, PowerSource::External);

    pages[7] = std::make_unique<PowerPage>(host);

    pages[8] = std::make_unique<MiscPage>(host);

    pages[9] = std::make_unique<TimePage>(host);

    pages[10] = std::make_unique<CalendarPage>(host);

    return pages;
}

}  // namespace cwx
