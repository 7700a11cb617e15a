// `stats_tests --gtest_filter='Looks/*'` writes the statistics section to
// PNGs under <shots>/stats/ for review: the top of the section and the whole
// page with every kind of tips block, narrow (the bottom bar) and wide, light
// and dark, in the languages of the main screens.
#include "stats_fixture.h"

#include "app.h"
#include "state/admin/stats_screen_state.h"
#include "ui/screens/admin/stats_screen.h"
#include "ui/screens/admin/tips_panel.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/screen_header.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QScrollArea>

namespace statstest {
namespace {

class StatsLooks : public StatsTest, public ::testing::WithParamInterface<shelltest::ShotVariant> {
protected:
    std::unique_ptr<tavio::TavioApp> app;
    HomeShell* shell = nullptr;

    StatsScreen* screen() const
    {
        return shell ? qobject_cast<StatsScreen*>(shell->sectionScreen(QStringLiteral("stats"))) : nullptr;
    }
    void start()
    {
        const shelltest::ShotVariant l = GetParam();
        shelltest::loadCatalogueFor(l.lang);
        settings.setThemeMode(l.dark ? ThemeMode::Dark : ThemeMode::Light);
        settings.setLanguage(l.lang);
        secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(kOwner));
        app = std::make_unique<tavio::TavioApp>(*state);
        app->resize(l.size);
        app->show();
        test::await(state->boot());
        ASSERT_TRUE(test::waitUntil([&] { return (shell = qobject_cast<HomeShell*>(app->page())) && state->me(); }));
        HotelName::I().setName(state->me()->company.name);
        shell->scope()->selectSection(QStringLiteral("stats"));
        ASSERT_TRUE(test::waitUntil([&] { return screen() && screen()->tipsPanel(); }));
        ASSERT_TRUE(settled());
    }
    void shoot(const QString& what)
    {
        test::drainPosted();
        ASSERT_TRUE(test::grabToPng(app.get(), QStringLiteral("stats/%1-%2.png").arg(what, GetParam().name())));
    }
    ~StatsLooks() override { app.reset(); }
};

TEST_P(StatsLooks, TheFiguresAndEveryTipsBlock)
{
    start();
    EXPECT_EQ(shell->showsRail(), GetParam().size.width() >= HomeShell::kRailWidth);
    shoot(QStringLiteral("top"));
    // The picker of the first day over the section.
    screen()->fromButton()->click();
    ui::ModalFrame* picker = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        const auto frames = ui::ModalFrame::openOn(app->window());
        picker = frames.empty() ? nullptr : frames.back();
        return picker != nullptr;
    }));
    test::drainPosted();
    auto* calendar = picker->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), *screen()->state()->from());
    shoot(QStringLiteral("picker"));
    picker->dismiss();
    ASSERT_TRUE(test::waitUntil([&] { return picker->isFinished(); }));
    ASSERT_TRUE(settled());
    // The whole page in one picture: a window as tall as the content.
    QWidget* column = screen()->scrollArea()->widget();
    const int extra = column->height() - screen()->scrollArea()->viewport()->height();
    app->resize(GetParam().size.width(), GetParam().size.height() + std::max(0, extra) + 40);
    ASSERT_TRUE(settled());
    shoot(QStringLiteral("all"));
}

INSTANTIATE_TEST_SUITE_P(Looks, StatsLooks, ::testing::ValuesIn(shelltest::shotVariants(shelltest::mainScreenLanguages())),
                         [](const auto& info) { return info.param.name().replace(u'-', u'_').toStdString(); });

} // namespace
} // namespace statstest
