#pragma once
// A small hotel kept in memory, served through a FakeServer: the data behind
// the sample server of ./run, and a ready model for tests that want one.
// Each action the client knows gets a default handler here that answers from
// this model; tests still script or override single answers on top.
//
// The hotel is written by subject, one file each: sample_hotel_accounts.cpp
// (signing in, the user's record), sample_hotel_configuration.cpp ("cabinet"
// and uploads), sample_hotel_requests.cpp (requests), sample_hotel_orders.cpp
// (orders and their lines), sample_hotel_chats.cpp, sample_hotel_live.cpp
// (the web-socket links and the counters), sample_hotel_rooms.cpp (the rooms,
// their QR codes and printable cards), sample_hotel_room_desk.cpp (the rooms
// as the front desk follows them, and the guests' reviews),
// sample_hotel_support.cpp (support tickets), sample_hotel_translations.cpp
// (the guest offer's translations), sample_hotel_menu.cpp (the room-service
// menu), sample_hotel_buttons.cpp (the guest page's buttons),
// sample_hotel_services.cpp (paid guest services), sample_hotel_staff.cpp
// (the owner's staff accounts), sample_hotel_devices.cpp (the
// account's signed-in devices), sample_hotel_stats.cpp (the statistics and
// the tips) and sample_hotel_checkout.cpp (payments through a hosted
// checkout page); the release feed is sample_release.*. A subject's file
// defines its serve<Subject>(), called once from the constructor, which
// registers what the subject answers:
//   onSignedIn(action, handler)  an action of signed-in staff. The one place
//                                that answers 401 "unauthorized" to a request
//                                without a live session's bearer token; the
//                                handler gets that session, and keeps to its
//                                hotel (session.companyId).
//   onOpen(action, handler)      an action anyone may call (signing in).
//   onCabinet(op, handler)       one configuration operation of "cabinet".
//   onClientFrame(platform, type, handler)
//                                a frame the client sends on an authenticated
//                                link of that platform.
// Handlers read requests with the helpers of sample_hotel_params.h and check
// the whole request before they change anything (400 "bad_request" for a
// malformed body or query, as the service answers). A change the client
// learns of live goes out with pushToFeed().
// A new subject: its records beside the others below, its state and handlers
// in a section of its own in SampleHotel's private part, its sample rows in
// the constructor's story, a sample_hotel_<subject>.cpp with its serve
// function, that function in the constructor's list, and the file in
// CMakeLists.txt.
#include "fake_server.h"
#include "platform/clock.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace sample {

struct Company {
    int id = 0;
    QString name;
    QString slug;
    QString lang;
    QString timezone; // IANA name
    QString currency;
};

struct Plan {
    int id = 0;
    QString name;
    QString nameRu;
    bool trial = false;
    bool translate = false;
    bool files = false;
    std::optional<qint64> untilMs; // the end of the paid or trial period (ms since the epoch); none: open-ended
    bool expired = false;
};

// A change of the service's terms that users who have not accepted it are
// asked to accept; empty changes and url are sent as such.
struct TermsChange {
    QString changes;
    QString url;
};

// The user's notification switches ("push" of the record).
struct PushSwitches {
    bool on = true;
    bool chat = true;
    bool requests = true;
    bool orders = true;
};

struct Staff {
    int id = 0;
    QString name;
    QString email;
    int roleId = 2; // 1 owner, 2 reception, 3 kitchen, 4 bar, 5 housemaid, 6 maintenance
    QString lang;
    std::vector<QString> sections; // what the platform grants this user
    QString password = QStringLiteral("sample"); // sign-in of the sample server
    PushSwitches push;
    bool termsAccepted = true; // false: the record asks to accept changed terms
    bool on = true; // false: switched off by the owner, cannot sign in
    QString tgKey{}; // the messenger linking key; made when first shown
    int companyId = 12; // the hotel whose staff this is (the owner's: the first)
};

struct Session {
    int number = 0; // "user"."session": never 0 for a live session
    int staffId = 0;
    int companyId = 0;
};

// One conversation: a room's shared chat (no guest) or a guest's own chat.
struct ChatThread {
    int companyId = 0;
    int roomId = 0;
    int monitorId = 0;
    QString room;  // the room number
    QString title; // as the list shows it
    QString guestId;
    QString lang;
    int unread = 0;
};

struct Message {
    qint64 id = 0;
    int roomId = 0;
    QString guestId; // the conversation within the room
    QString from;    // "guest", "staff" or "ai"
    QString text;
    QString translation;
    QString file;
    QString at; // ISO-8601, UTC
};

struct GuestRequestRow {
    qint64 id = 0;
    int companyId = 0;
    int type = 9; // cleaning
    int status = 1;
    QString label;
    QString room;
    QString title;
    QString text;
    QString guestId;
    int monitorId = 0;
    bool seen = false;
    bool locked = false;
    QString at;
    QString original; // the guest's own wording; empty: the guest wrote the text as it stands
};

