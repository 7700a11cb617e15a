// The password reset against the sample hotel: both steps with their exact
// request bodies, the checks before sending, the server's refusals, going
// back for a new code, and a second press while a request runs.
#include "shell_fixture.h"

#include "ui/screens/signin/auth_field.h"
#include "ui/screens/signin/password_reset.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace shelltest {
namespace {

// Runs the reset page in a navigator of its own and reads each outcome from the recorded requests,
// the page's texts and the snack. One button serves both steps: the first press asks for a code,
// after which codeSent() holds, and the second sends the code with the new password and closes the
// page with the address as its result. A test calls open() first, since it creates the objects the
// three pointers refer to. press() is for attempts that send a request; where a check should stop
// the attempt, tests await go().
class PasswordResetTest : public ShellTest {
protected:
    ui::Navigator* navigator = nullptr;
    ForgotPasswordScreen* page = nullptr;
    ui::SnackHost* snacks = nullptr;

    // Not done in SetUp, because each test picks the address the page starts with, and some change
    // a setting or script an answer before the state boots.
    void open(const QString& email)
    {
        test::await(state->boot());
        navigator = new ui::Navigator(new QWidget());
        show(navigator, {900, 760});
        // Installed on the window and not on the page, so the message can still be read after the
        // page has closed.
        snacks = ui::SnackHost::install(window.get());
        page = new ForgotPasswordScreen(*state, email);
        navigator->open(page);
    }
    void type(screens::AuthField* field, const QString& text) { field->edit()->setText(text); }
    // Presses the main button and waits for the request to be answered.
    void press()
    {
        const int before = server.countFor(QStringLiteral("password_reset"));
        // A successful second step closes the page, which may be deleted while this waits. The
        // guarded pointer turns null then, and the wait takes that as the end instead of calling
        // isBusy() on a deleted object.
        QPointer<ForgotPasswordScreen> alive(page);
        page->goButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return server.countFor(QStringLiteral("password_reset")) > before; }));
        ASSERT_TRUE(test::waitUntil([&] { return !alive || !alive->isBusy(); }));
    }
    // Gives the raw text and not parsed JSON, so a comparison also catches a changed key order or
    // an extra key. At least one request must have been made, because back() needs an entry.
    std::string lastBody() const
    {
        return server.requestsFor(QStringLiteral("password_reset")).back().body.toStdString();
    }
};

TEST_F(PasswordResetTest, BothStepsSetANewPasswordAndCloseWithTheAddress)
{
    // A language other than English shows that the lang in the request follows the setting.
    settings.setLanguage(QStringLiteral("de"));
    open(QStringLiteral("  owner@seaside.example "));
    EXPECT_EQ(page->emailField()->edit()->text(), QStringLiteral("owner@seaside.example"));
    EXPECT_FALSE(page->codeSent());
    EXPECT_EQ(page->introLabel()->text(), englishText(QStringLiteral("reset_intro")));
    EXPECT_FALSE(page->codeField()->isVisibleTo(page));

    type(page->emailField(), QStringLiteral(" Owner@Seaside.example  "));
    press();
    EXPECT_EQ(lastBody(), R"({"step":"request","email":"Owner@Seaside.example","lang":"de"})");
    EXPECT_TRUE(page->codeSent());
    EXPECT_EQ(page->introLabel()->text(), englishText(QStringLiteral("reset_code_sent")));
    EXPECT_TRUE(page->emailField()->edit()->isReadOnly());
    EXPECT_TRUE(page->codeField()->isVisibleTo(page));
    EXPECT_EQ(page->goButton()->text(), englishText(QStringLiteral("reset_set_password")));

    type(page->codeField(), QStringLiteral("246810"));
    type(page->passwordField(), QStringLiteral("n3w!pass"));
    type(page->repeatField(), QStringLiteral("n3w!pass"));
    // Taken before the press, because the page may be gone once the step has succeeded.
    const ui::Completion<QVariant> result = page->result();
    press();
    // The second request names the address and the language again and adds the code and the
    // password. The repetition is compared on the page only and never sent.
    EXPECT_EQ(lastBody(), R"({"step":"confirm","email":"Owner@Seaside.example","lang":"de","code":"246810","password":"n3w!pass"})");
    ASSERT_TRUE(test::waitUntil([&] { return result.isDone(); }));
    EXPECT_EQ(result.value()->toString(), QStringLiteral("Owner@Seaside.example"));
    EXPECT_EQ(snacks->currentText(), englishText(QStringLiteral("reset_done")));
    EXPECT_FALSE(snacks->currentIsError());

    // The new password signs in.
    test::await(state->login(QStringLiteral("owner@seaside.example"), QStringLiteral("n3w!pass")));
    // The reset was made with capitals and this sign-in uses small letters: the sample hotel takes
    // both for the same account.
    EXPECT_EQ(state->status(), AuthStatus::loggedIn);
}

