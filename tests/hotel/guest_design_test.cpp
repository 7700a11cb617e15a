// The guest design card: the theme and the values its controls show, the
// preview's address from hostile answers, the save delay and its flush,
// reset, applying a theme and its refusal, and the tiles' taps.
#include "hotel_fixture.h"

#include "fake_browser.h"
#include "ui/media/embedded_web.h"

#include "models/coerce.h"
#include "state/hotel/guest_design_state.h"
#include "state/hotel/hotel_settings_state.h"
#include "ui/screens/hotel/guest_design_card.h"
#include "ui/screens/hotel/hotel_settings_screen.h"
#include "ui/screens/pages/in_app_web_page.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/switch.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>

namespace hoteltest {
namespace {

// Drives the guest design card from the answer it receives to the requests it sends. The first
// tests build GuestDesignState from JSON and check its fallbacks; the fixture's tests open the
// settings screen on the fake server and move virtual time by hand. Saved variables override the
// applied theme's values. A changed variable is sent after a delay, whereas reset and leaving the
// screen send at once. Applying a theme shows immediately and is undone if the server refuses.
const char* kThemes = R"({"themes": [
    {"id": "classic", "name": "Classic", "group": "light", "accent": "#1D4ED8", "radius": 14, "layout": "list"},
    "not a theme",
    {"id": "night", "name": "Night", "group": "dark", "accent": "#C9A54C", "radius": 40, "photos": 1}],
  "theme_groups": {"light": "Light", "dark": "Dark"},
  "fonts": {"inter": "Inter", "lora": "Lora"}})";