// One line of an order: a dish, a drink or a service, with its own status.
struct OrderLineRow {
    qint64 id = 0; // unique in the sample server; given by addOrder() when 0
    int status = 1;
    QString name;
    QString source = QStringLiteral("menu"); // "menu", "drink" or "service"
    QString options;
    double qty = 1.0;
    double price = 0.0;
};

struct OrderRow {
    QString id;
    int companyId = 0;
    QString title;
    QString note;
    // Without lines: the count and total the list shows; with lines, they
    // follow from the lines.
    int items = 1;
    double total = 0.0;
    // With lines: follows the lines (the least settled one), set by addOrder()
    // and by every change.
    int status = 1;
    QString at; // empty: the order carries no creation time
    QString forTime; // the time the guest asked for; empty: none
    std::vector<OrderLineRow> lines;
    bool seen = false;
};

// One room of a hotel: what the rooms administration lists and edits, and
// what the front desk's rooms overview shows of it (occupancy, the block,
// do not disturb, the guest).
struct RoomRow {
    int id = 0; // the room's record: the "monitor" that requests and chats name
    int companyId = 0;
    QString room; // the number, as text ("101", "A12")
    QString label; // the type ("Deluxe")
    QString building; // empty: the main building
    QString checkin; // "14:00", or empty
    QString checkout;
    std::array<std::array<QString, 2>, 3> meals; // breakfast, lunch, dinner: from and to
    std::vector<std::pair<QString, QString>> wifi; // network name and password
    QString path{}; // of the room's guest page on the service origin
    bool demo = false;
    bool occupied = false;
    bool blocked = false;
    QString dndUntil{}; // ISO-8601, UTC; empty: the guest may be disturbed
    QString guestName{}; // empty: no guest checked in
    QString guestLang{};
    QString guestSince{}; // ISO-8601, UTC; empty: not known
    QString guestUntil{}; // the day of departure as the hotel wrote it ("2026-12-18T11:00:00")
};

// A guest's review of the hotel, written from a room's guest page.
struct ReviewRow {
    qint64 id = 0;
    int companyId = 0;
    int roomId = 0; // the room's record (RoomRow::id)
    int service = 0; // ratings 1 to 5; 0: not given
    int atmosphere = 0;
    int kitchen = 0;
    QString text;
    QString at; // ISO-8601, UTC
};

// A run of the printable QR cards: each status request moves it on, until
// every card is drawn.
struct QrCardJob {
    QString id;
    int companyId = 0;
    QString mode; // a template id, or "raw" for the bare codes
    QString lang;
    int total = 0;
    int done = 0;
};

// One button of a hotel's guest page, as "getButtons" lists it. key names a
// standard button of the platform (empty for the hotel's own); row is the
// "column_group" that puts buttons in one row.
struct ButtonRow {
    qint64 id = 0;
    int companyId = 0;
    QString key;
    QString label;
    QString actionType = QStringLiteral("popup");
    QString actionValue;
    qint64 row = 0;
    qint64 position = 0;
    bool fullWidth = false;
    qint64 cols = 2;
    bool shown = true;
    QString iconKey{};
    QString image{}; // file name under /storage/buttons/<company>/
    QString defaultImage{};
    QString receiptType{};
    QString receiptText{};
    qint64 dateTimeMode = 0;
    QString submitText{};
    std::optional<qint64> height{};
};

// One language's text of an item of the guest offer.
struct Translation {
    QString name;
    QString description;
};

// A support ticket of a hotel, and one message of its conversation.
struct SupportTicketRow {
    int id = 0;
    int companyId = 0;
    QString subject;
    QString type;
    QString status;     // "open", "in_progress", "resolved", "closed"
    int rating = 0;     // 0: not rated
    int unread = 0;     // support messages the hotel has not opened
    QString updated;
};

struct SupportMessageRow {
    int ticketId = 0;
    QString from; // "hotel" or "support"
    QString text;
    QString at;
};

// One dish category of a hotel's room-service menu.
struct MenuCategoryRow {
    int id = 0;
    int companyId = 0;
    QString name;
    bool on = true;
    bool bar = false; // set with "updateBar"
};

// One dish ("menu") or drink ("drink") of a hotel's menu.
struct MenuItemRow {
    int id = 0; // unique per kind: a dish and a drink may share an id
    int companyId = 0;
    QString kind = QStringLiteral("menu");
    QString name;
    QString description;
    double price = 0.0;
    double volume = 0.0;
    QString unit = QStringLiteral("g");
    int category = 0; // dishes only; 0 for none
    std::vector<QString> images{};
    bool on = true;
    bool forBar = false;
    std::vector<QString> excludeRooms{};
    test::Json options = test::Json::array(); // the option groups as the editor wrote them
};

// One paid guest service of a hotel.
struct ServiceRow {
    int id = 0;
    int companyId = 0;
    QString name;
    QString description;
    double price = 0.0;
    bool on = true;
    bool withDate = false;
    int maxQty = 0; // 0: no limit
    std::vector<QString> maxQtyRooms{};
    std::vector<QString> excludeRooms{};
    std::vector<QString> images{}; // stored files' paths
};

