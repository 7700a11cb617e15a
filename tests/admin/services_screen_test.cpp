// The paid services list against the sample hotel: the service record, the
// rows and their lines, loads and failures, the switches (one change per
// service on its way, a refusal puts back the position from before), and
// the sheet's edit, translations and confirmed deletion.
#include "services_fixture.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/admin/services_screen_state.h"
#include "state/pages/translations_page_state.h"
#include "ui/media/images.h"
#include "ui/screens/admin/service_edit_page.h"
#include "ui/screens/admin/services_screen.h"
#include "ui/screens/menu/menu_parts.h"
#include "ui/screens/pages/translations_page.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/image_source.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_view.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>

namespace servicestest {
namespace {

using models::HotelService;

TEST(HotelServiceRecord, ReadsLenientlyAndDefaultsWhatIsMissing)
{
    // Several values come in a form other than the field's own: a number as text, a flag as 1 or
    // "true", a room and a picture as a bare number. All of them are read: "45.5" gives 45.5, and
    // 102 joins the rooms as "102".
    const HotelService full = HotelService::fromJson(*models::parseJson(R"({
        "id": "7", "max_qty": 3, "name": "Transfer", "description": "To the airport", "price": "45.5",
        "images": ["/a.png", 12], "exclude_rooms": ["101", 102], "max_qty_rooms": ["201"],
        "on": 1, "with_date": "true"})"));
    EXPECT_EQ(full.id, 7);
    EXPECT_EQ(full.maxQty, 3);
    EXPECT_EQ(full.name, "Transfer");
    EXPECT_EQ(full.description, "To the airport");
    EXPECT_DOUBLE_EQ(full.price, 45.5);
    EXPECT_EQ(full.images, (QStringList{"/a.png", "12"}));
    EXPECT_EQ(full.excludeRooms, (QStringList{"101", "102"}));
    EXPECT_EQ(full.maxQtyRooms, (QStringList{"201"}));
    EXPECT_TRUE(full.on);
    EXPECT_TRUE(full.withDate);

    // Three inputs with nothing to read, of which two are not even objects, and one with values of
    // the wrong kind. They give the same empty record: "x" as the id gives 0, "cheap" as the price
    // 0, a string in place of the picture list gives no pictures, and "no" is off. fromJson
    // reports no failure, so a caller can't tell such a record from an empty one.
    for (const char* json : {"{}", "[]", "null", R"({"id": "x", "price": "cheap", "images": "a.png", "on": "no"})"}) {
        SCOPED_TRACE(json);
        const HotelService s = HotelService::fromJson(*models::parseJson(json));
        EXPECT_EQ(s.id, 0);
        EXPECT_EQ(s.maxQty, 0);
        EXPECT_TRUE(s.name.isEmpty());
        EXPECT_EQ(s.price, 0.0);
        EXPECT_TRUE(s.images.isEmpty());
        EXPECT_FALSE(s.on);
        EXPECT_FALSE(s.withDate);
    }
}

TEST(ServicesLine, PriceThenDateThenLimit)
{
    shelltest::loadTexts();
    const L10n en(QStringLiteral("en"));
    struct Case {
        const char* json;
        const char* after; // what follows the price
    };
    // A price of 0 is still shown, and a limit is shown only when it is above 0: -1 and a missing
    // value both leave it out. The separator belongs to the part it introduces, so a line with the
    // price alone has no dot at its end.
    const Case cases[] = {
        {R"({"price": 12})", ""},
        {R"({"price": 45, "with_date": true})", " \u00B7 With date and time"},
        {R"({"price": 0, "max_qty": 2})", " \u00B7 max 2"},
        {R"({"price": 7.5, "with_date": true, "max_qty": 1})", " \u00B7 With date and time \u00B7 max 1"},
        {R"({"price": 9, "max_qty": -1})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const HotelService s = HotelService::fromJson(*models::parseJson(c.json));
        EXPECT_EQ(ServicesScreen::subtitle(en, s, QStringLiteral("EUR")),
                  format::money(s.price, QStringLiteral("EUR")) + QString::fromUtf8(c.after));
    }
}

class ServicesScreenTest : public ServicesTest {
protected:
    ui::Navigator* nav = nullptr;
    QPointer<ServicesScreen> screen;

    // Returns once the first load has ended, whether well or badly. What the load should meet,
    // such as a scripted answer or a changed service, has to be set up before the call.
    void open(QSize size = {900, 760})
    {
        nav = navigatorWindow(size);
        screen = new ServicesScreen(*state, nav);
        nav->open(screen);
        ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
        ASSERT_TRUE(settled());
    }
    int indexOf(qint64 id) const
    {
        const auto& list = screen->state()->services();
        for (int i = 0; i < list.size(); ++i)
            if (list[i].id == id)
                return i;
        return -1;
    }
    // Looked up at each call and not kept, since the list reuses its row widgets for other
    // services.
    QWidget* row(qint64 id) const { return screen->list()->builtWidget(indexOf(id)); }
    ui::Switch* switchOf(qint64 id) const
    {
        QWidget* r = row(id);
        return r ? r->findChild<ui::Switch*>(QStringLiteral("serviceSwitch")) : nullptr;
    }
    // Reads the state, not the widget, so tests pair it with switchOf(id)->isChecked() to see that
    // the two agree. It is also false for a service that isn't in the list.
    bool shownOn(qint64 id) const
    {
        const HotelService* s = screen->state()->service(id);
        return s && s->on;
    }
    // Spawned and not awaited: the test has to press something in the sheet while actions(id) is
    // still running, and waiting for it here would block that.
    void openSheet(qint64 id) { async::spawn(screen->actions(id), QStringLiteral("test sheet")); }
};

TEST_F(ServicesScreenTest, TheListShowsTheHotelsServicesWithTheirLinesAndFirstPictures)
{
    open();
    EXPECT_EQ(calls(QStringLiteral("services")), 1);
    EXPECT_EQ(screen->page()->state(), SectionPage::State::Content);
    const ServicesScreenState& s = *screen->state();
    ASSERT_EQ(s.services().size(), 4) << "only the session's hotel";
    EXPECT_EQ(s.currency(), hotel.company(12)->currency);
    EXPECT_TRUE(s.rooms().contains(QStringLiteral("101")));
    EXPECT_FALSE(s.rooms().contains(QStringLiteral("000"))) << "demo rooms are not offered";

    QWidget* transfer = row(1);
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->accessibleName(), "Airport transfer");
    EXPECT_EQ(transfer->accessibleDescription(),
              ServicesScreen::subtitle(L10n(QStringLiteral("en")), s.services()[0], s.currency()));
    // The expectation above is built with subtitle() itself, so on its own it would pass with a
    // wrong line; this one spells the ending out.
    EXPECT_TRUE(transfer->accessibleDescription().endsWith(QString::fromUtf8(" \u00B7 With date and time \u00B7 max 2")));
    // Only the first of the two pictures is asked for.
    auto* thumb = transfer->findChild<menu_parts::Thumb*>();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->path(), "/storage/services/12/transfer.png");
    auto* laundry = row(4)->findChild<menu_parts::Thumb*>();
    EXPECT_TRUE(laundry->path().isEmpty());
    EXPECT_FALSE(laundry->showsImage());
    // A service that is off: its switch off, its name muted.
    EXPECT_FALSE(switchOf(3)->isChecked());
    EXPECT_TRUE(switchOf(1)->isChecked());
}

TEST_F(ServicesScreenTest, TheFirstPictureLoadsAndOneThatCannotBeHadLeavesTheQuietBox)
{
    // The image store and the image source are shared beyond this test. Both are connected before
    // open, so that the rows find them when they ask for their pictures.
    images::appImages().setApi(&state->api());
    ui::setImageSource(&images::appImageSource());
    // Put back however the test ends: the next test's session is another.
    const auto restore = qScopeGuard([] {
        ui::setImageSource(nullptr);
        images::appImages().setApi(nullptr);
    });
    sampleService(4)->images = {QStringLiteral("/storage/services/12/missing.png")};
    open();
    auto* transfer = row(1)->findChild<menu_parts::Thumb*>();
    auto* laundry = row(4)->findChild<menu_parts::Thumb*>();
    EXPECT_TRUE(test::waitUntil([&] { return transfer->showsImage(); }));
    // Waits for the failing fetch to end too. Without it the check below could pass just because
    // the answer had not come yet.
    ASSERT_TRUE(settled());
    EXPECT_EQ(laundry->path(), "/storage/services/12/missing.png");
    EXPECT_FALSE(laundry->showsImage());
    bool second = false;
    for (const test::Request& r : server.requests())
        second = second || r.path.endsWith(QLatin1String("transfer-2.png"));
    EXPECT_FALSE(second) << "only the first picture is fetched";
}

TEST_F(ServicesScreenTest, NoServicesShowsTheEmptyState)
{
    // Takes away the services of hotel 12 only. Any that belong to other hotels stay in the sample
    // data and must not fill the list.
    std::erase_if(hotel.services(), [](const sample::ServiceRow& r) { return r.companyId == 12; });
    open();
    // The empty state is an item of the list itself, so the count is 1 and not 0.
    ASSERT_EQ(screen->list()->count(), 1);
    auto* empty = qobject_cast<EmptyState*>(screen->list()->builtWidget(0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), shelltest::englishText("services_empty"));
    EXPECT_EQ(empty->body(), shelltest::englishText("services_empty_hint"));
}

TEST_F(ServicesScreenTest, AFailedLoadShowsTheFailureUntilALoadSucceeds)
{
    // The scripted 500 answers one request, the one open makes. The retry below gets the sample
    // hotel's own answer and so succeeds.
    server.script(QStringLiteral("services"), test::Answer::empty(500));
    open();
    EXPECT_EQ(screen->page()->state(), SectionPage::State::Failed);
    EXPECT_EQ(screen->page()->failureView()->body(), shelltest::englishText("err_http_500"));
    auto* retry = qobject_cast<QPushButton*>(screen->page()->failureView()->action());
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->page()->state() == SectionPage::State::Content; }));
    EXPECT_EQ(screen->state()->services().size(), 4);
}

