// The paid service editor: the parameters a save sends (a table), the checks
// before it, the form as it opens, what the sample hotel gets as JSON and as
// a form with photos, a refused save, and the leave guard's nine values.
#include "services_fixture.h"

#include "base/async.h"
#include "models/amounts.h"
#include "state/admin/service_edit_state.h"
#include "ui/screens/admin/service_edit_page.h"
#include "ui/widgets/discard_guard.h"
#include "ui/widgets/growing_text_edit.h"
#include "ui/widgets/room_chips_field.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/switch.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace servicestest {
namespace {

using models::HotelService;
using Values = ServiceEditState::Values;

// The service under edit in the table below. Only its id 7 shows up in what is sent: its excluded
// rooms are just 305, yet the expected bodies have 305,306 from the form's values. The request is
// built from the form, and the stored service adds only which one is changed.
HotelService transfer()
{
    HotelService s;
    s.id = 7;
    s.name = QStringLiteral("Transfer");
    s.price = 45;
    s.maxQty = 2;
    s.maxQtyRooms = {QStringLiteral("101"), QStringLiteral("102")};
    s.excludeRooms = {QStringLiteral("305")};
    return s;
}

TEST(ServiceSaveParameters, InTheTablesOrderWithTheLimitRules)
{
    // The spaces around the name and the description are there to be trimmed, and each list has
    // two rooms so that the comma between them shows. The limit keeps its default, which the last
    // two rows rely on being off: they expect max_quantity 0 and no limited rooms.
    Values base;
    base.name = QStringLiteral("  Transfer ");
    base.description = QStringLiteral(" To the airport ");
    base.price = QStringLiteral("45");
    base.exclude = {QStringLiteral("305"), QStringLiteral("306")};
    base.maxRooms = {QStringLiteral("101"), QStringLiteral("102")};
    struct Case {
        const char* name;
        std::function<void(Values&)> change;
        bool editing;
        // Compared as text, so the order of the keys and the type of each value count too: the
        // price goes as a string, the maximum as a number.
        const char* json; // the parameters, as sent
    };
    // The switch decides before the fields do. Off, a maximum of 3 with rooms 101 and 102 goes out
    // as 0 and an empty string; on, the rooms are sent even when the maximum can't be read. An
    // empty maximum and "3x" both give 0, so "3x" is not cut down to 3. An empty price gives "0",
    // and " 12,50 " is trimmed, read with its comma as the decimal point and written as "12.5".
    const Case cases[] = {
        {"limit on", [](Values& v) { v.limit = true; v.max = QStringLiteral("3"); v.withDate = true; }, true,
         R"({"edit-service":7,"service":"Transfer","description":"To the airport","price":"45","from_time":true,"max_quantity":3,"max_qty_rooms":"101,102","room_ids":"305,306"})"},
        {"limit off whatever the hidden fields hold", [](Values& v) { v.limit = false; v.max = QStringLiteral("3"); },
         true,
         R"({"edit-service":7,"service":"Transfer","description":"To the airport","price":"45","from_time":false,"max_quantity":0,"max_qty_rooms":"","room_ids":"305,306"})"},
        {"limit on with an empty maximum", [](Values& v) { v.limit = true; v.max = QString(); }, false,
         R"({"service":"Transfer","description":"To the airport","price":"45","from_time":false,"max_quantity":0,"max_qty_rooms":"101,102","room_ids":"305,306"})"},
        {"a maximum that is not a number", [](Values& v) { v.limit = true; v.max = QStringLiteral("3x"); }, false,
         R"({"service":"Transfer","description":"To the airport","price":"45","from_time":false,"max_quantity":0,"max_qty_rooms":"101,102","room_ids":"305,306"})"},
        {"an empty price", [](Values& v) { v.price = QString(); }, false,
         R"({"service":"Transfer","description":"To the airport","price":"0","from_time":false,"max_quantity":0,"max_qty_rooms":"","room_ids":"305,306"})"},
        {"a comma as the decimal point", [](Values& v) { v.price = QStringLiteral(" 12,50 "); }, false,
         R"({"service":"Transfer","description":"To the airport","price":"12.5","from_time":false,"max_quantity":0,"max_qty_rooms":"","room_ids":"305,306"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values v = base;
        c.change(v);
        EXPECT_TRUE(ServiceEditState::check(v).isEmpty());
        // With a service the result is an edit and carries its id under "edit-service"; with
        // nullopt it is "add-service" and has no such key.
        const auto req = ServiceEditState::request(c.editing ? std::optional(transfer()) : std::nullopt, v);
        ASSERT_TRUE(req);
        EXPECT_EQ(req->first, c.editing ? "edit-service" : "add-service");
        EXPECT_EQ(models::dumpJson(req->second), c.json);
    }
}

TEST(ServiceSaveParameters, TheChecksBeforeASave)
{
    struct Case {
        const char* name;
        const char* price;
        const char* key;
    };
    // The row with no name and the price "x" has two errors and expects the name's, which fixes
    // the order of the checks. "1,2.3" fails because the comma counts as a decimal point, which
    // makes two of them. An empty price passes, as a price of 0 in the table above.
    const Case cases[] = {
        {"Spa", "10", ""},      {"  ", "10", "name_required"}, {"Spa", "1.2.3", "price_invalid"},
        {"Spa", "1,2.3", "price_invalid"}, {"", "x", "name_required"}, {"Spa", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.price);
        Values v;
        v.name = QString::fromUtf8(c.name);
        v.price = QString::fromUtf8(c.price);
        EXPECT_EQ(ServiceEditState::check(v), QString::fromUtf8(c.key));
        // The request doesn't look at the name: with "  " and "10" it is still built, and it is
        // missing only where the price can't be parsed. So a save has to call check first to catch
        // an empty name.
        EXPECT_EQ(ServiceEditState::request(std::nullopt, v).has_value(), models::parsePrice(v.price).has_value());
    }
}

// Runs one editor at a time in a navigator window. open pushes the page and starts a coroutine
// that waits for it to close, save presses the button and waits for the outcome, and the tests
// then read the requests, the sample hotel, closed and result.
class ServiceEditTest : public ServicesTest {
protected:
    ui::Navigator* nav = nullptr;
    QPointer<ServiceEditPage> page;
    QVariant result;
    bool closed = false;

    void open(std::optional<HotelService> service)
    {
        closed = false;
        result = QVariant();
        nav = navigatorWindow();
        page = new ServiceEditPage(*state, std::move(service),
                                   {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("305")},
                                   QStringLiteral("EUR"), nav);
        // The lambda captures nothing and takes all it needs as parameters. A coroutine copies its
        // parameters into its own frame, but captures stay in the lambda object, which is gone
        // when open returns, while the page is still open. The two out pointers lead to members of
        // the fixture for the same reason.
        auto pushed = [](ui::Navigator* nav, ServiceEditPage* page, QVariant* out, bool* done) -> QCoro::Task<> {
            *out = co_await nav->push(page);
            *done = true;
        };
        async::spawn(pushed(nav, page, &result, &closed), QStringLiteral("test editor"));
        ASSERT_TRUE(settled());
    }
    // The sample hotel's service as the server holds it now.
    HotelService stored(int id)
    {
        sample::ServiceRow* r = sampleService(id);
        HotelService s;
        s.id = r->id;
        s.name = r->name;
        s.description = r->description;
        s.price = r->price;
        s.maxQty = r->maxQty;
        s.on = r->on;
        s.withDate = r->withDate;
        for (const QString& room : r->maxQtyRooms)
            s.maxQtyRooms << room;
        for (const QString& room : r->excludeRooms)
            s.excludeRooms << room;
        for (const QString& image : r->images)
            s.images << image;
        return s;
    }
    void save()
    {
        page->saveButton()->click();
        ASSERT_TRUE(settled());
    }
};

TEST_F(ServiceEditTest, AServiceWithALimitOpensWithItsNumberAndRooms)
{
    open(stored(1));
    EXPECT_EQ(page->appBar()->title(), shelltest::englishText("service_edit"));
    EXPECT_EQ(page->nameField()->text(), "Airport transfer");
    EXPECT_EQ(page->priceField()->text(), "45");
    EXPECT_TRUE(page->limitSwitch()->isChecked());
    // isVisibleTo tells whether the box would show if the page did, so the answer does not hang on
    // the window being on screen.
    EXPECT_TRUE(page->limitBox()->isVisibleTo(page));
    EXPECT_EQ(page->maxField()->text(), "2");
    EXPECT_EQ(page->limitRooms()->selected(), (QStringList{"101", "102"}));
    EXPECT_TRUE(page->dateSwitch()->isChecked());
    // Filling the form from the service must not count as an edit, or leaving an untouched page
    // would ask.
    EXPECT_TRUE(page->guard()->isClean());

    // Switching the limit off hides its fields and keeps what they hold.
    page->limitSwitch()->click();
    EXPECT_FALSE(page->limitBox()->isVisibleTo(page));
    // The 2 stays in the state for when the limit is switched on again. It is not sent meanwhile,
    // because the request writes 0 while the limit is off.
    EXPECT_EQ(page->state()->values().max, "2");
}

TEST_F(ServiceEditTest, ANewServiceOpensEmptyWithoutALimit)
{
    open(std::nullopt);
    EXPECT_EQ(page->appBar()->title(), shelltest::englishText("service_add"));
    EXPECT_FALSE(page->limitSwitch()->isChecked());
    EXPECT_FALSE(page->limitBox()->isVisibleTo(page));
    EXPECT_EQ(page->maxField()->text(), "0");
    EXPECT_TRUE(page->priceField()->text().isEmpty());
    page->limitSwitch()->click();
    EXPECT_TRUE(page->limitBox()->isVisibleTo(page));
}

TEST_F(ServiceEditTest, ASaveWithoutPhotosGoesAsJsonAndClosesWithTrue)
{
    open(stored(3)); // late check-out: limit 1, room 305 excluded, off
    page->limitSwitch()->click();
    page->priceField()->setText(QStringLiteral("30,5"));
    save();
    const auto sent = ops("edit-service");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].parts());
    // The operation's name comes first under "op", followed by the parameters in the order of the
    // table test. Room 305, which the test leaves as it was, is sent back as well: a save writes
    // the whole service and not only what changed.
    EXPECT_EQ(sent[0].body,
              R"({"op":"edit-service","edit-service":3,"service":"Late check-out until 16:00","description":"","price":"30.5","from_time":false,"max_quantity":0,"max_qty_rooms":"","room_ids":"305"})");
    EXPECT_TRUE(closed);
    EXPECT_EQ(result, QVariant(true));
    EXPECT_EQ(sampleService(3)->price, 30.5);
    EXPECT_EQ(sampleService(3)->maxQty, 0);
}