// A hotel's settings of its guest page and account, as "settings_get"
// answers them: the values by name (texts and numbers as the service keeps
// them), the guest languages and the stored files.
struct HotelSettingsRow {
    test::Json values = test::Json::object();
    std::vector<QString> guestLangs;
    qint64 guestLangsMax = 6;
    QString logo;            // a stored file's path, empty for none
    QString backgroundImage; // likewise
    double usedMb = 0;
    int maxMb = 500;
    bool unlimited = false;
    int files = 0;
    bool aiInPlan = true;
    int webSessions = 0;
};

// A checkout the hotel started: what is paid for, and its hosted page.
struct CheckoutRow {
    int id = 0;
    int companyId = 0;
    QString kind;      // "plan", "ai", "addon" or "group"
    test::Json params; // the request as sent
    QString page;      // the address of its hosted page
};

// A plan that can be bought; none of rooms: unlimited; a flexible plan is
// priced per room.
struct PlanOffer {
    int id = 0;
    QString name;
    QString nameRu;
    double price = 0.0;
    std::optional<int> rooms;
    bool flex = false;
    double perRoom = 0.0;
};

// A period that can be paid, with its discount in percent.
struct PayPeriodRow {
    int months = 1;
    int off = 0;
};

// What the plan page shows beside the plan itself (Plan): the offers, the
// periods, renewal, grace, the assistant's balance and extra storage. One
// for the server, as the plan is; the other hotels of the account keep only
// their price in Company-wide terms (hotelPrices).
struct Subscription {
    std::vector<PlanOffer> offers;
    std::vector<PayPeriodRow> periods;
    QString currency = QStringLiteral("$");
    std::optional<int> nextPlan;
    std::optional<bool> renewal; // none: the plan has no automatic renewal
    bool exclusive = false;
    double discount = 0.0; // percent
    bool graceUsed = false;
    QString description;
    QString descriptionRu;
    bool aiOn = true; // false: the assistant is not in the plan
    bool aiShown = true; // false: the answer has no "ai"
    double aiBalance = 0.0;
    double aiSpentMonth = 0.0;
    double aiFree = 0.0;
    double aiFreeLeft = 0.0;
    double aiPaidLeft = 0.0;
    std::vector<int> aiPacks;
    bool storageUnlimited = false;
    double storageUsedMb = 0.0;
    int storageMaxMb = 0;
    std::vector<std::pair<int, int>> storagePacks; // megabytes and price
    QString promoCode; // the one code that the sample accepts
    int maxHotels = 5;
    std::map<int, double> hotelPrices; // per month, by company id
    std::vector<test::Json> salesRequests; // as sent
};

// A device signed in to a hotel's account other than the sample server's
// own sessions (those are listed as devices too): phones, tablets, other
// computers, a browser.
struct DeviceRow {
    qint64 id = 0;
    int companyId = 0;
    int staffId = 0;  // the staff member signed in; 0: the hotel's own account
    QString role;     // the role it signed in as, when no staff member
    QString platform; // "ios", "android", "windows", "macos", "linux", "web"
    QString device;   // its name; empty: none given
    QString seen;     // ISO-8601, UTC; empty: never seen
};

class SampleHotel {
public:
    // The code every password reset of the sample hotel "e-mails".
    static constexpr const char* kResetCode = "246810";

    // Fills the model with the sample data and registers the handlers on server.
    explicit SampleHotel(test::FakeServer& server);
    ~SampleHotel();
    SampleHotel(const SampleHotel&) = delete;
    SampleHotel& operator=(const SampleHotel&) = delete;

    // A session for a staff member; returns its bearer token. "login" calls
    // this for a matching e-mail address and password.
    QString openSession(int staffId);
    // The token stops working: requests with it get 401, and the web-socket
    // links it authenticated are closed with 4401.
    void closeSession(const QString& token);
    std::optional<Session> sessionFor(const QString& token) const;

    // The answer of "me" (and later of "login" and "switch") for a session.
    test::Json mePayload(const Session& session) const;

    // One configuration operation: the server action "cabinet" with "op".
    // params holds the request's fields ("op" included): the JSON body, or the
    // text fields of a form (key[i] fields gathered into arrays of texts);
    // files are the form's file parts. Unknown operations are refused inside
    // a 200 answer, as the service does.
    using CabinetOp = std::function<test::Answer(const Session& session, const test::Json& params,
                                                 const std::vector<test::MultipartPart>& files)>;
    void onCabinet(const QString& op, CabinetOp handler);

