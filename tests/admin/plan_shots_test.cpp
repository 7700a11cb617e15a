// `plan_tests --gtest_filter='Looks/*'` writes the plan page (on trial,
// expired with an empty assistant, on an individual plan), the individual
// plan's form, the account's hotels and the group payment to PNGs under
// <shots>/plan/ for review: light and dark, English, Arabic and Hebrew (right
// to left), narrow and wide; the long plan page at its top and scrolled to
// its end.
#include "plan_fixture.h"

#include "l10n/l10n.h"
#include "ui/theme.h"
#include "ui/widgets/growing_text_edit.h"

#include <QFile>
#include <QScrollArea>
#include <QScrollBar>

namespace plantest {
namespace {

class PlanLooks : public PlanTest, public ::testing::WithParamInterface<shelltest::ShotVariant> {
protected:
    void SetUp() override
    {
        setLook(GetParam().lang, GetParam().dark ? theme::Brightness::Dark : theme::Brightness::Light);
        windowSize = GetParam().size;
        PlanTest::SetUp();
        test::spin(10);
    }
    void TearDown() override
    {
        PlanTest::TearDown();
        theme::Manager::I().setBrightness(theme::Brightness::Light);
    }
    void shoot(const char* what)
    {
        test::spin(30);
        EXPECT_TRUE(test::grabToPng(window.get(),
                                    QStringLiteral("plan/%1_%2.png").arg(QLatin1String(what), GetParam().name())));
    }
    void shootPlan(const char* what)
    {
        PlanScreen* page = openPlan();
        test::spin(30);
        shoot((std::string(what) + "_top").c_str());
        QScrollBar* bar = page->sectionPage()->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        shoot((std::string(what) + "_end").c_str());
        page->finish();
        test::spin(10);
    }
};

TEST_P(PlanLooks, ThePlanPageTheHotelsAndTheGroupPayment)
{
    hotel.plan().trial = true;
    shootPlan("plan_trial");

    // The individual plan's form, its wishes field grown to three lines.
    PlanScreen* plan = openPlan();
    find<QAbstractButton>(plan, QStringLiteral("exclusiveRow"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    openFrame()->findChild<GrowingTextEdit*>(QStringLiteral("exclusiveWishes"))
        ->setText(QStringLiteral("Three hotels by the sea\nOne invoice for all\nA call in the morning"));
    shoot("exclusive_form");
    openFrame()->dismiss();
    test::spin(10);
    plan->finish();
    test::spin(10);

    hotel.plan().trial = false;
    hotel.plan().expired = true;
    hotel.subscription().aiBalance = 0;
    hotel.subscription().nextPlan = 5;
    shootPlan("plan_expired");

    hotel.plan().expired = false;
    hotel.subscription().exclusive = true;
    hotel.subscription().aiOn = false;
    hotel.subscription().discount = 7.5;
    shootPlan("plan_exclusive");
    hotel.subscription().exclusive = false;

    ObjectsScreen* objects = openObjects();
    shoot("hotels");
    find<QAbstractButton>(objects, QStringLiteral("groupPayRow"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<GroupPayPage*>(nav->top()) != nullptr; }));
    shoot("group_payment");
}

INSTANTIATE_TEST_SUITE_P(Looks, PlanLooks, ::testing::ValuesIn(shelltest::shotVariants()),
                         [](const auto& info) {
                             QString name = info.param.name();
                             name.replace(QLatin1Char('-'), QLatin1Char('_'));
                             return name.toStdString();
                         });

} // namespace
} // namespace plantest