TEST_F(PasswordResetTest, ChecksComeBeforeAnyRequestInTheirOrder)
{
    struct Case {
        const char* name;
        QString email;
        bool stepTwo;
        QString code, password, repeat;
        QString error; // text key; empty: passes and is sent
    };
    // The cases mark the limits. A code needs four characters after trimming: " 123  " has six as
    // typed but only three that count, while "ab12" passes. A password needs five: "abcd" fails
    // and "a!c~e" passes; blanks and letters outside ASCII are refused. The repetition must match
    // in case too, so "abcde" and "abcdE" differ.
    const Case cases[] = {
        {"no address", QString(), false, {}, {}, {}, QStringLiteral("err_email")},
        {"no dot after the at sign", QStringLiteral("owner@seaside"), false, {}, {}, {}, QStringLiteral("err_email")},
        {"a blank inside", QStringLiteral("ow ner@seaside.example"), false, {}, {}, {}, QStringLiteral("err_email")},
        {"three digits padded", QStringLiteral("a@b.c"), true, QStringLiteral(" 123  "), QStringLiteral("secret"),
         QStringLiteral("secret"), QStringLiteral("reset_code_required")},
        {"four characters pass, letters too", QStringLiteral("a@b.c"), true, QStringLiteral("ab12"),
         QStringLiteral("secret"), QStringLiteral("secret"), QString()},
        {"four characters of password", QStringLiteral("a@b.c"), true, QStringLiteral("1234"), QStringLiteral("abcd"),
         QStringLiteral("abcd"), QStringLiteral("password_rule")},
        {"a space in the password", QStringLiteral("a@b.c"), true, QStringLiteral("1234"), QStringLiteral("abc def"),
         QStringLiteral("abc def"), QStringLiteral("password_rule")},
        {"a letter outside ASCII", QStringLiteral("a@b.c"), true, QStringLiteral("1234"),
         QString::fromUtf8("pässwort"), QString::fromUtf8("pässwort"), QStringLiteral("password_rule")},
        {"the repetition differs", QStringLiteral("a@b.c"), true, QStringLiteral("1234"), QStringLiteral("abcde"),
         QStringLiteral("abcdE"), QStringLiteral("passwords_differ")},
        {"five characters pass", QStringLiteral("a@b.c"), true, QStringLiteral("1234"), QStringLiteral("a!c~e"),
         QStringLiteral("a!c~e"), QString()},
    };
    // One page serves the whole table. A case that passes the checks must therefore not complete
    // the reset, so its code has to be one the sample hotel refuses.
    open(QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reaches the second step by a real request for a code, once; later cases find the page
        // already there.
        if (c.stepTwo && !page->codeSent()) {
            type(page->emailField(), c.email);
            press();
            ASSERT_TRUE(page->codeSent());
        }
        // Puts the page back to the first step, so that such a case may also follow a second-step
        // one in the table.
        if (!c.stepTwo && page->codeSent())
            page->sendAgain();
        type(page->emailField(), c.email);
        type(page->codeField(), c.code);
        type(page->passwordField(), c.password);
        type(page->repeatField(), c.repeat);
        // Counted only after the step was changed above, so that the request for the code is not
        // taken for the case's own.
        const int before = server.countFor(QStringLiteral("password_reset"));
        test::await(page->go());
        if (c.error.isEmpty()) {
            EXPECT_EQ(server.countFor(QStringLiteral("password_reset")), before + 1);
        } else {
            EXPECT_EQ(page->errorText(), englishText(c.error));
            EXPECT_EQ(server.countFor(QStringLiteral("password_reset")), before);
        }
    }
}

