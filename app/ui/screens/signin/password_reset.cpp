/*
 * Draws the two-step password reset page and talks to the server for it. The constructor builds
 * the widgets once and hides nothing itself: render() derives what is shown from m_codeSent,
 * m_busy and the stored error, so code that changes one of these calls render() afterwards,
 * directly or through setError(). go() is the one place that sends anything; it checks the fields,
 * marks the page busy, awaits the server and then either moves to step two or closes the page with
 * the address. sendAgain() merely returns to step one.
 */
#include "ui/screens/signin/password_reset.h"

#include "base/api_exception.h"
#include "base/async.h"
#include "core/api.h"
#include "l10n/l10n.h"
#include "models/json.h"
#include "state/app_state.h"
#include "ui/screens/language_follower.h"
#include "ui/screens/signin/auth_field.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/section_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

ForgotPasswordScreen::ForgotPasswordScreen(AppState& state, QString email, QWidget* parent)
    : ui::Page(parent), m_state(state)
{
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    // The bar stays outside the scroll area, so the back control remains in reach while the form
    // below it scrolls.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new AppBar(QString(), this);
    m_bar->setBackVisible(true);
    outer->addWidget(m_bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget();
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(20, 20, 20, 20);
    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("resetColumn"));
    // With stretches of 1, 100 and 1 the column takes nearly all the width until it meets this
    // limit; the side stretches share the rest. In a content area 1000 wide, the margins leave
    // 960, the column gets 420 and each side 270.
    column->setMaximumWidth(420);
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(0);

    m_intro = new QLabel(column);
    m_intro->setObjectName(QStringLiteral("resetIntro"));
    m_intro->setTextFormat(Qt::PlainText);
    m_intro->setWordWrap(true);
    m_intro->setFont(theme::font(14.5, 400));
    theme::setColorRole(m_intro, "textBody");
    col->addWidget(m_intro);
    col->addSpacing(16);

    m_email = new screens::AuthField(column);
    m_email->setObjectName(QStringLiteral("resetEmail"));
    m_email->edit()->setText(email.trimmed());
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    col->addWidget(m_email);

    // The fields of step two share one parent, so render() shows or hides them together and their
    // text survives while they are hidden.
    m_stepTwo = new QWidget(column);
    auto* two = new QVBoxLayout(m_stepTwo);
    two->setContentsMargins(0, 12, 0, 0);
    two->setSpacing(12);
    m_code = new screens::AuthField(m_stepTwo);
    m_code->setObjectName(QStringLiteral("resetCode"));
    // Any character may be typed: codes are compared by the server.
    m_code->showCounter(6);
    m_code->edit()->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhSensitiveData);
    two->addWidget(m_code);
    m_password = new screens::AuthField(m_stepTwo);
    m_password->setObjectName(QStringLiteral("resetPassword"));
    m_password->edit()->setEchoMode(QLineEdit::Password);
    m_password->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    two->addWidget(m_password);
    m_repeat = new screens::AuthField(m_stepTwo);
    m_repeat->setObjectName(QStringLiteral("resetRepeat"));
    m_repeat->edit()->setEchoMode(QLineEdit::Password);
    m_repeat->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    two->addWidget(m_repeat);
    col->addWidget(m_stepTwo);

    m_error = new QLabel(column);
    m_error->setObjectName(QStringLiteral("resetError"));
    m_error->setTextFormat(Qt::PlainText); // may be the server's own words
    m_error->setWordWrap(true);
    m_error->setFont(theme::font(13, 500));
    theme::setColorRole(m_error, "danger");
    m_error->setContentsMargins(0, 12, 0, 0);
    col->addWidget(m_error);

    col->addSpacing(18);
    m_go = new QPushButton(column);
    m_go->setObjectName(QStringLiteral("resetGo"));
    m_go->setMinimumHeight(46);
    m_go->setCursor(Qt::PointingHandCursor);
    col->addWidget(m_go);
    m_again = new QPushButton(column);
    m_again->setObjectName(QStringLiteral("resetSendAgain"));
    theme::setKind(m_again, "text");
    m_again->setCursor(Qt::PointingHandCursor);
    col->addSpacing(4);
    col->addWidget(m_again, 0, Qt::AlignHCenter);
    col->addSpacing(8);
    m_staffHint = new QLabel(column);
    m_staffHint->setObjectName(QStringLiteral("resetStaffHint"));
    m_staffHint->setTextFormat(Qt::PlainText);
    m_staffHint->setWordWrap(true);
    m_staffHint->setAlignment(Qt::AlignHCenter);
    m_staffHint->setFont(theme::font(12.5));
    theme::setColorRole(m_staffHint, "textMuted");
    col->addWidget(m_staffHint);
    col->addStretch(1);
    // The content gets its layout before it is handed over, since a layout added after setWidget()
    // would leave it invisible. The scroll area also becomes the owner of this widget, which was
    // made without a parent.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    connect(m_go, &QPushButton::clicked, this, [this] { async::spawn(go(), QStringLiteral("password reset")); });
    connect(m_again, &QPushButton::clicked, this, &ForgotPasswordScreen::sendAgain);
    // Return works like the main button from whichever field has the focus. Disabling the button
    // does not stop this key, hence the busy test before a task is started.
    for (QLineEdit* edit : {m_email->edit(), m_code->edit(), m_password->edit(), m_repeat->edit()})
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            if (!m_busy)
                async::spawn(go(), QStringLiteral("password reset"));
        });
    new screens::LanguageFollower(this, state, [this] { retranslate(); });
    // This first call fills in the texts and, through render(), hides the step-two fields and the
    // empty error line before the page is shown.
    retranslate();
}