// Two choices of rooms in a row, 101 and then 102: after each "Done" the
// field shows and holds its result, in its chips and in the description a
// screen reader is told, so the second choice starts from the first and the
// save keeps both. By pointer as by screen reader.
TEST_F(ServiceEditTest, TwoChoicesOfRoomsInARowAreBothShownAndSaved)
{
    struct Way {
        const char* name;
        std::function<void(QWidget*)> take; // on the field, a room's chip or "Done"
    };
    const Way ways[] = {
        {"pointer",
         [](QWidget* w) {
             // Where it is drawn, once the dialog has laid it out.
             ASSERT_TRUE(test::waitUntil([w] { return w->isVisible() && !w->rect().isEmpty(); }));
             QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
         }},
        {"screen reader", [](QWidget* w) { EXPECT_TRUE(test::takeAccessibleAction(w)); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The first way ends by saving 101, 102 and 305 in the sample hotel. Without this line the
        // second would open with both rooms already chosen.
        sampleService(3)->excludeRooms = {QStringLiteral("305")};
        open(stored(3)); // late check-out: not offered in 305
        QWidget* box = page->excludedRooms()->findChild<QWidget*>("roomChipsBox");
        ASSERT_NE(box, nullptr);
        const auto shows = [box] {
            QStringList chips;
            for (QLabel* chip : box->findChildren<QLabel*>())
                chips << chip->text();
            return chips.join(QStringLiteral(", "));
        };
        const auto told = [box] { return QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description); };
        EXPECT_EQ(told(), QStringLiteral("305"));
        // If the field showed the first answer without holding it, the second dialog would start
        // from 305 alone and the result would be 102, 305. Going through the rooms one dialog at a
        // time is what brings that out.
        for (const char* room : {"101", "102"}) {
            way.take(box);
            ASSERT_TRUE(test::waitUntil([&] { return openFrame() && openFrame()->findChild<QWidget*>("roomsDialog"); }));
            auto* chip = openFrame()->findChild<QAbstractButton*>(QStringLiteral("roomChip_") + QLatin1String(room));
            ASSERT_NE(chip, nullptr);
            way.take(chip);
            way.take(openFrame()->findChild<QPushButton*>("roomsDone"));
            ASSERT_TRUE(test::waitUntil([&] { return openFrame() == nullptr; }));
            // The dialog's answer reaches the field in a posted turn.
            test::drainPosted();
        }
        EXPECT_EQ(shows(), QStringLiteral("101, 102, 305"));
        EXPECT_EQ(told(), QStringLiteral("101, 102, 305"));
        EXPECT_EQ(page->excludedRooms()->selected(), (QStringList{"101", "102", "305"}));
        save();
        const auto sent = ops("edit-service");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().json()["room_ids"], "101,102,305");
        EXPECT_EQ(sampleService(3)->excludeRooms, (std::vector<QString>{"101", "102", "305"}));
        EXPECT_TRUE(closed);
    }
}

