// The sign-in screen and the home shell inside the root view: from signing
// in to the shell, a new shell for every hotel and session, the record-less
// shell of a boot, and the language menu: an item that outlives its click,
// and the whole screen reworded at once and turned for right-to-left
// languages.
#include "shell_fixture.h"

#include "app.h"
#include "l10n/l10n.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/signin/auth_field.h"
#include "ui/screens/signin/login_screen.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace shelltest {
namespace {

class RootViewShellTest : public ShellTest {
protected:
    std::unique_ptr<tavio::TavioApp> app;

    void start(bool awaitBoot = true)
    {
        app = std::make_unique<tavio::TavioApp>(*state);
        app->resize(1200, 800);
        app->show();
        if (awaitBoot)
            test::await(state->boot());
        else
            booting = state->boot();
    }
    QCoro::Task<> booting;
    LoginScreen* login() const { return qobject_cast<LoginScreen*>(app->page()); }
    HomeShell* home() const { return qobject_cast<HomeShell*>(app->page()); }

    ~RootViewShellTest() override { app.reset(); }
};

TEST_F(RootViewShellTest, SigningInReplacesTheSignInScreenWithTheShell)
{
    start();
    ASSERT_NE(login(), nullptr);
    login()->emailField()->edit()->setText(QStringLiteral("owner@seaside.example"));
    login()->passwordField()->edit()->setText(QStringLiteral("sample"));
    login()->signInButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return home() != nullptr; }));
    EXPECT_EQ(app->pageKey(), QStringLiteral("home-12-%1").arg(state->me()->session));
    EXPECT_EQ(home()->items().size(), 7);
    EXPECT_EQ(home()->section(), QStringLiteral("stats"));
    EXPECT_TRUE(home()->isVisible());
}

TEST_F(RootViewShellTest, AnotherHotelOrSessionGetsANewShell)
{
    secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(kOwner));
    start();
    ASSERT_TRUE(test::waitUntil([&] { return home() && state->me(); }));
    QPointer<HomeShell> first = home();
    const QString firstKey = app->pageKey();
    first->scope()->selectSection(QStringLiteral("menu"));
    ASSERT_EQ(first->section(), QStringLiteral("menu"));

    // A record reload without a change of hotel or session keeps the shell.
    test::await(state->reloadMe());
    EXPECT_EQ(home(), first.data());

    test::await(state->switchObject(14));
    ASSERT_TRUE(test::waitUntil([&] { return home() && home() != first.data(); }));
    EXPECT_TRUE(test::waitUntil([&] { return first.isNull(); }));
    EXPECT_EQ(app->pageKey(), QStringLiteral("home-14-%1").arg(state->me()->session));
    EXPECT_NE(app->pageKey(), firstKey);
    // The new shell starts afresh: the start section, nothing else visited.
    EXPECT_EQ(home()->section(), QStringLiteral("stats"));
    EXPECT_EQ(home()->visited(), QSet<QString>{QStringLiteral("stats")});

    // Signing out shows the sign-in screen; signing in again, a new shell.
    QPointer<HomeShell> second = home();
    test::await(state->logout());
    ASSERT_TRUE(test::waitUntil([&] { return login() != nullptr; }));
    test::await(state->login(QStringLiteral("owner@seaside.example"), QStringLiteral("sample")));
    ASSERT_TRUE(test::waitUntil([&] { return home() != nullptr; }));
    EXPECT_TRUE(test::waitUntil([&] { return second.isNull(); }));
}

TEST_F(RootViewShellTest, ASavedSessionBuildsTheHomeShellOnceForTheRecord)
{
    secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(kOwner));
    QStringList pages;
    app = std::make_unique<tavio::TavioApp>(*state);
    QObject::connect(app.get(), &tavio::TavioApp::built, [&] {
        if (pages.isEmpty() || pages.back() != app->pageKey())
            pages << app->pageKey();
    });
    app->resize(1200, 800);
    app->show();
    test::await(state->boot());
    ASSERT_TRUE(state->me().has_value());
    EXPECT_EQ(pages, QStringList({QStringLiteral("splash"), QStringLiteral("home-12-%1").arg(state->me()->session)}));
    ASSERT_NE(home(), nullptr);
    EXPECT_EQ(home()->items().size(), 7);
    EXPECT_EQ(home()->section(), QStringLiteral("stats"));
}

TEST_F(RootViewShellTest, AStartWhoseRecordFailsShowsTheShellWithoutIt)
{
    server.setOverride([&](const test::Request& r) -> std::optional<Answer> {
        if (r.action == QLatin1String("me"))
            return Answer::error(503, QStringLiteral("unavailable"));
        return std::nullopt;
    });
    secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(kOwner));
    start();
    EXPECT_TRUE(state->starting());
    EXPECT_EQ(app->pageKey(), QStringLiteral("home-null-null")) << "no wait for a failed request";
    ASSERT_NE(home(), nullptr);
    EXPECT_EQ(home()->section(), QStringLiteral("settings"));
}

