// The hotel settings page: its rules (numbers, the chat history, the hotel
// language, the status of a save, the storage bar, passwords, guest
// languages), each card's rows as the values change, and the saves against
// the sample hotel: one save per setting at a time, refusals, uploads, the
// storage clean-up, the password and the web sessions.
#include "hotel_fixture.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "models/coerce.h"
#include "state/hotel/guest_design_state.h"
#include "state/hotel/hotel_settings_state.h"
#include "ui/screens/admin/plan_screen.h"
#include "ui/screens/hotel/color_setting.h"
#include "ui/screens/hotel/guest_design_card.h"
#include "ui/screens/hotel/hotel_settings_screen.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/item_row.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/text_setting.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <climits>

namespace hoteltest {
namespace {

using Level = HotelSettingsState::Storage::Level;
using shelltest::englishText;

// Each text goes through intOf with its own fallback. A fraction is cut toward zero, so "-1.9"
// gives -1 where rounding down would give -2, and "0.5" gives a real 0 rather than the fallback 3.
// The fallback is for texts that are no finite number: "" gives 1, "abc" gives 2 and "inf" gives
// 5.
TEST(HotelSettingsRules, NumbersOfSettings)
{
    // The fallback differs from the expected value wherever that tells a parsed number from a
    // missing one. "12abc" has the fallback 0 because reading just its leading digits would give
    // 12, and "4294967296" expects INT_MAX because keeping its low 32 bits would give 0.
    struct Case {
        const char* text;
        int def;
        int value;
    };
    // A number beyond an int stops at its end: it is no option of a choice
    // and not 0, as the server holds it.
    const Case cases[] = {{"1", 0, 1},     {"1.9", 0, 1},  {"-1.9", 7, -1}, {"0.5", 3, 0},   {"", 1, 1},
                          {"abc", 2, 2},   {"12abc", 0, 0}, {"3e2", 0, 300}, {"99999999999", 4, INT_MAX},
                          {"-99999999999", 4, INT_MIN}, {"4294967296", 0, INT_MAX}, {"1e300", 0, INT_MAX},
                          {"inf", 5, 5}};
    for (const Case& c : cases) {
        // The trace puts the input into the message of a failure, since all cases share the one
        // assertion below.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HotelSettingsState::intOf(QString::fromUtf8(c.text), c.def), c.value);
    }
}

// ttlKey turns a stored number of hours into the key of an option, and falls back to "24" for what
// has no option close by, is no number or is empty.
TEST(HotelSettingsRules, TheChatHistoryShowsTheNearestOption)
{
    // Near is meant narrowly: "0.1705" is 0.0005 from 0.17 and takes it, while "0.0833" is 0.0033
    // from 0.08 and falls back to "24". "5" falls back too, and is not drawn to whichever option
    // happens to be closest. "1.0" shows that numbers are compared, not texts, as the key is "1".
    const std::pair<const char*, const char*> cases[] = {
        {"0.5", "0.5"}, {"0.0833", "24"}, {"5", "24"}, {"text", "24"}, {"", "24"},
        {"0.08", "0.08"}, {"0.1705", "0.17"}, {"168", "168"}, {"1.0", "1"}, {"nan", "24"}};
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(HotelSettingsState::ttlKey(QString::fromUtf8(stored)), QString::fromUtf8(shown));
    }
}

// langKey yields the language a stored value begins with, or nullopt when there is none, which
// leaves the choice without a shown option. Only the empty value is replaced by a default, "en".
TEST(HotelSettingsRules, TheHotelLanguageIsOneOfTheLanguagesWhole)
{
    // The region after "-" or "_" is dropped, so "pt-BR" gives "pt" and "de_AT" gives "de". The
    // part before it has to match whole and in lower case: "fil" is not taken for a language by
    // its first letters, "EN" is not lowered, and the "en" in "xx-en" does not count because it
    // comes second.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"pt-BR", QStringLiteral("pt")}, {"de_AT", QStringLiteral("de")}, {"", QStringLiteral("en")},
        {"ru", QStringLiteral("ru")},    {"f", std::nullopt},             {"fil", std::nullopt},
        {"EN", std::nullopt},            {"xx-en", std::nullopt}};
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(HotelSettingsState::langKey(QString::fromUtf8(stored)), shown);
    }
}

// A save counts as done only on these two texts, compared exactly. A trailing space, capitals, a
// boolean true and a missing status are all refusals, so a change that trims or lowers the status
// before comparing breaks this test.
TEST(HotelSettingsRules, OnlyTheExactSuccessTextsCount)
{
    const std::pair<const char*, bool> cases[] = {
        {R"({"status": "ok"})", true},
        {"{\"status\": \"\u0414\u0430\u043D\u043D\u044B\u0435 \u0443\u0441\u043F\u0435\u0448\u043D\u043E "
         "\u043E\u0431\u043D\u043E\u0432\u043B\u0435\u043D\u044B\"}",
         true},
        {R"({"status": "ok "})", false},
        {R"({"status": "OK"})", false},
        {R"({})", false},
        {R"({"status": true})", false},
        {R"({"status": "saved"})", false}};
    for (const auto& [answer, ok] : cases) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(HotelSettingsState::statusAccepted(parse(answer)), ok);
    }
}