TEST_F(ServiceEditTest, ASaveWithPhotosGoesAsAFormLeavingFalseFlagsOut)
{
    open(std::nullopt);
    page->nameField()->setText(QStringLiteral("Picnic basket"));
    page->priceField()->setText(QStringLiteral("18"));
    page->limitSwitch()->click();
    page->maxField()->setText(QStringLiteral("4"));
    page->state()->values().maxRooms = {QStringLiteral("102")};
    page->state()->setPhotos({UploadFile{QStringLiteral("basket.jpg"), QByteArray("jpeg one")},
                              UploadFile{QStringLiteral("view.png"), QByteArray("png two")}});
    save();
    const auto sent = ops("add-service");
    ASSERT_EQ(sent.size(), 1u);
    const auto parts = sent[0].parts();
    ASSERT_TRUE(parts);
    QList<QByteArray> names;
    QMap<QByteArray, QByteArray> fields;
    QList<QByteArray> photos;
    for (const test::MultipartPart& p : *parts) {
        names << p.name;
        if (p.filename)
            photos << p.data;
        else
            fields.insert(p.name, p.data);
    }
    // The service reads a missing box as off.
    EXPECT_FALSE(names.contains("from_time"));
    EXPECT_FALSE(names.contains("edit-service"));
    EXPECT_EQ(names.count("service-images[]"), 2);
    EXPECT_EQ(photos, (QList<QByteArray>{"jpeg one", "png two"}));
    EXPECT_EQ(fields.value("service"), "Picnic basket");
    EXPECT_EQ(fields.value("price"), "18");
    EXPECT_EQ(fields.value("max_quantity"), "4");
    EXPECT_EQ(fields.value("max_qty_rooms"), "102");
    EXPECT_EQ(result, QVariant(true));
    const sample::ServiceRow& made = hotel.services().back();
    EXPECT_EQ(made.name, "Picnic basket");
    EXPECT_FALSE(made.withDate);
    EXPECT_EQ(made.maxQty, 4);
    EXPECT_EQ(made.images.size(), 2u);

    // With the date switched on, the flag goes along as "1".
    open(stored(made.id));
    page->dateSwitch()->click();
    page->state()->setPhotos({UploadFile{QStringLiteral("new.jpg"), QByteArray("jpeg three")}});
    save();
    const auto edited = ops("edit-service");
    ASSERT_EQ(edited.size(), 1u);
    const auto editedParts = edited[0].parts();
    ASSERT_TRUE(editedParts);
    bool dated = false;
    for (const test::MultipartPart& p : *editedParts)
        dated = dated || (p.name == "from_time" && p.data == "1");
    EXPECT_TRUE(dated);
    EXPECT_TRUE(hotel.services().back().withDate);
    EXPECT_EQ(hotel.services().back().images.size(), 1u) << "new photos replace the stored ones";
}

