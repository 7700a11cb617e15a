// Records built from realistic answers of the server, and from missing and
// mistyped fields: every field takes its value or its default, never an error.
#include "models/account.h"
#include "models/work.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

using models::Json;
using namespace std::chrono;

namespace {

// Builds account and work records from saved answers and from small inline JSON, then compares
// them field by field. fixture loads a saved answer, fromJson or recordList turns it into records,
// and at supplies the times to compare with. Copies made with copyWith, with and withItems are
// checked too: they change what is named and leave the source alone. If a file is missing or is
// not JSON, fixture records a failure and returns an empty object, so the caller still has an
// object to read.
Json fixture(const char* name)
{
    QFile file(QStringLiteral(TAVIO_MODELS_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE marks the test failed and lets the function go on to return a value. A fatal
        // assertion would not compile here, as it needs a function returning void.
        ADD_FAILURE() << "missing fixture " << name;
        return Json::object();
    }
    const QByteArray bytes = file.readAll();
    // The view points into bytes, which must therefore live until the parse is done. Passing the
    // length means the text need not end in a zero byte.
    auto json = models::parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!json) {
        ADD_FAILURE() << "fixture is not JSON: " << name;
        return Json::object();
    }
    return *json;
}

// The text must be a valid ISO time, as the result is dereferenced without a check.
models::Time at(const char* iso) { return *models::parseIsoTime(iso); }

// --- account records ---------------------------------------------------------

TEST(AccountRecords, MeFromAFullAnswer)
{
    const models::Me me = models::Me::fromJson(fixture("me.json"));
    EXPECT_EQ(me.session, 48213);
    EXPECT_EQ(me.role, "owner");
    EXPECT_EQ(me.roleId, 1);
    // staffId is optional, so an account without one is not mistaken for staff member 0.
    EXPECT_EQ(me.staffId, std::nullopt);
    EXPECT_EQ(me.name, "Amira Haddad");
    EXPECT_EQ(me.lang, "fr");
    EXPECT_TRUE(me.push.on);
    EXPECT_FALSE(me.push.chat);
    EXPECT_TRUE(me.push.requests);
    EXPECT_FALSE(me.push.orders);

    EXPECT_EQ(me.company.id, 311);
    EXPECT_EQ(me.company.name, "Hotel Belvedere");
    EXPECT_EQ(me.company.slug, "belvedere");
    EXPECT_EQ(me.company.lang, "it");
    EXPECT_EQ(me.company.timezone, "Europe/Rome");
    EXPECT_EQ(me.company.logo, QStringLiteral("/storage/logos/311.png"));

    EXPECT_EQ(me.plan.id, 3);
    // The plan carries its name in more than one language, and title picks by language code.
    EXPECT_EQ(me.plan.title("ru"), QStringLiteral("Бизнес"));
    EXPECT_EQ(me.plan.title("en"), "Business");
    EXPECT_EQ(me.plan.until, at("2025-09-30T21:59:59Z"));
    EXPECT_FALSE(me.plan.expired);
    EXPECT_TRUE(me.plan.trial);
    EXPECT_TRUE(me.plan.translate);
    EXPECT_TRUE(me.plan.files);
    EXPECT_EQ(me.plan.next, 4);

    EXPECT_EQ(me.wsUrl, "wss://rt.tavio.example/ws");
    // terms is optional, so the test must stop here rather than read through an empty one.
    ASSERT_TRUE(me.terms);
    EXPECT_EQ(me.terms->changes, "New privacy section.");
    EXPECT_EQ(me.terms->url, "https://tavio.example/terms");

    // Entries such as "5" and "null" are kept as texts and not dropped. has compares whole names
    // with their case, which is why "Rooms" is not found below.
    EXPECT_EQ(me.sections, QStringList({"chats", "requests", "orders", "menu", "rooms", "stats", "settings",
                                        "plan", "5", "null"}));
    EXPECT_TRUE(me.has("rooms"));
    EXPECT_TRUE(me.has("5"));
    EXPECT_FALSE(me.has("tips"));
    EXPECT_FALSE(me.has("Rooms"));

    // The count includes the entry that is no object, so those after it keep their positions.
    ASSERT_EQ(me.objects.size(), 4);
    EXPECT_EQ(me.objects[0].id, 311);
    EXPECT_EQ(me.objects[1].name, "Belvedere Annex");
    EXPECT_EQ(me.objects[1].logo, std::nullopt);
    EXPECT_EQ(me.objects[2].id, 0) << "a non-object entry becomes an all-default record";
    EXPECT_EQ(me.objects[2].name, "");
    EXPECT_EQ(me.objects[3].id, 313);
    EXPECT_EQ(me.objects[3].name, "7");
}

// The four inputs must end in the same record: nothing given, null, a list, and an object whose
// nested parts have wrong types. A part of the wrong type counts as missing.
TEST(AccountRecords, MeWithoutAnythingTakesTheDefaults)
{
    for (const char* text : {"{}", "null", "[1,2]", R"({"user": "x", "ws": [], "company": 5, "sections": {}})"}) {
        SCOPED_TRACE(text);
        const models::Me me = models::Me::fromJson(Json::parse(text));
        EXPECT_EQ(me.session, 0);
        // Role and role id default as a pair, "reception" with 2. An account without user data
        // thus does not pass for the owner, who has id 1 in the full answer.
        EXPECT_EQ(me.role, "reception");
        EXPECT_EQ(me.roleId, 2);
        EXPECT_EQ(me.lang, "en");
        EXPECT_TRUE(me.push.on && me.push.chat && me.push.requests && me.push.orders);
        EXPECT_EQ(me.company.id, 0);
        EXPECT_EQ(me.company.lang, "en");
        EXPECT_EQ(me.company.timezone, "");
        EXPECT_EQ(me.plan.until, std::nullopt);
        EXPECT_TRUE(me.sections.isEmpty());
        EXPECT_TRUE(me.objects.isEmpty());
        EXPECT_EQ(me.wsUrl, models::Me::defaultWsUrl());
        // Without this check, an empty default address would satisfy the comparison above.
        EXPECT_FALSE(me.wsUrl.isEmpty());
        EXPECT_FALSE(me.terms);
    }
}

// Fields are coerced one at a time: "48213" and "12" read as numbers and 42 as the name "42". The
// null role and the unreadable role_id "x" take their defaults without touching the rest.
TEST(AccountRecords, MeMistypedUserFields)
{
    const models::Me me = models::Me::fromJson(Json::parse(R"({"user": {
        "session": "48213", "role": null, "role_id": "x", "staff_id": "12", "name": 42, "lang": null}})"));
    EXPECT_EQ(me.session, 48213);
    EXPECT_EQ(me.role, "reception");
    EXPECT_EQ(me.roleId, 2);
    EXPECT_EQ(me.staffId, 12);
    EXPECT_EQ(me.name, "42");
    EXPECT_EQ(me.lang, "en");
}

