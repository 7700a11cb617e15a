#pragma once
// The sign-in screen, shown while nobody is signed in: the staff member's
// e-mail address and password, the interface language (chosen before
// signing in), the way to the password reset and to the service's sign-up
// page, and why a sign-in failed. A successful sign-in changes the session's
// status and the root view replaces this screen with the home shell.
#include "ui/widgets/busy_button.h"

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
class TextView;
class UpdateBanner;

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

    screens::AuthField* emailField() const { return ui_.email; }
    screens::AuthField* passwordField() const { return ui_.password; }
    QPushButton* signInButton() const { return ui_.signIn; }
    QPushButton* forgotButton() const { return ui_.forgot; }
    QPushButton* createAccountButton() const { return ui_.create; }
    // The eye at the end of the password field.
    QAction* eyeAction() const { return ui_.eye; }
    LangButton* languageButton() const { return ui_.lang; }
    QLabel* wordmark() const { return ui_.wordmark; }
    QWidget* backdrop() const { return ui_.backdrop; }
    ui::Navigator* navigator() const { return ui_.navigator; }
    // The place of the update banner, above everything.
    QWidget* bannerSlot() const { return ui_.bannerSlot; }
    UpdateBanner* updateBanner() const { return ui_.updateBanner; }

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

private:
    // The widgets of the screen, made once by buildUi(): one look shows the tree.
    struct Ui {
        ui::Navigator* navigator = nullptr;
        QWidget* bannerSlot = nullptr; // across the top
        UpdateBanner* updateBanner = nullptr;
        QWidget* backdrop = nullptr;   // under the banner: discs, language button, form
        LangButton* lang = nullptr;
        QWidget* form = nullptr;       // centred on the backdrop
        QLabel* wordmark = nullptr;
        QLabel* subtitle = nullptr;
        QWidget* card = nullptr;       // the fields, the error box and the sign-in button
        screens::AuthField* email = nullptr;
        QAction* emailGlyph = nullptr;
        screens::AuthField* password = nullptr;
        QAction* lockGlyph = nullptr;
        QAction* eye = nullptr;
        QPushButton* forgot = nullptr;
        QWidget* errorBox = nullptr;
        QLabel* errorIcon = nullptr;
        QLabel* errorText = nullptr;
        QGraphicsOpacityEffect* errorFade = nullptr;
        QVariantAnimation* errorAnim = nullptr;
        ui::BusyButton* signIn = nullptr;
        QLabel* staffIcon = nullptr;   // under the card
        TextView* staffHint = nullptr;
        QLabel* noAccount = nullptr;
        QPushButton* create = nullptr;
    };

    void buildUi();
    QWidget* buildPage();
    void buildForm();
    void buildCard();
    void buildErrorBox();
    void wire();

    void retranslate();
    void updateWordmark();
    void updateEye();
    void renderBusy();
    bool validate();
    // The error box's message is kept as a way to word it, so a change of
    // language rewords it.
    void setError(std::function<QString()> message);

    AppState& m_state;
    Ui ui_;

    bool m_busy = false;
    bool m_obscure = true;
    bool m_shownOnce = false;
    std::optional<QString> m_emailError;    // text key
    std::optional<QString> m_passwordError; // text key
    std::function<QString()> m_error;
};