// storageOf works out the fill as used divided by maximum, held to at most 1, and picks the level
// from it. The page uses the same function for its bar, so these limits are what the user sees.
TEST(HotelSettingsRules, TheStorageBarFillsAndColours)
{
    struct Case {
        const char* storage;
        double fill;
        Level level;
        bool unlimited;
    };
    // Both limits belong to the higher level: 350 of 500 is 0.7 and already Warning, 349.9 is
    // 0.6998 and still Success, and 450 is 0.9 and Danger. 900 of 500 would be 1.8 and stops at
    // 1.0. A maximum of 0 gives an empty bar instead of a division by zero, and it does not mean
    // unlimited, which has its own flag.
    const Case cases[] = {
        {R"({"used_mb": 420, "max_mb": 500})", 0.84, Level::Warning, false},
        {R"({"used_mb": 450, "max_mb": 500})", 0.9, Level::Danger, false},
        {R"({"used_mb": 349.9, "max_mb": 500})", 0.6998, Level::Success, false},
        {R"({"used_mb": 350, "max_mb": 500})", 0.7, Level::Warning, false},
        {R"({"used_mb": 900, "max_mb": 500})", 1.0, Level::Danger, false},
        {R"({"used_mb": 12, "max_mb": 0})", 0.0, Level::Success, false},
        {R"({"used_mb": 12, "max_mb": 500, "unlimited": true})", 0.0, Level::Success, true},
        {R"(null)", 0.0, Level::Success, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storage);
        // The storage sits under its own key in the answer, so the case is wrapped the way the
        // page receives it. The last case puts a null there, which has to read as an empty bar.
        Json data = Json::object();
        data["storage"] = parse(c.storage);
        const HotelSettingsState::Storage s = HotelSettingsState::storageOf(data);
        // The fill is a quotient of doubles, so it is compared within a small tolerance, while the
        // level and the flag are exact.
        EXPECT_NEAR(s.fill, c.fill, 1e-9);
        EXPECT_EQ(s.level, c.level);
        EXPECT_EQ(s.unlimited, c.unlimited);
    }
}

// passwordProblem returns the text key of the first broken rule, or nullopt when the three fields
// can be sent. The order is empty fields, then a difference between the new password and its
// repeat, then the rule for the new password.
TEST(HotelSettingsRules, PasswordsBreakTheFirstRuleInOrder)
{
    struct Case {
        const char* current;
        const char* fresh;
        const char* repeat;
        std::optional<QString> problem;
    };
    // "abcd" against "abce" is too short as well as different, and reports the difference because
    // that is checked first. Four characters fail and five pass. A space or a letter outside ASCII
    // fails even at full length. In the last case the current password is one space, which counts
    // as filled in, and the leading space of the new one is kept and refused: nothing is trimmed.
    const Case cases[] = {
        {"", "", "", QStringLiteral("fill_all_fields")},
        {"old", "", "", QStringLiteral("fill_all_fields")},
        {"old", "abcd", "abce", QStringLiteral("passwords_differ")},
        {"old", "abcd", "abcd", QStringLiteral("password_rule")},
        {"old", "ab cd", "ab cd", QStringLiteral("password_rule")},
        {"old", "abcd\u00E9", "abcd\u00E9", QStringLiteral("password_rule")},
        {"old", "abcde", "abcde", std::nullopt},
        {"old", "!~#A9", "!~#A9", std::nullopt},
        {" ", " abcde", " abcde", QStringLiteral("password_rule")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fresh);
        EXPECT_EQ(HotelSettingsState::passwordProblem(QString::fromUtf8(c.current), QString::fromUtf8(c.fresh),
                                                      QString::fromUtf8(c.repeat)),
                  c.problem);
    }
}

// A tap adds a language that is missing and removes one that is there. The result is rebuilt in
// the order of the known languages, so the order of the taps leaves no mark on what is saved.
TEST(HotelSettingsRules, AGuestLanguageTapKeepsTheOrderOfTheLanguages)
{
    // "xx" stands for a stored code that is no known language. It drops out at the next tap of any
    // chip, so adding "ar" gives ar, de, fr, and tapping "xx" itself adds nothing.
    const QStringList selection{QStringLiteral("fr"), QStringLiteral("xx"), QStringLiteral("de")};
    EXPECT_EQ(HotelSettingsState::langsAfterTap(selection, QStringLiteral("ar")),
              (QStringList{QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("fr")}));
    EXPECT_EQ(HotelSettingsState::langsAfterTap(selection, QStringLiteral("fr")), QStringList{QStringLiteral("de")});
    EXPECT_EQ(HotelSettingsState::langsAfterTap(selection, QStringLiteral("xx")),
              (QStringList{QStringLiteral("de"), QStringLiteral("fr")}));
}

// The tests below drive the real screen against the sample server. Most prepare the hotel's row or
// script an answer first, then call open, change something through the widgets, and look at the
// snack, the row and the requests that arrived.
class HotelSettingsTest : public HotelTest {
protected:
    HotelSettingsScreen* screen = nullptr;