TEST_F(ServicesScreenTest, AnOlderLoadsAnswerThatComesLastIsDropped)
{
    open();
    // The answer is told apart by its content: one service with the id 99, where the sample hotel
    // has four. If the late answer were taken, the list would shrink to that one.
    server.script(QStringLiteral("services"),
                  test::Answer::json(Json{{"services", Json::array({Json{{"id", 99}, {"name", "Old"}}})}}).after(800));
    auto slow = screen->state()->load();
    // The slow request has to reach the server first, as the second after the one from open.
    // Otherwise the newer load could take the delayed answer, and the order under test would be
    // turned round.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("services"), 2));
    test::await(screen->state()->load());
    // Goes past the 800 of delay; only then is the old load awaited to its end, so its answer has
    // surely come when the list is checked.
    advance(900);
    test::await(std::move(slow));
    EXPECT_EQ(screen->state()->services().size(), 4);
    EXPECT_EQ(screen->state()->service(99), nullptr);
}

TEST_F(ServicesScreenTest, ASwitchSendsItsStatusAndDoesNotReload)
{
    open();
    struct Case {
        qint64 id;
        bool on;
        int statusId;
    };
    // Both directions: service 1 starts on and goes off, service 3 starts off and goes on. The
    // status sent is 1 for on and 2 for off, not a flag.
    for (const Case c : {Case{1, false, 2}, Case{3, true, 1}}) {
        SCOPED_TRACE(c.id);
        switchOf(c.id)->click();
        // Checked before settled(), while the answer is still to come: the new position is shown
        // without waiting for the server.
        EXPECT_EQ(shownOn(c.id), c.on) << "shown at once";
        ASSERT_TRUE(settled());
        const auto sent = ops("updateService");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().json(), (Json{{"op", "updateService"}, {"id", c.id}, {"statusId", c.statusId}}));
        EXPECT_EQ(sampleService(c.id)->on, c.on);
        EXPECT_EQ(switchOf(c.id)->isChecked(), c.on);
    }
    EXPECT_EQ(calls(QStringLiteral("services")), 1);
}