// A switch that is absent or null is on, but one that is present follows the coercion to bool. In
// the third row 0 turns "on" off, "true" and 1.0 keep chat and orders on, and "yes" turns requests
// off, as it is no accepted form of true.
TEST(AccountRecords, PushSwitchesCountMissingAndNullAsOn)
{
    struct Case {
        const char* json;
        bool on, chat, requests, orders;
    };
    const Case cases[] = {
        {R"({"chat": false})", true, false, true, true},
        {R"({"chat": null})", true, true, true, true},
        {R"({"on": 0, "chat": "true", "requests": "yes", "orders": 1.0})", false, true, false, true},
        {R"([])", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto p = models::PushPrefs::fromJson(Json::parse(c.json));
        EXPECT_EQ(p.on, c.on);
        EXPECT_EQ(p.chat, c.chat);
        EXPECT_EQ(p.requests, c.requests);
        EXPECT_EQ(p.orders, c.orders);
    }
}

TEST(AccountRecords, PushWithChangesOneSwitchAndUnknownKeysChangeOrders)
{
    // The object is const and with returns a changed copy, so the checks below each start again
    // from switches that are on.
    const models::PushPrefs all;
    EXPECT_FALSE(all.with("on", false).on);
    EXPECT_FALSE(all.with("chat", false).chat);
    EXPECT_FALSE(all.with("requests", false).requests);
    // with takes a key it does not know as orders and reports nothing, so a misspelt key would
    // change that switch.
    const auto orders = all.with("anything", false);
    EXPECT_FALSE(orders.orders);
    EXPECT_TRUE(orders.on && orders.chat && orders.requests);
    // A switch left out of the initialiser means "keep", not false, so on and requests stay true.
    // Designated initialisers must follow the order in which the members are declared.
    const auto copy = all.copyWith({.chat = false, .orders = false});
    EXPECT_TRUE(copy.on);
    EXPECT_FALSE(copy.chat);
    EXPECT_TRUE(copy.requests);
    EXPECT_FALSE(copy.orders);
}

// Leaving a member out of copyWith already means "keep", so dropping the terms needs a flag of its
// own, termsAccepted.
TEST(AccountRecords, MeCopyWithReplacesPushAndDropsAcceptedTerms)
{
    const models::Me me = models::Me::fromJson(fixture("me.json"));
    const models::Me pushed = me.copyWith({.push = models::PushPrefs{}.with("on", false)});
    EXPECT_FALSE(pushed.push.on);
    EXPECT_TRUE(pushed.terms) << "terms stay until accepted";
    EXPECT_EQ(pushed.name, me.name);

    const models::Me accepted = me.copyWith({.termsAccepted = true});
    EXPECT_FALSE(accepted.terms);
    EXPECT_FALSE(accepted.push.chat) << "push unchanged when not given";
    EXPECT_EQ(accepted.sections, me.sections);
}

// The notice exists only when "must" coerces to true: "1" does, "yes" does not, and "changes"
// without "must" gives nothing. Once it exists, its missing texts are empty.
TEST(AccountRecords, TermsNoticeOnlyWhenMust)
{
    for (const char* text : {R"({"changes": "x"})", R"({"must": 0})", R"({"must": "yes"})", "null", "[]"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(models::TermsNotice::fromJson(Json::parse(text)));
    }
    const auto t = models::TermsNotice::fromJson(Json::parse(R"({"must": "1"})"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->changes, "");
    EXPECT_EQ(t->url, "");
}

// The time left is cut to whole hours and then to whole days, both toward zero: 47 hours give 1
// and 48 give 2. Past the end the same cut applies, so -23 hours still give 0 and -25 give -1.
TEST(AccountRecords, PlanDaysLeftCountsWholeHoursThenDays)
{
    const models::Time now = at("2025-03-01T12:00:00Z");
    struct Case {
        std::optional<hours> left;
        std::optional<qint64> days;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {hours{47}, 1},
        {hours{48}, 2},
        {hours{23}, 0},
        {hours{-23}, 0},
        {hours{-25}, -1},
    };
    for (const auto& c : cases) {
        models::PlanInfo plan;
        // A row without hours leaves until unset, and daysLeft then has no number to give.
        if (c.left)
            plan.until = now + *c.left;
        EXPECT_EQ(plan.daysLeft(now), c.days);
    }
    // Minutes short of a whole hour do not count.
    models::PlanInfo plan;
    // 47 hours and 59 minutes are cut to 47 hours, and 47 / 24 is 1; rounding to the nearest hour
    // would give 2 days.
    plan.until = now + hours{48} - minutes{1};
    EXPECT_EQ(plan.daysLeft(now), 1);
}

TEST(AccountRecords, PlanDetailsFromThePlanPage)
{
    const auto d = models::PlanDetails::fromJson(fixture("plan.json"));
    EXPECT_EQ(d.plan.id, 2);
    EXPECT_EQ(d.plan.title("ru"), "Standard") << "an empty Russian name falls back";
    EXPECT_EQ(d.plan.until, at("2025-05-31T21:00:00Z"));
    EXPECT_TRUE(d.plan.files);
    // 149.9 has no exact double. EXPECT_DOUBLE_EQ accepts a difference of a few units in the last
    // place, so the reading need not match bit for bit.
    EXPECT_DOUBLE_EQ(d.price, 149.9);
    EXPECT_EQ(d.rooms, 24);
    EXPECT_EQ(d.roomLimit, 30);
    ASSERT_TRUE(d.renewal);
    EXPECT_TRUE(d.renewal->on);
    EXPECT_TRUE(d.renewal->until);
    ASSERT_EQ(d.plans.size(), 3);
    EXPECT_EQ(d.plans[0].title("ru"), QStringLiteral("Старт"));
    EXPECT_EQ(d.plans[0].rooms, 5);
    EXPECT_DOUBLE_EQ(d.plans[1].perRoom, 4.5);
    // rooms is optional for a plan on offer, so a plan that states no number is not read as one
    // for 0 rooms.
    EXPECT_EQ(d.plans[1].rooms, std::nullopt);
    EXPECT_TRUE(d.plans[1].flex);
    EXPECT_EQ(d.plans[2].id, 0);
    EXPECT_EQ(d.plans[2].name, "");
}

TEST(AccountRecords, RenewalAndReleaseMayBeNone)
{
    // An empty object counts as no renewal, just like a value that is no object.
    for (const char* text : {"{}", "[]", "null", "\"on\"", "7"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(models::Renewal::fromJson(Json::parse(text)));
    }
    // Here the object has a member, though not one of those checked below, and that makes it a
    // renewal: present, but switched off and without an end.
    const auto r = models::Renewal::fromJson(Json::parse(R"({"group": true})"));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->on);
    EXPECT_FALSE(r->until);

    // A release needs a url that is not empty; a version alone does not make one.
    for (const char* text : {R"({"url": ""})", R"({"version": "2"})", R"({"url": null})", "[]", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(models::Release::fromJson(Json::parse(text)));
    }
    // fixture returns a temporary, and ["release"] refers into it. It lives until the end of this
    // statement, long enough for fromJson, so the record must hold its own copies of the texts.
    const auto rel = models::Release::fromJson(fixture("release.json")["release"]);
    ASSERT_TRUE(rel);
    EXPECT_EQ(rel->version, "1.0.25");
    EXPECT_EQ(rel->url, "/storage/releases/tavio-1.0.25.tar");
    EXPECT_EQ(rel->build, 26);
}

TEST(AccountRecords, Devices)
{
    const auto devices = models::recordList<models::AppDevice>(fixture("devices.json")["devices"]);
    ASSERT_EQ(devices.size(), 3);
    EXPECT_EQ(devices[0].id, 901);
    EXPECT_TRUE(devices[0].current);
    EXPECT_EQ(devices[0].device, QStringLiteral("Windows · FRONTDESK-1"));
    EXPECT_EQ(devices[0].staff, std::nullopt);
    EXPECT_EQ(devices[0].seen, at("2025-02-11T08:15:00Z"));
    EXPECT_EQ(devices[1].staff, QStringLiteral("Luca"));
    // A device without a known time has none, rather than some zero date that would be shown as
    // very old.
    EXPECT_EQ(devices[1].seen, std::nullopt);
    // id, current and role have their default values while device is still filled, so a poor entry
    // keeps whatever could be read from it.
    EXPECT_EQ(devices[2].id, 0);
    EXPECT_FALSE(devices[2].current);
    EXPECT_EQ(devices[2].device, "12");
    EXPECT_EQ(devices[2].role, "");
}

TEST(AccountRecords, CountsCompareAndHashByValue)
{
    const auto a = models::Counts::fromJson(Json::parse(R"({"chats": 3, "requests": "2", "orders": 1.9})"));
    // "2" is read from text and 1.9 is cut to 1, as in the coercion to an integer.
    EXPECT_EQ(a.chats, 3);
    EXPECT_EQ(a.requests, 2);
    EXPECT_EQ(a.orders, 1);
    const models::Counts b{3, 2, 1};
    EXPECT_EQ(a, b);
    // Equal values must hash alike, or a hash container would not find one by the other.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, (models::Counts{3, 2, 0}));
    // The same numbers in another order: a hash that merely added the fields would give 6 for both
    // and fail here.
    EXPECT_NE(qHash(a), qHash(models::Counts{1, 2, 3}));
}

// --- work records ------------------------------------------------------------

TEST(WorkRecords, ChatsFromTheChatList)
{
    const auto chats = models::recordList<models::Chat>(fixture("chats.json")["chats"]);
    ASSERT_EQ(chats.size(), 4);
    const auto& c = chats[0];
    EXPECT_EQ(c.roomId, 14);
    EXPECT_EQ(c.monitorId, 5521);
    EXPECT_EQ(c.room, "104");
    EXPECT_EQ(c.title, "Room 104");
    // A chat without a guest id has an empty text here, not an absent value, so callers test for
    // emptiness.
    EXPECT_EQ(c.guestId, "");
    EXPECT_EQ(c.lang, "de");
    EXPECT_EQ(c.last.id, 77120);
    EXPECT_EQ(c.last.from, "guest");
    EXPECT_EQ(c.last.text, QStringLiteral("Können wir später auschecken?"));
    EXPECT_EQ(c.last.at, at("2025-02-11T09:41:07.512345Z"));
    EXPECT_EQ(c.unread, 2);
    EXPECT_EQ(chats[1].guestId, "g-81f2");
    // image can name a file that is no picture, such as this PDF, so the field being set does not
    // prove there is a picture to show.
    EXPECT_EQ(chats[1].last.image, "/storage/chat/7/menu.pdf");
    EXPECT_EQ(chats[2].last.from, "guest");
    EXPECT_EQ(chats[2].last.at, std::nullopt);
    EXPECT_EQ(chats[3].roomId, 0);

    // An unread count of 0 is a value given, not one left out, so it replaces the 2 while the
    // other members carry over.
    const auto changed = c.copyWith({.unread = 0});
    EXPECT_EQ(changed.unread, 0);
    EXPECT_EQ(changed.lang, "de");
    EXPECT_EQ(changed.last.id, 77120);
    models::LastMessage mine;
    mine.from = "staff";
    mine.text = "On our way";
    // last is replaced as a whole and not merged: mine has no id, so the copy shows 0 and not
    // 77120.
    const auto moved = c.copyWith({.lang = QStringLiteral("en"), .last = mine});
    EXPECT_EQ(moved.lang, "en");
    EXPECT_EQ(moved.last.id, 0);
    EXPECT_EQ(moved.last.text, "On our way");
    EXPECT_EQ(moved.unread, 2);
}

// A message may carry its id as "id" or "message_id". The first is preferred and the second used
// when the first holds nothing, as memberOr does.
TEST(WorkRecords, MessagesReadEitherName)
{
    const auto messages = models::recordList<models::ChatMessage>(fixture("messages.json")["messages"]);
    ASSERT_EQ(messages.size(), 5);

    EXPECT_EQ(messages[0].id, 501);
    EXPECT_EQ(messages[0].translation, QStringLiteral("Hello, are there extra towels?"));
    EXPECT_EQ(messages[0].at, at("2025-02-11T09:00:00.250Z"));
    EXPECT_FALSE(messages[0].mine());

    EXPECT_EQ(messages[1].id, 502);
    EXPECT_EQ(messages[1].from, "staff");
    // mine depends on the sender, and "staff" counts as the hotel's own side.
    EXPECT_TRUE(messages[1].mine());
    EXPECT_EQ(messages[1].text, "Of course, on their way.");
    EXPECT_EQ(messages[1].translation, std::nullopt) << "an empty translation is none";
    EXPECT_EQ(messages[1].at, at("2025-02-11T09:01:30Z"));

    EXPECT_EQ(messages[2].id, 503) << "a null id falls back to message_id";
    EXPECT_EQ(messages[2].from, "ai");
    EXPECT_EQ(messages[2].file, "/storage/chat/9/towels.JPG");
    EXPECT_EQ(messages[2].at, at("2025-02-11T09:02:00Z"));

    EXPECT_EQ(messages[3].id, 504) << "id wins over message_id";
    EXPECT_EQ(messages[3].from, "guest");
    EXPECT_EQ(messages[3].translation, QStringLiteral("Übersetzt"));

    EXPECT_EQ(messages[4].id, 0);
    for (const auto& m : messages) {
        // A message read from the server counts as sent and has no localId, unlike the one built
        // locally in the next test.
        EXPECT_EQ(m.state, models::SendState::sent);
        EXPECT_FALSE(m.localId);
    }
}

TEST(WorkRecords, MessageCopyKeepsLocalIdAndCannotDropTranslation)
{
    models::ChatMessage local;
    local.from = "staff";
    local.text = "Hi";
    local.state = models::SendState::sending;
    local.localId = QStringLiteral("l-1");
    // This is the step from sending to sent: the copy takes the id and time and drops nothing.
    // localId has to survive it, or the sent message could no longer be matched with the local
    // one.
    const auto sent = local.copyWith({.at = at("2025-02-11T09:00:00Z"), .id = 77, .state = models::SendState::sent});
    EXPECT_EQ(sent.id, 77);
    EXPECT_EQ(sent.state, models::SendState::sent);
    EXPECT_EQ(sent.localId, QStringLiteral("l-1"));
    EXPECT_EQ(sent.text, "Hi");
    const auto translated = sent.copyWith({.translation = QStringLiteral("Hallo")});
    EXPECT_EQ(translated.copyWith({}).translation, QStringLiteral("Hallo"));
    // Giving nullopt is the same as leaving the member out. A copy can therefore set a translation
    // but not take one away.
    EXPECT_EQ(translated.copyWith({.translation = std::nullopt}).translation, QStringLiteral("Hallo"));
}

// The name is whatever follows the last slash, and the type comes from the name's ending, ignoring
// case. A query stays part of the name, so "report.pdf?download=1" does not end in ".pdf" and gets
// the general type. A trailing slash leaves the name empty, and a text without a slash is the name
// itself.
TEST(WorkRecords, AttachmentNameAndType)
{
    struct Case {
        const char* url;
        const char* name;
        const char* mime;
    };
    const Case cases[] = {
        {"/storage/chat/9/photo.JPG", "photo.JPG", "image/jpeg"},
        {"https://cdn.example/a/b.jpeg", "b.jpeg", "image/jpeg"},
        {"/storage/x.png", "x.png", "image/png"},
        {"/storage/x.gif", "x.gif", "image/gif"},
        {"/storage/x.webp", "x.webp", "image/webp"},
        {"/storage/report.pdf", "report.pdf", "application/pdf"},
        {"/storage/report.pdf?download=1", "report.pdf?download=1", "application/octet-stream"},
        {"/storage/folder/", "", "application/octet-stream"},
        {"https://host.example/file", "file", "application/octet-stream"},
        {"noslash", "noslash", "application/octet-stream"},
        {"", "", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto a = models::Attachment::of(QString::fromUtf8(c.url));
        EXPECT_EQ(a.name, QString::fromUtf8(c.name));
        // of is given just the address, so the size stays 0.
        EXPECT_EQ(a.size, 0);
        EXPECT_EQ(a.mime(), QString::fromUtf8(c.mime));
        // The expected answer is derived from the expected type, which ties isImage to mime in
        // every row.
        EXPECT_EQ(a.isImage(), QString::fromUtf8(c.mime).startsWith("image/"));
    }
}

TEST(WorkRecords, GuestRequests)
{
    const auto requests = models::recordList<models::GuestRequest>(fixture("requests.json")["requests"]);
    ASSERT_EQ(requests.size(), 4);
    const auto& r = requests[0];
    EXPECT_EQ(r.id, 3310);
    EXPECT_EQ(r.type, models::RequestType::Cleaning);
    EXPECT_EQ(r.status, models::RequestStatus::New);
    EXPECT_EQ(r.room, "204");
    EXPECT_EQ(r.guestId, "g-11");
    EXPECT_EQ(r.monitorId, 801);
    EXPECT_FALSE(r.seen);
    EXPECT_FALSE(r.locked);
    EXPECT_EQ(r.updated, at("2025-02-11T10:05:00Z"));
    EXPECT_EQ(r.orderId, std::nullopt);
    // translated compares the text with the original, so having an original is not enough; the
    // next request has equal texts and is not translated.
    EXPECT_TRUE(r.translated());
    EXPECT_TRUE(r.scheduled());

    const auto& b = requests[1];
    EXPECT_EQ(b.label, "Late checkout");
    EXPECT_TRUE(b.seen) << "a missing seen counts as seen";
    EXPECT_TRUE(b.locked);
    EXPECT_FALSE(b.translated()) << "text equals original";
    EXPECT_FALSE(b.scheduled()) << "2 minutes 59 seconds are 2 whole minutes";
    // Order ids are text, as letters may occur in them, and optional, as the first request has no
    // order.
    EXPECT_EQ(b.orderId, QStringLiteral("A-1041"));

    const auto& c = requests[2];
    EXPECT_EQ(c.id, 3312);
    EXPECT_EQ(c.type, 2);
    EXPECT_EQ(c.status, models::RequestStatus::New) << "a status that is not a number takes the default";
    EXPECT_TRUE(c.seen);
    EXPECT_EQ(c.monitorId, 17);
    EXPECT_FALSE(c.scheduled()) << "never scheduled without a creation time";

    EXPECT_EQ(requests[3].id, 0);
    // The default type is 1, the same one whose name unknown types borrow.
    EXPECT_EQ(requests[3].type, 1);
}

// The gap between creation and wanted time is cut to whole minutes and must then exceed 2 in size.
// 3 minutes pass, while 2 minutes 59 seconds are cut to 2 and fail. The sign does not matter, so a
// time 3 minutes before creation counts as scheduled too.
TEST(WorkRecords, RequestScheduledBeyondTwoWholeMinutesEitherWay)
{
    const models::Time created = at("2025-02-11T10:00:00Z");
    struct Case {
        seconds offset;
        bool scheduled;
    };
    const Case cases[] = {{minutes{3}, true},       {minutes{2} + seconds{59}, false}, {seconds{0}, false},
                          {-minutes{3}, true},      {-(minutes{2} + seconds{59}), false}, {hours{5}, true}};
    for (const auto& c : cases) {
        models::GuestRequest r;
        r.at = created;
        r.forTime = created + c.offset;
        EXPECT_EQ(r.scheduled(), c.scheduled) << c.offset.count();
    }
}

TEST(WorkRecords, RequestCopyAlwaysMarksSeen)
{
    auto r = models::GuestRequest::fromJson(fixture("requests.json")["requests"][0]);
    const models::Time now = at("2025-02-11T11:00:00Z");
    // Even a copy with no change marks the request seen. Its updated time stays as it was, because
    // no status was given.
    const auto seen = r.copyWith({}, now);
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.status, r.status);
    EXPECT_EQ(seen.updated, r.updated);
    // A new status stamps updated with the time passed in, so the caller's clock decides and the
    // test needs no real one.
    const auto done = r.copyWith({.status = models::RequestStatus::Done}, now);
    EXPECT_TRUE(done.seen);
    EXPECT_EQ(done.status, models::RequestStatus::Done);
    EXPECT_EQ(done.updated, now);
    EXPECT_EQ(done.text, r.text);
}

// shown maps a number the client does not know to one it can display: statuses fall back to New,
// types to Chat. The known statuses have a gap, since 9 passes and 3 does not, so a plain range
// check would be wrong for them.
TEST(WorkRecords, StatusAndTypeAsShown)
{
    EXPECT_EQ(models::RequestStatus::shown(2), 2);
    EXPECT_EQ(models::RequestStatus::shown(9), 9);
    EXPECT_EQ(models::RequestStatus::shown(3), models::RequestStatus::New);
    EXPECT_EQ(models::RequestStatus::shown(-1), models::RequestStatus::New);
    EXPECT_EQ(models::RequestType::shown(12), 12);
    EXPECT_EQ(models::RequestType::shown(13), models::RequestType::Chat);
    EXPECT_EQ(models::RequestType::shown(0), models::RequestType::Chat);
    EXPECT_EQ(models::RequestType::nameKey(12), "req_type_12");
    // A type this client does not know is named like a chat, never by a key
    // the catalogue lacks.
    EXPECT_EQ(models::RequestType::nameKey(13), "req_type_1");
    // The fallback covers negative numbers as well, not just those above the last known type.
    EXPECT_EQ(models::RequestType::nameKey(-2), "req_type_1");
}

TEST(WorkRecords, Orders)
{
    const auto orders = models::recordList<models::OrderSummary>(fixture("orders.json")["orders"]);
    ASSERT_EQ(orders.size(), 3);
    EXPECT_EQ(orders[0].id, "A-1041");
    EXPECT_EQ(orders[0].note, "No onions");
    EXPECT_EQ(orders[0].at, at("2025-02-11T10:11:00Z"));
    EXPECT_EQ(orders[0].forTime, std::nullopt);
    EXPECT_DOUBLE_EQ(orders[0].total, 38.5);
    EXPECT_EQ(orders[0].itemCount, 3);
    EXPECT_TRUE(orders[0].open);
    EXPECT_EQ(orders[0].sources, QStringList({"menu", "drink"}));
    EXPECT_EQ(orders[1].id, "1042") << "a numeric id reads as text";
    EXPECT_DOUBLE_EQ(orders[1].total, 12.0);
    EXPECT_EQ(orders[1].itemCount, 2);
    // Entries of other kinds stay in the list as text, so its length still matches what was sent.
    EXPECT_EQ(orders[1].sources, QStringList({"service", "3", "null"}));
    EXPECT_EQ(orders[2].status, models::RequestStatus::New);
    // In the summary, open is a stored field of its own: this order has status New and is still
    // not open. OrderDetail works its open out from the lines.
    EXPECT_FALSE(orders[2].open);
}

TEST(WorkRecords, OrderDetailAndItsLines)
{
    const auto o = models::OrderDetail::fromJson(fixture("order.json")["order"]);
    EXPECT_EQ(o.id, "A-1041");
    EXPECT_EQ(o.currency, "EUR");
    EXPECT_EQ(o.forTime, at("2025-02-11T12:30:00Z"));
    EXPECT_EQ(o.requestId, 3311);
    ASSERT_EQ(o.items.size(), 3);
    EXPECT_EQ(o.items[0].name, "Club sandwich");
    EXPECT_DOUBLE_EQ(o.items[0].qty, 2.0);
    // Amounts are doubles, hence the tolerant comparison here and in the other price checks.
    EXPECT_DOUBLE_EQ(o.items[0].sum, 25.0);
    EXPECT_EQ(o.items[1].source, "drink");
    EXPECT_DOUBLE_EQ(o.items[1].price, 4.5);
    // The source tells a dish from a drink, so a line that lacks it has to fall on one side.
    EXPECT_EQ(o.items[2].source, "menu") << "a line without source is from the menu";
    EXPECT_EQ(o.items[2].status, models::RequestStatus::New);
    EXPECT_TRUE(o.open()) << "the third line is new";

    // lines is a separate list, so editing it leaves the order as it was; withItems then returns a
    // new order holding the edited lines.
    auto lines = o.items;
    lines[2].status = models::RequestStatus::Done;
    const auto closed = o.withItems(lines);
    EXPECT_FALSE(closed.open()) << "statuses 4, 9 and 4 leave nothing open";
    EXPECT_EQ(closed.title, o.title);
    EXPECT_TRUE(o.open()) << "the original stays unchanged";
    // A line in progress keeps the order open as well, so open is more than a search for new
    // lines.
    lines[1].status = models::RequestStatus::InProgress;
    EXPECT_TRUE(o.withItems(lines).open());
}

TEST(WorkRecords, Menu)
{
    const auto m = models::MenuData::fromJson(fixture("menu.json"));
    EXPECT_EQ(m.currency, "EUR");
    ASSERT_EQ(m.categories.size(), 2);
    EXPECT_TRUE(m.categories[0].on);
    EXPECT_FALSE(m.categories[1].on);
    ASSERT_EQ(m.items.size(), 2);
    EXPECT_EQ(m.items[0].kind, "menu");
    EXPECT_EQ(m.items[0].image, QStringLiteral("/storage/menu/100.webp"));
    // volume is optional here and absent for this dish, while the editor's record uses 0.0 for a
    // missing one.
    EXPECT_EQ(m.items[0].volume, std::nullopt);
    EXPECT_EQ(m.items[1].kind, "menu") << "an item without kind is a dish";
    EXPECT_EQ(m.items[1].category, 11);
    EXPECT_DOUBLE_EQ(m.items[1].price, 7.0);
    EXPECT_TRUE(m.items[1].on);
    ASSERT_EQ(m.drinks.size(), 1);
    EXPECT_EQ(m.drinks[0].kind, "drink");
    EXPECT_EQ(m.drinks[0].volume, 30);

    // The copies are chained: the second starts from item, so it must still hold the switch set by
    // the first.
    const auto item = m.drinks[0].copyWith({.on = true});
    EXPECT_TRUE(item.on);
    EXPECT_DOUBLE_EQ(item.price, 2.2);
    const auto repriced = item.copyWith({.price = 2.5});
    EXPECT_DOUBLE_EQ(repriced.price, 2.5);
    EXPECT_TRUE(repriced.on);
    // A list given to copyWith replaces the old one entirely, and a list not given is kept. items
    // still has 2 entries, and m keeps its own drink at 2.2.
    const auto menu = m.copyWith({.drinks = QList<models::MenuItem>{repriced}});
    EXPECT_DOUBLE_EQ(menu.drinks[0].price, 2.5);
    EXPECT_EQ(menu.items.size(), 2);
    EXPECT_DOUBLE_EQ(m.drinks[0].price, 2.2);
}

TEST(WorkRecords, Rooms)
{
    const auto rooms = models::recordList<models::Room>(fixture("rooms.json")["rooms"]);
    ASSERT_EQ(rooms.size(), 2);
    EXPECT_EQ(rooms[0].openRequests, 2);
    EXPECT_EQ(rooms[0].building, "Main");
    EXPECT_TRUE(rooms[0].occupied);
    // dnd is a time and not a flag, so a room without one has nullopt, as the second room shows.
    EXPECT_EQ(rooms[0].dnd, at("2025-02-11T18:00:00Z"));
    EXPECT_EQ(rooms[1].openRequests, 0);
    EXPECT_EQ(rooms[1].room, "105");
    EXPECT_TRUE(rooms[1].occupied);
    EXPECT_TRUE(rooms[1].blocked);
    EXPECT_TRUE(rooms[1].demo);
    EXPECT_EQ(rooms[1].dnd, std::nullopt);
    // blocked and occupied are separate facts; lifting the block must not free the room.
    const auto freed = rooms[1].copyWith({.blocked = false});
    EXPECT_FALSE(freed.blocked);
    EXPECT_TRUE(freed.occupied);
}

TEST(WorkRecords, ReviewsAverageTheGivenRatings)
{
    const auto reviews = models::recordList<models::Review>(fixture("reviews.json")["reviews"]);
    ASSERT_EQ(reviews.size(), 3);
    EXPECT_DOUBLE_EQ(reviews[0].average(), 4.5);
    EXPECT_EQ(reviews[0].at, at("2025-02-10T19:20:00Z"));
    EXPECT_DOUBLE_EQ(reviews[1].average(), 3.0);
    // The text is kept exactly as received, tags included. The record neither strips nor escapes
    // them, so a view has to show it as plain text.
    EXPECT_EQ(reviews[1].text, "<b>not bold</b>");
    // The result must be a finite number: dividing zero by zero would give NaN, which fails this
    // comparison.
    EXPECT_DOUBLE_EQ(reviews[2].average(), 0.0);
}

} // namespace
