// The sign-in screen against the sample hotel on the fake server: what each
// failure says, what is checked before anything is sent, the busy state,
// the password reset's result, the sign-up link, the language menu and the
// wordmark and backdrop per theme.
#include "shell_fixture.h"

#include "l10n/l10n.h"
#include "ui/screens/signin/auth_field.h"
#include "ui/screens/signin/login_screen.h"
#include "ui/screens/signin/password_reset.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/spinner.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>

namespace shelltest {
namespace {

// Drives one sign-in screen through its fields and buttons, and compares what it shows with the
// requests the fake server has recorded. SetUp boots the shared state and shows a fresh screen,
// fill types into both fields, and signIn presses the button and waits for the attempt to end.
// Tests that expect no request await submit() instead, because signIn would wait for a request
// that never comes. Scripted answers take the place of the sample hotel's own, so they have to be
// set before the press.
class LoginTest : public ShellTest {
protected:
    LoginScreen* screen = nullptr;

    void SetUp() override
    {
        test::await(state->boot()); // no saved token: signed out
        screen = new LoginScreen(*state);
        show(screen, {1100, 820});
    }

    void fill(const QString& email, const QString& password)
    {
        screen->emailField()->edit()->setText(email);
        screen->passwordField()->edit()->setText(password);
    }
    // Presses the sign-in button and waits until the attempt has ended.
    void signIn()
    {
        // Counted before the click, because a test may sign in several times on one server. The
        // wait for a new request has to come first: isBusy() alone could still be false from
        // before the attempt and let the second wait pass at once. A failed ASSERT leaves only
        // this helper, not the test that called it.
        const int before = server.countFor(QStringLiteral("login"));
        screen->signInButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return server.countFor(QStringLiteral("login")) > before; }));
        ASSERT_TRUE(test::waitUntil([&] { return !screen->isBusy(); }));
    }
};