    // Opens the screen in a new navigator window and waits until its first load has ended, whether
    // it succeeded or failed. Anything the first answer should contain must be set before this
    // call.
    HotelSettingsScreen* open(QSize size = {900, 760})
    {
        auto* nav = navigatorWindow(size);
        screen = new HotelSettingsScreen(*state, nav);
        nav->open(screen);
        // EXPECT rather than ASSERT, because an ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
        return screen;
    }
    // A reference to the server's own record: writing to it changes what the next load answers,
    // and reading it shows what a save really stored.
    sample::HotelSettingsRow& row() { return hotel.hotelSettings(12); }
    // The name and value of the settings saved so far, in the order the requests arrived. Uploads
    // use the same operation but are sent in parts, without this JSON body, so they are left out.
    std::vector<std::pair<QString, QString>> saves() const
    {
        std::vector<std::pair<QString, QString>> out;
        for (const test::Request& r : ops(QStringLiteral("updateSettings")))
            if (!r.parts())
                out.emplace_back(QString::fromStdString(r.json().value("name", std::string())),
                                 QString::fromStdString(r.json().value("value", std::string())));
        return out;
    }
    // Picks an option as a user would. A name or value that does not exist fails here, but the
    // ASSERT leaves only this helper and the calling test goes on.
    void choose(const QString& name, const QString& value)
    {
        ChoiceField* field = screen->choice(name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        const int index = field->combo()->findData(value);
        ASSERT_GE(index, 0) << value.toStdString();
        field->combo()->setCurrentIndex(index);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
        // sent by hand. It also goes out when the index stays the same, which the test about
        // choosing the shown value again relies on.
        emit field->combo()->activated(index);
    }
};

TEST_F(HotelSettingsTest, AnAnswerWithoutValuesGivesEveryControlItsDefault)
{
    // The answer holds a list of cities and nothing else, so whatever the controls show comes from
    // their own defaults.
    server.scriptSticky(QStringLiteral("settings_get"), test::Answer::json({{"cities", {{{"id", 1.9}, {"name", "A"}}}}}));
    open();
    struct Case {
        const char* name;
        std::optional<QString> shown;
    };
    // The defaults are not all "0": the remote service, the style, the menu order and the room
    // name start at "1", and the chat history at "24". The city has no default, so its choice
    // stays without a selection even though there is a city to choose.
    const Case cases[] = {
        {"remote_service", QStringLiteral("1")}, {"m_style", QStringLiteral("1")},
        {"menu_order", QStringLiteral("1")},     {"show_room_name", QStringLiteral("1")},
        {"company_logo", QStringLiteral("0")},   {"background", QStringLiteral("0")},
        {"lang", QStringLiteral("en")},          {"chat_ttl_hours", QStringLiteral("24")},
        {"ai_chat_enabled", QStringLiteral("0")}, {"city", std::nullopt},
        {"auth_status", QStringLiteral("0")},    {"room_update_limit", QStringLiteral("0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(screen->choice(QString::fromLatin1(c.name)), nullptr);
        EXPECT_EQ(screen->choice(QString::fromLatin1(c.name))->shownValue(), c.shown);
    }
    // A row without a value is not the same as a hidden row: the city row stays on the page with
    // nothing selected, while the currency row is gone.
    EXPECT_FALSE(screen->rowShown(QStringLiteral("currency")));
    EXPECT_TRUE(screen->rowShown(QStringLiteral("city")));
    EXPECT_FALSE(screen->card(QStringLiteral("ai_assistant"))->isVisibleTo(screen));
    EXPECT_EQ(screen->subtitle(QStringLiteral("guest_langs")),
              QStringLiteral("Languages your guests can switch to, up to 6."));
    // No colour was stored, so the colour row that appears with this choice has to bring its own
    // starting value.
    choose(QStringLiteral("background"), QStringLiteral("2"));
    EXPECT_EQ(screen->color()->value(), QStringLiteral("#1A1A2E"));
}

// Each case replaces the hotel's values and loads the same open page again, so rows have to appear
// and go on a living page, not only when it is built.
TEST_F(HotelSettingsTest, RowsFollowTheChoicesTheyDependOn)
{
    struct Case {
        const char* values;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    // Settings not named in a case are absent and take their defaults. Some rows depend on two
    // settings: trp_logo_val needs trp_logo at 3 and a logo that is on, so trp_logo 3 with
    // company_logo 0 hides it. wp_status is given once as the text "0" and once as a number, and
    // both must work. The row ai_balance stays whether the chat is on or off.
    const Case cases[] = {
        {R"({"company_logo": 0})", {}, {"logo_row", "logo_style", "logo_size", "trp_logo", "trp_logo_val"}},
        {R"({"company_logo": 2})", {"logo_row", "logo_style", "logo_size", "trp_logo"}, {"trp_logo_val"}},
        {R"({"company_logo": 1, "trp_logo": 3})", {"trp_logo_val"}, {}},
        {R"({"company_logo": 0, "trp_logo": 3})", {}, {"trp_logo_val"}},
        {R"({"background": 1})", {"background_row"}, {"background_color"}},
        {R"({"background": 2})", {"background_color"}, {"background_row"}},
        {R"({"background": 0})", {}, {"background_row", "background_color"}},
        {R"({"wp_status": "0"})", {"whatsapp"}, {"website"}},
        {R"({"wp_status": 2})", {"website"}, {"whatsapp"}},
        {R"({"remote_service": 2})", {"remote_service_text"}, {}},
        {R"({})", {}, {"remote_service_text"}},
        {R"({"reviews_status": 0})", {}, {"booking", "google_review", "tripadvisor"}},
        {R"({"reviews_status": 2})", {"booking"}, {"google_review", "tripadvisor"}},
        {R"({"reviews_status": 1})", {"booking", "google_review", "tripadvisor"}, {}},
        {R"({"ai_chat_enabled": 1})", {"ai_chat_mode", "ai_chat_delay", "ai_chat_description", "ai_balance"}, {}},
        {R"({"ai_chat_enabled": 0})", {"ai_balance"}, {"ai_chat_mode", "ai_chat_delay", "ai_chat_description"}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        // The whole set is replaced, not merged, so nothing is left over from the case before.
        row().values = parse(c.values);
        test::await(screen->state()->load());
        for (const char* name : c.shown)
            EXPECT_TRUE(screen->rowShown(QString::fromLatin1(name))) << name;
        for (const char* name : c.hidden)
            EXPECT_FALSE(screen->rowShown(QString::fromLatin1(name))) << name;
        // rowShown and the widget are checked separately. isVisibleTo also fails when a parent
        // between the row and the screen is hidden, so a row shown inside a hidden card is caught
        // here.
        for (const char* name : c.shown)
            EXPECT_TRUE(screen->row(QString::fromLatin1(name))->isVisibleTo(screen)) << name;
    }
}

TEST_F(HotelSettingsTest, ATextFieldKeepsItsTypedTextWhenRowsBeforeItGo)
{
    open();
    // The fields start from the first answer.
    EXPECT_EQ(screen->text(QStringLiteral("name"))->text(), QStringLiteral("Seaside Inn"));
    TextSetting* whatsapp = screen->text(QStringLiteral("whatsapp"));
    ASSERT_NE(whatsapp, nullptr);
    EXPECT_EQ(whatsapp->text(), QStringLiteral("351210001234"));
    // Emptying the field must not change which setting it belongs to, so its object name is read
    // while it is empty.
    whatsapp->setText(QString());
    EXPECT_EQ(whatsapp->objectName(), QStringLiteral("t_whatsapp"));
    whatsapp->setText(QStringLiteral("35191"));
    // These choices hide rows before the field and then the field itself while its text is still
    // unsaved. The test clock does not move meanwhile, so the pause that saves typed text has not
    // run out.
    choose(QStringLiteral("social_status"), QStringLiteral("0"));
    choose(QStringLiteral("wp_status"), QStringLiteral("2"));
    EXPECT_FALSE(whatsapp->isVisibleTo(screen));
    choose(QStringLiteral("wp_status"), QStringLiteral("1"));
    // The same widget must come back, not a new one filled from the stored value: a rebuilt field
    // would show 351210001234 and lose the typed 35191.
    EXPECT_EQ(screen->text(QStringLiteral("whatsapp")), whatsapp);
    EXPECT_EQ(whatsapp->text(), QStringLiteral("35191"));
    // The pause runs out only now. Having been hidden and shown again must not have cancelled the
    // save.
    advance(TextSetting::kDebounceMs);
    ASSERT_TRUE(test::waitUntil([&] { return row().values.value("whatsapp", std::string()) == "35191"; }));
}

// A screen reader's set-text is the user's edit: it is saved 900 ms later, as
// typed text is, not only when the page is left.
TEST_F(HotelSettingsTest, ATextSetByAScreenReaderIsSavedAfterThePause)
{
    open();
    TextSetting* wifi = screen->text(QStringLiteral("wifi"));
    ASSERT_NE(wifi, nullptr);
    // The text is set through the accessibility interface of the editor, so the editor has to be
    // on show first.
    ASSERT_TRUE(test::waitUntil([&] { return ui::isOnShow(wifi->editor()); }));
    ASSERT_TRUE(test::setTextAccessibly(wifi->editor(), QStringLiteral("sea-breeze")));
    EXPECT_EQ(wifi->text(), QStringLiteral("sea-breeze"));
    // One millisecond short of the pause nothing may have been sent. The requests are let settle
    // before looking, so an early save could not slip past the check.
    advance(TextSetting::kDebounceMs - 1);
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_TRUE(saves().empty());
    advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return wifi->isSaved(); }));
    EXPECT_EQ(saves(), (std::vector<std::pair<QString, QString>>{{QStringLiteral("wifi"), QStringLiteral("sea-breeze")}}));
    EXPECT_EQ(row().values.value("wifi", std::string()), "sea-breeze");
}

TEST_F(HotelSettingsTest, AChoiceSavesAndTheServersTextsCount)
{
    open();
    choose(QStringLiteral("m_style"), QStringLiteral("3"));
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Saved"); }));
    // The value travels as the text "3" but is stored as the number 3, so the row and the request
    // are compared with different types.
    EXPECT_EQ(row().values["m_style"], 3);
    EXPECT_EQ(saves().back(), std::make_pair(QStringLiteral("m_style"), QStringLiteral("3")));

    // A text is answered with the service's Russian success text.
    screen->text(QStringLiteral("wifi"))->setText(QStringLiteral("new-pass"));
    // saveNow sends the text at once, so this test need not move the clock past the pause.
    screen->text(QStringLiteral("wifi"))->saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return screen->text(QStringLiteral("wifi"))->isSaved(); }));
    EXPECT_EQ(screen->state()->v(QStringLiteral("wifi")), QStringLiteral("new-pass"));

    // "ok " and a missing status are refusals, their text the message.
    for (const Json& answer : {Json{{"status", "ok "}}, Json::object()}) {
        SCOPED_TRACE(answer.dump());
        // A scripted answer is used up by one request, so it is queued right before the choice
        // that should receive it, and the other saves get the sample hotel's normal answers.
        server.script(QStringLiteral("cabinet"), test::Answer::json(answer));
        choose(QStringLiteral("menu_order"), QStringLiteral("2"));
        // The new value shows before the server has answered. The refusal then puts back "1",
        // which also makes the second round start from the same value as the first.
        EXPECT_EQ(screen->choice(QStringLiteral("menu_order"))->shownValue(), QStringLiteral("2"));
        ASSERT_TRUE(test::waitUntil([&] { return snackIsError(); }));
        // An answer without a status has no text to show, so the page uses its own message
        // err_cabinet. The other one shows the status it was sent, and the trim only removes the
        // space that made it a refusal.
        EXPECT_EQ(snackText().trimmed(), answer.empty() ? englishText(QStringLiteral("err_cabinet")) : QStringLiteral("ok"));
        EXPECT_EQ(screen->choice(QStringLiteral("menu_order"))->shownValue(), QStringLiteral("1"));
        // The error is dismissed so that the wait in the next round cannot be met by the message
        // of this one.
        snacks->dismiss();
    }
}