    const Staff* staff(int id) const;
    const Company* company(int id) const;
    std::vector<Staff>& staffList() { return m_staff; }
    std::vector<Company>& companies() { return m_companies; }
    std::vector<ChatThread>& chats() { return m_chats; }
    std::vector<Message>& messages() { return m_messages; }
    std::vector<GuestRequestRow>& guestRequests() { return m_requests; }
    std::vector<OrderRow>& orders() { return m_orders; }
    std::vector<RoomRow>& rooms() { return m_rooms; }
    std::vector<QrCardJob>& qrJobs() { return m_qrJobs; }
    std::vector<MenuCategoryRow>& menuCategories() { return m_menuCategories; }
    std::vector<MenuItemRow>& menuItems() { return m_menuItems; }
    // The hotel's dish or drink of an id; nullptr for none.
    MenuItemRow* menuItem(int companyId, const QString& kind, qint64 id);
    std::vector<ReviewRow>& reviews() { return m_reviews; }
    // The room's title as lists show it: the number, and its type after a dot.
    static QString roomTitle(const RoomRow& room);
    // The PNG of a QR code of text, as the service renders the codes of rooms.
    static QByteArray qrPng(const QString& text);
    std::vector<ButtonRow>& buttons() { return m_buttons; }
    std::vector<ServiceRow>& services() { return m_services; }
    std::vector<SupportTicketRow>& supportTickets() { return m_supportTickets; }
    std::vector<SupportMessageRow>& supportMessages() { return m_supportMessages; }
    Plan& plan() { return m_plan; }
    std::vector<DeviceRow>& devices() { return m_devices; }
    Subscription& subscription() { return m_subscription; }
    TermsChange& termsChange() { return m_terms; }

    // --- Live events, as the service pushes them --------------------------
    // The ids of the open, authenticated web-socket links of a hotel on one
    // platform ("notify", "data-feed" or "hotel").
    std::vector<int> linksOf(int companyId, const QString& platform) const;
    // Whether a link (open or not, refused tries too) is one of a hotel's on a platform.
    static bool isLinkOf(const test::WsLink& link, int companyId, const QString& platform);
    // A frame to every data-feed link of the hotel; returns how many got it.
    int pushToFeed(int companyId, const test::Json& frame);
    // A new guest request: into the model, then "row_push" {"section":
    // "receipts", "action": "new", "receipt_type"} on the feed. Returns its id.
    qint64 addRequest(GuestRequestRow request);
    // A new order (placed now unless it names a time): into the model, then
    // "row_push" with "receipt_type" 2. Returns its id.
    QString addOrder(OrderRow order);
    // A guest of the sample hotel orders: the next of a varied set of
    // dishes, drinks and services, rooms and notes, added as addOrder() does.
    QString addGuestOrder();
    // From now on a guest order every periodMs on the clock in effect when
    // the hotel was made; 0 or less stops them.
    void sendGuestOrdersEvery(std::int64_t periodMs);
    // The hotel's order of an id; nullptr for an unknown one.
    OrderRow* order(const QString& id);
    // A request changes status ("action": "update").
    void setRequestStatus(qint64 id, int status);
    // A guest of the sample hotel sends a request: the next of a varied set
    // of types, rooms and wordings (some written in the guest's own language
    // and translated), added as addRequest() does. Returns its id. None is of
    // an order's type (2, 3, 4): those are orders, announced and listed as such.
    qint64 addGuestRequest();
    // A busy day: the hotel's requests are replaced by count requests of
    // varied types (none of an order's), rooms and wordings, all made now and
    // seen (ids from 10,000).
    void fillRequests(int companyId, int count);
    // From now on a guest request every periodMs on the clock in effect when
    // the hotel was made; 0 or less stops them.
    void sendGuestRequestsEvery(std::int64_t periodMs);
    // A guest writes in a conversation: the message goes into the model and
    // out on the conversation's links ("message"), and the chat's news on
    // the notify links ("notification"). Returns the message's id.
    qint64 guestWrites(int roomId, const QString& guestId, const QString& text,
                       const QString& translation = QString());
    // The guest's language changed: "lang_changed" on the room's conversation links.
    void changeLanguage(int roomId, const QString& guestId, const QString& lang);
    // A guest of the sample hotel writes: the next of a varied set of
    // messages in the hotel's conversations (some in the guest's own
    // language, with their translation), as guestWrites() does. Returns its id.
    qint64 addGuestMessage();
    // From now on a guest message every periodMs on the clock in effect when
    // the hotel was made; 0 or less stops them.
    void sendGuestMessagesEvery(std::int64_t periodMs);
    // The files of the sample conversations, under the service origin.
    static constexpr const char* kPoolPicture = "/storage/chat/101/pool.png";
    static constexpr const char* kInvoicePdf = "/storage/chat/204/invoice.pdf";
    // The current time as the records carry it.
    QString nowText() const;

    // --- Translations of the guest offer ------------------------------------
    // The texts of one item ("service", "category", "menu" or "drink") by
    // language, and the labels of one button of the guest page by language.
    std::map<QString, Translation> translations(int companyId, const QString& type, qint64 id) const;
    std::map<QString, QString> buttonLabels(int companyId, qint64 buttonId) const;

    // --- Hotel settings ----------------------------------------------------
    // A hotel's settings (made with the sample values on first use).
    HotelSettingsRow& hotelSettings(int companyId);
    // The themes of the guest page that "settings_get" offers.
    static test::Json guestThemes();