TEST_F(LoginTest, EachFailureIsToldInTheErrorBox)
{
    struct Case {
        const char* name;
        std::optional<Answer> answer; // none: the sample hotel answers
        QString expected;
    };
    // The server's own message comes first and is shown literally, markup included. Without one
    // the key picks the text, and a key that has none falls back to the general text: 403 with
    // account_paused gives err_generic. A 200 that cannot be read as JSON, or an answer that
    // carries no token, counts as a network failure and not as a sign-in.
    const Case cases[] = {
        {"wrong password", std::nullopt, englishText(QStringLiteral("err_invalid_credentials"))},
        {"refused with the server's own words",
         Answer::error(400, QStringLiteral("password_refused"), QStringLiteral("The owner has locked <b>this</b> account.")),
         QStringLiteral("The owner has locked <b>this</b> account.")},
        {"a key without a text of its own", Answer::error(403, QStringLiteral("account_paused")),
         englishText(QStringLiteral("err_generic"))},
        {"server trouble", Answer::raw("oops", 500, "text/plain"), englishText(QStringLiteral("err_http_500"))},
        {"too many attempts", Answer::error(429, QStringLiteral("http_429")), englishText(QStringLiteral("err_http_429"))},
        {"connection dropped", Answer::drop(), englishText(QStringLiteral("err_network"))},
        {"an answer that is not JSON", Answer::raw("<html>", 200, "text/html"), englishText(QStringLiteral("err_network"))},
        {"an answer without a token", Answer::json({{"user", {{"session", 4}}}}), englishText(QStringLiteral("err_network"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sticky: the network layer sends a request again once when its
        // connection drops, and that second try must fail the same way.
        server.clearScripts();
        // With the last script cleared, a case without an answer reaches the sample hotel, which
        // refuses this password by itself.
        if (c.answer)
            server.scriptSticky(QStringLiteral("login"), *c.answer);
        fill(QStringLiteral("owner@seaside.example"), QStringLiteral("not-the-password"));
        signIn();
        EXPECT_EQ(screen->errorMessage(), c.expected);
        EXPECT_EQ(state->status(), AuthStatus::loggedOut);
        // A failure leaves both fields as they are, and the button usable.
        EXPECT_EQ(screen->emailField()->edit()->text(), QStringLiteral("owner@seaside.example"));
        EXPECT_EQ(screen->passwordField()->edit()->text(), QStringLiteral("not-the-password"));
        EXPECT_TRUE(screen->signInButton()->isEnabled());
        // The label is empty while an attempt runs, so having it back shows that the busy look was
        // undone after the failure.
        EXPECT_EQ(screen->signInButton()->text(), englishText(QStringLiteral("sign_in")));
    }
}

TEST_F(LoginTest, AServiceOutOfReachIsANetworkFailure)
{
    // Port 0 lets the system pick a free port. Noting the number and closing the socket gives an
    // address at which a connection is refused at once, with no fixed port that another program
    // might hold.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there any more: the connection is refused
    // Shares the fixture's settings and tokens and differs only in the service address.
    AppState offline(settings, tokens, QStringLiteral("http://127.0.0.1:%1").arg(port));
    test::await(offline.boot());
    auto* login = new LoginScreen(offline);
    show(login);
    login->emailField()->edit()->setText(QStringLiteral("owner@seaside.example"));
    login->passwordField()->edit()->setText(QStringLiteral("sample"));
    // signIn() is no use here: it presses the fixture's own screen and counts requests at the
    // fixture's server, and this attempt involves neither.
    test::await(login->submit());
    EXPECT_EQ(login->errorMessage(), englishText(QStringLiteral("err_network")));
    EXPECT_FALSE(login->isBusy());
    // Deleted by hand so that the screen is gone before offline, the local state it was built on,
    // is destroyed at the end of the test.
    delete login;
}

TEST_F(LoginTest, FieldsAreCheckedBeforeAnythingIsSent)
{
    // An empty expected error means that the field must show none. Both fields are checked in one
    // attempt, so the case with neither filled in expects both errors together and not just the
    // first.
    struct Case {
        const char* name;
        QString email, password;
        QString emailError, passwordError;
    };
    const Case cases[] = {
        {"no at sign", QStringLiteral("owner.seaside.example"), QStringLiteral("sample"),
         englishText(QStringLiteral("err_invalid_email")), QString()},
        {"no password", QStringLiteral("owner@seaside.example"), QString(), QString(),
         englishText(QStringLiteral("err_password_required"))},
        {"neither", QString(), QString(), englishText(QStringLiteral("err_invalid_email")),
         englishText(QStringLiteral("err_password_required"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.email, c.password);
        test::await(screen->submit());
        EXPECT_EQ(screen->emailField()->error(), c.emailError);
        EXPECT_EQ(screen->passwordField()->error(), c.passwordError);
        // The count runs over the whole test, so it must still be 0 after the last case.
        EXPECT_EQ(server.countFor(QStringLiteral("login")), 0);
        EXPECT_FALSE(screen->isBusy());
    }
}

TEST_F(LoginTest, TheAddressGoesTrimmedAndThePasswordAsTyped)
{
    // Spaces around the address pass the check; a password of spaces is a password.
    fill(QStringLiteral("  owner@seaside.example "), QStringLiteral("   "));
    signIn();
    // The address loses the two blanks before it and the one after it, while the password keeps
    // its three.
    const test::Request sent = server.requestsFor(QStringLiteral("login")).back();
    EXPECT_EQ(sent.json().at("email"), "owner@seaside.example");
    EXPECT_EQ(sent.json().at("password"), "   ");
    // The refusal comes from the sample hotel, which shows that a password of blanks got past the
    // check for an empty one.
    EXPECT_EQ(screen->errorMessage(), englishText(QStringLiteral("err_invalid_credentials")));
    EXPECT_TRUE(screen->emailField()->error().isEmpty());
}

TEST_F(LoginTest, ASecondPressWhileSigningInDoesNothing)
{
    // The delay holds the attempt open while the busy state is looked at. With an immediate answer
    // the checks below would race against its end.
    server.script(QStringLiteral("login"), Answer::json({}).after(400));
    fill(QStringLiteral("owner@seaside.example"), QStringLiteral("sample"));
    screen->signInButton()->click();
    // Once the request has arrived, the attempt is past the field checks and is waiting for its
    // answer.
    ASSERT_TRUE(test::waitUntil([&] { return server.countFor(QStringLiteral("login")) == 1; }));
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(screen->signInButton()->isEnabled());
    EXPECT_TRUE(screen->signInButton()->findChild<Spinner*>()->isVisible());
    EXPECT_TRUE(screen->signInButton()->text().isEmpty());
    // Two more ways to start an attempt that go round the disabled button: calling submit()
    // directly and pressing Enter in the password field. The count of 1 at the end shows that both
    // were dropped.
    test::await(screen->submit());
    emit screen->passwordField()->edit()->returnPressed();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isBusy(); }));
    EXPECT_EQ(server.countFor(QStringLiteral("login")), 1);
}

TEST_F(LoginTest, TheNextValidAttemptClearsTheMessage)
{
    fill(QStringLiteral("owner@seaside.example"), QStringLiteral("wrong"));
    signIn();
    ASSERT_FALSE(screen->errorMessage().isEmpty());
    // An invalid attempt keeps it...
    screen->passwordField()->edit()->clear();
    // The empty password stops this attempt at the field check, so nothing is sent and the message
    // of the refused attempt before it stays.
    test::await(screen->submit());
    EXPECT_FALSE(screen->errorMessage().isEmpty());
    // ...a valid one clears it while it runs, and success signs in.
    fill(QStringLiteral("owner@seaside.example"), QStringLiteral("sample"));
    signIn();
    EXPECT_TRUE(screen->errorMessage().isEmpty());
    EXPECT_EQ(state->status(), AuthStatus::loggedIn);
}

TEST_F(LoginTest, TheEyeShowsAndHidesThePassword)
{
    QLineEdit* password = screen->passwordField()->edit();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The tooltip names what the next press will do, not the present state: it offers to show the
    // password while the password is hidden.
    EXPECT_EQ(screen->eyeAction()->toolTip(), englishText(QStringLiteral("show_password")));
    screen->eyeAction()->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(screen->eyeAction()->toolTip(), englishText(QStringLiteral("hide_password")));
    screen->eyeAction()->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

TEST_F(LoginTest, TheResetPageGetsTheTrimmedAddressAndItsResultFillsTheForm)
{
    fill(QStringLiteral("  owner@seaside.example "), QStringLiteral("old"));
    screen->forgotButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->navigator()->top() != nullptr; }));
    // The cast gives null if some other kind of page was opened, and the next line then ends the
    // test before the pointer is used.
    auto* page = qobject_cast<ForgotPasswordScreen*>(screen->navigator()->top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->emailField()->edit()->text(), QStringLiteral("owner@seaside.example"));

    // Leaving without success changes nothing.
    page->requestBack();
    ASSERT_TRUE(test::waitUntil([&] { return screen->navigator()->top() == nullptr; }));
    // Runs what is still queued, so that a late reaction to the closed page would have changed the
    // password field before it is compared.
    test::drainPosted();
    EXPECT_EQ(screen->passwordField()->edit()->text(), QStringLiteral("old"));

    // Success returns the address: it fills the field, the password is
    // cleared and takes the focus.
    screen->forgotButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->navigator()->top() != nullptr; }));
    page = qobject_cast<ForgotPasswordScreen*>(screen->navigator()->top());
    ASSERT_NE(page, nullptr);
    // focusWidget() reports a widget only while its window is the active one, so the window is
    // activated before the page hands the focus back.
    window->activateWindow();
    // Ends the page directly, without any reset request, since only the sign-in screen's handling
    // of the result matters here. The address differs from the one typed before, which proves that
    // the field is filled from the result.
    page->finish(QStringLiteral("desk@seaside.example"));
    ASSERT_TRUE(test::waitUntil([&] { return screen->emailField()->edit()->text() == QLatin1String("desk@seaside.example"); }));
    EXPECT_TRUE(screen->passwordField()->edit()->text().isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == screen->passwordField()->edit(); }));
}