TEST_F(HotelSettingsTest, TheNewestValueOfASettingEndsOnTheServer)
{
    open();
    // The first answer is held; the second choice waits for it and goes after it.
    server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "ok"}}).after(1000));
    choose(QStringLiteral("request_interval"), QStringLiteral("5"));
    choose(QStringLiteral("request_interval"), QStringLiteral("60"));
    // The control shows the newest choice although the server has so far been sent only the first.
    EXPECT_EQ(screen->choice(QStringLiteral("request_interval"))->shownValue(), QStringLiteral("60"));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("cabinet"), 1));
    // Waiting for quiet with one answer still held proves that the second save is really being
    // kept back, not just slow to leave.
    ASSERT_TRUE(test::waitQuiet([&] { return server.pendingAnswers() == 1; }));
    EXPECT_EQ(saves().size(), 1u);
    // The held answer is released by the test clock, and that is what lets the waiting save go.
    advance(1000);
    ASSERT_TRUE(test::waitUntil([&] { return saves().size() == 2; }));
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(saves()[0].second, QStringLiteral("5"));
    EXPECT_EQ(saves()[1].second, QStringLiteral("60"));
    EXPECT_EQ(row().values["request_interval"], 60);
    EXPECT_EQ(screen->state()->v(QStringLiteral("request_interval")), QStringLiteral("60"));

    // The first refused while the second waits: the newer value stays and is sent.
    server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "Invalid value"}}).after(1000));
    choose(QStringLiteral("request_interval"), QStringLiteral("10"));
    choose(QStringLiteral("request_interval"), QStringLiteral("300"));
    // 10 is on its way and will be refused, and 300 waits behind it. Going back to the last stored
    // value, 60, would now overwrite a newer choice of the user.
    ASSERT_TRUE(test::waitQuiet([&] { return server.pendingAnswers() == 1; }));
    advance(1000);
    // Two saves from the first part and two from this one make four, so the refusal did not drop
    // the waiting value.
    ASSERT_TRUE(test::waitUntil([&] { return saves().size() == 4; }));
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(row().values["request_interval"], 300);
    EXPECT_EQ(screen->choice(QStringLiteral("request_interval"))->shownValue(), QStringLiteral("300"));
}

