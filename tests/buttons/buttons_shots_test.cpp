// `buttons_tests --gtest_filter='Looks/*'` writes the guest page's buttons to
// PNGs under <shots>/buttons/ for review: the rows of one, two and three
// buttons with standard and hidden ones, the button's, the row's and the add
// sheets, the layout dialog, and the editor for a pop-up, a form and the menu
// link; narrow and wide, light and dark, in English and in Arabic.
#include "buttons_fixture.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/buttons_screen_state.h"
#include "ui/screens/button_edit_page.h"
#include "ui/screens/buttons_screen.h"
#include "ui/media/images.h"
#include "ui/theme.h"
#include "ui/widgets/image_source.h"


namespace buttonstest {
namespace {

// Arabic texts of the screens' own keys, so that the right-to-left PNGs show
// the script they are made for; the rest falls back to English.
const shelltest::TextPair kArabic[] = {
    {"web_buttons", "أزرار صفحة الضيف"},
    {"btn_builder_hint", "هذه أزرار الصفحة التي يفتحها الضيوف من بطاقة QR في غرفتهم. المس زرًا لإظهاره أو إخفائه أو تعديله أو نقله."},
    {"btn_add", "إضافة زر"},
    {"btn_edit", "تعديل الزر"},
    {"btn_add_row", "إضافة صف"},
    {"btn_reset", "استعادة الافتراضي"},
    {"btn_row_n", "الصف {n}"},
    {"btn_full_width", "بعرض كامل"},
    {"btn_cols_n", "{n} أعمدة"},
    {"btn_standard", "زر قياسي"},
    {"btn_shown", "ظاهر للضيوف"},
    {"edit", "تعديل"},
    {"translations", "الترجمات"},
    {"btn_move_earlier", "نقل للأمام"},
    {"btn_move_later", "نقل للخلف"},
    {"btn_move_row", "نقل إلى صف آخر"},
    {"delete", "حذف"},
    {"btn_row_layout", "تخطيط الصف"},
    {"btn_row_delete", "حذف الصف"},
    {"btn_new_own", "زر خاص"},
    {"btn_new_own_hint", "زر خاص بك: نافذة في صفحة الضيف أو نموذج يرسله الضيف"},
    {"btn_standard_list", "الأزرار القياسية"},
    {"btn_already", "موجود في الصفحة"},
    {"btn_std_chat", "الدردشة مع الاستقبال"},
    {"btn_std_room_service", "خدمة الغرف"},
    {"btn_std_menu", "القائمة"},
    {"btn_std_wifi", "واي فاي"},
    {"btn_std_review", "اترك تقييمًا"},
    {"btn_std_taxi", "اطلب سيارة أجرة"},
    {"button_label", "نص الزر"},
    {"btn_action_type", "وظيفة الزر"},
    {"btn_type_popup", "يفتح نافذة"},
    {"btn_type_receipt", "يفتح نموذجًا"},
    {"btn_type_menu", "يفتح القائمة"},
    {"btn_action", "النافذة"},
    {"btn_icon", "الأيقونة"},
    {"btn_height", "الارتفاع"},
    {"btn_photo", "الصورة"},
    {"save", "حفظ"},
    {"cancel", "إلغاء"},
};


using shelltest::Look;

class ButtonsLooks : public ButtonsTest, public ::testing::WithParamInterface<Look> {
protected:
    ui::Navigator* nav = nullptr;

    void SetUp() override
    {
        setLook(QString::fromLatin1(GetParam().lang), GetParam().brightness, kArabic);
        // A long own label, to show the two lines and the ellipsis.
        sample::ButtonRow* pool = sampleButton(2);
        pool->label = QStringLiteral("Pool, spa and sauna on the roof terrace, open until ten");
        images::appImages().setApi(&state->api());
        ui::setImageSource(&images::appImageSource());
        nav = navigatorWindow({GetParam().width, 860});
    }
    void TearDown() override
    {
        ui::setImageSource(nullptr);
        images::appImages().setApi(nullptr);
        theme::Manager::I().setBrightness(theme::Brightness::Light);
    }

    QString shot(const char* what) const
    {
        return QStringLiteral("buttons/%1_%2.png").arg(QLatin1String(what), QLatin1String(GetParam().name));
    }
    void grabFrame(const char* what)
    {
        test::spin(400);
        EXPECT_TRUE(test::grabToPng(window.get(), shot(what)));
        openFrame()->dismiss();
        ASSERT_TRUE(waitNoFrame());
    }
};

TEST_P(ButtonsLooks, TheRowsTheSheetsAndTheEditor)
{
    auto* screen = new ButtonsScreen(*state, nav);
    nav->open(screen);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
    test::spin(300);
    EXPECT_TRUE(test::grabToPng(window.get(), shot("rows")));

    async::spawn(screen->actions(2), QStringLiteral("shot"));
    ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
    grabFrame("button_sheet");
    async::spawn(screen->actions(104), QStringLiteral("shot"));
    ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
    grabFrame("standard_sheet");
    async::spawn(screen->rowActions(7), QStringLiteral("shot"));
    ASSERT_TRUE(waitFrame(QStringLiteral("sheetTitle")));
    grabFrame("row_sheet");
    async::spawn(screen->addTo(3), QStringLiteral("shot"));
    ASSERT_TRUE(waitFrame(QStringLiteral("addSheet")));
    grabFrame("add_sheet");
    async::spawn([](ButtonsScreen* s) -> QCoro::Task<> { co_await s->askLayout(false, 3); }(screen),
                 QStringLiteral("shot"));
    ASSERT_TRUE(waitFrame(QStringLiteral("layoutDialog")));
    grabFrame("layout_dialog");
    async::spawn(screen->moveToRow(1), QStringLiteral("shot"));
    ASSERT_TRUE(waitFrame(QStringLiteral("moveRowDialog")));
    grabFrame("move_dialog");

    for (const qint64 id : {2, 1, 103}) {
        const std::optional<models::RoomButton> b = screen->state()->button(id);
        ASSERT_TRUE(b);
        auto* page = new ButtonEditPage(*state, *b, 0, 2, false, nav);
        nav->open(page);
        test::spin(300);
        EXPECT_TRUE(test::grabToPng(window.get(), shot(id == 2 ? "editor_popup" : id == 1 ? "editor_form" : "editor_link")));
        page->finish();
        test::spin(30);
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, ButtonsLooks,
                         ::testing::ValuesIn(shelltest::pageLooks()), shelltest::lookName);

} // namespace
} // namespace buttonstest