TEST(GuestDesign, TheAppliedThemeAndWhatTheControlsShow)
{
    struct Case {
        const char* name;
        const char* theme;
        const char* vars;
        const char* themeId;  // of theme()
        const char* accent;   // effText("accent")
        int radius;           // effRadius()
        const char* font;     // fontShown()
        const char* layout;   // effText("layout")
        bool photos;
    };
    // Values are looked up in the variables first, then in the applied theme. In the night row the
    // theme's radius of 40 is not cut, photos 1 counts as true and the missing layout reads as
    // empty text. No theme is called gone, so classic, the first in the list, supplies 1D4ED8 and
    // 14. In the last row comic is not among the fonts, so the first one, inter, is shown.
    const Case cases[] = {
        {"the applied theme's own values", "night", "{}", "night", "#C9A54C", 40, "inter", "", true},
        {"an unknown theme shows the first", "gone", "{}", "classic", "#1D4ED8", 14, "inter", "list", false},
        {"variables win", "classic", R"({"accent": "#000000", "radius": 3, "font": "lora", "photos": true})",
         "classic", "#000000", 3, "lora", "list", true},
        {"a font that is no font shows the first", "classic", R"({"font": "comic"})", "classic", "#1D4ED8", 14,
         "inter", "list", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json data = parse(kThemes);
        data["theme"] = c.theme;
        data["theme_vars"] = parse(c.vars);
        GuestDesignState state(data, {}, {});
        EXPECT_EQ(models::asStr(models::member(state.theme(), "id")).value_or(QString()), QString::fromUtf8(c.themeId));
        EXPECT_EQ(state.effText(QStringLiteral("accent")), QString::fromUtf8(c.accent));
        EXPECT_EQ(state.effRadius(), c.radius);
        EXPECT_EQ(state.fontShown(), QString::fromUtf8(c.font));
        EXPECT_EQ(state.effText(QStringLiteral("layout")), QString::fromUtf8(c.layout));
        EXPECT_EQ(models::asBool(state.eff(QStringLiteral("photos"))), c.photos);
    }
}

TEST(GuestDesign, AnAnswerWithoutThemesShowsTheDefaults)
{
    // With no fields at all the getters fall back in different ways: the theme id and the radius
    // have fixed defaults, the font is empty because there is no list to take a first one from,
    // eff gives null, and a preview title becomes the id it was asked for.
    GuestDesignState state(Json::object(), {}, {});
    EXPECT_TRUE(state.themes().empty());
    EXPECT_EQ(state.theme(), Json::object());
    EXPECT_EQ(state.current(), QStringLiteral("classic"));
    EXPECT_EQ(state.effRadius(), 14);
    EXPECT_EQ(state.fontShown(), QString());
    EXPECT_TRUE(state.eff(QStringLiteral("accent")).is_null());
    EXPECT_EQ(state.previewTitle(QStringLiteral("classic")), QStringLiteral("classic"));
}

TEST(GuestDesign, TilesClampTheirRadius)
{
    // A tile's radius stays between 0 and 28, so 40 becomes 28 and -3 becomes 0, while effRadius
    // keeps the 40. Fractions are cut, not rounded: 12.7 gives 12. A missing or non-numeric radius
    // gives 14.
    EXPECT_EQ(GuestDesignState::tileRadius(parse(R"({"radius": 40})")), 28);
    EXPECT_EQ(GuestDesignState::tileRadius(parse(R"({"radius": -3})")), 0);
    EXPECT_EQ(GuestDesignState::tileRadius(parse(R"({})")), 14);
    EXPECT_EQ(GuestDesignState::tileRadius(parse(R"({"radius": 12.7})")), 12);
    EXPECT_EQ(GuestDesignState::tileRadius(parse(R"({"radius": "wide"})")), 14);
}

TEST(GuestDesign, ThePreviewStaysOnTheServiceOrigin)
{
    const QString origin = QStringLiteral("https://service.example");
    struct Case {
        const char* name;
        const char* answer;
        const char* id;
        const char* lang;
        const char* address;
    };
    // The path follows directly after the origin, so its first characters can decide which host
    // the address has. A second slash or a backslash may be read as the start of a new host, and a
    // leading @ would turn the origin into user info; these answers get the default path. An
    // accepted path and the id are percent-encoded: ? becomes %3F in the path and & becomes %26 in
    // the id, so neither can start a query or add a parameter.
    const Case cases[] = {
        {"the default path", "{}", "classic", "en", "https://service.example/guest-theme-shot?t=classic&lang=en"},
        {"the answer's path", R"({"theme_shot": "/shots/theme"})", "night", "ar",
         "https://service.example/shots/theme?t=night&lang=ar"},
        {"another host by two slashes", R"({"theme_shot": "//evil.example/x"})", "a", "en",
         "https://service.example/guest-theme-shot?t=a&lang=en"},
        {"another host by user info", R"({"theme_shot": "@evil.example/x"})", "a", "en",
         "https://service.example/guest-theme-shot?t=a&lang=en"},
        {"a whole address", R"({"theme_shot": "https://evil.example/"})", "a", "en",
         "https://service.example/guest-theme-shot?t=a&lang=en"},
        {"a backslash", R"({"theme_shot": "/\\evil.example"})", "a", "en",
         "https://service.example/guest-theme-shot?t=a&lang=en"},
        {"a query and fragment in the path stay in the path", R"({"theme_shot": "/p?x=1#f"})", "a", "en",
         "https://service.example/p%3Fx=1%23f?t=a&lang=en"},
        {"an id that would add parameters", "{}", "a&lang=xx#top", "en",
         "https://service.example/guest-theme-shot?t=a%26lang%3Dxx%23top&lang=en"},
        {"a path that is no text", R"({"theme_shot": 5})", "a", "en",
         "https://service.example/guest-theme-shot?t=a&lang=en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = GuestDesignState::previewAddress(origin, parse(c.answer), QString::fromUtf8(c.id),
                                                          QString::fromUtf8(c.lang));
        // The fully encoded form is compared because QUrl's default text form may decode some
        // escapes, which would hide the difference these rows are about.
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.address));
        EXPECT_EQ(url.host(), QStringLiteral("service.example"));
    }
}

class GuestDesignTest : public HotelTest {
protected:
    test::FakeBrowserEngine engine;

    void SetUp() override
    {
        embedded_web::resetForTesting();
        embedded_web::setEngineForTesting(&engine);
    }
    void TearDown() override
    {
        // The pages go first, while the fake engine is still set, since an open preview page may
        // be using it. Draining then runs what their removal queued, and after that the engine is
        // detached.
        if (ui::Navigator* nav = window->findChild<ui::Navigator*>())
            nav->popToRoot();
        test::drainPosted();
        embedded_web::setEngineForTesting(nullptr);
        embedded_web::resetForTesting();
    }
    // Returns once the design card exists, which can be later than the opening of the page. The
    // check is an EXPECT because gtest's ASSERT needs a function returning void, so after a
    // timeout the caller still gets a screen without a card.
    HotelSettingsScreen* open()
    {
        auto* nav = navigatorWindow();
        auto* screen = new HotelSettingsScreen(*state, nav);
        nav->open(screen);
        EXPECT_TRUE(test::waitUntil([&] { return screen->designCard() != nullptr; }));
        return screen;
    }
    // Lists the variables saves in the order the server's request log gives them. Earlier saves
    // stay in the list, so a test with several rounds compares from a remembered size. A saved
    // value is JSON held in a string, hence the comparisons with exact text.
    std::vector<QString> varsSaves() const
    {
        std::vector<QString> out;
        for (const test::Request& r : ops(QStringLiteral("updateSettings")))
            if (r.json().value("name", std::string()) == "guest_theme_vars")
                out.push_back(QString::fromStdString(r.json().value("value", std::string())));
        return out;
    }
};