// What the page holds need not be what the server holds: every save goes,
// the value shown chosen again too, and each one taken says so.
TEST_F(HotelSettingsTest, EverySaveGoesToTheServerInTurnAndIsToldSaved)
{
    open();
    const std::optional<QString> shown = screen->choice(QStringLiteral("m_style"))->shownValue();
    ASSERT_TRUE(shown);
    // Nothing changes on the page here, yet one save must be sent and reported. Skipping values
    // that look the same would fail the next two checks.
    choose(QStringLiteral("m_style"), *shown);
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Saved"); }));
    EXPECT_EQ(saves(), (std::vector<std::pair<QString, QString>>{{QStringLiteral("m_style"), *shown}}));
    // Without this the "Saved" checked at the end could be the one from the first save.
    snacks->dismiss();

    // Three choices while the first is held: each goes after the one before.
    server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "ok"}}).after(1000));
    for (const char* value : {"5", "10", "60"})
        choose(QStringLiteral("request_interval"), QString::fromLatin1(value));
    ASSERT_TRUE(test::waitQuiet([&] { return server.pendingAnswers() == 1; }));
    // One save comes from the first part and one is the held "5". "10" and "60" are both still
    // waiting.
    EXPECT_EQ(saves().size(), 2u);
    advance(1000);
    ASSERT_TRUE(test::waitUntil([&] { return saves().size() == 4; }));
    ASSERT_TRUE(test::quiet(state->api()));
    // The middle value is sent as well: the queue keeps all the choices in order and does not
    // shrink to the latest one.
    EXPECT_EQ(saves()[1].second, QStringLiteral("5"));
    EXPECT_EQ(saves()[2].second, QStringLiteral("10"));
    EXPECT_EQ(saves()[3].second, QStringLiteral("60"));
    EXPECT_EQ(row().values["request_interval"], 60);
    EXPECT_EQ(snackText(), QStringLiteral("Saved"));
}

TEST_F(HotelSettingsTest, OnlyTheNameCurrencyAndLanguageReloadTheUsersRecord)
{
    open();
    // Opening the page may itself have asked for the user's record, so requests are counted from
    // here.
    const int before = calls(QStringLiteral("me"));
    choose(QStringLiteral("city"), QStringLiteral("3"));
    ASSERT_TRUE(test::waitUntil([&] { return row().values["city"] == 3; }));
    // The session is let come to rest first, since a reload started by the save could otherwise
    // arrive after the count was taken.
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(calls(QStringLiteral("me")), before);
    screen->text(QStringLiteral("name"))->setText(QStringLiteral("Seaside Inn & Spa"));
    screen->text(QStringLiteral("name"))->saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return calls(QStringLiteral("me")) == before + 1; }));
    ASSERT_TRUE(test::sessionQuiet(*state));
    // Checked again after the session is quiet: the first wait would also pass if a second reload
    // followed. The company name read next shows that the new record reached the shared state.
    EXPECT_EQ(calls(QStringLiteral("me")), before + 1);
    EXPECT_EQ(state->company()->name, QStringLiteral("Seaside Inn & Spa"));
}