    // --- Payments ----------------------------------------------------------
    // The payment provider's site, on a loopback port of its own, where the
    // hosted checkout pages live; made on first use. Its pages lead back to
    // "/payment-success?session=<id>" or "/payment-cancel?session=<id>" on
    // the service origin, which the service answers.
    test::FakeServer& checkoutSite();
    const std::vector<CheckoutRow>& checkouts() const { return m_checkouts; }

private:
    // --- What every subject registers through (sample_hotel.cpp) ----------
    // The session is a copy: a handler that changes it (switching hotels)
    // goes through m_sessions[request.bearer()].
    using SignedInHandler = std::function<test::Answer(const Session& session, const test::Request& request)>;
    using FrameHandler = std::function<void(const test::WsLink& link, const test::Json& frame)>;
    void onSignedIn(const QString& action, SignedInHandler handler);
    void onOpen(const QString& action, test::FakeServer::Handler handler);
    void onClientFrame(const QString& platform, const QString& type, FrameHandler handler);
    // The session of the request's bearer token; nullopt for none or an unknown one.
    std::optional<Session> authorise(const test::Request& request) const;
    Staff* staffOf(const Session& session);

    test::FakeServer& m_server;
    std::map<QString, Session> m_sessions; // by token
    int m_nextSession = 1000;
    std::map<std::pair<QString, QString>, FrameHandler> m_frameHandlers; // by platform and type

    // --- Accounts (sample_hotel_accounts.cpp) -----------------------------
    void serveAccounts();
    test::Answer me(const Session& session, const test::Request& request) const;
    test::Answer login(const test::Request& request);
    test::Answer logout(const Session& session, const test::Request& request);
    test::Answer switchHotel(const Session& session, const test::Request& request);
    test::Answer acceptTerms(const Session& session, const test::Request& request);
    test::Answer push(const Session& session, const test::Request& request);
    // "password_reset": step "request" issues a code for the address (every
    // address gets the same answer, so the reset never tells which ones have
    // an account); step "confirm" sets the new password when the code
    // matches the one issued, and uses the code up.
    test::Answer passwordReset(const test::Request& request);

    std::vector<Company> m_companies;
    Plan m_plan;
    TermsChange m_terms;
    std::vector<Staff> m_staff;
    std::map<QString, QString> m_resetCodes; // lower-case address -> code issued

    // --- Configuration operations and uploads (sample_hotel_configuration.cpp)
    void serveConfiguration();
    test::Answer cabinet(const Session& session, const test::Request& request) const;
    // Keeps an uploaded file under /storage/uploads/ and answers its "url".
    test::Answer upload(const Session& session, const test::Request& request);

    std::map<QString, CabinetOp> m_cabinetOps;
    int m_nextUpload = 1;

    // --- Requests (sample_hotel_requests.cpp) -----------------------------
    void serveRequests();
    // "requests": the hotel's requests, newest first; the query's "status"
    // ("open" or a status value), "type", "before_id" and "limit" narrow it.
    test::Answer requestList(const Session& session, const test::Request& request) const;
    // "request_status" {"id", "status"}: the request moves to the status and
    // the change goes out on the feed, as setRequestStatus() does.
    test::Answer requestStatus(const Session& session, const test::Request& request);
    // "request_seen" {"ids": [...]} or {"id": n}: those of the hotel's
    // requests are marked seen; ids it does not know are passed over.
    test::Answer requestSeen(const Session& session, const test::Request& request);
    // "seen_all" {} or {"scope": "requests" | "orders"}: every request, or
    // every order, of the hotel is marked seen.
    test::Answer seenAll(const Session& session, const test::Request& request);

    std::vector<GuestRequestRow> m_requests;
    qint64 m_nextRequest = 300;
    int m_nextGuestRequest = 0; // the next of the sample requests addGuestRequest() sends
    platform::SingleTimer m_guestTimer;

    // --- Orders (sample_hotel_orders.cpp) ---------------------------------
    void serveOrders();
    // "orders": the hotel's orders, newest first, with the hotel's
    // "currency"; the query's "status" ("open" or a status value), "before"
    // (an ISO-8601 time: orders placed then or earlier, so the order at a
    // page's edge comes again on the next) and "limit" narrow it.
    test::Answer orderList(const Session& session, const test::Request& request) const;
    // "order" ?id=: one order with its lines; 404 for another hotel's.
    test::Answer orderDetail(const Session& session, const test::Request& request) const;
    // "order_item_status" {"id": line id, "status"}: the line moves, the
    // order follows its lines, and the change goes out on the feed.
    test::Answer orderItemStatus(const Session& session, const test::Request& request);
    // "order_status" {"id": order id as text, "status": 2, 4 or 9}: every
    // line that is not refunded or cancelled moves, and the order with them.
    test::Answer orderStatus(const Session& session, const test::Request& request);
    // Marks the hotel's orders seen (the "orders" scope of "seen_all").
    void markOrdersSeen(int companyId);
    test::Json orderJson(const OrderRow& order, bool withLines) const;
    // Line ids, the order's status, count and total from its lines.
    void settleOrder(OrderRow& order);
    // A change of an order on the feed ("action": "update").
    void pushOrderUpdate(const OrderRow& order);
    // The n-th of the sample orders (they repeat), placed at a time, its
    // lines new.
    OrderRow sampleOrder(int n, const QString& at) const;

