// `menu_tests --gtest_filter='Looks/*'` writes the menu to PNGs under
// <shots>/menu/ for review: the live menu in one, two and three columns, the
// editor's three tabs and the dish editor with option groups; light and
// dark, in the languages of the main screens.
#include "menu_fixture.h"

#include "l10n/l10n.h"
#include "state/menu/menu_editor_state.h"
#include "state/menu/menu_screen_state.h"
#include "ui/screens/menu/menu_editor_screen.h"
#include "ui/screens/menu/menu_item_edit_page.h"
#include "ui/screens/menu/menu_screen.h"
#include "ui/theme.h"

#include <QFile>
#include <QVBoxLayout>

namespace menutest {
namespace {

using shelltest::Look;

class MenuLooks : public MenuTest, public ::testing::WithParamInterface<Look> {
protected:
    ui::Navigator* nav = nullptr;

    void SetUp() override
    {
        setLook(GetParam().lang, GetParam().brightness);
        signInAs(kOwner);
        nav = navigatorWindow({GetParam().width, 820});
    }
    void TearDown() override { theme::Manager::I().setBrightness(theme::Brightness::Light); }

    QString shot(const char* what) const
    {
        return QStringLiteral("menu/%1_%2.png").arg(QLatin1String(what), QString::fromStdString(GetParam().name));
    }
    void settle()
    {
        ASSERT_TRUE(quiet());
        test::drainPosted();
        test::spin(50);
    }
};

TEST_P(MenuLooks, TheLiveMenuTheEditorAndTheDishEditor)
{
    auto* menu = new MenuScreen(*state);
    auto* host = new ui::Page(nav);
    auto* col = new QVBoxLayout(host);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(menu);
    nav->open(host);
    settle();
    EXPECT_TRUE(test::grabToPng(window.get(), shot("live")));
    menu->state()->setDrinks(true);
    settle();
    EXPECT_TRUE(test::grabToPng(window.get(), shot("live_drinks")));

    auto* editor = new MenuEditorScreen(*state, false, nav);
    nav->open(editor);
    settle();
    EXPECT_TRUE(test::grabToPng(window.get(), shot("editor_dishes")));
    editor->state()->setTab(MenuEditorState::Tab::Drinks);
    settle();
    EXPECT_TRUE(test::grabToPng(window.get(), shot("editor_drinks")));
    editor->state()->setTab(MenuEditorState::Tab::Categories);
    settle();
    EXPECT_TRUE(test::grabToPng(window.get(), shot("editor_categories")));

    models::EditorItem eggs = editor->state()->data()->items[0];
    nav->open(new MenuItemEditPage(*state, eggs, false, *editor->state()->data(), nav));
    settle();
    EXPECT_TRUE(test::grabToPng(window.get(), shot("dish_edit")));
}

// English light and dark in one and two columns and light in three; each
// other language light in two, dark in one.
std::vector<Look> looks()
{
    std::vector<Look> out{Look{"light_narrow", theme::Brightness::Light, 560},
                          Look{"dark_narrow", theme::Brightness::Dark, 560},
                          Look{"light_two", theme::Brightness::Light, 1000},
                          Look{"dark_two", theme::Brightness::Dark, 1000},
                          Look{"light_three", theme::Brightness::Light, 1400}};
    for (const QString& lang : shelltest::mainScreenLanguages()) {
        if (lang == QLatin1String("en"))
            continue;
        out.push_back(Look{lang.toStdString() + "_light_two", theme::Brightness::Light, 1000, lang});
        out.push_back(Look{lang.toStdString() + "_dark_narrow", theme::Brightness::Dark, 560, lang});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Looks, MenuLooks, ::testing::ValuesIn(looks()), shelltest::lookName);

} // namespace
} // namespace menutest