TEST_F(HotelSettingsTest, GuestLanguagesKeepToTheLimitAndComeBackWhenRefused)
{
    // Three languages are chosen at the start, so a limit of 4 leaves room for exactly one more
    // and a single tap reaches it.
    row().guestLangsMax = 4;
    open();
    EXPECT_EQ(screen->langChip(QStringLiteral("en"))->isVisibleTo(screen), false);
    EXPECT_TRUE(screen->langChip(QStringLiteral("ar"))->isEnabled());
    screen->langChip(QStringLiteral("ar"))->click();
    // The selection changes at once, before the answer, and "ar" lands at the front because of the
    // order of the languages, not at the end where it was added.
    EXPECT_EQ(screen->state()->guestLangs(),
              (QStringList{QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("pt")}));
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Guest languages saved"); }));
    // The list goes to the server as one text joined by commas, in that same order.
    EXPECT_EQ(saves().back(), std::make_pair(QStringLiteral("guest_langs"), QStringLiteral("ar,de,fr,pt")));
    // At the limit every chip not chosen is disabled, the chosen ones are not.
    EXPECT_FALSE(screen->langChip(QStringLiteral("zh"))->isEnabled());
    EXPECT_TRUE(screen->langChip(QStringLiteral("de"))->isEnabled());

    server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "error"}, {"message", "Not now"}}));
    // A chosen chip can still be taken off at the limit. The selection drops to three straight
    // away, and the refusal brings back the whole earlier list, with "de" in its old place.
    screen->langChip(QStringLiteral("de"))->click();
    EXPECT_EQ(screen->state()->guestLangs().size(), 3);
    ASSERT_TRUE(test::waitUntil([&] { return snackIsError(); }));
    EXPECT_EQ(snackText(), QStringLiteral("Not now"));
    EXPECT_EQ(screen->state()->guestLangs(),
              (QStringList{QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("pt")}));
}

// The chips wrap into as many rows as the width needs, and the card takes
// the height of all of them: each lies inside its card, none under the card
// after it, and a pointer at its middle finds the chip itself.
TEST_F(HotelSettingsTest, EveryGuestLanguageChipShowsInsideItsCardAtEveryWidth)
{
    // The widths run from wide to narrow so that the chips wrap into different numbers of rows.
    // Each width gets its own window and screen.
    for (const int width : {1360, 1000, 900, 700, 420}) {
        SCOPED_TRACE(width);
        auto* nav = navigatorWindow({width, 860});
        screen = new HotelSettingsScreen(*state, nav);
        nav->open(screen);
        // The design card exists only after a load that succeeded, so waiting for it means the
        // cards are built.
        ASSERT_TRUE(test::waitUntil([&] { return screen->designCard() != nullptr; }));
        // Layout changes are posted as events. They are run here so that the positions measured
        // next are the final ones.
        test::drainPosted();
        QWidget* content = screen->page()->scrollArea()->widget();
        // Positions are taken relative to the scrolled content, so the chips and both cards share
        // one set of coordinates wherever the page is scrolled.
        const auto placed = [content](const QWidget* w) { return QRect(w->mapTo(content, QPoint(0, 0)), w->size()); };
        auto* card = content->findChild<QWidget*>(QStringLiteral("card_guest_langs"));
        auto* next = content->findChild<QWidget*>(QStringLiteral("card_set_social"));
        ASSERT_NE(card, nullptr);
        ASSERT_NE(next, nullptr);
        // The 12 px under a card are the gap before the next one.
        const QRect cardArea = placed(card).adjusted(0, 0, 0, -12);
        for (const QString& code : L10n::codes()) {
            QAbstractButton* chip = screen->langChip(code);
            // Not every known language has its chip on show, and a hidden chip has no place to
            // measure.
            if (!chip->isVisibleTo(screen))
                continue;
            SCOPED_TRACE(code.toStdString());
            const QRect at = placed(chip);
            EXPECT_TRUE(cardArea.contains(at)) << "the chip is cut off by its card";
            EXPECT_FALSE(placed(next).intersects(at)) << "the next card covers the chip";
            // childAt looks at what lies in the window now, so a chip below the visible part has
            // to be scrolled in before it can be found.
            screen->page()->scrollArea()->ensureWidgetVisible(chip, 0, 0);
            const QPoint middle = window->mapFromGlobal(chip->mapToGlobal(chip->rect().center()));
            QWidget* under = window->childAt(middle);
            // childAt returns the innermost widget, which may be a part inside the chip, so a
            // descendant counts as well as the chip itself.
            EXPECT_TRUE(under == chip || chip->isAncestorOf(under)) << "a pointer there finds "
                                                                     << (under ? under->metaObject()->className() : "nothing");
        }
        // The window of this width goes before the next one is made, and the events left by its
        // removal are run so that they do not reach the next round.
        delete nav;
        test::drainPosted();
    }
}

