// The staff member record, the toggle status, the messenger links and the
// rows of a linking key; what a load takes from the server's answer.
#include "staff_fixture.h"

#include "l10n/l10n.h"
#include "models/json.h"

namespace stafftest {
namespace {

using models::StaffMember;

// A field of the wrong type is converted where it can be and otherwise takes its default: id 0,
// role 2, an empty name, language en, off. So "8" becomes 8, the number 42 becomes the name "42",
// 5.9 is cut to 5, and the string "true" or the number 1 means on while "yes" means off.
TEST(StaffMembers, MistypedFieldsTakeTheirDefaults)
{
    shelltest::loadTexts();
    const L10n en(QStringLiteral("en"));
    struct Case {
        const char* json;
        StaffMember member;
        const char* line; // the row's line under the name
    };
    const Case cases[] = {
        {"{}", {0, 2, "", "en", false}, "Reception \u00B7 English"},
        {"[1, 2]", {0, 2, "", "en", false}, "Reception \u00B7 English"},
        {R"({"id": 7, "role": 3, "name": "Kim", "lang": "de", "on": true})", {7, 3, "Kim", "de", true},
         "Kitchen \u00B7 Deutsch"},
        {R"({"id": "8", "role": "4", "name": 42, "lang": null, "on": "true"})", {8, 4, "42", "en", true},
         "Bar \u00B7 English"},
        {R"({"id": "x", "role": "chef", "lang": "", "on": "yes"})", {0, 2, "", "en", false}, "Reception \u00B7 English"},
        {R"({"role": 9, "on": 1})", {0, 9, "", "en", true}, "Reception \u00B7 English"},
        {R"({"role": 1, "on": 0})", {0, 1, "", "en", false}, "Reception \u00B7 English"},
        {R"({"role": 6, "lang": "xx"})", {0, 6, "", "xx", false}, "Maintenance \u00B7 xx"},
        {R"({"role": 5.9, "lang": "uk"})", {0, 5, "", "uk", false},
         "Housekeeping \u00B7 \u0423\u043A\u0440\u0430\u0457\u043D\u0441\u044C\u043A\u0430"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const StaffMember m = StaffMember::fromJson(*models::parseJson(c.json));
        EXPECT_EQ(m.id, c.member.id);
        EXPECT_EQ(m.role, c.member.role);
        EXPECT_EQ(m.name, c.member.name);
        EXPECT_EQ(m.lang, c.member.lang);
        EXPECT_EQ(m.on, c.member.on);
        // The record keeps values that have no text of their own, and the fallback happens when
        // the line is built: role 9 stays 9 but reads Reception, and language xx is shown as its
        // bare code.
        EXPECT_EQ(StaffScreen::roleText(en, m.role) + QString::fromUtf8(" \u00B7 ") + StaffScreen::languageText(m.lang),
                  QString::fromUtf8(c.line));
    }
}

// The match is exact, so DE is as unknown as xx and both start the dialog at en. The record still
// holds xx, so the dialog can start at another language than the stored one.
TEST(StaffMembers, TheEditDialogStartsAtASupportedLanguageOnly)
{
    EXPECT_EQ(StaffScreen::dialogLanguage(QStringLiteral("de")), QStringLiteral("de"));
    EXPECT_EQ(StaffScreen::dialogLanguage(QStringLiteral("tl")), QStringLiteral("tl"));
    EXPECT_EQ(StaffScreen::dialogLanguage(QStringLiteral("xx")), QStringLiteral("en"));
    EXPECT_EQ(StaffScreen::dialogLanguage(QStringLiteral("DE")), QStringLiteral("en"));
    EXPECT_EQ(StaffScreen::dialogLanguage(QString()), QStringLiteral("en"));
}

// The status is the one to move to, not the one the member has now: 2 turns a member off, 1 turns
// one on.
TEST(StaffMembers, SwitchingSendsTwoForAMemberWhoIsOnAndOneForOneWhoIsOff)
{
    StaffMember member;
    member.on = true;
    EXPECT_EQ(StaffScreenState::toggleStatus(member), 2);
    member.on = false;
    EXPECT_EQ(StaffScreenState::toggleStatus(member), 1);
}

// A name passes with 5 to 32 Latin letters, digits or underscores; 4 and 33 characters are
// refused. A refused name is replaced whole by tavio_bot, not trimmed or escaped, so a slash or a
// question mark in it can't change where the link leads. The key is kept and percent-encoded as
// UTF-8: & becomes %26, a space %20, while - _ . ~ stay.
TEST(StaffLinks, OnlyAValidBotNameGoesIntoALinkAndTheKeyIsEncoded)
{
    const QString base = StaffScreenState::messengerBase();
    struct Case {
        const char* bot;
        const char* key;
        const char* link; // after the base
    };
    const Case cases[] = {
        {"hotel_helper_bot", "k3y", "hotel_helper_bot?start=k3y"},
        {"Bot2", "k", "tavio_bot?start=k"},                                      // too short
        {"abcde", "", "abcde?start="},                                           // shortest allowed
        {"a234567890123456789012345678901x", "k", "a234567890123456789012345678901x?start=k"}, // 32
        {"a234567890123456789012345678901xy", "k", "tavio_bot?start=k"},         // 33
        {"evil.example/x", "k", "tavio_bot?start=k"},
        {"@hotel_bot", "k", "tavio_bot?start=k"},
        {"hotel bot", "k", "tavio_bot?start=k"},
        {"hotel_bot?start=stolen#", "k", "tavio_bot?start=k"},
        {"../../login", "k", "tavio_bot?start=k"},
        {"\u0431\u043E\u0442_\u043E\u0442\u0435\u043B\u044F", "k", "tavio_bot?start=k"},
        {"", "k", "tavio_bot?start=k"},
        {"hotel_bot", "a&b=c#d?e f/g+h%", "hotel_bot?start=a%26b%3Dc%23d%3Fe%20f%2Fg%2Bh%25"},
        {"hotel_bot", "\u043A\u043B\u044E\u0447", "hotel_bot?start=%D0%BA%D0%BB%D1%8E%D1%87"},
        {"hotel_bot", "A-z_0.9~", "hotel_bot?start=A-z_0.9~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bot) + " / " + c.key);
        const QString bot = QString::fromUtf8(c.bot);
        EXPECT_EQ(StaffScreenState::deepLink(bot, QString::fromUtf8(c.key)), base + QString::fromUtf8(c.link));
        // Both links must agree on the name, so the expected bot link is the same row cut at its
        // first question mark: abcde?start= gives abcde.
        EXPECT_EQ(StaffScreenState::botLink(bot), base + QString::fromUtf8(c.link).section(u'?', 0, 0));
    }
    EXPECT_EQ(StaffScreenState::botLink(QStringLiteral("tavio_bot")), base + QStringLiteral("tavio_bot"));
}

// The key's row is there even with an empty value, while the link's row needs a key. The first row
// shows the key unchanged as Q7#x; the link carries it encoded as Q7%23x.
TEST(StaffLinks, AnEmptyKeyGivesOneRowAndNoLink)
{
    shelltest::loadTexts();
    const L10n en(QStringLiteral("en"));
    using Row = StaffScreen::SecretRow;
    const QString key = shelltest::englishText(QStringLiteral("telegram_key"));
    const QString link = shelltest::englishText(QStringLiteral("staff_tg_link"));
    EXPECT_EQ(StaffScreen::tgRows(en, QStringLiteral("hotel_bot"), QString()), (QList<Row>{{key, QString()}}));
    EXPECT_EQ(StaffScreen::tgRows(en, QStringLiteral("hotel_bot"), QStringLiteral("Q7#x")),
              (QList<Row>{{key, QStringLiteral("Q7#x")},
                          {link, StaffScreenState::messengerBase() + QStringLiteral("hotel_bot?start=Q7%23x")}}));
}

using StaffLoad = StaffTest;

// The steps share one state, so their order matters: each expects the bot left by the one before.
// A missing or null bot keeps the held name, but a refused one replaces it with tavio_bot.
// Members, email and switches are not carried over; each answer sets them anew.
TEST_F(StaffLoad, MissingFieldsKeepTheBotAndReadTheSwitchesAsTheirDefaults)
{
    StaffScreenState s(*state);
    struct Step {
        const char* answer;
        const char* bot;
        bool daily;
        bool copy;
        int members;
        const char* email;
    };
    // Entries of the list are counted even when they are no objects, so the string x makes the
    // first step hold 2 members; an object in place of the list gives 0.
    const Step steps[] = {
        {R"({"staff": [{"id": 1}, "x"], "email": "a@b.example", "bot": "hotel_helper_bot",
             "daily_report": true, "reception_copy": false})",
         "hotel_helper_bot", true, false, 2, "a@b.example"},
        // No bot: the one held stays; no daily report: off; no copy: on.
        {R"({"staff": {"id": 1}})", "hotel_helper_bot", false, true, 0, ""},
        {R"({"bot": null, "daily_report": 1, "reception_copy": "0"})", "hotel_helper_bot", true, false, 0, ""},
        // A name that no messenger user can have never reaches a link.
        {R"({"bot": "evil.example/phish"})", "tavio_bot", false, true, 0, ""},
        {R"({"bot": "second_bot"})", "second_bot", false, true, 0, ""},
        {R"([])", "second_bot", false, true, 0, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.answer);
        server.script(QStringLiteral("staff"), test::Answer::json(*models::parseJson(step.answer)));
        QCoro::waitFor(s.load());
        EXPECT_FALSE(s.loading());
        EXPECT_EQ(s.error(), nullptr);
        EXPECT_EQ(s.bot(), QString::fromLatin1(step.bot));
        EXPECT_EQ(s.dailyReport(), step.daily);
        EXPECT_EQ(s.receptionCopy(), step.copy);
        EXPECT_EQ(s.staff().size(), step.members);
        EXPECT_EQ(s.email(), QString::fromLatin1(step.email));
    }
}

// The scripted error covers one request, so the second load gets the sample hotel's own answer
// with six members. A failure must also end with loading() false.
TEST_F(StaffLoad, AFailedLoadIsKeptUntilALaterOneSucceeds)
{
    StaffScreenState s(*state);
    server.script(QStringLiteral("staff"), test::Answer::error(500, QStringLiteral("server_error")));
    QCoro::waitFor(s.load());
    EXPECT_FALSE(s.loading());
    EXPECT_NE(s.error(), nullptr);
    QCoro::waitFor(s.load());
    EXPECT_EQ(s.error(), nullptr);
    EXPECT_EQ(s.staff().size(), 6);
    EXPECT_EQ(s.email(), QStringLiteral("owner@seaside.example"));
}

} // namespace
} // namespace stafftest
