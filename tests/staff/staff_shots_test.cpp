// `staff_tests --gtest_filter='Looks/*'` writes the staff page to PNGs under
// <shots>/staff/ for review: the page with its three cards, a member's
// sheet, the add dialog and the one-time dialog of a new member; narrow
// (below 680 px) and wide, light and dark, in English and in Arabic (right
// to left).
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

// Arabic texts of the page's own keys, so that the right-to-left PNGs show
// the script they are made for; the rest falls back to English.
const shelltest::TextPair kArabic[] = {
    {"web_staff", "الموظفون"},
    {"staff", "حسابات الموظفين"},
    {"staff_add", "إضافة موظف"},
    {"staff_login_hint", "يسجّل الموظفون الدخول ببريد الفندق {email} وبكلمة مرور خاصة بكل منهم."},
    {"staff_edit", "تعديل الموظف"},
    {"staff_enabled", "الحساب مفعّل"},
    {"staff_enabled_hint", "لا يستطيع الموظف الموقوف تسجيل الدخول."},
    {"staff_language", "اللغة"},
    {"staff_language_hint", "لغة التطبيق والرسائل لهذا الموظف."},
    {"staff_tg_link", "رابط المراسلة"},
    {"role", "الدور"},
    {"name", "الاسم"},
    {"off", "موقوف"},
    {"role_reception", "الاستقبال"},
    {"role_kitchen", "المطبخ"},
    {"role_bar", "البار"},
    {"role_housemaid", "التدبير المنزلي"},
    {"role_maintenance", "الصيانة"},
    {"new_password", "كلمة مرور جديدة"},
    {"new_password_hint", "تتوقف كلمة المرور القديمة عن العمل."},
    {"show_tg_key", "عرض مفتاح الربط"},
    {"telegram_key", "مفتاح الربط"},
    {"password", "كلمة المرور"},
    {"delete", "حذف"},
    {"add", "إضافة"},
    {"cancel", "إلغاء"},
    {"done", "تم"},
    {"owner_access", "حساب الفندق"},
    {"owner_new_password", "كلمة مرور جديدة لحساب الفندق"},
    {"owner_new_password_hint", "لتسجيل الدخول ببريد الفندق."},
    {"owner_tg_key", "مفتاح الربط الخاص بك"},
    {"owner_tg_key_hint", "يربط بوت المراسلة بحساب الفندق."},
    {"tg_howto", "إشعارات المراسلة"},
    {"tg_step_1", "افتح {bot} في تطبيق المراسلة."},
    {"tg_step_2", "اضغط «ابدأ» أو افتح رابط الموظف."},
    {"tg_step_3", "أرسل مفتاح الربط إلى {bot}."},
    {"tg_step_4", "تصل الطلبات الجديدة الآن إلى تطبيق المراسلة."},
    {"reception_copy", "نسخة للاستقبال"},
    {"reception_copy_hint", "يتلقى الاستقبال أيضًا الطلبات الموجهة لموظفين آخرين."},
    {"daily_report", "التقرير اليومي"},
    {"daily_report_hint", "ملخص اليوم لحساب الفندق كل مساء."},
    {"secret_once_hint", "دوّنها أو انسخها الآن: لن تظهر مرة أخرى."},
};

// Runs once for each variant of size, language and brightness, and saves five pictures of the
// staff page on the way. SetUp puts texts, language, direction and theme in place before the page
// opens, since the page is built under them. The test then goes from the page to a member's sheet,
// the add dialog and the one-time dialog, and waits for each to settle before its picture. Nothing
// is compared with an earlier picture: a run fails when a stage is not reached or a file cannot be
// written.
class StaffLooks : public StaffTest, public ::testing::WithParamInterface<shelltest::ShotVariant> {
protected:
    void SetUp() override
    {
        shelltest::loadTextsWithArabic(kArabic);
        const shelltest::ShotVariant& v = GetParam();
        // The language goes both into the stored setting and into the window's own scope. The
        // direction is set separately, and only Arabic turns it to right to left.
        settings.setLanguage(v.lang);
        L10n::setScope(window.get(), v.lang);
        window->setLayoutDirection(v.lang == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        theme::Manager::I().setBrightness(v.dark ? theme::Brightness::Dark : theme::Brightness::Light);
    }
    // The theme manager is shared by the whole process, so a dark variant would otherwise leave
    // its theme to the tests after it.
    void TearDown() override { theme::Manager::I().setBrightness(theme::Brightness::Light); }

    // Joins the stage and the variant's name, so that variants do not overwrite each other's
    // files.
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
    // Lets the queued events of the scrolling run first, so that the picture shows the end of the
    // page.
    test::drainPosted();
    EXPECT_TRUE(test::grabToPng(window.get(), shot("page_end")));
    scroll->verticalScrollBar()->setValue(0);

    // Started without being awaited, because the lines below have to run while the sheet is open.
    async::spawn(screen->actions(member(QStringLiteral("Hana Housekeeping"))->id), QStringLiteral("shot"));
    ASSERT_TRUE(test::waitUntil([&] { return openContent("actionSheet") != nullptr; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("sheet")));
    openFrame()->dismiss();
    // The sheet has to be gone before the add dialog is opened, or the searches for open content
    // could still meet it.
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() == nullptr; }));

    screen->findChild<QAbstractButton*>(QStringLiteral("staffAddButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return openContent("staffDialog") != nullptr; }));
    openContent("staffDialog")->findChild<TextField*>(QStringLiteral("staffName"))->edit()->setText(
        QStringLiteral("Amal Haddad"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("add_dialog")));
    openContent("staffDialog")->findChild<QPushButton*>(QStringLiteral("staffDialogOk"))->click();
    // The one-time dialog appears only after the new member has been added, so the wait is for the
    // secret itself and not just for the add dialog to close.
    ASSERT_TRUE(test::waitUntil([&] { return shownSecret().has_value(); }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("secret")));
    // Leaves no dialog open when the fixture is taken down.
    closeSecret();
}

INSTANTIATE_TEST_SUITE_P(Looks, StaffLooks, ::testing::ValuesIn(shelltest::shotVariants()),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so a variant called a-b is listed as a_b. The PNG names in
                             // shot() keep the hyphen.
                             std::string name = info.param.name().toStdString();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace stafftest
