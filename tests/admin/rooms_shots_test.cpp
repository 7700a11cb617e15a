// `rooms_admin_tests --gtest_filter='Looks/*'` writes the rooms
// administration to PNGs under <shots>/rooms/ for review: the list grouped
// by building with its search, the editor for new rooms and for one room,
// a room's QR dialog and the QR cards page; narrow and wide, light and dark,
// in English and in Arabic and Hebrew (right to left).
#include "rooms_fixture.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/admin/qr_cards_state.h"
#include "state/admin/room_edit_state.h"
#include "state/admin/rooms_manage_state.h"
#include "ui/screens/admin/qr_cards_page.h"
#include "ui/screens/admin/room_edit_page.h"
#include "ui/screens/admin/rooms_manage_screen.h"
#include "ui/theme.h"
#include "ui/widgets/text_field.h"

#include <QLineEdit>
#include <QPushButton>

namespace roomstest {
namespace {


using shelltest::Look;

class RoomsLooks : public RoomsTest, public ::testing::WithParamInterface<Look> {
protected:
    ui::Navigator* nav = nullptr;

    void SetUp() override
    {
        setLook(GetParam().lang, GetParam().brightness);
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
        return QStringLiteral("rooms/%1_%2.png").arg(QLatin1String(what), QString::fromStdString(GetParam().name));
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