TEST_F(RootViewShellTest, TheBootShowsSettingsAloneUntilTheRecordArrives)
{
    // The record is held back until the test lets it through.
    bool release = false;
    server.setOverride([&](const test::Request& r) -> std::optional<Answer> {
        if (r.action == QLatin1String("me") && !release)
            return Answer::stall();
        return std::nullopt;
    });
    secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(kOwner));
    start(false);
    // The splash stays a while for the record on its way, then gives way.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("me"), 1));
    EXPECT_EQ(state->status(), AuthStatus::loggedIn);
    EXPECT_EQ(app->pageKey(), QStringLiteral("splash"));
    clock.clock.advance(tavio::TavioApp::kRecordWaitMs - 1);
    test::drainPosted();
    EXPECT_EQ(app->pageKey(), QStringLiteral("splash"));
    clock.clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return home() != nullptr; }));
    EXPECT_EQ(app->pageKey(), QStringLiteral("home-null-null"));
    QPointer<HomeShell> recordless = home();
    EXPECT_EQ(recordless->items().size(), 1);
    EXPECT_EQ(recordless->section(), QStringLiteral("settings"));

    // The held request runs out of time; the shell stays as it is, without
    // the record, and a retry brings the record.
    clock.clock.advance(AppState::kStartTimeoutMs - tavio::TavioApp::kRecordWaitMs);
    ASSERT_TRUE(test::waitUntil([&] { return !state->session().startInFlight(); }));
    EXPECT_FALSE(state->me().has_value());
    EXPECT_EQ(home(), recordless.data());
    release = true;
    test::await(state->retryStartNow());
    ASSERT_TRUE(test::waitUntil([&] { return state->me().has_value(); }));
    ASSERT_TRUE(test::waitUntil([&] { return home() && home() != recordless.data(); }));
    EXPECT_EQ(home()->items().size(), 7);
    EXPECT_EQ(home()->section(), QStringLiteral("stats"));
}

// A language chosen rebuilds the menu for it: the item clicked is still there
// when its own click returns, and the choice is made after it.
TEST_F(RootViewShellTest, ALanguageClickedInTheMenuOutlivesItsClickAndIsChosen)
{
    start();
    ASSERT_NE(login(), nullptr);
    LangButton* button = login()->languageButton();
    QPointer<QMenu> menu = button->menu();
    ASSERT_FALSE(menu.isNull());
    const test::MenuClick click = test::chooseFromMenu(button, menu, QVariant(QStringLiteral("ru")));
    EXPECT_TRUE(click.clicked) << "the menu opened";
    EXPECT_TRUE(click.outlived) << "the item was deleted inside its own click";
    ASSERT_TRUE(test::waitUntil([&] { return state->language() == QLatin1String("ru"); }));
    EXPECT_EQ(login()->languageButton(), button) << "the same screen stays";
    EXPECT_EQ(button->text().trimmed(), L10n::nameOf(QStringLiteral("ru")));
    ASSERT_FALSE(menu.isNull());
    EXPECT_FALSE(menu->isVisible());
    for (QAction* a : menu->actions())
        EXPECT_EQ(a->isChecked(), a->data().toString() == QLatin1String("ru")) << a->text().toStdString();
}

TEST_F(RootViewShellTest, TheLanguageMenuRewordsEveryTextAtOnceAndTurnsTheScreen)
{
    loadTexts({QStringLiteral("de"), QStringLiteral("ar")});
    start();
    LoginScreen* screen = login();
    ASSERT_NE(screen, nullptr);
    // A failure on show first: its message must follow the language too.
    screen->emailField()->edit()->setText(QStringLiteral("nobody"));
    test::await(screen->submit());
    const QStringList english = visibleTexts(screen);
    ASSERT_TRUE(english.contains(englishText(QStringLiteral("err_invalid_email"))));
    ASSERT_TRUE(english.contains(englishText(QStringLiteral("sign_in"))));

    for (const QString& lang : {QStringLiteral("de"), QStringLiteral("ar")}) {
        SCOPED_TRACE(lang.toStdString());
        QMenu* menu = screen->languageButton()->menu();
        menu->actions()[L10n::codes().indexOf(lang) + 1]->trigger();
        ASSERT_TRUE(test::waitUntil([&] { return state->language() == lang; }));
        EXPECT_EQ(login(), screen) << "the same screen stays, reworded";
        const QStringList now = visibleTexts(screen);
        ASSERT_EQ(now.size(), english.size());
        for (int i = 0; i < english.size(); ++i) {
            if (english[i] == L10n::nameOf(QStringLiteral("en")))
                EXPECT_EQ(now[i], L10n::nameOf(lang)); // the language button names the language
            else if (english[i] == QString::fromUtf8("••••••••"))
                EXPECT_EQ(now[i], english[i]); // the password's hint is no text
            else
                EXPECT_EQ(now[i], QStringLiteral("[%1] ").arg(lang) + english[i]);
        }
        const bool rtl = lang == QLatin1String("ar");
        EXPECT_EQ(screen->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // The language button stands in the corner at the reading direction's end.
        QCoreApplication::processEvents();
        const int x = screen->languageButton()->mapTo(screen, QPoint(0, 0)).x();
        if (rtl)
            EXPECT_LT(x, screen->width() / 2);
        else
            EXPECT_GT(x, screen->width() / 2);
    }
}

TEST_F(RootViewShellTest, TheShellFollowsTheLanguageToo)
{
    loadTexts({QStringLiteral("de")});
    secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(kOwner));
    start();
    ASSERT_TRUE(test::waitUntil([&] { return home() && state->me(); }));
    QPointer<HomeShell> shell = home();
    shell->scope()->selectSection(QStringLiteral("settings"));
    test::await(state->setLanguage(QStringLiteral("de")));
    ASSERT_EQ(home(), shell.data());
    for (const shell::NavItem& item : shell->items())
        EXPECT_TRUE(item.label.startsWith(QStringLiteral("[de] "))) << item.label.toStdString();
    EXPECT_EQ(shell->rail()->button(QStringLiteral("orders"))->toolTip(),
              QStringLiteral("[de] ") + englishText(QStringLiteral("nav_orders")));
    const QStringList texts = visibleTexts(shell->sectionScreen(QStringLiteral("settings")));
    EXPECT_TRUE(texts.contains(QStringLiteral("[de] ") + englishText(QStringLiteral("logout"))));
    EXPECT_FALSE(texts.contains(englishText(QStringLiteral("logout"))));
}

} // namespace
} // namespace shelltest