    std::vector<OrderRow> m_orders;
    int m_nextOrder = 7001;
    qint64 m_nextOrderLine = 90001;
    int m_nextGuestOrder = 0; // the next of the sample orders addGuestOrder() sends
    platform::SingleTimer m_guestOrderTimer;

    // --- Chats (sample_hotel_chats.cpp) -----------------------------------
    void serveChats();
    test::Answer chatList(const Session& session, const test::Request& request) const;
    test::Answer messageList(const Session& session, const test::Request& request) const;
    test::Answer chatRead(const Session& session, const test::Request& request);
    // A staff member writes on a conversation link: stored, then echoed to
    // the conversation's links with the id the service gave it.
    void staffWrites(const test::WsLink& link, const test::Json& frame);
    // A read mark on a notify link.
    void markRead(const test::WsLink& link, const test::Json& frame);
    ChatThread* thread(int companyId, int monitorId, const QString& guestId);
    int unreadChats(int companyId) const;
    test::Json chatJson(const ChatThread& chat) const;
    test::Json messageJson(const Message& message) const;
    // To the conversation links of one chat.
    void pushToThread(const ChatThread& chat, const test::Json& frame);

    // The pictures and documents the sample messages carry.
    void putChatFiles();

    std::vector<ChatThread> m_chats;
    std::vector<Message> m_messages;
    qint64 m_nextMessage = 5000;
    int m_nextGuestMessage = 0; // the next of the sample messages addGuestMessage() sends
    platform::SingleTimer m_guestMessageTimer;

    // --- Live links and counters (sample_hotel_live.cpp) ------------------
    void serveLiveLinks();
    // The first frame of every web-socket link must be {"type":"auth"} with
    // the token of a live session; otherwise the link is closed with 4401.
    // Later frames go to the handler of their platform and type.
    void onFrame(int linkId, int index);
    // "counters": unread chats, and open requests and orders, of the hotel.
    test::Answer counters(const Session& session, const test::Request& request) const;

    std::map<int, QString> m_linkTokens; // web-socket link id -> the token it authenticated with

    // --- Rooms, their QR codes and cards (sample_hotel_rooms.cpp) ---------
    void serveRooms();
    // "rooms_manage": the hotel's rooms in their order, and whether the user
    // may delete them (the owner may).
    test::Answer roomsManage(const Session& session, const test::Request& request) const;
    // "qr" with the query's "action": "code" (the PNG of a room's guest
    // link), "catalog" (the card templates and languages), "preview" (a
    // template's card), "prepare" (a run of cards for every room), "status"
    // (moves the run on by a third of its cards) and "download" (the ZIP of
    // a finished run).
    test::Answer qr(const Session& session, const test::Request& request);
    // "add-monitoring": the rooms of a list of numbers and ranges ("101-105,
    // A1"), with the form's type, building, times and networks; numbers the
    // hotel has already are skipped and named in the answer.
    test::Answer addRooms(const Session& session, const test::Json& params);
    // "edit-monitoring": one room, renumbered and re-described.
    test::Answer editRoom(const Session& session, const test::Json& params);
    // "delMonitoring" {"id"}: the owner deletes a room that is no demo room.
    test::Answer deleteRoom(const Session& session, const test::Json& params);
    RoomRow* roomOf(int companyId, qint64 id);
    bool mayDeleteRooms(const Session& session) const;
    QString guestPath(int roomId) const;

    std::vector<RoomRow> m_rooms;
    int m_nextRoom = 600;

    // --- The front desk's rooms and the reviews (sample_hotel_room_desk.cpp)
    void serveRoomDesk();
    // "rooms": every room with its occupancy, block, do-not-disturb time and
    // open requests. "room" {id}: one room with its guest and the lists
    // ("sections") the user may see of it.
    test::Answer roomList(const Session& session, const test::Request& request) const;
    test::Answer roomDetail(const Session& session, const test::Request& request) const;
    test::Json roomJson(const RoomRow& room) const;
    // "room_status" {id, status: 2 occupied, 1 free (the guest leaves)} and
    // "room_block" {id, blocked}; both announce the change on the feed.
    test::Answer roomStatus(const Session& session, const test::Request& request);
    test::Answer roomBlock(const Session& session, const test::Request& request);
    // "reviews": newest first, "limit" (10) at a time, older than "before_id";
    // "monitor" keeps to one room.
    test::Answer reviewList(const Session& session, const test::Request& request) const;

    std::vector<ReviewRow> m_reviews;
    std::vector<QrCardJob> m_qrJobs;
    int m_nextQrJob = 1;
    // --- Translations of the guest offer (sample_hotel_translations.cpp) --
    // "getTranslations" {type, id} and "saveTranslations" {type, id,
    // translations: {lang: {name, description}}}: the languages sent replace
    // their texts, the others stay. "getButtonTranslations" {id} answers a
    // list of {lang, label}; "saveButtonTranslation" {button_id, tr_lang,
    // label} sets one language. Items of every id are accepted: the guest
    // offer itself (services, menu, buttons) is not part of this model.
    void serveTranslations();
    test::Answer getTranslations(const Session& session, const test::Json& params) const;
    test::Answer saveTranslations(const Session& session, const test::Json& params);
    test::Answer getButtonTranslations(const Session& session, const test::Json& params) const;
    test::Answer saveButtonTranslation(const Session& session, const test::Json& params);