// A limit beyond an int is no limit of 0: every chip can be chosen.
TEST_F(HotelSettingsTest, AGuestLanguageLimitBeyondAnIntLeavesEveryChipOn)
{
    // This is 4294967296, whose low 32 bits are 0. The shift needs the 64-bit type, as an int
    // cannot be shifted by 32. The state holds the limit at INT_MAX, so the chips stay enabled.
    row().guestLangsMax = qint64(1) << 32;
    open();
    EXPECT_EQ(screen->state()->guestLangsMax(), INT_MAX);
    EXPECT_TRUE(screen->langChip(QStringLiteral("zh"))->isEnabled());
    screen->langChip(QStringLiteral("zh"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Guest languages saved"); }));
    EXPECT_TRUE(screen->state()->guestLangs().contains(QStringLiteral("zh")));
}

TEST_F(HotelSettingsTest, ALanguageAndAHistoryTimeShowAsStored)
{
    row().values["lang"] = "pt-BR";
    row().values["chat_ttl_hours"] = "0.5";
    row().values["room_update_limit"] = 1.9;
    // 7 is a valid number but no option of this choice. The control then shows no selection
    // instead of picking a near value, while 1.9 above is cut to the existing option "1".
    row().values["request_interval"] = 7;
    open();
    EXPECT_EQ(screen->choice(QStringLiteral("lang"))->shownValue(), QStringLiteral("pt"));
    EXPECT_EQ(screen->choice(QStringLiteral("chat_ttl_hours"))->shownValue(), QStringLiteral("0.5"));
    EXPECT_EQ(screen->choice(QStringLiteral("room_update_limit"))->shownValue(), QStringLiteral("1"));
    EXPECT_EQ(screen->choice(QStringLiteral("request_interval"))->shownValue(), std::nullopt);
    choose(QStringLiteral("chat_ttl_hours"), QStringLiteral("168"));
    // The chat history is stored as text, unlike the interval and the style, because its options
    // include fractions such as "0.5".
    ASSERT_TRUE(test::waitUntil([&] { return row().values["chat_ttl_hours"] == "168"; }));
}

TEST_F(HotelSettingsTest, AnUploadedLogoShowsAfterTheReload)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(image.save(path));
    // The picker is replaced by one that answers at once with the file made above, since a real
    // file dialog would wait for a user.
    forms::setFilePicker([path](QWidget*, QStringList, bool) -> QCoro::Task<std::optional<QList<files::PickedFile>>> {
        co_return QList<files::PickedFile>{{path, QStringLiteral("logo.png"), std::nullopt}};
    });
    // Put back however the test ends: the file is gone with the test.
    const auto restore = qScopeGuard([] { forms::setFilePicker({}); });
    open();
    EXPECT_EQ(screen->logoButton()->text(), QStringLiteral("Upload a logo"));
    screen->logoButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Saved"); }));
    const auto sent = ops(QStringLiteral("updateSettings"));
    ASSERT_FALSE(sent.empty());
    // The file goes out through the same operation as a plain setting, but as a request in parts.
    ASSERT_TRUE(sent.back().parts());
    EXPECT_FALSE(row().logo.isEmpty());
    // The label is read right after "Saved" without another wait, so the reload that brings the
    // logo has to be finished before the message appears.
    EXPECT_EQ(screen->logoButton()->text(), QStringLiteral("Replace the logo"));
    EXPECT_TRUE(screen->logoButton()->isEnabled());
    EXPECT_FALSE(screen->state()->uploading());
}

TEST_F(HotelSettingsTest, AFailedLogoUploadIsToldAndChangesNothing)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(image.save(path));
    forms::setFilePicker([path](QWidget*, QStringList, bool) -> QCoro::Task<std::optional<QList<files::PickedFile>>> {
        co_return QList<files::PickedFile>{{path, QStringLiteral("logo.png"), std::nullopt}};
    });
    const auto restore = qScopeGuard([] { forms::setFilePicker({}); });
    open();
    // The number of loads so far, so that the end can show that a failed upload does not load the
    // page again.
    const int loads = calls(QStringLiteral("settings_get"));
    server.script(QStringLiteral("cabinet"),
                  test::Answer::json({{"status", "error"}, {"message", "The file is too big"}}).after(500));
    screen->logoButton()->click();
    // The answer is held for 500 ms, which keeps the upload on its way long enough to look at the
    // page in that state.
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
    // While it is on its way the upload cannot start again.
    EXPECT_TRUE(screen->state()->uploading());
    EXPECT_FALSE(screen->logoButton()->isEnabled());
    advance(500);
    ASSERT_TRUE(test::waitUntil([&] { return snackIsError(); }));
    EXPECT_EQ(snackText(), QStringLiteral("The file is too big"));
    // Requests are let settle before counting, so that a late reload would be noticed.
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(calls(QStringLiteral("settings_get")), loads);
    EXPECT_TRUE(row().logo.isEmpty());
    EXPECT_EQ(screen->logoButton()->text(), QStringLiteral("Upload a logo"));
    EXPECT_TRUE(screen->logoButton()->isEnabled());
    EXPECT_FALSE(screen->state()->uploading());
}

TEST_F(HotelSettingsTest, ClearingTheStorageAsksTwice)
{
    open();
    // Answers the question now open. The events are run after it closes so that the next call
    // finds the second question and not the first one on its way out.
    auto answer = [&](bool yes) {
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
        openFrame()->finish(yes);
        test::drainPosted();
    };
    // The clean-up waits for its questions, so it is started beside the test. Waiting for it here
    // would leave nobody to answer them.
    async::spawn(screen->clearStorage(), QStringLiteral("clear"));
    answer(true);
    // Yes and then no: the second question alone is enough to stop it, and no request is sent.
    answer(false);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_TRUE(ops(QStringLiteral("clearCompanyStorage")).empty());

    async::spawn(screen->clearStorage(), QStringLiteral("clear"));
    answer(true);
    answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Files deleted: 42"); }));
    // The message and the new figures can come at different times, so the storage is waited for
    // separately. It reads 0 only once the page holds the new answer.
    ASSERT_TRUE(test::waitUntil([&] { return HotelSettingsState::storageOf(screen->state()->data()).usedMb == 0; }));

    server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "busy"}, {"message", "Try later"}}));
    async::spawn(screen->clearStorage(), QStringLiteral("clear"));
    answer(true);
    answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return snackIsError(); }));
    EXPECT_EQ(snackText(), QStringLiteral("Try later"));
}