TEST_F(ServicesScreenTest, OneChangePerServiceAndARefusalPutsBackThePositionFromBefore)
{
    open();
    // One refusal, held back by 500, for the first change to reach the server. It leaves time for
    // the second tap and for service 4, whose request gets the sample hotel's answer.
    server.script(QStringLiteral("cabinet"),
                  test::Answer::json({{"status", "error"}, {"message", "Not now"}}).after(500));
    switchOf(1)->click(); // off, on its way
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("cabinet"), 1));
    EXPECT_TRUE(screen->state()->switching(1));
    // A second tap while the first is on its way is ignored: nothing sent,
    // the switch keeps the position on its way.
    switchOf(1)->click();
    EXPECT_FALSE(shownOn(1));
    EXPECT_FALSE(switchOf(1)->isChecked());
    // Another service is independent.
    switchOf(4)->click();
    // Two requests in all: the first change of service 1 and that of service 4. The ignored tap
    // would have made it three.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("cabinet"), 2));
    advance(600);
    ASSERT_TRUE(settled());
    EXPECT_EQ(ops("updateService").size(), 2u);
    // The refusal brings back on, the position from before (the service 4
    // change went through).
    EXPECT_TRUE(shownOn(1));
    EXPECT_TRUE(switchOf(1)->isChecked());
    EXPECT_FALSE(screen->state()->switching(1));
    EXPECT_TRUE(snackIsError());
    EXPECT_EQ(snackText(), "Not now");
    EXPECT_FALSE(shownOn(4));
    EXPECT_FALSE(sampleService(4)->on);

    // Refused again from the other side: still the position from before.
    server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "error"}}));
    // Starts off, where service 1 started on. Each script covers one request, so it is set again
    // before the second press; a position remembered wrongly after the first refusal would show in
    // that second round.
    switchOf(3)->click();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shownOn(3));
    server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "error"}}));
    switchOf(3)->click();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shownOn(3)) << "never left inverted";
    EXPECT_EQ(calls(QStringLiteral("services")), 1) << "a switch reloads nothing";
}