    // By hotel, type and item id, then by language.
    std::map<std::tuple<int, QString, qint64>, std::map<QString, Translation>> m_translations;
    // By hotel and button id, then by language.
    std::map<std::pair<int, qint64>, std::map<QString, QString>> m_buttonLabels;

    // --- The guest page's buttons (sample_hotel_buttons.cpp) --------------
    // "getButtons" lists the hotel's buttons; "saveButton" adds (button_id 0)
    // or changes one, with an optional picture "button_image"; a new button
    // labelled with a standard button's default label and action becomes that
    // standard button (once per hotel). "translateButton" {id},
    // "toggleButton" {id} (flips shown), "deleteButton" {id} (never a
    // standard one), "reorderButtons" {items: JSON text of {id, position,
    // column_group}}, "updateRowLayout" {ids: JSON text, full_width,
    // row_cols} and "resetButtons" (the platform's default set again).
    // Numbers may come as form texts.
    void serveButtons();
    std::vector<ButtonRow> defaultButtons(int companyId);
    ButtonRow* buttonOf(int companyId, qint64 id);
    test::Answer saveButton(const Session& session, const test::Json& params,
                            const std::vector<test::MultipartPart>& files);
    test::Answer reorderButtons(const Session& session, const test::Json& params);
    test::Answer updateRowLayout(const Session& session, const test::Json& params);

    std::vector<ButtonRow> m_buttons;
    qint64 m_nextButton = 900;
    int m_nextButtonImage = 1;

    // --- Support tickets (sample_hotel_support.cpp) -----------------------
    // "support" lists the hotel's tickets, newest change first;
    // "support_ticket" ?id= answers {ticket, messages} and marks the
    // support's messages read. Operations "create-support-ticket" {subject,
    // type, message}, "reply-support-ticket" {ticket_id, message} (not on a
    // closed ticket) and "rate-support-ticket" {ticket_id, rating 1..5} (a
    // resolved ticket, once).
    void serveSupport();
    test::Json supportTicketJson(const SupportTicketRow& row, bool withRating) const;
    SupportTicketRow* supportTicket(int companyId, qint64 id);

    std::vector<SupportTicketRow> m_supportTickets;
    std::vector<SupportMessageRow> m_supportMessages;
    int m_nextSupportTicket = 300;

    // --- The room-service menu (sample_hotel_menu.cpp) --------------------
    // "menu" (the live menu: categories, dishes and drinks with their first
    // photo), "menu_editor" (everything, with the units, the rooms and what
    // the user may edit: dishes for roles 1 to 3, drinks for 1, 2 and 4),
    // "menu_toggle" {kind, id, on} and "menu_price" {kind, id, price}; the
    // operations "add-category", "edit-category", "delCategory", "updateBar",
    // "add-menu", "edit-menu", "add-drink", "edit-drink", "delMenu" and
    // "delDrink". A form's missing flag reads as false, as a web form's
    // unticked box does.
    void serveMenu();
    test::Json menuItemJson(const MenuItemRow& item, bool editor) const;
    test::Answer menuToggle(const Session& session, const test::Request& request);
    test::Answer menuPrice(const Session& session, const test::Request& request);
    test::Answer saveMenuItem(const Session& session, const QString& kind, bool edit, const test::Json& params,
                              const std::vector<test::MultipartPart>& files);
    MenuCategoryRow* menuCategory(int companyId, qint64 id);

    std::vector<MenuCategoryRow> m_menuCategories;
    std::vector<MenuItemRow> m_menuItems;
    int m_nextMenuCategory = 40;
    int m_nextMenuItem = 900;
    // --- The plan and the account's hotels (sample_hotel_plan.cpp) --------
    // "plan", "plan_renew", "objects"; configuration operations
    // "activate-grace", "calcProrate", "changePlan", "applyPromocode",
    // "submit-sales-request", "add-object".
    void servePlan();
    test::Answer planPage(const Session& session, const test::Request& request) const;
    test::Answer planRenew(const Session& session, const test::Request& request);
    test::Answer hotelObjects(const Session& session, const test::Request& request) const;
    test::Answer takeGrace(const Session& session, const test::Json& params);
    test::Answer prorate(const Session& session, const test::Json& params) const;
    test::Answer changePlan(const Session& session, const test::Json& params);
    test::Answer applyPromo(const Session& session, const test::Json& params);
    test::Answer salesRequest(const Session& session, const test::Json& params);
    test::Answer addHotel(const Session& session, const test::Json& params);
    const PlanOffer* offer(int id) const;
    double monthlyOf(int companyId) const;

