// The gallery: every control of the kit rendered in light and dark, left to
// right and right to left, into PNG files for review
// (<shots>/ui_kit/<panel>-<light|dark>-<ltr|rtl>.png; run with
// --gtest_filter='Gallery*', TAVIO_SHOTS chooses the folder).
#include "kit_test_util.h"

#include "base/api_exception.h"
#include "l10n/l10n.h"
#include "test_support.h"
#include "ui/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/common.h"
#include "ui/widgets/copy_button.h"
#include "ui/widgets/room_chips_field.h"
#include "ui/widgets/time_field.h"
#include "ui/widgets/country_flag.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/skeleton.h"
#include "ui/widgets/snack_host.h"
#include "ui/widgets/spinner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "gallery_samples.h"

namespace {

using gallery::Variant;

// Runs each panel once per variant. The tests compare no pixels: a panel fails when its picture
// cannot be written, and its looks are left to whoever opens the PNG.
class Gallery : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override
    {
        gallery::loadTexts();
        // Comes before any widget is built, because some sample builders read theme colours as
        // they run.
        theme::Manager::I().setBrightness(GetParam().dark ? theme::Brightness::Dark : theme::Brightness::Light);
    }
    // The theme manager is shared by the whole process, so a dark variant would otherwise leak
    // into the tests that follow.
    void TearDown() override { theme::Manager::I().setBrightness(theme::Brightness::Light); }

    // Shows the panel in a window of the given size and writes its PNG.
    void shoot(QWidget* root, const char* panel, QSize size)
    {
        // Child widgets inherit the direction from the root, so setting it here turns the whole
        // panel.
        root->setLayoutDirection(GetParam().rtl ? Qt::RightToLeft : Qt::LeftToRight);
        root->resize(size);
        root->show();
        // Showing a widget queues layout and style work. It has to run before the grab, or the
        // picture could show an unfinished panel.
        test::drainPosted();
        // The dark right-to-left controls panel, for example, becomes
        // ui_kit/controls-dark-rtl.png. A failed ASSERT leaves only this function, so the calling
        // test continues.
        ASSERT_TRUE(test::grabToPng(root, QStringLiteral("ui_kit/%1-%2.png").arg(panel, GetParam().name())));
    }
};

TEST_P(Gallery, Controls)
{
    // The root is on the stack and owns the widgets added to its layout, so they are all destroyed
    // when the test ends.
    QWidget root;
    root.setAutoFillBackground(true);
    auto* col = new QVBoxLayout(&root);
    col->setContentsMargins(24, 8, 24, 24);
    col->setSpacing(0);
    gallery::addControls(col, GetParam());
    // Takes the spare height, which keeps the controls at the top instead of spread over the
    // window.
    col->addStretch(1);
    shoot(&root, "controls", {920, 1040});
}

TEST_P(Gallery, Cards)
{
    QWidget root;
    root.setAutoFillBackground(true);
    auto* col = new QVBoxLayout(&root);
    col->setContentsMargins(24, 8, 24, 24);
    gallery::addCards(col, GetParam());
    col->addStretch(1);
    shoot(&root, "cards", {760, 900});
}

TEST_P(Gallery, Header)
{
    QWidget root;
    root.setAutoFillBackground(true);
    auto* col = new QVBoxLayout(&root);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(gallery::header(GetParam()));
    // Sits between header and rows, so the panel also shows how the note meets both neighbours.
    col->addWidget(new LockedNote(gallery::tr(GetParam(), "The list is locked until the plan is renewed.",
                                              "القائمة مقفلة حتى يتم تجديد الخطة.")));
    col->addWidget(gallery::requestRows(GetParam()), 1);
    shoot(&root, "header", {980, 720});
}

// Shows three states of the page side by side: filled, loading and failed. The stretches 3, 2 and
// 2 share 1478 pixels after two 1-pixel gaps, so about 633 for the first and 422 for each of the
// others if their minimum sizes allow it.
TEST_P(Gallery, SectionPage)
{
    QWidget root;
    auto* row = new QHBoxLayout(&root);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    auto* page = gallery::settingsPage(GetParam());
    row->addWidget(page, 3);
    auto* loading = new SectionPage(gallery::tr(GetParam(), "Staff", "الموظفون"));
    loading->setLoading(true);
    row->addWidget(loading, 2);
    auto* failed = new SectionPage(gallery::tr(GetParam(), "Services", "الخدمات"));
    // make_exception_ptr wraps the error without throwing it, which gives the page the same kind
    // of object that a caught failure would.
    failed->setFailure(std::make_exception_ptr(ApiException(0, "network", "Connection refused")));
    row->addWidget(failed, 2);
    shoot(&root, "section_page", {1480, 760});
}