// The list rebinds rows in place as services change: a screen reader's
// Press opens the sheet of the service the row shows there and then, as a
// click does, not a moment later, when the row may show another service.
// The row's switch stays a control of its own inside it, and asks.
TEST_F(ServicesScreenTest, AScreenReadersPressOpensTheServiceTheRowShowsAtOnceAndItsSwitchStaysReachable)
{
    open();
    QWidget* massage = row(2);
    ASSERT_NE(massage, nullptr);
    ui::Switch* toggle = switchOf(2);
    EXPECT_TRUE(test::readsAsButton(massage, "Massage, 60 minutes", {toggle}));
    const ServicesScreenState& s = *screen->state();
    EXPECT_EQ(massage->accessibleDescription(),
              ServicesScreen::subtitle(L10n(QStringLiteral("en")), *s.service(2), s.currency()));
    EXPECT_TRUE(test::readsAsSwitch(toggle, "Available to guests, Massage, 60 minutes", true));
    ASSERT_TRUE(test::takeAccessibleAction(toggle, QAccessibleActionInterface::toggleAction()));
    EXPECT_FALSE(shownOn(2)) << "the switch's Toggle asks the list";
    ASSERT_TRUE(settled());
    ASSERT_FALSE(ops("updateService").empty());
    EXPECT_EQ(ops("updateService").back().json(), (Json{{"op", "updateService"}, {"id", 2}, {"statusId", 2}}));

    massage = row(2);
    ASSERT_TRUE(test::takeAccessibleAction(massage, QAccessibleActionInterface::pressAction()));
    // Looked at directly after the Press, with no waiting. A waitUntil here would also pass for a
    // sheet that opens a moment later.
    ASSERT_NE(openFrame(), nullptr) << "opened by the Press itself";
    auto* sheet = openFrame()->findChild<QWidget*>(QStringLiteral("actionSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->accessibleName(), "Massage, 60 minutes");
    openFrame()->dismiss();
    ASSERT_TRUE(settled());
}

TEST_F(ServicesScreenTest, TheSheetOffersEditTranslationsAndDelete)
{
    open();
    openSheet(2);
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    QStringList codes;
    // Takes the code from the button's object name: the prefix "sheetAction_" has 12 characters,
    // so "sheetAction_edit" gives "edit". The comparison below fixes the order of the actions as
    // well as their set.
    for (auto* b : openFrame()->findChildren<QAbstractButton*>())
        if (b->objectName().startsWith(QLatin1String("sheetAction_")))
            codes << b->objectName().mid(12);
    EXPECT_EQ(codes, (QStringList{"edit", "tr", "del"}));
    choose(QStringLiteral("tr"));
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<TranslationsPage*>(nav->top()) != nullptr; }));
    auto* tr = qobject_cast<TranslationsPage*>(nav->top());
    EXPECT_EQ(tr->state()->type(), "service");
    EXPECT_EQ(tr->state()->id(), 2);
    EXPECT_TRUE(tr->showsDescriptions());
    ASSERT_TRUE(settled());
    tr->finish();
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() == screen; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls(QStringLiteral("services")), 1) << "closing the translations reloads nothing";
}

