// The root view hands the program's cards its palette and its "hide all"
// label after each build, and the program hears of them only when they change.
#include "live_fixture.h"

#include "app.h"

namespace livetest {
namespace {

// Builds the root view over an in-memory app state and counts what reaches the fake program. The
// view finds the cards through the global DesktopPopups::I, so the fixture sets it before a view
// exists and clears it before the popups are destroyed. The view offers its theme and label at
// each build and repeats are dropped, so the counts separate real changes from mere rebuilds.
class RootCardsTest : public ::testing::Test {
protected:
    FakeProgram program;
    DesktopPopups popups{program.toProgram, program.toApp};
    std::shared_ptr<PrefsStore> prefs = PrefsStore::inMemory();
    std::shared_ptr<platform::FakeSecretStore> secrets = std::make_shared<platform::FakeSecretStore>();
    AppSettings settings{prefs};
    TokenStore tokens{prefs, secrets};
    AppState state{settings, tokens};

    RootCardsTest()
    {
        static const bool texts = L10n::loadCatalogFile(QStringLiteral(TAVIO_SOURCE_DIR "/assets/i18n/app.json"));
        EXPECT_TRUE(texts);
        settings.setLanguage(QStringLiteral("en"));
        settings.setThemeMode(ThemeMode::Light);
        DesktopPopups::I = &popups;
    }
    ~RootCardsTest() override { DesktopPopups::I = nullptr; }
};

TEST_F(RootCardsTest, ThemeAndLabelAreSentAtTheFirstBuildAndThenOnlyOnChange)
{
    tavio::TavioApp app(state);
    for (int i = 0; i < 20; ++i)
        emit state.changed(); // rebuilds with nothing new
    test::drainPosted();
    ASSERT_EQ(program.count("theme"), 1);
    ASSERT_EQ(program.count("config"), 1);
    const std::vector<MethodCall> themes = program.callsOf("theme");
    const Map* theme = themes[0].arguments.asMap();
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(*theme->find("dark"), Value(false));
    EXPECT_EQ(program.callsOf("config")[0], (MethodCall{"config", Map{{"hideAll", "Hide all"}, {"ms", 6000}}}));
    std::vector<std::string> keys;
    // The map is walked in its own order, so this pins the order of the entries as well as their
    // names.
    for (const auto& [key, value] : *theme)
        keys.push_back(*key.asString());
    EXPECT_EQ(keys, (std::vector<std::string>{"dark", "card", "border", "title", "body", "muted", "pill", "pillText"}));

    settings.setThemeMode(ThemeMode::Dark);
    test::drainPosted();
    ASSERT_EQ(program.count("theme"), 2);
    EXPECT_EQ(*program.callsOf("theme")[1].arguments.asMap()->find("dark"), Value(true));
    EXPECT_NE(program.callsOf("theme")[1].arguments, program.callsOf("theme")[0].arguments);
    EXPECT_EQ(program.count("config"), 1);

    // Another language sends the label again only when its text differs.
    const QString german = L10n(QStringLiteral("de")).t(QStringLiteral("notif_hide_all"));
    // The expected text is looked up in the catalogue, so the test holds whether or not the German
    // label differs: the same text means no second config, another text means exactly one more.
    settings.setLanguage(QStringLiteral("de"));
    test::drainPosted();
    if (german == QStringLiteral("Hide all")) {
        EXPECT_EQ(program.count("config"), 1);
    } else {
        ASSERT_EQ(program.count("config"), 2);
        EXPECT_EQ(*program.callsOf("config")[1].arguments.asMap()->find("hideAll"), Value(german.toStdString()));
    }
    // A new language rebuilds the view as well, but its palette is unchanged, so the theme stays
    // at two.
    EXPECT_EQ(program.count("theme"), 2);
}

} // namespace
} // namespace livetest