TEST_F(HotelSettingsTest, APasswordChangeChecksSendsAndLogsNoPassword)
{
    open();
    QStringList logged;
    // A Qt message handler is a plain function, so the lambda cannot capture anything. It reaches
    // the list through this static pointer.
    static QStringList* sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { sink->append(message); });
    // Opens the dialog, fills its three fields and presses save. It does not wait for the outcome,
    // so each caller waits for the message it expects.
    auto change = [&](const char* current, const char* fresh, const char* repeat) {
        async::spawn(screen->changePassword(), QStringLiteral("password"));
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
        QWidget* dialog = openFrame()->content();
        auto* c = dialog->findChild<QLineEdit*>(QStringLiteral("currentPassword"));
        auto* n = dialog->findChild<QLineEdit*>(QStringLiteral("newPassword"));
        auto* r = dialog->findChild<QLineEdit*>(QStringLiteral("repeatPassword"));
        EXPECT_EQ(c->echoMode(), QLineEdit::Password);
        // The dialog starts empty on each opening: a password typed in the attempt before must not
        // be kept.
        EXPECT_TRUE(c->text().isEmpty());
        c->setText(QString::fromUtf8(current));
        n->setText(QString::fromUtf8(fresh));
        r->setText(QString::fromUtf8(repeat));
        dialog->findChild<QPushButton*>(QStringLiteral("passwordSave"))->click();
    };
    // The new password contains a space, so the page refuses it itself. The zero requests below
    // prove that it never left the page.
    change("sample", "n3w pass", "n3w pass");
    ASSERT_TRUE(test::waitUntil([&] { return snackIsError(); }));
    EXPECT_EQ(snackText(), englishText(QStringLiteral("password_rule")));
    EXPECT_EQ(calls(QStringLiteral("password")), 0);

    // These fields pass the page's own rules, so only the server can find that the current
    // password is wrong.
    change("wrong", "n3w!pass", "n3w!pass");
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("The current password is not right."); }));

    change("sample", "n3w!pass", "n3w!pass");
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Password changed"); }));
    // The handler writes into a list local to this test, so the earlier one is put back as soon as
    // the last change is done.
    qInstallMessageHandler(previous);
    EXPECT_EQ(hotel.staff(1)->password, QStringLiteral("n3w!pass"));
    // The body is compared byte for byte: it holds the current and the new password, while the
    // repeated one stays on the page.
    EXPECT_EQ(server.requestsFor(QStringLiteral("password")).back().body,
              QByteArray(R"({"current":"sample","new":"n3w!pass"})"));
    // Both the accepted new password and the refused current one are looked for, so the failed
    // attempt is covered as well as the successful one.
    for (const QString& line : logged) {
        EXPECT_FALSE(line.contains(QStringLiteral("n3w!pass"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("wrong"))) << line.toStdString();
    }
}

TEST_F(HotelSettingsTest, EndingWebSessionsAsksFirst)
{
    open();
    // Its icon warns, its title reads like the rows beside it; clearing the
    // files warns with both.
    auto* sessions = qobject_cast<ui::ItemRow*>(screen->row(QStringLiteral("end_web_sessions")));
    auto* clear = qobject_cast<ui::ItemRow*>(screen->row(QStringLiteral("storage_clear")));
    // The casts give null if a row is of another class, and the title roles can only be read from
    // an item row.
    ASSERT_TRUE(sessions && clear);
    EXPECT_EQ(sessions->titleRole(), QStringLiteral("textStrong"));
    EXPECT_EQ(clear->titleRole(), QStringLiteral("danger"));
    // One question is enough here, where clearing the files asks two. The first round answers no
    // and must send nothing, the second answers yes.
    async::spawn(screen->endWebSessions(), QStringLiteral("sessions"));
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    openFrame()->finish(false);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(calls(QStringLiteral("sessions_end")), 0);
    async::spawn(screen->endWebSessions(), QStringLiteral("sessions"));
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    openFrame()->finish(true);
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Web sessions ended"); }));
    EXPECT_EQ(server.requestsFor(QStringLiteral("sessions_end")).back().body, QByteArray("{}"));
}

TEST_F(HotelSettingsTest, AFailedLoadShowsTheErrorAndARetryBringsTheCardsBack)
{
    // Only the first load gets this error. The later load is answered by the sample hotel again,
    // which makes it the retry.
    server.script(QStringLiteral("settings_get"), test::Answer::error(500, QStringLiteral("server")));
    open();
    EXPECT_EQ(screen->page()->state(), SectionPage::State::Failed);
    EXPECT_EQ(screen->designCard(), nullptr);
    test::await(screen->state()->load());
    // The same screen recovers: the error gives way to the cards, and the design card that was
    // missing is now built.
    EXPECT_EQ(screen->page()->state(), SectionPage::State::Content);
    ASSERT_NE(screen->designCard(), nullptr);

    // A later failure takes the design card away, sending what it holds.
    screen->designCard()->state()->setVar(QStringLiteral("layout"), Json("list"));
    server.script(QStringLiteral("settings_get"), test::Answer::error(500, QStringLiteral("server")));
    test::await(screen->state()->load());
    EXPECT_EQ(screen->designCard(), nullptr);
    // The card is already gone at this point, so its last save has to finish without it. The
    // variables are stored as one JSON text, not as an object.
    ASSERT_TRUE(test::waitUntil([&] { return row().values["guest_theme_vars"] == "{\"layout\":\"list\"}"; }));
}

TEST_F(HotelSettingsTest, TheBalanceRowOpensThePlanPage)
{
    open();
    auto* balance = qobject_cast<QAbstractButton*>(screen->row(QStringLiteral("ai_balance")));
    ASSERT_NE(balance, nullptr);
    ASSERT_TRUE(screen->rowShown(QStringLiteral("ai_balance")));
    // The depth is compared as well as the top screen, so the plan page must be put on top of the
    // settings and not replace them.
    const int depth = screen->navigator()->depth();
    balance->click();
    EXPECT_EQ(screen->navigator()->depth(), depth + 1);
    EXPECT_NE(qobject_cast<PlanScreen*>(screen->navigator()->top()), nullptr);
}

} // namespace
} // namespace hoteltest
