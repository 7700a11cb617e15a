#pragma once
// The page that resets a forgotten password in two steps of the one server
// action "password_reset": first a code is sent to the address, then the
// code and a new password set it. It works without a session (through the
// session object's server client, which holds no token while signed out)
// and closes with the address after success, so the sign-in screen can fill
// it in; leaving it by the back control closes it with nothing.
#include "ui/widgets/navigator.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class AppState;
class AppBar;
class QLabel;
class QLineEdit;
class QPushButton;

namespace screens {
class AuthField;
}

class ForgotPasswordScreen final : public ui::Page {
    Q_OBJECT
public:
    // email: the address typed on the sign-in screen (trimmed here).
    ForgotPasswordScreen(AppState& state, QString email, QWidget* parent = nullptr);

    // The address form the check of step one asks for.
    static bool isEmailAddress(const QString& trimmed);
    // Five or more printable ASCII characters, no space.
    static bool isAcceptablePassword(const QString& password);

    bool codeSent() const { return m_codeSent; }
    bool isBusy() const { return m_busy; }
    // The message under the fields, empty when none.
    QString errorText() const;

    screens::AuthField* emailField() const { return m_email; }
    screens::AuthField* codeField() const { return m_code; }
    screens::AuthField* passwordField() const { return m_password; }
    screens::AuthField* repeatField() const { return m_repeat; }
    QPushButton* goButton() const { return m_go; }
    QPushButton* sendAgainButton() const { return m_again; }
    QLabel* introLabel() const { return m_intro; }

    // What the main button does: checks the fields, then sends the step.
    QCoro::Task<> go();
    // Back to step one with everything typed kept.
    void sendAgain();

private:
    void retranslate();
    void render();
    void setError(std::optional<QString> key, std::exception_ptr failure = nullptr);

    AppState& m_state;
    AppBar* m_bar;
    QLabel* m_intro;
    screens::AuthField* m_email;
    QWidget* m_stepTwo;
    screens::AuthField* m_code;
    screens::AuthField* m_password;
    screens::AuthField* m_repeat;
    QLabel* m_error;
    QPushButton* m_go;
    QPushButton* m_again;
    QLabel* m_staffHint;

    bool m_codeSent = false;
    bool m_busy = false;
    // The message is kept as what it says (a text key or a failure), so it
    // follows a change of language.
    std::optional<QString> m_errorKey;
    std::exception_ptr m_failure;
};
