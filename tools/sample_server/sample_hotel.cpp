/*
 * Builds an in-memory hotel out of sample rows and hooks it up to the fake server as the default
 * answers of its actions. The constructor first fills the tables, most times being counted from
 * the moment of the start, and then calls the serve...() methods. A handler registered through
 * onSignedIn() runs only after authorise() has turned the bearer token into a session; one
 * registered through onOpen() gets the request unchecked. Sessions are kept by token, and
 * closeSession() also ends the web-socket links opened with that token. Rows refer to each other
 * by plain ids that nothing here verifies, so related tables have to be changed together.
 */
#include "sample_hotel.h"

#include "platform/clock.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <chrono>

namespace sample {

namespace {

// Gives UTC text of fixed width with milliseconds: 0 becomes "1970-01-01T00:00:00.000Z".
QString isoAt(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Goes through platform::Clock::current() rather than the system clock, so the sample times follow
// whichever clock is installed. isoAt() takes the result as milliseconds since 1970, so that clock
// has to count from there.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::current().now().time_since_epoch())
        .count();
}

} // namespace

SampleHotel::~SampleHotel() = default;

// Keeps only a reference to the server, and the handlers registered from here capture this object.
// It must therefore stay alive and at the same address for as long as the server may call them.
SampleHotel::SampleHotel(test::FakeServer& server) : m_server(server)
{
    // The order counts: openSession() puts each new session into the first company. Most rows
    // below belong to 12; 14 has two rooms and one device.
    m_companies = {
        {12, "Seaside Inn", "seaside-inn", "en", "Europe/Lisbon", "EUR"},
        {14, "Harbour Lodge", "harbour-lodge", "en", "Europe/Lisbon", "EUR"},
    };
    // The plan ends two and a half days after the server started, so that the
    // access banner counts 2 days left for the first half day of a run.
    m_plan = {3, "Business", QString::fromUtf8("Бизнес"), false, true, true, nowMs() + 60 * 3'600'000LL, false};
    // The offer with id 3 repeats the id and names of m_plan above, so the two have to be changed
    // together. Premium and Flex pass nullopt where Start and Business give 5 and 40, so the
    // sample has offers both with and without that value.
    m_subscription.offers = {
        {1, "Start", QString::fromUtf8("Старт"), 19, 5},
        {3, "Business", QString::fromUtf8("Бизнес"), 49, 40},
        {5, "Premium", QString::fromUtf8("Премиум"), 89, std::nullopt},
        {7, "Flex", QString::fromUtf8("Гибкий"), 0, std::nullopt, true, 2.5},
    };
    m_subscription.periods = {{1, 0}, {3, 10}, {6, 15}, {12, 25}};
    m_subscription.renewal = true;
    m_subscription.description = "Guest requests, orders, chat with translation and file messages.";
    m_subscription.descriptionRu = QString::fromUtf8("Заявки гостей, заказы, чат с переводом и файлами.");
    // The balance is not computed here, but the numbers agree: aiFreeLeft 1.2 plus aiPaidLeft 2
    // makes 3.2.
    m_subscription.aiBalance = 3.2;
    m_subscription.aiSpentMonth = 6.8;
    m_subscription.aiFree = 5;
    m_subscription.aiFreeLeft = 1.2;
    m_subscription.aiPaidLeft = 2;
    m_subscription.aiPacks = {5, 10, 20};
    m_subscription.storageUsedMb = 812.44;
    m_subscription.storageMaxMb = 1000;
    m_subscription.storagePacks = {{1000, 3}, {2500, 6}};
    m_subscription.promoCode = "WELCOME10";
    m_subscription.hotelPrices = {{14, 19}};
    m_terms = {"We now keep guests' chat transcripts for 90 days instead of 30, and explain how guests can ask "
               "for theirs to be deleted.",
               m_server.origin() + QStringLiteral("/storage/terms.html")};
    // The path has to match the end of the address in m_terms. That address starts with the
    // server's origin because the port may be known only once the server listens.
    m_server.putFile(QStringLiteral("/storage/terms.html"),
                     "<!doctype html><meta charset=utf-8><title>Terms of service</title>"
                     "<h1>Terms of service</h1><p>Guests' chat transcripts are kept for 90 days.</p>",
                     "text/html; charset=utf-8");
    // Every sample user signs in with the password "sample".
    m_staff = {
        {1, "Olivia Owner", "owner@seaside.example", 1, "en",
         {"chats", "requests", "orders", "menu", "rooms", "stats", "settings", "plan", "reviews", "tips"}, "sample",
         {}, true},
        {2, "Ravi Reception", "desk@seaside.example", 2, "en", {"chats", "requests", "orders", "rooms", "reviews"},
         "sample", {}, true},
        {3, "Kim Kitchen", "kitchen@seaside.example", 3, "en", {"orders", "menu"}, "sample", {}, true},
        // Has not yet accepted the changed terms of service.
        {4, "Nadia Nights", "night@seaside.example", 2, "en", {"chats", "requests", "orders", "rooms"}, "sample", {},
         false},
        {5, "Bruno Bar", "bar@seaside.example", 4, "pt", {"orders", "menu"}, "sample", {}, true},
        {6, QString::fromUtf8("Hana Housekeeping"), "rooms@seaside.example", 5, "uk", {"requests"}, "sample", {}, true},
        // Switched off by the owner: cannot sign in.
        {7, "Marco Maintenance", "repairs@seaside.example", 6, "it", {"requests"}, "sample", {}, true, false},
    };

    // The reception's day in the first hotel: three conversations (one of
    // them a guest's own chat beside the room's shared one), open requests
    // and orders. Times lie in the hour before the server started.
    const qint64 start = nowMs() - 3'600'000;
    // A conversation is identified by room number and guest key together. Room 101 appears twice:
    // with an empty key for the room's shared chat, and with "g-anna" for Anna's own.
    m_chats = {
        {12, 101, 501, "101", "101", "", "en", 1},
        {12, 101, 501, "101", QString::fromUtf8("101 \u00B7 Anna"), "g-anna", "de", 2},
        {12, 204, 504, "204", "204", "", "fr", 0},
        {12, 305, 505, "305", QString::fromUtf8("305 \u00B7 Omar"), "g-omar", "ar", 1},
    };
    // Each message finds its chat by room number and guest key. The second text is a translation,
    // into English for a guest's message and into the guest's language for a staff answer; it is
    // empty when there is none. Ids do not follow time: 4005 lies 11 minutes after start, 4006
    // only 5.
    m_messages = {
        {4001, 101, "", "guest", "Could we get two more towels?", "", "", isoAt(start)},
        {4002, 101, "", "staff", "Of course, they are on their way.", "", "", isoAt(start + 60'000)},
        {4003, 101, "", "guest", "Thank you!", "", "", isoAt(start + 120'000)},
        {4004, 101, "g-anna", "guest", "Ist das Fr\u00FChst\u00FCck inklusive?", "Is breakfast included?", "",
         isoAt(start + 600'000)},
        {4005, 101, "g-anna", "guest", "Bis wann?", "Until when?", "", isoAt(start + 660'000)},
        {4006, 204, "", "guest", "The air conditioning is loud.", "", "", isoAt(start + 300'000)},
        {4007, 204, "", "staff", "A technician will come by at 3 pm.", "", "", isoAt(start + 360'000)},
        {4008, 101, "", "guest", "", "", kPoolPicture, isoAt(start + 700'000)},
        {4009, 101, "", "guest", "Is the pool open this late? www.seaside.example/pool", "", "", isoAt(start + 710'000)},
        {4010, 204, "", "staff", "Here is your invoice.", "", kInvoicePdf, isoAt(start + 420'000)},
        {4011, 305, "g-omar", "guest", QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627\u060C \u0647\u0644 \u064A\u0645\u0643\u0646\u0646\u064A \u0627\u0644\u062D\u0635\u0648\u0644 \u0639\u0644\u0649 \u0645\u0646\u0627\u0634\u0641 \u0625\u0636\u0627\u0641\u064A\u0629\u061F"),
         "Hello, could I get extra towels?", "", isoAt(start + 1'000'000)},
        {4012, 305, "g-omar", "staff", "Of course, right away.",
         QString::fromUtf8("\u0628\u0627\u0644\u062A\u0623\u0643\u064A\u062F\u060C \u0639\u0644\u0649 \u0627\u0644\u0641\u0648\u0631."), "",
         isoAt(start + 1'060'000)},
        {4013, 305, "g-omar", "guest", QString::fromUtf8("\u0634\u0643\u0631\u0627\u064B \u062C\u0632\u064A\u0644\u0627\u064B"),
         "Thank you very much", "", isoAt(start + 1'080'000)},
    };
    // These come 15, 20 and 25 minutes after start. 501 and 504 are ids from m_rooms, not room
    // numbers, and "g-anna" ties the taxi request to Anna's own chat.
    m_requests = {
        {201, 12, 9, 1, "", "101", "101", "Please clean the room after 2 pm.", "", 501, false, false,
         isoAt(start + 900'000), ""},
        {202, 12, 7, 2, "", "204", "204", "The shower drains slowly.", "", 504, true, false, isoAt(start + 1'200'000), ""},
        {203, 12, 8, 1, "", "101", QString::fromUtf8("101 \u00B7 Anna"), "A taxi to the airport at 6 am.", "g-anna", 501, false, false, isoAt(start + 1'500'000), ""},
    };
    // A day of finished orders, enough for more than one page, then one
    // open order with a line in every status.
    for (int i = 36; i >= 1; --i) {
        // Counting down puts the oldest first: i = 36 lies 36 times 25 minutes, or 15 hours,
        // before start, and i = 1 lies 25 minutes before it. The ids rise with time from 6964 to
        // 6999, just below the open order's 7000.
        OrderRow past = sampleOrder(i, isoAt(start - i * 1'500'000));
        past.id = QString::number(7000 - i);
        // Orders 9, 18, 27 and 36 get status 9 on every line, the other 32 get status 4.
        const int status = i % 9 == 0 ? 9 : 4;
        for (OrderLineRow& line : past.lines)
            line.status = status;
        // Gives some orders lines of differing status: for i = 7, 14, 21, 28 and 35 the last line
        // becomes 6, unless it is the only one. None of these is a multiple of 9, so the mix is
        // always 4 with 6.
        if (i % 7 == 0 && past.lines.size() > 1)
            past.lines.back().status = 6;
        // Has to follow the last status change and come before push_back(), which stores a copy
        // that later changes to this row would not reach.
        settleOrder(past);
        m_orders.push_back(past);
    }
    // The second value of each line is its status: 1, 2, 4, 6 and 9. The order is dated 30 minutes
    // after start and added last, which keeps m_orders in order of time.
    OrderRow open;
    open.id = QStringLiteral("7000");
    open.companyId = 12;
    open.title = QStringLiteral("204");
    open.note = QStringLiteral("No onions, please.");
    open.at = isoAt(start + 1'800'000);
    open.lines = {
        {0, 1, "Club sandwich", "menu", "No onions", 1, 14.5},
        {0, 2, "Fresh orange juice", "drink", "", 1.5, 6.0},
        {0, 4, "Sparkling water", "drink", "0.75 l", 2, 4.5},
        {0, 6, "Tiramisu", "menu", "", 1, 7.5},
        {0, 9, "Espresso", "drink", "", 2, 3.2},
    };
    settleOrder(open);
    m_orders.push_back(open);

    // The airport transfer (paid service 1) is translated into German and
    // French, the breakfast category (1) into German; the guest page's
    // button 1 has a Russian label.
    m_translations[{12, "service", 1}] = {
        {"de", {"Flughafentransfer", QString::fromUtf8("Abholung am Flughafen, bis zu drei Koffer.")}},
        {"fr", {QString::fromUtf8("Transfert aéroport"), QString::fromUtf8("Prise en charge à l'aéroport.")}},
    };
    // The empty second text makes this a partial translation, unlike those of the service above,
    // which fill both texts.
    m_translations[{12, "category", 1}] = {{"de", {QString::fromUtf8("Frühstück"), ""}}};
    // Two tickets with the platform's support: one being worked on, one
    // resolved and waiting for its rating.
    m_supportTickets = {
        {301, 12, "The QR page shows the old logo", "design", "in_progress", 0, 1, isoAt(start + 900'000)},
        {302, 12, "How do I add a second language?", "translation", "resolved", 0, 0, isoAt(start + 300'000)},
    };
    // Joined to the tickets by the first number. Each ticket's time above equals that of its last
    // message here, 15 minutes after start for 301 and 5 for 302; a message added here needs the
    // ticket's time moved too.
    m_supportMessages = {
        {301, "hotel", "We changed the logo yesterday, but guests still see the old one.", isoAt(start)},
        {301, "support", "Thanks! We are clearing the cache of your page now.", isoAt(start + 900'000)},
        {302, "hotel", "Where do I switch on German for the menu?", isoAt(start + 120'000)},
        {302, "support", "Open Settings, then Languages, and tick German.", isoAt(start + 300'000)},
    };
    // Keyed by hotel and button number, then by language.
    m_buttonLabels[{12, 1}] = {{"ru", QString::fromUtf8("Дополнительные подушки")}};

    // The rooms of both hotels. The first hotel's lie in a main building and
    // two wings; one is the demo room every new hotel gets, 101 and 204 have
    // guests (whose chats and requests are above), 206 is blocked for repair.
    using Meals = std::array<std::array<QString, 2>, 3>;
    // Three pairs of from and until times, shared by the first hotel's rooms except the demo room.
    // The outermost extra braces belong to the nested std::array.
    const Meals seasideMeals = {{{"07:00", "10:30"}, {"12:30", "15:00"}, {"19:00", "22:00"}}};
    const std::vector<std::pair<QString, QString>> seasideWifi = {{"Seaside-Guest", "sunny-harbour"}};
    // Positions matter as well as ids: the lines below reach rooms by index, 0 for the demo room,
    // 1 for 101, 4 for 204 and 7 for 305. A row inserted before one of these would shift the guest
    // details onto another room. Room 103 has an empty second time and no Wi-Fi, which gives the
    // sample a room with gaps.
    m_rooms = {
        {500, 12, "000", "Demo", "", "14:00", "11:00", {}, {}, "", true},
        {501, 12, "101", "Standard", "", "14:00", "11:00", seasideMeals, seasideWifi, "", false, true, false,
         "", QString::fromUtf8("Anna Keller"), "de"},
        {502, 12, "102", "Standard", "", "14:00", "11:00", seasideMeals, seasideWifi},
        {503, 12, "103", "Standard", "", "14:00", "", seasideMeals, {}},
        {504, 12, "204", "Deluxe", "Garden", "15:00", "12:00", seasideMeals,
         {{"Seaside-Guest", "sunny-harbour"}, {"Garden-5G", "roses-in-june"}}, "", false, true, false,
         isoAt(start + 7'200'000), QString::fromUtf8("Lucie Martin"), "fr"},
        {505, 12, "205", "Deluxe", "Garden", "15:00", "12:00", seasideMeals, seasideWifi},
        {506, 12, "206", "Suite", "Garden", "15:00", "12:00", seasideMeals, seasideWifi, "", false, false, true},
        {507, 12, "305", "Sea view", "Tower", "14:00", "11:00", seasideMeals, seasideWifi},
        {508, 12, "306", "Sea view", "Tower", "14:00", "11:00", seasideMeals, seasideWifi},
        {512, 12, "412", "Penthouse", "Tower", "16:00", "12:00", seasideMeals, seasideWifi},
        {520, 14, "1", "Cabin", "", "15:00", "10:00", {}, {{"Harbour", "anchors-away"}}},
        {521, 14, "2", "Cabin", "", "15:00", "10:00", {}, {{"Harbour", "anchors-away"}}},
    };
    // Derived from the id once all the rows are in place, so that no row has to spell out its
    // path.
    for (RoomRow& r : m_rooms)
        r.path = guestPath(r.id);
    // The guests' stays: Anna came yesterday and leaves on Friday, Lucie's
    // arrival was not recorded.
    m_rooms[1].guestSince = isoAt(start - 20 * 3'600'000LL);
    // Unlike the texts from isoAt(), these two are fixed and name no time zone, so they do not
    // move with the start of the server.
    m_rooms[1].guestUntil = QStringLiteral("2026-12-18T11:00:00");
    m_rooms[4].guestUntil = QStringLiteral("2026-12-20T12:00:00");
    // Room 305's guest Omar writes in Arabic; the demo room is in use.
    m_rooms[7].occupied = true;
    m_rooms[7].guestName = QStringLiteral("Omar Haddad");
    m_rooms[7].guestLang = QStringLiteral("ar");
    m_rooms[0].occupied = true;

    // Reviews of the last weeks, more than a page of them; some rate only
    // part of the stay, some say nothing.
    static const char* const kReviewTexts[] = {
        "Lovely staff and a quiet room. The breakfast terrace is a dream.",
        "",
        "The shower was lukewarm on the second day, otherwise fine.",
        "Great view from the tower, we will come back!",
        "Room service took a while, but the food was excellent.",
    };
    // Ids from m_rooms, used in turn: review 6 is again for room 501.
    const int reviewRooms[] = {501, 504, 507, 508, 502, 512};
    for (int i = 0; i < 24; ++i) {
        ReviewRow r;
        r.id = 900 + i;
        r.companyId = 12;
        r.roomId = reviewRooms[i % 6];
        // The ratings cycle with different lengths so that the combinations vary; 0 stands for a
        // part not rated. For i = 7 the room is 504, service is 5 - 1 = 4, atmosphere 4 + 1 = 5,
        // kitchen 0 because 7 % 5 is 2, and the text is the one about the shower.
        r.service = 5 - i % 3;
        r.atmosphere = i % 4 == 1 ? 0 : 4 + i % 2;
        r.kitchen = i % 5 == 2 ? 0 : 3 + i % 3;
        r.text = QString::fromUtf8(kReviewTexts[i % 5]);
        // One review a day, from 24 days before start to 1 day before. The LL keeps the product in
        // 64 bits: 25 days in milliseconds would already overflow a 32-bit int.
        r.at = isoAt(start - (24 - i) * 86'400'000LL);
        m_reviews.push_back(r);
    }

    // The account's other devices: the owner's phone and laptop, the
    // reception's tablet and desk computer, one that never gave a name and
    // a browser of the hotel's own account.
    m_devices = {
        {1, 12, 1, "", "ios", "Olivia's iPhone", isoAt(start + 3'000'000)},
        {2, 12, 1, "", "macos", "MacBook Air", isoAt(start - 2 * 86'400'000LL)},
        {3, 12, 2, "", "android", "Reception tablet", isoAt(start + 3'300'000)},
        {4, 12, 2, "", "windows", "FRONT-DESK-PC", isoAt(start - 5 * 3'600'000LL)},
        {5, 12, 3, "", "android", "", isoAt(start - 9 * 86'400'000LL)},
        {6, 12, 0, "owner", "web", "Chrome", isoAt(start - 30 * 86'400'000LL)},
        {7, 14, 1, "", "ios", "Olivia's iPhone", isoAt(start)},
    };

    // Registration comes after all the tables are filled. Answers leave through the event loop, so
    // no request is answered from half-filled data while this constructor runs.
    serveAccounts();
    serveConfiguration();
    serveRequests();
    serveOrders();
    serveChats();
    serveLiveLinks();
    serveRooms();
    serveRoomDesk();
    serveTranslations();
    serveCheckout();
    serveSupport();
    serveMenu();
    servePlan();
    serveSettings();
    serveButtons();
    serveServices();
    serveStaff();
    serveStats();
    serveDevices();
}

// The token is checked anew for each request, so a closed session is refused from the next request
// on. The handler can count on the session's staff member and company existing. It gets a copy of
// the session, so changing that copy would not alter the stored one.
void SampleHotel::onSignedIn(const QString& action, SignedInHandler handler)
{
    m_server.on(action, [this, handler = std::move(handler)](const test::Request& request) {
        const std::optional<Session> session = authorise(request);
        if (!session)
            return test::Answer::error(401, QStringLiteral("unauthorized"));
        return handler(*session, request);
    });
}

// For actions that must work without a session; a handler that needs to know the caller has to
// call authorise() itself.
void SampleHotel::onOpen(const QString& action, test::FakeServer::Handler handler)
{
    m_server.on(action, std::move(handler));
}

// One handler is kept for each pair of platform and type; registering the same pair again replaces
// the earlier one.
void SampleHotel::onClientFrame(const QString& platform, const QString& type, FrameHandler handler)
{
    m_frameHandlers[{platform, type}] = std::move(handler);
}

std::optional<Session> SampleHotel::authorise(const test::Request& request) const
{
    const QString token = request.bearer();
    if (token.isEmpty())
        return std::nullopt;
    std::optional<Session> session = sessionFor(token);
    // A token alone is not enough, because the session holds only ids: it counts only while both
    // its staff member and its company are still in the tables.
    if (!session || !staff(session->staffId) || !company(session->companyId))
        return std::nullopt;
    return session;
}

// Does not check staffId; a session for an unknown id is stored, but authorise() then rejects it.
QString SampleHotel::openSession(int staffId)
{
    QString token;
    // Each 64-bit number is padded to 16 hex digits, 255 becoming "00000000000000ff", so the token
    // is always 64 characters long.
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
    m_sessions[token] = Session{m_nextSession++, staffId, m_companies.front().id};
    return token;
}

// The session goes first, so the token is already refused when its links are closed. An unknown
// token does no harm. The argument must not refer to a key or value inside m_sessions or
// m_linkTokens, since it is still compared after entries have been erased.
void SampleHotel::closeSession(const QString& token)
{
    m_sessions.erase(token);
    for (auto it = m_linkTokens.begin(); it != m_linkTokens.end();) {
        if (it->second == token) {
            // Codes from 4000 to 4999 are left to applications by RFC 6455. The link id is read
            // from the entry, so this has to come before the erase.
            m_server.closeLink(it->first, 4401, QStringLiteral("session ended"));
            it = m_linkTokens.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns a copy, and unlike authorise() does not look at whether the staff member and company
// exist.
std::optional<Session> SampleHotel::sessionFor(const QString& token) const
{
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return std::nullopt;
    return it->second;
}

// Points into m_staff, so changes through it reach the stored row. Adding or removing staff can
// invalidate the pointer, so it should not be kept.
Staff* SampleHotel::staffOf(const Session& session)
{
    for (Staff& s : m_staff) {
        if (s.id == session.staffId)
            return &s;
    }
    return nullptr;
}

// The read-only lookup by id, with the same limit on how long the pointer is good; nullptr when
// nobody has the id.
const Staff* SampleHotel::staff(int id) const
{
    for (const Staff& s : m_staff) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

const Company* SampleHotel::company(int id) const
{
    for (const Company& c : m_companies) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

// Uses the same format as the sample rows, so new and old times can be compared as plain text.
QString SampleHotel::nowText() const { return isoAt(nowMs()); }

} // namespace sample