bool ForgotPasswordScreen::isEmailAddress(const QString& trimmed)
{
    static const QRegularExpression re(QStringLiteral("^\\S+@\\S+\\.\\S+$"));
    return re.match(trimmed).hasMatch();
}

bool ForgotPasswordScreen::isAcceptablePassword(const QString& password)
{
    // The range starts just above the space (0x20) and ends at the tilde. "abcde" passes, while
    // "abcd" is too short and "abc de" contains a space.
    static const QRegularExpression re(QStringLiteral("^[\\x{21}-\\x{7E}]{5,}$"));
    return re.match(password).hasMatch();
}

void ForgotPasswordScreen::retranslate()
{
    const L10nContext l(this);
    m_bar->setTitle(l.t(QStringLiteral("forgot_password")));
    m_email->setLabel(l.t(QStringLiteral("email")));
    m_email->edit()->setPlaceholderText(l.t(QStringLiteral("email_hint")));
    m_code->setLabel(l.t(QStringLiteral("reset_code")));
    m_password->setLabel(l.t(QStringLiteral("new_password")));
    m_password->setNote(l.t(QStringLiteral("password_rule")), 2);
    m_repeat->setLabel(l.t(QStringLiteral("repeat_password")));
    m_again->setText(l.t(QStringLiteral("reset_send_again")));
    m_staffHint->setText(l.t(QStringLiteral("reset_staff_hint")));
    // The introduction, the main button and the error depend on the state as well as the language,
    // so render() words them.
    render();
}

// Asks for the hidden flag rather than real visibility, so the message can be read even while the
// page itself is not on show.
QString ForgotPasswordScreen::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

void ForgotPasswordScreen::setError(std::optional<QString> key, std::exception_ptr failure)
{
    // Both members are replaced on each call, so an earlier message cannot linger behind a new
    // one. With no key and no failure the error is cleared.
    m_errorKey = std::move(key);
    m_failure = failure;
    render();
}

void ForgotPasswordScreen::render()
{
    const L10nContext l(this);
    m_intro->setText(l.t(m_codeSent ? QStringLiteral("reset_code_sent") : QStringLiteral("reset_intro")));
    // The address is fixed while its code is being used.
    m_email->edit()->setReadOnly(m_codeSent);
    m_email->edit()->setEnabled(!m_codeSent);
    m_stepTwo->setVisible(m_codeSent);
    m_again->setVisible(m_codeSent);
    m_again->setEnabled(!m_busy);
    m_go->setEnabled(!m_busy);
    m_go->setText(l.t(m_codeSent ? QStringLiteral("reset_set_password") : QStringLiteral("reset_send_code")));
    QString error;
    // A failure takes precedence over a text key. Both are worded here afresh, in the language now
    // in force.
    if (m_failure)
        error = common::errorText(this, m_failure);
    else if (m_errorKey)
        error = l.t(*m_errorKey);
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

void ForgotPasswordScreen::sendAgain()
{
    if (m_busy)
        return;
    // Nothing is sent here. The next go() sees m_codeSent false and requests a new code for the
    // address, which can be edited again.
    m_codeSent = false;
    render();
}

QCoro::Task<> ForgotPasswordScreen::go()
{
    // The checks below run in order and stop at the first that fails, before the page turns busy,
    // so a rejected entry costs no request.
    if (m_busy)
        co_return;
    const QString address = m_email->edit()->text().trimmed();
    if (!isEmailAddress(address)) {
        setError(QStringLiteral("err_email"));
        co_return;
    }
    // The step and the typed values are copied before the wait, so the answer is handled for the
    // step that was sent and finish() returns the address that was sent.
    const bool confirming = m_codeSent;
    const QString code = m_code->edit()->text().trimmed();
    // The password is not trimmed, unlike the code: a space in it is reported by the rule instead
    // of being silently dropped.
    const QString password = m_password->edit()->text();
    if (confirming) {
        if (code.size() < 4) {
            setError(QStringLiteral("reset_code_required"));
            co_return;
        }
        if (!isAcceptablePassword(password)) {
            setError(QStringLiteral("password_rule"));
            co_return;
        }
        if (password != m_repeat->edit()->text()) {
            setError(QStringLiteral("passwords_differ"));
            co_return;
        }
    }

    // Set before setError(), whose render() then disables both buttons in the same pass that
    // clears the old message.
    m_busy = true;
    setError(std::nullopt);
    models::Json body = models::Json::object();
    body["step"] = confirming ? "confirm" : "request";
    body["email"] = address.toStdString();
    body["lang"] = m_state.language().toStdString();
    if (confirming) {
        body["code"] = code.toStdString();
        body["password"] = password.toStdString();
    }

    // The page may be closed and destroyed during the wait. The pointer lives in the coroutine's
    // frame and becomes null then, so it can be tested without touching the page.
    QPointer<ForgotPasswordScreen> self(this);
    std::exception_ptr failure;
    const QString action = QStringLiteral("password_reset");
    const std::optional<models::Json> payload = std::move(body);
    try {
        co_await m_state.api().act(action, payload);
    } catch (...) {
        // The failure is kept in a local because no member may be used until the page is known to
        // exist still.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before render() runs on either path below, so the buttons come back enabled.
    m_busy = false;
    if (failure) {
        setError(std::nullopt, failure);
        co_return;
    }
    if (!confirming) {
        m_codeSent = true;
        // Comes before the focus call, so that the code field is on show when it receives the
        // focus.
        render();
        m_code->edit()->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    common::showSnack(this, L10nContext(this).t(QStringLiteral("reset_done")));
    finish(address);
}