TEST_F(ServicesScreenTest, DeletingAsksFirstThenReloads)
{
    open();
    // Cancelled: nothing sent.
    openSheet(4);
    choose(QStringLiteral("del"));
    answerConfirm(false);
    EXPECT_TRUE(ops("delService").empty());

    openSheet(4);
    choose(QStringLiteral("del"));
    // Waits for the button and not just for an open frame, since the action sheet is a frame too
    // and may still be closing.
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() && openFrame()->findChild<QPushButton*>("confirmOk"); }));
    // The service's name is the question's body.
    bool named = false;
    for (auto* text : openFrame()->findChildren<QLabel*>())
        named = named || text->text() == QLatin1String("Laundry");
    for (auto* text : openFrame()->findChildren<TextView*>())
        named = named || text->text() == QLatin1String("Laundry");
    EXPECT_TRUE(named);
    answerConfirm(true);
    ASSERT_EQ(ops("delService").size(), 1u);
    EXPECT_EQ(ops("delService")[0].json(), (Json{{"op", "delService"}, {"id", 4}}));
    EXPECT_EQ(calls(QStringLiteral("services")), 2);
    EXPECT_EQ(screen->state()->services().size(), 3);
    EXPECT_EQ(sampleService(4), nullptr);

    // Refused: an error snack, the list as it was, no reload.
    server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "error"}, {"message", "In use"}}));
    openSheet(3);
    choose(QStringLiteral("del"));
    answerConfirm(true);
    EXPECT_EQ(snackText(), "In use");
    EXPECT_EQ(calls(QStringLiteral("services")), 2);
    EXPECT_EQ(screen->state()->services().size(), 3);
}

TEST_F(ServicesScreenTest, TheEditorReloadsTheListOnlyAfterASave)
{
    open();
    openSheet(2);
    choose(QStringLiteral("edit"));
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<ServiceEditPage*>(nav->top()) != nullptr; }));
    auto* page = qobject_cast<ServiceEditPage*>(nav->top());
    EXPECT_EQ(page->nameField()->text(), "Massage, 60 minutes");
    // Closes without a save, so the list has nothing new to fetch and the count stays at 1.
    page->finish();
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() == screen; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls(QStringLiteral("services")), 1);

    // The floating button opens the editor for a new service.
    screen->findChild<QAbstractButton*>(QStringLiteral("serviceAddButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<ServiceEditPage*>(nav->top()) != nullptr; }));
    page = qobject_cast<ServiceEditPage*>(nav->top());
    EXPECT_TRUE(page->nameField()->text().isEmpty());
    page->nameField()->setText(QStringLiteral("Bike rental"));
    page->priceField()->setText(QStringLiteral("15"));
    page->saveButton()->click();
    // The page closes by itself after a successful save; the list then reloads, which makes two
    // loads and five services, the new one last.
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() == screen; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls(QStringLiteral("services")), 2);
    ASSERT_EQ(screen->state()->services().size(), 5);
    EXPECT_EQ(screen->state()->services().back().name, "Bike rental");
}

} // namespace
} // namespace servicestest