TEST_F(LoginTest, CreateAccountOpensTheSignUpPageOutside)
{
    QStringList opened;
    // Stands in for the real opener, so that no browser starts: it notes the address and reports
    // success.
    common::setLinkOpener([&opened](QString address) -> QCoro::Task<bool> {
        opened << address;
        co_return true;
    });
    screen->createAccountButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{LoginScreen::signUpAddress()});
    EXPECT_TRUE(LoginScreen::signUpAddress().startsWith(Api::serviceOrigin()));
    // The opener refers to the local list, so it must not stay set after the test.
    common::setLinkOpener({});
}

TEST_F(LoginTest, TheLanguageMenuListsSystemDefaultThenTheLanguagesInOrder)
{
    LangButton* button = screen->languageButton();
    const QStringList entries = button->entryCodes();
    // One entry for the system default and 36 languages. A new language changes this number and
    // the bound of the loop below.
    ASSERT_EQ(entries.size(), 37);
    EXPECT_EQ(entries.first(), QString());
    EXPECT_EQ(entries.mid(1), L10n::codes());
    QMenu* menu = button->menu();
    EXPECT_EQ(menu->actions().first()->text(), englishText(QStringLiteral("system_default")));
    for (int i = 1; i < 37; ++i)
        EXPECT_EQ(menu->actions()[i]->text(), L10n::nameOf(entries[i]));
    // Every language has its flag.
    for (QAction* a : menu->actions()) {
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        // An icon made from a file that cannot be read is not null itself, so a picture is asked
        // for as well.
        EXPECT_FALSE(a->icon().pixmap(QSize(22, 16)).isNull()) << a->text().toStdString();
    }
    EXPECT_EQ(button->toolTip(), englishText(QStringLiteral("language")));
    EXPECT_EQ(button->text().trimmed(), L10n::nameOf(QStringLiteral("en")));

    // Choosing stores the choice; "system default" stores "".
    menu->actions()[L10n::codes().indexOf(QStringLiteral("de")) + 1]->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return settings.language() == QLatin1String("de"); }));
    menu->actions().first()->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return settings.language().isEmpty(); }));
    // The stored choice is empty now, yet the state reports a real language: it resolves the empty
    // choice to the system's.
    EXPECT_EQ(state->language(), L10n::systemLanguage());
}

