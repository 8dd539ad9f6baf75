#include "ui/editor/ModeEditor.h"
#include "ui/editor/VolumesPage.h"

namespace cwx {

std::vector<std::unique_ptr<EditorPage>> makeEditorPages(PageHost& host) {
    std::vector<std::unique_ptr<EditorPage>> pages;
    pages.push_back(std::make_unique<VolumesPage>(host));
    return pages;
}

}  // namespace cwx
