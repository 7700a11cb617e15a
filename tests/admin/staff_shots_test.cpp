// `staff_tests --gtest_filter='Looks/*'` writes the staff page to PNGs under
// <shots>/staff/ for review: the page with its three cards, a member's
// sheet, the add dialog and the one-time dialog of a new member; narrow
// (below 680 px) and wide, light and dark, in English and in Arabic and
// Hebrew (right to left).
#include "staff_fixture.h"

#include "l10n/l10n.h"
#include "ui/theme.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/text_field.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace stafftest {
namespace {

class StaffLooks : public StaffTest, public ::testing::WithParamInterface<shelltest::ShotVariant> {
protected:
    void SetUp() override
    {
        const shelltest::ShotVariant& v = GetParam();
        setLook(v.lang, v.dark ? theme::Brightness::Dark : theme::Brightness::Light);
    }
    void TearDown() override { theme::Manager::I().setBrightness(theme::Brightness::Light); }

    QString shot(const char* what) const
    {
        return QStringLiteral("staff/%1_%2.png").arg(QLatin1String(what), GetParam().name());
    }
};

TEST_P(StaffLooks, ThePageTheSheetAndTheDialogs)
{
    open(GetParam().size);
    EXPECT_TRUE(test::grabToPng(window.get(), shot("page")));
    // The lower part of the page: the messenger card and its switches.
    QScrollArea* scroll = screen->page()->scrollArea();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    test::drainPosted();
    EXPECT_TRUE(test::grabToPng(window.get(), shot("page_end")));
    scroll->verticalScrollBar()->setValue(0);

    async::spawn(screen->actions(member(QStringLiteral("Hana Housekeeping"))->id), QStringLiteral("shot"));
    ASSERT_TRUE(test::waitUntil([&] { return openContent("actionSheet") != nullptr; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("sheet")));
    openFrame()->dismiss();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() == nullptr; }));

    screen->findChild<QAbstractButton*>(QStringLiteral("staffAddButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return openContent("staffDialog") != nullptr; }));
    openContent("staffDialog")->findChild<TextField*>(QStringLiteral("staffName"))->edit()->setText(
        QStringLiteral("Amal Haddad"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("add_dialog")));
    openContent("staffDialog")->findChild<QPushButton*>(QStringLiteral("staffDialogOk"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return shownSecret().has_value(); }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("secret")));
    closeSecret();
}

INSTANTIATE_TEST_SUITE_P(Looks, StaffLooks, ::testing::ValuesIn(shelltest::shotVariants()),
                         [](const auto& info) {
                             std::string name = info.param.name().toStdString();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace stafftest
