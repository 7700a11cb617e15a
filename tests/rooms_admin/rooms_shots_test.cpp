// `rooms_admin_tests --gtest_filter='Looks/*'` writes the rooms
// administration to PNGs under <shots>/rooms/ for review: the list grouped
// by building with its search, the editor for new rooms and for one room,
// a room's QR dialog and the QR cards page; narrow and wide, light and dark,
// in English and in Arabic (right to left).
#include "rooms_fixture.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/qr_cards_state.h"
#include "state/room_edit_state.h"
#include "state/rooms_manage_state.h"
#include "ui/screens/qr_cards_page.h"
#include "ui/screens/room_edit_page.h"
#include "ui/screens/rooms_manage_screen.h"
#include "ui/theme.h"
#include "ui/widgets/text_field.h"

#include <QLineEdit>
#include <QPushButton>

namespace roomstest {
namespace {

// Arabic texts of the pages' own keys, so that the right-to-left PNGs show
// the script they are made for; the rest falls back to English.
const shelltest::TextPair kArabic[] = {
    {"web_rooms", "الغرف"},
    {"qr_cards", "بطاقات رمز QR"},
    {"qr_cards_hint", "بطاقات قابلة للطباعة برمز كل غرفة ليمسحه الضيوف"},
    {"room_add", "إضافة غرف"},
    {"search_room", "ابحث بالغرفة أو الرقم"},
    {"main_building", "المبنى الرئيسي"},
    {"demo_room", "غرفة تجريبية"},
    {"room_qr", "رمز QR"},
    {"edit", "تعديل"},
    {"delete", "حذف"},
    {"room_edit", "تعديل الغرفة"},
    {"add", "إضافة"},
    {"save", "حفظ"},
    {"room_numbers", "أرقام الغرف"},
    {"room_number", "رقم الغرفة"},
    {"rooms_will_add", "ستُضاف {n} غرفة"},
    {"room_type", "نوع الغرفة"},
    {"room_building", "المبنى"},
    {"check_in_time", "تسجيل الوصول"},
    {"check_out_time", "تسجيل المغادرة"},
    {"breakfast", "الفطور"},
    {"lunch", "الغداء"},
    {"dinner", "العشاء"},
    {"from", "من"},
    {"to", "إلى"},
    {"wifi_name", "اسم الشبكة"},
    {"wifi_password", "كلمة المرور"},
    {"wifi_add", "إضافة شبكة"},
    {"wifi_room_hint", "يرى الضيوف هذه الشبكات في صفحة غرفتهم. لا يُحفظ صف بلا اسم شبكة."},
    {"copy_link", "نسخ الرابط"},
    {"save_file", "حفظ الملف"},
    {"done", "تم"},
    {"qr_cards_rooms", "بطاقات لـ {n} غرف"},
    {"qr_cards_note", "اختر تصميم البطاقات ولغتها. تُصنع لكل الغرف دفعة واحدة وتُحفظ في ملف ZIP واحد جاهز للطباعة."},
    {"qr_language", "لغة البطاقات"},
    {"qr_print_tips", "نصائح الطباعة"},
    {"qr_raw", "رموز QR فقط"},
    {"qr_download_cards", "تنزيل البطاقات"},
    {"qr_as_guest_page", "مثل صفحة الضيف"},
    {"qr_with_photo", "مع صورتك"},
    {"qr_progress", "رسم البطاقات: {done} من {total}"},
};


using shelltest::Look;

class RoomsLooks : public RoomsTest, public ::testing::WithParamInterface<Look> {
protected:
    ui::Navigator* nav = nullptr;

    void SetUp() override
    {
        setLook(QString::fromLatin1(GetParam().lang), GetParam().brightness, kArabic);
        // A guest room with a long type and a building whose name runs long,
        // so that elision shows.
        sample::RoomRow wide = *room(QStringLiteral("305"));
        wide.id = 590;
        wide.room = QStringLiteral("307");
        wide.label = QStringLiteral("Family suite with a terrace facing the old harbour");
        wide.wifi = {{QStringLiteral("Seaside-Tower-Guests-5GHz-Extended"), QStringLiteral("x")}};
        hotel.rooms().push_back(wide);
        nav = navigatorWindow({GetParam().width, 820});
    }
    void TearDown() override { theme::Manager::I().setBrightness(theme::Brightness::Light); }

    QString shot(const char* what) const
    {
        return QStringLiteral("rooms/%1_%2.png").arg(QLatin1String(what), QLatin1String(GetParam().name));
    }
};

TEST_P(RoomsLooks, TheListTheEditorAndTheQrPages)
{
    // The list, grouped by building.
    auto* screen = new RoomsManageScreen(*state, nav);
    nav->open(screen);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
    ASSERT_TRUE(settled());
    ASSERT_GT(screen->state()->shownCount(), 0);
    EXPECT_TRUE(test::grabToPng(window.get(), shot("list")));

    // Searched down to one building's rooms.
    ASSERT_NE(screen->searchField(), nullptr);
    screen->searchField()->setText(QStringLiteral("30"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("list_searched")));
    screen->searchField()->setText(QString());
    ASSERT_TRUE(settled());

    // A room's QR dialog over the list.
    async::spawn(qr_cards_page::showRoomQr(screen, *state, screen->state()->rooms()[1]), QStringLiteral("shot"));
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    auto* dialog = openFrame()->findChild<RoomQrDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return dialog->state()->png().has_value(); }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("qr_dialog")));
    dialog->doneButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() == nullptr; }));

    // The editor for new rooms, with a list of numbers typed.
    auto* add = new RoomEditPage(*state, std::nullopt, nav);
    nav->open(add);
    ASSERT_TRUE(settled());
    add->numberField()->edit()->setText(QStringLiteral("401-410, 415"));
    add->labelField()->edit()->setText(QStringLiteral("Standard"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("editor_add")));
    add->finish();
    ASSERT_TRUE(settled());

    // The editor for one room, with its two networks.
    auto* edit = new RoomEditPage(*state, screen->state()->rooms()[4], nav);
    nav->open(edit);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("editor_edit")));
    edit->finish();
    ASSERT_TRUE(settled());

    // The QR cards page, and its line while the cards are drawn.
    auto* cards = new QrCardsPage(*state, nav);
    nav->open(cards);
    ASSERT_TRUE(test::waitUntil([&] { return cards->state()->hasCatalogue(); }));
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& tile : cards->grid()->tiles())
            if (tile && !tile->hasPreview() && !tile->failed())
                return false;
        return true;
    }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("cards")));
    async::spawn(cards->state()->make(QStringLiteral("classic")), QStringLiteral("shot"));
    ASSERT_TRUE(test::waitUntil([&] { return cards->state()->busy(); }));
    ASSERT_TRUE(test::waitUntil([&] { return cards->state()->waitingForStatus(); }));
    advance(QrCardsState::kStatusEveryMs);
    ASSERT_TRUE(test::waitUntil([&] { return cards->state()->status() == QrCardsState::Status::Progress; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("cards_busy")));
    cards->finish();
    ASSERT_TRUE(settled());
}

INSTANTIATE_TEST_SUITE_P(Looks, RoomsLooks,
                         ::testing::ValuesIn(shelltest::pageLooks()), shelltest::lookName);

} // namespace
} // namespace roomstest