TEST_F(GuestDesignTest, TheSliderStopsAtItsEndWhileItsTextShowsTheStoredRadius)
{
    hotel.hotelSettings(12).values["guest_theme_vars"] = R"({"radius":40})";
    HotelSettingsScreen* screen = open();
    GuestDesignCard* card = screen->designCard();
    // The slider ends at 28 and cuts the stored 40, but the text beside it shows the state's
    // value. If that cut counted as a move, merely opening the page would save 28 over the 40.
    EXPECT_EQ(card->radiusSlider()->value(), 28);
    EXPECT_EQ(card->radiusText()->text(), QStringLiteral("40 px"));
    // Showing the stored radius is no change of the owner's.
    advance(GuestDesignState::kSaveDelayMs);
    EXPECT_FALSE(card->state()->savePending());
}

TEST_F(GuestDesignTest, TwoSliderMovesSendOneSaveAfterTheSecond)
{
    HotelSettingsScreen* screen = open();
    GuestDesignCard* card = screen->designCard();
    card->radiusSlider()->setValue(20);
    advance(300);
    // The second move restarts the delay. The first save would be due at 500 ms; moving again at
    // 300 shifts it to 800. The checks stand at 799, with nothing sent, and at 800, with one save
    // that holds just the last value.
    card->radiusSlider()->setValue(12);
    EXPECT_EQ(card->radiusText()->text(), QStringLiteral("12 px"));
    advance(499);
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_TRUE(varsSaves().empty());
    advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return varsSaves().size() == 1; }));
    EXPECT_EQ(varsSaves().front(), QStringLiteral(R"({"radius":12})"));
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(hotel.hotelSettings(12).values["guest_theme_vars"], "{\"radius\":12}");
    // A variables save is quiet: no "saved".
    EXPECT_NE(snackText(), QStringLiteral("Saved"));
}

TEST_F(GuestDesignTest, LeavingTheMomentAfterAChangeSavesItAtOnce)
{
    HotelSettingsScreen* screen = open();
    screen->designCard()->state()->setVar(QStringLiteral("accent"), Json("#0E7490"));
    advance(100);
    // Only 100 ms of the delay have passed and the clock stands still, so the save that follows
    // comes from destroying the screen, not from the timer.
    delete screen;
    ASSERT_TRUE(test::waitUntil([&] { return varsSaves().size() == 1; }));
    EXPECT_EQ(varsSaves().front(), QStringLiteral(R"({"accent":"#0E7490"})"));
    advance(1000);
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(varsSaves().size(), 1u);
    EXPECT_EQ(hotel.hotelSettings(12).values["guest_theme_vars"], "{\"accent\":\"#0E7490\"}");
}

TEST_F(GuestDesignTest, ResetSavesAtOnceAndThePendingTimerStillFires)
{
    hotel.hotelSettings(12).values["guest_theme_vars"] = R"({"accent":"#000000"})";
    HotelSettingsScreen* screen = open();
    GuestDesignCard* card = screen->designCard();
    EXPECT_TRUE(card->resetButton()->isEnabled());
    card->photosSwitch()->click();
    EXPECT_TRUE(card->resetButton()->isEnabled());
    // Reset sends {} without stopping the delay that the switch started. When the delay ends, the
    // variables are sent as they are then and not as they were at the click, so the photos
    // override doesn't come back.
    card->resetButton()->click();
    EXPECT_FALSE(card->resetButton()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return varsSaves().size() == 1; }));
    EXPECT_EQ(varsSaves().front(), QStringLiteral("{}"));
    EXPECT_TRUE(card->state()->savePending());
    advance(500);
    ASSERT_TRUE(test::quiet(state->api()));
    // The timer fires with "{}" and that save goes too, after the first.
    EXPECT_FALSE(card->state()->savePending());
    EXPECT_EQ(varsSaves(), (std::vector<QString>{QStringLiteral("{}"), QStringLiteral("{}")}));
    EXPECT_EQ(hotel.hotelSettings(12).values["guest_theme_vars"], "{}");
}

