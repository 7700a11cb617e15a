// Screenshots for review: the sign-in screen, the password reset and the
// home shell in light and dark, in the languages of the main screens (left
// to right and right to left), in a wide and a narrow window (the bottom
// bar), written to <shots>/shell/.
// Each shot also checks what it must show, so a broken screen fails here.
#include "shell_fixture.h"

#include "app.h"
#include "l10n/l10n.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/shell_nav.h"
#include "ui/screens/signin/auth_field.h"
#include "ui/screens/signin/login_screen.h"
#include "ui/screens/signin/password_reset.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/screen_header.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace shelltest {
namespace {

// Runs the whole application widget over the fixture's session once for each look, checks the page
// and saves pictures of it. A test calls start() first, as app is null until then, drives the page
// through its own fields and buttons, and calls shoot() at each state worth a picture. The look
// from GetParam() sets language, brightness and window size, and the size also decides which
// checks and shots apply.
class ShellShots : public ShellTest, public ::testing::WithParamInterface<ShotVariant> {
protected:
    std::unique_ptr<tavio::TavioApp> app;

    void start(bool signedIn)
    {
        const ShotVariant v = GetParam();
        // Texts, brightness and language are set before the app is created, so its first page is
        // already built in the look.
        loadCatalogueFor(v.lang);
        settings.setThemeMode(v.dark ? ThemeMode::Dark : ThemeMode::Light);
        settings.setLanguage(v.lang);
        // The saved token makes the boot end in the shell; without it the app stays on the sign-in
        // page.
        if (signedIn)
            secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(kOwner));
        app = std::make_unique<tavio::TavioApp>(*state);
        app->resize(v.size);
        app->show();
        test::await(state->boot());
        if (signedIn) {
            // Both are needed: the shell can stand without a record and would then show settings
            // alone, and the next line reads the record.
            ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<HomeShell*>(app->page()) && state->me(); }));
            HotelName::I().setName(state->me()->company.name);
        }
        QCoreApplication::processEvents();
    }
    void shoot(QWidget* w, const QString& what)
    {
        // Queued updates run first, so the picture shows the finished state.
        test::drainPosted();
        // The state comes before the look in the name, as in shell/signin-light-en-wide.png.
        ASSERT_TRUE(test::grabToPng(w, QStringLiteral("shell/%1-%2.png").arg(what, GetParam().name())));
    }
    // The app was built on the session, so it goes before the base fixture takes that down.
    ~ShellShots() override { app.reset(); }
};

TEST_P(ShellShots, SignIn)
{
    start(false);
    auto* login = qobject_cast<LoginScreen*>(app->page());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->layoutDirection(), directionOf(GetParam().lang));
    shoot(app.get(), QStringLiteral("signin"));

    // The same with a failed attempt.
    login->emailField()->edit()->setText(QStringLiteral("owner@seaside.example"));
    login->passwordField()->edit()->setText(QStringLiteral("wrong"));
    test::await(login->submit());
    // Checked before the shot, so a picture without the message cannot pass for the error state.
    EXPECT_FALSE(login->errorMessage().isEmpty());
    shoot(app.get(), QStringLiteral("signin-error"));
}

TEST_P(ShellShots, PasswordReset)
{
    if (GetParam().size.width() < 840)
        GTEST_SKIP() << "one size is enough for this page";
    start(false);
    auto* login = qobject_cast<LoginScreen*>(app->page());
    ASSERT_NE(login, nullptr);
    login->emailField()->edit()->setText(QStringLiteral("owner@seaside.example"));
    login->forgotButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return login->navigator()->top() != nullptr; }));
    auto* page = qobject_cast<ForgotPasswordScreen*>(login->navigator()->top());
    ASSERT_NE(page, nullptr);
    // The same go() serves both steps: this call asks for the code, the one below submits the code
    // with the new password.
    test::await(page->go());
    ASSERT_TRUE(page->codeSent());
    page->codeField()->edit()->setText(QStringLiteral("2468"));
    page->passwordField()->edit()->setText(QStringLiteral("abc"));
    page->repeatField()->edit()->setText(QStringLiteral("abc"));
    test::await(page->go());
    // The second step is expected to be refused, so the shot shows its fields together with an
    // error.
    EXPECT_FALSE(page->errorText().isEmpty());
    shoot(app.get(), QStringLiteral("reset"));
}

TEST_P(ShellShots, Shell)
{
    start(true);
    auto* shell = qobject_cast<HomeShell*>(app->page());
    ASSERT_NE(shell, nullptr);
    setCounters(3, 12, 120);
    const bool wide = GetParam().size.width() >= 840;
    // The rail has its own threshold, lower than the 840 used for wide, so a window that is not
    // wide may still have one.
    EXPECT_EQ(shell->showsRail(), GetParam().size.width() >= HomeShell::kRailWidth);
    shoot(app.get(), QStringLiteral("shell-stats"));
    shell->scope()->selectSection(QStringLiteral("chats"));
    shoot(app.get(), QStringLiteral("shell-chats"));
    shell->scope()->selectSection(QStringLiteral("settings"));
    shoot(app.get(), QStringLiteral("shell-settings"));
    if (!wide) {
        shell->bottomNav()->openMore();
        // Exactly one frame must be open over the window, or the shot would not show the menu
        // alone.
        ASSERT_EQ(ui::ModalFrame::openOn(app->window()).size(), 1u);
        shoot(app.get(), QStringLiteral("shell-more"));
    }
}

INSTANTIATE_TEST_SUITE_P(Review, ShellShots, ::testing::ValuesIn(shotVariants(mainScreenLanguages())),
                         [](const ::testing::TestParamInfo<ShotVariant>& info) {
                             // Test names do not allow hyphens, so light-en-wide becomes
                             // light_en_wide; the picture files keep the hyphens.
                             return info.param.name().replace(u'-', u'_').toStdString();
                         });

} // namespace
} // namespace shelltest