TEST_F(PasswordResetTest, ARefusalIsShownAndEverythingStays)
{
    open(QStringLiteral("owner@seaside.example"));
    press();
    ASSERT_TRUE(page->codeSent());
    // All three entries pass the page's own checks, so the refusal that follows can only come from
    // the server.
    type(page->codeField(), QStringLiteral("111111"));
    type(page->passwordField(), QStringLiteral("secret1"));
    type(page->repeatField(), QStringLiteral("secret1"));
    press();
    // The service's own words for a refused reset, as they stand.
    EXPECT_EQ(page->errorText(), QStringLiteral("The code is wrong or has expired."));
    EXPECT_TRUE(page->codeSent());
    EXPECT_EQ(page->codeField()->edit()->text(), QStringLiteral("111111"));
    EXPECT_EQ(page->passwordField()->edit()->text(), QStringLiteral("secret1"));
    EXPECT_FALSE(page->isFinished());

    // Other failures in their own texts.
    server.script(QStringLiteral("password_reset"), Answer::error(429, QStringLiteral("http_429")));
    press();
    EXPECT_EQ(page->errorText(), englishText(QStringLiteral("err_http_429")));
    // An error with neither words from the server nor a text for its key ends in the general
    // message, unlike the refusal above, which brought its own words.
    server.script(QStringLiteral("password_reset"), Answer::error(400, QStringLiteral("reset_refused")));
    press();
    EXPECT_EQ(page->errorText(), englishText(QStringLiteral("err_generic")));
}

TEST_F(PasswordResetTest, SendAgainGoesBackKeepingWhatWasTyped)
{
    open(QStringLiteral("owner@seaside.example"));
    press();
    // Two characters are below the least of four, so go() stops at the check and leaves an error
    // for the next lines to follow.
    type(page->codeField(), QStringLiteral("12"));
    test::await(page->go());
    ASSERT_EQ(page->errorText(), englishText(QStringLiteral("reset_code_required")));

    page->sendAgainButton()->click();
    EXPECT_FALSE(page->codeSent());
    EXPECT_FALSE(page->emailField()->edit()->isReadOnly());
    EXPECT_FALSE(page->sendAgainButton()->isVisibleTo(page));
    // Going back does not clear the message by itself; it stays until a later attempt.
    EXPECT_EQ(page->errorText(), englishText(QStringLiteral("reset_code_required")));
    EXPECT_EQ(page->codeField()->edit()->text(), QStringLiteral("12"));

    // Sending again asks for a new code and comes back with the fields as they were.
    press();
    EXPECT_TRUE(page->codeSent());
    EXPECT_EQ(page->codeField()->edit()->text(), QStringLiteral("12"));
    EXPECT_EQ(page->codeField()->counterText(), QStringLiteral("2/6"));
    // One request for each press(). Neither the attempt stopped by the check nor the button for
    // sending again made one.
    EXPECT_EQ(server.countFor(QStringLiteral("password_reset")), 2);
}

TEST_F(PasswordResetTest, ASecondPressWhileARequestRunsDoesNothing)
{
    // Scripted before the click, and delayed so that the request is still running when the second
    // attempt is made.
    server.script(QStringLiteral("password_reset"), Answer::json({{"ok", true}}).after(300));
    open(QStringLiteral("owner@seaside.example"));
    page->goButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return page->isBusy(); }));
    EXPECT_FALSE(page->goButton()->isEnabled());
    // The direct call and the Enter key both go round the disabled button, so the page itself has
    // to turn them away while it is busy.
    test::await(page->go());
    emit page->emailField()->edit()->returnPressed();
    ASSERT_TRUE(test::waitUntil([&] { return !page->isBusy(); }));
    EXPECT_EQ(server.countFor(QStringLiteral("password_reset")), 1);
    EXPECT_TRUE(page->codeSent());
}

TEST_F(PasswordResetTest, TheCodeFieldTakesSixCharactersOfAnyKind)
{
    open(QStringLiteral("owner@seaside.example"));
    press();
    // Nine characters are cut to the first six, "ab-123". The hyphen and the letters stay, so the
    // field limits the length and not the kind.
    type(page->codeField(), QStringLiteral("ab-123xyz"));
    EXPECT_EQ(page->codeField()->edit()->text(), QStringLiteral("ab-123"));
    EXPECT_EQ(page->codeField()->counterText(), QStringLiteral("6/6"));
}

} // namespace
} // namespace shelltest