TEST_F(GuestDesignTest, ARefusedThemeBringsBackTheThemeAndItsVariables)
{
    hotel.hotelSettings(12).values["guest_theme_vars"] = R"({"accent":"#000000"})";
    HotelSettingsScreen* screen = open();
    GuestDesignCard* card = screen->designCard();
    ASSERT_EQ(card->state()->vars(), parse(R"({"accent":"#000000"})"));
    // The refusal is scripted for one call: the first apply takes it, and the second one below
    // reaches the hotel as usual.
    server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "Invalid value"}}));
    // The task is held before it is awaited, because apply changes the state ahead of its first
    // wait. This is the moment to see the new theme with its variables already emptied; awaiting
    // at once would show just the outcome of the refusal.
    QCoro::Task<> applying = card->state()->apply(QStringLiteral("night"));
    EXPECT_EQ(card->state()->current(), QStringLiteral("night"));
    EXPECT_EQ(card->state()->vars(), Json::object());
    test::await(std::move(applying));
    EXPECT_EQ(card->state()->current(), QStringLiteral("classic"));
    EXPECT_EQ(card->state()->vars(), parse(R"({"accent":"#000000"})"));
    EXPECT_EQ(screen->state()->v(QStringLiteral("guest_theme")), QStringLiteral("classic"));
    EXPECT_TRUE(snackIsError());

    // Accepted: the page keeps it.
    test::await(card->state()->apply(QStringLiteral("night")));
    EXPECT_EQ(card->state()->current(), QStringLiteral("night"));
    EXPECT_EQ(hotel.hotelSettings(12).values["guest_theme"], "night");
    const auto tiles = card->tiles();
    // The sample hotel's tiles come in the order classic, sand, night, forest, and the tests
    // address them by these positions.
    ASSERT_EQ(tiles.size(), 4);
    EXPECT_TRUE(tiles[2]->selected());
    EXPECT_FALSE(tiles[0]->selected());
}

// An override saved on one theme, then another theme applied by the
// pointer or a screen reader: once the server has the theme, the overrides
// go too, so guests get the theme as it is and the page opened again shows
// its own values. A theme the server refuses first changes nothing.
TEST_F(GuestDesignTest, AThemeAppliedAfterAnOverrideLeavesTheServerWithoutIt)
{
    const struct {
        const char* name;
        std::function<void(QWidget*)> press;
    } doors[] = {
        {"pointer", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }},
        {"screen reader",
         [](QWidget* w) { EXPECT_TRUE(test::takeAccessibleAction(w, QAccessibleActionInterface::pressAction())); }},
    };
    // This is a reference into the fake server's store, so later reads see what requests have
    // written. Both values are set again in each round, because a round ends with forest applied.
    auto& values = hotel.hotelSettings(12).values;
    for (const auto& door : doors) {
        SCOPED_TRACE(door.name);
        values["guest_theme"] = "classic";
        values["guest_theme_vars"] = "{}";
        const std::size_t before = varsSaves().size();
        HotelSettingsScreen* screen = open();
        GuestDesignCard* card = screen->designCard();
        card->radiusSlider()->setValue(21);
        advance(GuestDesignState::kSaveDelayMs);
        ASSERT_TRUE(test::waitUntil([&] { return values["guest_theme_vars"] == R"({"radius":21})"; }));
        // The variables save must be over before the refusal is scripted, or it could take the
        // answer meant for the theme.
        ASSERT_TRUE(test::quiet(state->api()));

        // Forest, whose own corners are 28 px: through its tile and the sheet's "apply".
        const auto applyForest = [&] {
            // The tile is looked up on each call, as an earlier apply may have rebuilt the list.
            // value(3) gives null for a shorter list, where an index would be out of range.
            ThemeTile* forest = card->tiles().value(3);
            ASSERT_NE(forest, nullptr);
            ASSERT_EQ(forest->theme().value("id", std::string()), "forest");
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(forest);
            EXPECT_EQ(face->role(), QAccessible::Button);
            EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Forest"));
            door.press(forest);
            ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
            auto* apply = openFrame()->findChild<QAbstractButton*>(QStringLiteral("sheetAction_apply"));
            ASSERT_NE(apply, nullptr);
            door.press(apply);
        };
        server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "Invalid value"}}));
        applyForest();
        ASSERT_TRUE(test::waitUntil([&] { return snackIsError(); }));
        ASSERT_TRUE(test::quiet(state->api()));
        EXPECT_EQ(card->state()->current(), QStringLiteral("classic"));
        EXPECT_EQ(card->radiusText()->text(), QStringLiteral("21 px"));
        EXPECT_TRUE(card->resetButton()->isEnabled());
        EXPECT_EQ(values["guest_theme"], "classic");
        EXPECT_EQ(values["guest_theme_vars"], R"({"radius":21})");
        EXPECT_EQ(varsSaves().size(), before + 1) << "a refused theme sends no overrides";

        applyForest();
        ASSERT_TRUE(test::waitUntil([&] { return values["guest_theme"] == "forest"; }));
        ASSERT_TRUE(test::quiet(state->api()));
        EXPECT_EQ(values["guest_theme_vars"], "{}");
        const std::vector<QString> saves = varsSaves();
        // Compares this round's saves alone: the slider's radius, then the {} that follows the
        // accepted theme. The refused attempt between them adds no entry.
        EXPECT_EQ(std::vector<QString>(saves.begin() + std::ptrdiff_t(before), saves.end()),
                  (std::vector<QString>{QStringLiteral(R"({"radius":21})"), QStringLiteral("{}")}));
        EXPECT_EQ(card->radiusText()->text(), QStringLiteral("28 px"));
        EXPECT_FALSE(card->resetButton()->isEnabled());

        screen->navigator()->popToRoot();
        test::drainPosted();
        screen = open();
        card = screen->designCard();
        EXPECT_EQ(card->state()->current(), QStringLiteral("forest"));
        EXPECT_EQ(card->radiusText()->text(), QStringLiteral("28 px"));
        EXPECT_EQ(card->radiusSlider()->value(), 28);
        EXPECT_FALSE(card->resetButton()->isEnabled());
        screen->navigator()->popToRoot();
        test::drainPosted();
    }
}