    Subscription m_subscription;
    // --- Paid guest services (sample_hotel_services.cpp) -------------------
    // "services" answers the hotel's services with its rooms and currency;
    // the operations "updateService" {id, statusId 1 on / 2 off},
    // "delService" {id}, "add-service" and "edit-service" {edit-service (the
    // id), service, description, price, from_time, max_quantity,
    // max_qty_rooms, room_ids} with optional file parts "service-images[]"
    // that replace the stored photos. A form's missing flag reads as false.
    void serveServices();
    test::Json serviceJson(const ServiceRow& row) const;
    ServiceRow* serviceOf(int companyId, qint64 id);
    test::Answer saveService(const Session& session, bool edit, const test::Json& params,
                             const std::vector<test::MultipartPart>& files);

    std::vector<ServiceRow> m_services;
    int m_nextService = 20;
    int m_nextServiceImage = 1;

    // --- Hotel settings (sample_hotel_settings.cpp) ------------------------
    // "settings_get" (the owner) answers the hotel's settings with the
    // cities, currencies, themes and fonts to choose from; "updateSettings"
    // {name, value} saves one (answering "ok", or the service's Russian
    // success text for texts; "langs" for "guest_langs"), or with a file
    // part of the setting's name the logo or background; "clearCompanyStorage"
    // deletes the stored files; "password" {current, new} and
    // "sessions_end" {} act for the signed-in user. The guest page's theme
    // preview is served at "/guest-theme-shot".
    void serveSettings();
    test::Json settingsPayload(const Session& session);
    test::Answer updateSettings(const Session& session, const test::Json& params,
                                const std::vector<test::MultipartPart>& files);
    test::Answer changePassword(const Session& session, const test::Request& request);

    std::map<int, HotelSettingsRow> m_hotelSettings;
    int m_nextSettingsFile = 1;

    // --- Payments (sample_hotel_checkout.cpp) -----------------------------
    // "checkout" (POST, the owner only) {"kind", its keys,
    // "createCheckoutSession": 1}: a checkout with its hosted page on the
    // provider's site; answers {"url"}. An unknown kind or missing keys are
    // refused inside a 200 answer, as the service does.
    void serveCheckout();
    test::Answer checkout(const Session& session, const test::Request& request);

    std::unique_ptr<test::FakeServer> m_checkoutSite;
    std::vector<CheckoutRow> m_checkouts;
    int m_nextCheckout = 1;

    // --- Staff accounts (sample_hotel_staff.cpp) ---------------------------
    // "staff" (the owner) lists the hotel's staff (roles 2 to 6) with the
    // owner's address, the bot's name and the settings "daily_report" and
    // "reception_copy"; the owner's operations "add-receptionist" {name,
    // rec_role, rec_lang}, "update-receptionist" {id, name, rec_lang},
    // "regen-receptionist-pw" {id}, "show-receptionist-tg" {id},
    // "toggle-receptionist" {id, status: 2 off, 1 on}, "delete-receptionist"
    // {id}, "regen-owner-pw" and "show-owner-tg". A member switched off or
    // deleted is signed out.
    void serveStaff();
    test::Json staffPayload(const Session& session);
    bool signedInAsOwner(const Session& session) const;
    // The hotel's member named by params' "id"; nullptr for none.
    Staff* memberOf(const Session& session, const test::Json& params);
    void endSessionsOf(int staffId);

    int m_nextStaff = 40;
    QString m_staffBot = QStringLiteral("tavio_bot");
    // --- Statistics and tips (sample_hotel_stats.cpp) ---------------------
    // "stats" (users granted "stats"): the figures of the hotel's requests,
    // reviews, orders and guest-page visits in a period: the last 30 days up
    // to the hotel's today, or the days of "stats_from" and "stats_to"
    // (YYYY-MM-DD); dates it cannot use (unreadable, the wrong way round,
    // before 2000 or after today) give the default period with "error" true.
    // "tips" (users granted "tips"): figure cards against the 30 days before,
    // advice cards with each of the links, the all-good card, and blocks of
    // every type.
    struct PeriodFigures {
        int requests = 0;
        int done = 0;
        int cancelled = 0;
        double avgTime = 0.0;
        int reviews = 0;
        double avgScore = 0.0;
        int qr = 0;
        int instagram = 0;
        bool sells = false;
        int orders = 0;
        double revenue = 0.0;
        double food = 0.0;
        double drinks = 0.0;
        double services = 0.0;
        QString currency;
        std::map<QString, int> byLabel;
        std::map<int, int> scores;
    };
    void serveStats();
    QDate hotelToday(int companyId) const;
    PeriodFigures periodFigures(int companyId, QDate from, QDate to) const;
    test::Answer statsAnswer(const Session& session, const test::Request& request) const;
    test::Answer tipsAnswer(const Session& session) const;

    // --- Signed-in devices (sample_hotel_devices.cpp) ---------------------
    // "devices" (users granted "settings"): the hotel's live sessions of the
    // sample server first, as desktop computers (the asking one marked
    // "current"), then its other devices. "device_end" {"id"}: a session's
    // device ends that session (its links close), another device leaves the
    // list; the asking device itself and unknown ids are refused.
    void serveDevices();
    test::Answer deviceList(const Session& session, const test::Request& request) const;
    test::Answer deviceEnd(const Session& session, const test::Request& request);

    std::vector<DeviceRow> m_devices;
};

} // namespace sample
