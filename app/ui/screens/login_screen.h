#pragma once
// The sign-in screen, shown while nobody is signed in: the staff member's
// e-mail address and password, the interface language (chosen before
// signing in), the way to the password reset and to the service's sign-up
// page, and why a sign-in failed. A successful sign-in changes the session's
// status and the root view replaces this screen with the home shell.
#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QGraphicsOpacityEffect;
class QVariantAnimation;
class Spinner;

namespace ui {
class Navigator;
}
namespace screens {
class AuthField;
}

// The two soft discs behind the sign-in form.
class BackdropPainter {
public:
    BackdropPainter(QColor color, bool dark) : m_color(color), m_dark(dark) {}

    QColor color() const { return m_color; }
    bool dark() const { return m_dark; }
    // The colour of each disc (the first at 15 %/10 % of the area, the
    // second at 95 %/85 %), with its opacity.
    QColor firstDisc() const;
    QColor secondDisc() const;
    // A new painting is needed only when the colour or the brightness changed.
    bool shouldRepaint(const BackdropPainter& old) const { return old.m_color != m_color || old.m_dark != m_dark; }

    void paint(QPainter& p, const QSizeF& size) const;

private:
    QColor m_color;
    bool m_dark;
};

// The sign-in's language menu: the language in force by its own name, and a
// menu of "follow the system" and the 36 languages, each with its flag.
class LangButton final : public QToolButton {
    Q_OBJECT
public:
    LangButton(AppState& state, QWidget* parent = nullptr);

    // The codes of the menu's entries in order; "" follows the system.
    QStringList entryCodes() const;
    // Picks an entry as the menu does.
    void choose(const QString& code);
    void retranslate();

private:
    void rebuildMenu();

    AppState& m_state;
    QMenu* m_menu;
};

class LoginScreen final : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(AppState& state, QWidget* parent = nullptr);

    // The service's page where a hotel asks for an account.
    static QString signUpAddress();

    screens::AuthField* emailField() const { return m_email; }
    screens::AuthField* passwordField() const { return m_password; }
    QPushButton* signInButton() const { return m_signIn; }
    QPushButton* forgotButton() const { return m_forgot; }
    QPushButton* createAccountButton() const { return m_create; }
    // The eye at the end of the password field.
    QAction* eyeAction() const { return m_eye; }
    LangButton* languageButton() const { return m_lang; }
    QLabel* wordmark() const { return m_wordmark; }
    QWidget* backdrop() const { return m_backdrop; }
    ui::Navigator* navigator() const { return m_navigator; }
    // The place of the update banner, above everything.
    QWidget* bannerSlot() const { return m_bannerSlot; }

    bool isBusy() const { return m_busy; }
    bool isObscured() const { return m_obscure; }
    // The message of the error box; empty while there is none.
    QString errorMessage() const;
    // The backdrop as painted now.
    BackdropPainter backdropPainter() const;

    // The sign-in button and the done key of the password field.
    QCoro::Task<> submit();
    // The "forgot password" button: the reset page, and the address it returns.
    QCoro::Task<> forgot();
    // The "create account" button.
    void openSignUp();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    void updateWordmark();
    void updateEye();
    void renderBusy();
    void fitStaffHint();
    bool validate();
    // The error box's message is kept as a way to word it, so a change of
    // language rewords it.
    void setError(std::function<QString()> message);

    AppState& m_state;
    ui::Navigator* m_navigator;
    QWidget* m_bannerSlot;
    QWidget* m_backdrop;
    LangButton* m_lang;
    QWidget* m_form = nullptr;
    QLabel* m_wordmark;
    QLabel* m_subtitle;
    QWidget* m_card;
    screens::AuthField* m_email;
    screens::AuthField* m_password;
    QAction* m_eye;
    QAction* m_emailGlyph;
    QAction* m_lockGlyph;
    QPushButton* m_forgot;
    QWidget* m_errorBox;
    QLabel* m_errorIcon;
    QLabel* m_errorText;
    QGraphicsOpacityEffect* m_errorFade;
    QVariantAnimation* m_errorAnim;
    QPushButton* m_signIn;
    Spinner* m_spinner;
    QLabel* m_staffHint;
    QLabel* m_staffIcon;
    QLabel* m_noAccount;
    QPushButton* m_create;

    bool m_busy = false;
    bool m_obscure = true;
    bool m_shownOnce = false;
    std::optional<QString> m_emailError;    // text key
    std::optional<QString> m_passwordError; // text key
    std::function<QString()> m_error;
};