TEST_P(Gallery, EmptyAndLoading)
{
    QWidget root;
    root.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&root);
    row->setContentsMargins(0, 0, 0, 0);
    auto* empty = new EmptyState(QStringLiteral("room_service"), gallery::tr(GetParam(), "No requests yet", "لا توجد طلبات بعد"),
                                 gallery::tr(GetParam(), "New guest requests appear here as soon as they are sent.",
                                             "تظهر طلبات الضيوف الجديدة هنا فور إرسالها."),
                                 EmptyState::retryButton(&root, [] {}));
    row->addWidget(empty, 1);
    auto* right = new QVBoxLayout();
    right->addWidget(new ListSkeleton(6, 44), 1);
    right->addWidget(new LoadMoreFailed([] {}));
    row->addLayout(right, 1);
    shoot(&root, "empty", {980, 620});
}

TEST_P(Gallery, Forms)
{
    // The page comes back without a parent, so the unique_ptr is what deletes it.
    std::unique_ptr<QWidget> page(gallery::formPage(GetParam()));
    shoot(page.get(), "forms", {760, 1000});
}

TEST_P(Gallery, FormDialogs)
{
    std::unique_ptr<QWidget> page(gallery::formPage(GetParam()));
    // The page is turned, sized and shown before the first dialog opens, so that the dialog
    // appears over a page already in its final state. The same steps inside shoot then change
    // nothing but the drain and the picture.
    page->setLayoutDirection(GetParam().rtl ? Qt::RightToLeft : Qt::LeftToRight);
    page->resize(760, 720);
    page->show();
    page->findChild<RoomChipsField*>()->openDialog();
    shoot(page.get(), "form_rooms_dialog", {760, 720});
    // Closes the rooms dialog and lets the queued work finish. Otherwise it could still be on the
    // page when the time picker is photographed.
    for (auto* f : ui::ModalFrame::openOn(page.get()))
        f->finish();
    test::drainPosted();
    // The first field is "Available from", which holds 07:30.
    page->findChildren<TimeField*>().first()->openPicker();
    shoot(page.get(), "form_time_dialog", {760, 720});
}

TEST_P(Gallery, Grid)
{
    QWidget root;
    root.setAutoFillBackground(true);
    auto* col = new QVBoxLayout(&root);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(gallery::menuGrid(GetParam()));
    shoot(&root, "grid", {1240, 760});
}

// Each picture has its own window in its own block, so the first dialog and its message are gone
// before the second window is made.
TEST_P(Gallery, Dialogs)
{
    {
        QWidget window;
        gallery::dialogBackdrop(&window, GetParam());
        window.setLayoutDirection(GetParam().rtl ? Qt::RightToLeft : Qt::LeftToRight);
        window.resize(900, 600);
        window.show();
        // A QCoro task starts running when it is called, so the question can open without being
        // awaited. Awaiting it here would block, since nobody answers; the variable only holds the
        // task while the picture is taken.
        QCoro::Task<bool> answer = common::confirm(
            &window, gallery::tr(GetParam(), "Sign out", "تسجيل الخروج"),
            gallery::tr(GetParam(), "Sign out of Tavio?", "تسجيل الخروج من Tavio؟"),
            gallery::tr(GetParam(), "You will stop receiving notifications on this computer until you sign in again.",
                        "ستتوقف عن تلقي الإشعارات على هذا الكمبيوتر حتى تسجل الدخول مرة أخرى."),
            true);
        ui::SnackHost::install(&window)->show(gallery::tr(GetParam(), "The request was marked as done.", "تم وضع علامة على الطلب كمكتمل."));
        shoot(&window, "dialog_confirm", {900, 600});
    }
    {
        QWidget window;
        gallery::dialogBackdrop(&window, GetParam());
        window.setLayoutDirection(GetParam().rtl ? Qt::RightToLeft : Qt::LeftToRight);
        window.resize(900, 600);
        window.show();
        ui::openActionSheet(&window, gallery::sheetActions(GetParam()), gallery::tr(GetParam(), "Request #1284 · Room 204", "الطلب #1284 · الغرفة 204"));
        ui::SnackHost::install(&window)->show(gallery::tr(GetParam(), "No connection to the server.", "لا يوجد اتصال بالخادم."), true);
        shoot(&window, "dialog_sheet", {900, 600});
    }
}

// The two values are dark and rtl, which makes four combinations. GoogleTest allows only letters,
// digits and underscores in these names, so "dark-rtl" becomes "dark_rtl" and a full name reads
// Looks/Gallery.Controls/dark_rtl. The PNG names keep the hyphen.
INSTANTIATE_TEST_SUITE_P(Looks, Gallery,
                         ::testing::Values(Variant{false, false}, Variant{true, false}, Variant{false, true},
                                           Variant{true, true}),
                         [](const ::testing::TestParamInfo<Variant>& info) { return info.param.name().replace('-', '_').toStdString(); });

} // namespace