TEST_F(ServiceEditTest, AFailedCheckSendsNothingAndARefusalKeepsTheForm)
{
    open(std::nullopt);
    page->priceField()->setText(QStringLiteral("5"));
    save();
    EXPECT_EQ(snackText(), shelltest::englishText("name_required"));
    page->nameField()->setText(QStringLiteral("Spa"));
    page->priceField()->setText(QStringLiteral("1.2,3"));
    save();
    EXPECT_EQ(snackText(), shelltest::englishText("price_invalid"));
    EXPECT_EQ(calls(QStringLiteral("cabinet")), 0);

    page->priceField()->setText(QStringLiteral("5"));
    // The refusal is held back by 300 so that the form can be looked at while the save is on its
    // way; advance(400) below goes past it. The answer is used up by one request, and the save at
    // the end reaches the sample hotel.
    server.script(QStringLiteral("cabinet"),
                  test::Answer::json({{"status", "error"}, {"message", "Too many services"}}).after(300));
    // Not through save(), which would return only after the answer, with the button and the
    // progress bar back as they were.
    page->saveButton()->click();
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("cabinet"), 1));
    EXPECT_TRUE(page->state()->saving());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    EXPECT_TRUE(page->progress()->isVisibleTo(page));
    advance(400);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(closed);
    EXPECT_EQ(snackText(), "Too many services");
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_FALSE(page->progress()->isVisibleTo(page));
    EXPECT_EQ(page->nameField()->text(), "Spa");
    // Saved again, it goes through.
    save();
    EXPECT_TRUE(closed);
}

