/*
 * Checks three helpers the dialogs share: the drawing scale worked out from the dpi, the dpi kept
 * in the context after its first reading, and the lookup of texts in the language file under the
 * program folder.
 */
#include "ui/DialogFramework.h"

#include "UiFixture.h"

namespace cwx::test {
namespace {

class DialogFrameworkTest : public UiFixture {};

TEST_F(DialogFrameworkTest, TheScaleDoublesFromHorizontal192DpiOn) {
    struct Case {
        ScreenDpi dpi;
        int scale;
    };
    // Only the horizontal value decides: 191 x 400 stays at 1 despite its high vertical dpi, while
    // 192 x 96 gives 2.
    for (const Case& c : std::vector<Case>{{{96, 96}, 1}, {{191, 400}, 1}, {{192, 96}, 2}, {{288, 288}, 2}})
        EXPECT_EQ(displayScale(c.dpi), c.scale) << c.dpi.x << "x" << c.dpi.y;
}

TEST_F(DialogFrameworkTest, TheScreenDpiIsReadOncePerProcess) {
    test.ui.setScreen({480, 640, 192});
    cacheScreenDpi(context);
    EXPECT_EQ(context.dpi.x, 192);
    EXPECT_EQ(context.dpi.y, 192);
    test.ui.setScreen({240, 320, 96});
    cacheScreenDpi(context);
    EXPECT_EQ(context.dpi.x, 192) << "a value already read is kept";
}

TEST_F(DialogFrameworkTest, TranslateTakesTheFirstExactEntryAndFallsBackToTheKey) {
    const std::wstring language = std::wstring(kFolder) + L"\\CWXLang\\CWXLang.txt";
    // This lookup has to come before the file is put. The same key gives "Ende" afterwards, so a
    // miss must not be remembered.
    EXPECT_EQ(translate(test.files, kFolder, L"Quit"), L"Quit") << "no language file";
    test.files.put(language, "<Lang>\r\n\t<Quit : Ende>\r\n\t<Quit : Second>\r\n\t<Settings :Nospace>\r\n\t"
                             "<Says %s : %d>\r\n<\\Lang>");
    EXPECT_EQ(translate(test.files, kFolder, L"Quit"), L"Ende");
    EXPECT_EQ(translate(test.files, kFolder, L"QUIT"), L"QUIT");
    EXPECT_EQ(translate(test.files, kFolder, L"Settings"), L"ospace") << "the first value character is lost";
    EXPECT_EQ(translate(test.files, kFolder, L"Says %s"), L"%d") << "copied, never a format";
}

}  // namespace
}  // namespace cwx::test