TEST_F(GuestDesignTest, TheAppliedTileOpensItsPreviewAndAnotherTheSheet)
{
    HotelSettingsScreen* screen = open();
    GuestDesignCard* card = screen->designCard();
    ui::Navigator* nav = screen->navigator();
    const int depth = nav->depth();
    card->tiles()[1]->click();
    ui::ModalFrame* sheet = openFrame();
    ASSERT_NE(sheet, nullptr);
    sheet->finish(QStringLiteral("apply"));
    ASSERT_TRUE(test::waitUntil([&] { return hotel.hotelSettings(12).values["guest_theme"] == "sand"; }));
    // Waits for the tile's mark as well as the server's value, because the next tap depends on it:
    // a tile not marked as applied would open the sheet again instead of the preview.
    ASSERT_TRUE(test::waitUntil([&] { return card->tiles().size() == 4 && card->tiles()[1]->selected(); }));

    card->tiles()[1]->click();
    EXPECT_EQ(openFrame(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return nav->depth() == depth + 1; }));
    auto* page = qobject_cast<InAppWebPage*>(nav->top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Sand"));
    EXPECT_EQ(page->address(), server.origin() + QStringLiteral("/guest-theme-shot?t=sand&lang=en"));
}

// The applied theme's tile is drawn with a tick and a strong outline: a
// screen reader reads that tile, and only that one, as selected, in every
// group and after another theme is applied.
TEST_F(GuestDesignTest, TheAppliedThemesTileReadsSelected)
{
    HotelSettingsScreen* screen = open();
    GuestDesignCard* card = screen->designCard();
    const auto readsApplied = [&](const std::string& applied) {
        // A screen reader acts on what is on show, laid out.
        ASSERT_TRUE(test::waitUntil([&] {
            const QList<ThemeTile*> tiles = card->tiles();
            return std::all_of(tiles.begin(), tiles.end(), [](ThemeTile* tile) { return ui::isOnShow(tile); });
        }));
        for (ThemeTile* tile : card->tiles()) {
            const std::string id = tile->theme().value("id", std::string());
            SCOPED_TRACE(id);
            EXPECT_EQ(tile->selected(), id == applied) << "drawn";
            EXPECT_TRUE(test::readsAsChoice(tile, QString::fromStdString(tile->theme().value("name", std::string())),
                                            id == applied));
        }
    };
    readsApplied("classic");
    test::await(card->state()->apply(QStringLiteral("night")));
    readsApplied("night");
    // The third chip's group contains night, so the mark has to hold in the narrower list too.
    card->groupChips()[2]->click();
    ASSERT_EQ(card->tiles().size(), 2);
    readsApplied("night");
}

TEST_F(GuestDesignTest, GroupsNarrowTheTiles)
{
    HotelSettingsScreen* screen = open();
    GuestDesignCard* card = screen->designCard();
    const auto chips = card->groupChips();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(static_cast<TabChip*>(chips[0])->data().label, QStringLiteral("All 4"));
    chips[2]->click();
    ASSERT_EQ(card->tiles().size(), 2);
    EXPECT_EQ(card->tiles()[0]->theme().value("id", std::string()), "night");
    // The chips are asked for again after the tap, since pointers from the earlier list may be out
    // of date once the card has changed.
    card->groupChips()[0]->click();
    EXPECT_EQ(card->tiles().size(), 4);
}

} // namespace
} // namespace hoteltest