TEST_F(ServiceEditTest, TheGuardWatchesEachOfTheNineValues)
{
    // Each new value differs from what service 1 holds, such as 9 against its price of 45 and its
    // maximum of 2. The rooms are written into the state with no widget involved, so the guard has
    // to compare the values themselves when asked and can't rely on the fields' signals.
    const std::pair<const char*, std::function<void(ServiceEditPage&)>> edits[] = {
        {"name", [](ServiceEditPage& p) { p.nameField()->setText(QStringLiteral("X")); }},
        {"description", [](ServiceEditPage& p) { p.descriptionField()->setPlainText(QStringLiteral("X")); }},
        {"price", [](ServiceEditPage& p) { p.priceField()->setText(QStringLiteral("9")); }},
        {"maximum", [](ServiceEditPage& p) { p.maxField()->setText(QStringLiteral("9")); }},
        {"with date", [](ServiceEditPage& p) { p.dateSwitch()->click(); }},
        {"limit", [](ServiceEditPage& p) { p.limitSwitch()->click(); }},
        {"excluded rooms", [](ServiceEditPage& p) { p.state()->values().exclude = {QStringLiteral("101")}; }},
        {"limited rooms", [](ServiceEditPage& p) { p.state()->values().maxRooms = {QStringLiteral("305")}; }},
        {"photos", [](ServiceEditPage& p) { p.state()->setPhotos({UploadFile{QStringLiteral("a.jpg"), "a"}}); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // A new editor for each row: on a shared one the first edit would keep the guard unclean
        // and hide a value it misses.
        open(stored(1));
        ASSERT_TRUE(page->guard()->isClean());
        edit(*page);
        EXPECT_FALSE(page->guard()->isClean());
        page->finish();
        ASSERT_TRUE(settled());
    }
    // Leaving with an edit asks; a save closes without asking.
    open(stored(1));
    page->nameField()->setText(QStringLiteral("Shuttle"));
    // The way back that goes through the guard. With the question open the page stays, so closed
    // is still false and settled() still returns.
    page->requestBack();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(page->guard()->isAsking());
    EXPECT_FALSE(closed);
}

} // namespace
} // namespace servicestest