namespace {

// Switching the brightness restyles pages already on show: a page built in
// light and switched to dark looks exactly like one built in dark.
TEST(ThemeSwitchTest, AnOpenPageLooksLikeOneBuiltInTheNewBrightness)
{
    gallery::loadTexts();
    // Used for both builds, so texts and structure are identical and only the theme's state can
    // make a difference.
    const gallery::Variant dark{true, false};
    // The size is fixed here because the comparison needs two images with equal dimensions.
    auto build = [&] {
        auto* root = new QWidget();
        root->setAutoFillBackground(true);
        auto* col = new QVBoxLayout(root);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        col->addWidget(gallery::header(dark));
        auto* body = new QWidget();
        auto* bl = new QVBoxLayout(body);
        gallery::addControls(bl, dark);
        gallery::addCards(bl, dark);
        col->addWidget(body);
        root->resize(920, 1500);
        return root;
    };
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    std::unique_ptr<QWidget> switched(build());
    switched->show();
    // Lets the light styling take effect first. Without it the page might be styled only after the
    // switch, and the test would prove nothing about restyling.
    test::drainPosted();
    theme::Manager::I().setBrightness(theme::Brightness::Dark);
    test::drainPosted();
    std::unique_ptr<QWidget> fresh(build());
    fresh->show();
    test::drainPosted();
    const QImage a = switched->grab().toImage();
    const QImage b = fresh->grab().toImage();
    // Restored before the ASSERT below, which leaves the test at once on failure and would leave
    // the shared theme dark.
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    // Grows to the box around all differing pixels: (10,5) and (12,9) give 10,5 with a size of
    // 3x5. Uniting with the initial empty rectangle simply yields the first pixel.
    QRect where;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++differing;
                where |= QRect(x, y, 1, 1);
            }
    // EXPECT lets the test go on after a failure, so the two pictures are still written below.
    EXPECT_TRUE(where.isEmpty()) << "differs in " << where.x() << "," << where.y() << " " << where.width() << "x"
                                 << where.height();
    if (differing) {
        test::grabToPng(switched.get(), "ui_kit/theme_switch-switched.png");
        test::grabToPng(fresh.get(), "ui_kit/theme_switch-fresh.png");
    }
    EXPECT_EQ(differing, 0);
}

} // namespace

namespace {

// Every input of the kit carries an accessible name and every button
// without text a tooltip, so screen readers and UI automation can use them.
// A field whose value comes from a picker (a time, rooms) is an input too,
// though to them it is a button.
TEST(AccessibilityTest, KitControlsCarryNamesAndTooltips)
{
    gallery::loadTexts();
    const gallery::Variant v{false, false};
    std::unique_ptr<QWidget> form(gallery::formPage(v));
    // The navigator is on the stack and is given a root widget of its own, so the page under test
    // lies one level above the root.
    ui::Navigator nav(new QLabel("root"));
    auto* page = new ui::Page();
    auto* col = new QVBoxLayout(page);
    auto* header = new ScreenHeader("Requests");
    header->setBack(true);
    header->setTabs({{"Open", true, {}, 3}});
    col->addWidget(header);
    col->addWidget(new FilterBox(true, "filter_list", QStringLiteral("Housekeeping")));
    col->addWidget(new CopyButton("code"));
    // release() gives up the unique_ptr's ownership as the page's layout takes the form; keeping
    // both would delete it twice.
    col->addWidget(form.release());
    // The task is kept because it stands for the page being open, and it is awaited once the page
    // has been popped.
    QCoro::Task<QVariant> shown = nav.push(page);
    nav.resize(800, 1200);
    nav.show();
    test::drainPosted();
    int inputs = 0, iconButtons = 0;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // Asks whether the widget would show if the page did, so parts hidden on purpose are left
        // out whatever the state of the window.
        if (!w->isVisibleTo(page))
            continue;
        // inherits() compares class names as text, so these types need no header here, but the
        // names must match exactly, namespace included. A TappableRow counts only directly inside
        // a FormField, where it opens a picker; elsewhere it is an ordinary row.
        const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || w->inherits("QPlainTextEdit")
            || w->inherits("QAbstractSpinBox") || (w->inherits("ui::TappableRow") && w->parentWidget()->inherits("FormField"));
        if (input) {
            ++inputs;
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text().isEmpty()) {
            ++iconButtons;
            EXPECT_FALSE(b->toolTip().isEmpty() && b->accessibleName().isEmpty())
                << b->metaObject()->className() << " " << b->objectName().toStdString();
            // Stricter than the check above: a button with a tooltip but no accessible name fails
            // here.
            EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
        }
    }
    // The lower limits keep the test from passing when the loop finds no controls to check.
    EXPECT_GE(inputs, 5);
    EXPECT_GE(iconButtons, 4);
    // Popping the page ends what the task waits for, so the await below can return. The page must
    // not be used after this.
    nav.popToRoot();
    test::await(std::move(shown));
}

} // namespace