TEST_F(LoginTest, TheThemeChoosesTheWordmarkAndTheBackdrop)
{
    // The light theme takes the dark wordmark and the dark theme the white one, so the file name
    // does not name the theme. The property is compared because a pixmap does not tell which file
    // it came from.
    EXPECT_EQ(screen->wordmark()->property("asset").toString(), QStringLiteral("assets/icon/wordmark-dark.png"));
    EXPECT_FALSE(screen->wordmark()->pixmap().isNull());
    // Kept as a value from before the theme changes, to be compared with the dark one below.
    BackdropPainter light = screen->backdropPainter();
    EXPECT_FALSE(light.dark());
    // rgb() leaves the transparency out, so colour and alpha are checked apart. Alpha gets a
    // tolerance because a colour stores it in whole steps and gives back only a value close to
    // 0.14.
    EXPECT_EQ(light.secondDisc().rgb(), QColor::fromRgb(0xFF1E3A9E).rgb());
    EXPECT_NEAR(light.firstDisc().alphaF(), 0.14, 0.01);

    theme::Manager::I().setBrightness(theme::Brightness::Dark);
    EXPECT_EQ(screen->wordmark()->property("asset").toString(), QStringLiteral("assets/icon/wordmark-white.png"));
    BackdropPainter dark = screen->backdropPainter();
    EXPECT_TRUE(dark.dark());
    EXPECT_EQ(dark.secondDisc().rgb(), ThemeX::cs().primary.rgb());
    EXPECT_NEAR(dark.secondDisc().alphaF(), 0.06, 0.01);
    EXPECT_NEAR(dark.firstDisc().alphaF(), 0.12, 0.01);
    EXPECT_TRUE(dark.shouldRepaint(light));
    // A second painter made under the same theme asks for no repaint: what counts is the values,
    // not which object holds them.
    EXPECT_FALSE(dark.shouldRepaint(screen->backdropPainter()));
}

} // namespace
} // namespace shelltest
