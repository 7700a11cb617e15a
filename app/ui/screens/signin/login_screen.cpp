#include "ui/screens/signin/login_screen.h"

#include "base/api_exception.h"
#include "base/assets.h"
#include "base/async.h"
#include "core/api.h"
#include "core/app_settings.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "ui/icons.h"
#include "ui/screens/language_follower.h"
#include "ui/screens/shell/update_banner.h"
#include "ui/screens/signin/auth_field.h"
#include "ui/screens/signin/password_reset.h"
#include "ui/theme.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/common.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/png_file.h"
#include "ui/widgets/popup_button.h"
#include "ui/widgets/snack_host.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_view.h"

#include <QAction>
#include <QActionGroup>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int kFormWidth = 400;
// The room around the form's card for its shadow.
constexpr int kShadow = 20;

// The sign-up request page: an outside page of the service, on the service
// origin the build names.
constexpr const char* kSignUpPath = "/signup";

// A disc of radius r blurred with a Gaussian of sigma s, as its radial
// opacity profile (the 1-D form, close enough at these sizes to look the same).
double blurredDisc(double distance, double r, double s)
{
    const double k = s * std::sqrt(2.0);
    return 0.5 * (std::erf((r - distance) / k) + std::erf((r + distance) / k));
}

void paintSoftDisc(QPainter& p, QPointF centre, double radius, const QColor& color)
{
    constexpr double sigma = 90;
    const double extent = radius + 3 * sigma;
    QRadialGradient g(centre, extent);
    constexpr int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        QColor c = color;
        c.setAlphaF(color.alphaF() * blurredDisc(t * extent, radius, sigma));
        g.setColorAt(t, c);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, extent, extent);
}

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(a);
    return c;
}

// The whole area under the update banner: page background, the two discs
// (painted once per size, colour and brightness), the language button in the
// top corner at the reading direction's end and the centred form.
class LoginBackdrop final : public QWidget {
public:
    explicit LoginBackdrop(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("loginBackdrop"));
        connect(&theme::Manager::I(), &theme::Manager::changed, this, qOverload<>(&QWidget::update));
    }

    BackdropPainter painter() const { return {ThemeX::cs().primary, theme::Manager::I().isDark()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeX::cc().pageBg);
        const BackdropPainter now = painter();
        const qreal dpr = devicePixelRatioF();
        if (m_cache.isNull() || !m_painted || now.shouldRepaint(*m_painted) || m_cache.size() != size() * dpr) {
            m_cache = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
            m_cache.setDevicePixelRatio(dpr);
            m_cache.fill(Qt::transparent);
            QPainter cp(&m_cache);
            cp.setRenderHint(QPainter::Antialiasing);
            now.paint(cp, QSizeF(size()));
            m_painted = now;
        }
        p.drawImage(QPointF(0, 0), m_cache);
    }

private:
    QImage m_cache;
    std::optional<BackdropPainter> m_painted;
};

// The card that holds the fields: card colour, a hairline edge and a soft
// shadow in the margin around it.
class FormCard final : public QWidget {
public:
    explicit FormCard(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("loginCard"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        const bool dark = theme::Manager::I().isDark();
        const QRectF card = QRectF(rect()).adjusted(kShadow + 0.5, kShadow - 6 + 0.5, -kShadow - 0.5, -kShadow - 6 - 0.5);
        // A soft shadow: many faint rings, each a little wider and lower,
        // whose sum fades out like a blur.
        p.setPen(Qt::NoPen);
        const int layers = 14;
        for (int i = layers; i >= 1; --i) {
            const double spread = i * 1.5;
            const double alpha = (dark ? 0.045 : 0.012) * (1.0 - double(i - 1) / layers);
            p.setBrush(QColor::fromRgbF(0.06, 0.09, 0.16, alpha));
            p.drawRoundedRect(card.adjusted(-spread, -spread + 6, spread, spread + 6), 18 + spread, 18 + spread);
        }
        p.setPen(QPen(cc.hairline, 1));
        p.setBrush(cc.cardBg);
        p.drawRoundedRect(card, 18, 18);
    }
};

// The box under the fields that says why the sign-in failed.
class ErrorBox final : public QWidget {
public:
    explicit ErrorBox(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("loginErrorBox")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(ThemeX::cc().danger, 0.10));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// A language's flag for its menu entry; a quiet box for a language whose
// country has no flag.
QPixmap flagPixmap(const QString& lang)
{
    const QSize size(22, 16);
    const qreal dpr = 2.0;
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    if (!ui::paintFlag(p, r, common::flagForLang(lang).value_or(QString()))) {
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeX::cc().subtleFill);
        p.drawRoundedRect(r, 3, 3);
    }
    return pm;
}

// The flag of a language's menu entry, drawn when the menu first shows it:
// the menu is made with the sign-in screen, and some thirty flags drawn from
// their SVG files are work that the screen's first picture does not need.
class FlagIconEngine final : public QIconEngine {
public:
    explicit FlagIconEngine(QString lang) : m_lang(std::move(lang)) {}

    QIconEngine* clone() const override { return new FlagIconEngine(*this); }
    QString key() const override { return QStringLiteral("tavio_flag"); }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        flag().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return flag().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return flag().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return flag().pixmap(size, scale, mode, state);
    }

private:
    const QIcon& flag()
    {
        if (m_flag.isNull())
            m_flag = QIcon(flagPixmap(m_lang));
        return m_flag;
    }

    QString m_lang;
    QIcon m_flag;
};

} // namespace

// ---------------------------------------------------------------------------

QColor BackdropPainter::firstDisc() const { return withAlpha(m_color, m_dark ? 0.12 : 0.14); }

QColor BackdropPainter::secondDisc() const
{
    // In the light theme a deep blue (the light palette's on-brand colour).
    return m_dark ? withAlpha(m_color, 0.06) : withAlpha(QColor::fromRgb(0xFF1E3A9E), 0.08);
}

void BackdropPainter::paint(QPainter& p, const QSizeF& size) const
{
    paintSoftDisc(p, QPointF(size.width() * 0.15, size.height() * 0.10), 220, firstDisc());
    paintSoftDisc(p, QPointF(size.width() * 0.95, size.height() * 0.85), 240, secondDisc());
}

// ---------------------------------------------------------------------------

LangButton::LangButton(AppState& state, QWidget* parent) : QToolButton(parent), m_state(state)
{
    setObjectName(QStringLiteral("languageButton"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setIconSize(QSize(18, 18));
    setFont(theme::font(14, 600));
    setCursor(Qt::PointingHandCursor);
    theme::setColorRole(this, "textMuted");
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("languageMenu"));
    // Rows 48 pixels high: 20 + 2 * 14.
    m_menu->setStyleSheet(QStringLiteral("QMenu::item { padding: 14px 28px 14px 10px; }"));
    setMenu(m_menu);
    ui::opensPopup(this, m_menu);
    connect(&theme::Manager::I(), &theme::Manager::changed, this, &LangButton::retranslate);
    retranslate();
}

QStringList LangButton::entryCodes() const
{
    QStringList out;
    for (QAction* a : m_menu->actions())
        out << a->data().toString();
    return out;
}

void LangButton::choose(const QString& code)
{
    async::spawn(m_state.setLanguage(code), QStringLiteral("language change"));
}

void LangButton::retranslate()
{
    const L10nContext l(this);
    setIcon(icons::icon(QStringLiteral("translate"), ThemeX::cc().textMuted, 18));
    setText(QStringLiteral(" ") + L10n::nameOf(l.lang()));
    setToolTip(l.t(QStringLiteral("language")));
    setAccessibleName(l.t(QStringLiteral("language")));
    rebuildMenu();
}

void LangButton::rebuildMenu()
{
    m_menu->clear();
    const L10nContext l(this);
    const QString chosen = m_state.settings().language();
    auto* group = new QActionGroup(m_menu);
    group->setExclusive(true);
    auto add = [&](const QString& code, const QString& label, const QIcon& icon) {
        QAction* a = m_menu->addAction(icon, label);
        a->setData(code);
        a->setCheckable(true);
        a->setChecked(code == chosen);
        group->addAction(a);
        // Chosen once the item's click has returned: the new language
        // rebuilds this menu.
        connect(a, &QAction::triggered, this,
                [this, code] { QMetaObject::invokeMethod(this, [this, code] { choose(code); }, Qt::QueuedConnection); });
    };
    add(QString(), l.t(QStringLiteral("system_default")),
        icons::icon(QStringLiteral("language"), ThemeX::cc().textBody, 20));
    for (const QString& code : L10n::codes()) {
        add(code, L10n::nameOf(code), QIcon(new FlagIconEngine(code)));
        // Each name in its own language's font (see theme::fontFamilies).
        m_menu->actions().constLast()->setFont(theme::fontForLanguage(m_menu->font(), code));
    }
}

// ---------------------------------------------------------------------------

QString LoginScreen::signUpAddress() { return Api::serviceOrigin() + QString::fromLatin1(kSignUpPath); }

LoginScreen::LoginScreen(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    buildUi();
    wire();
    updateWordmark();
    retranslate();
}

void LoginScreen::buildUi()
{
    setObjectName(QStringLiteral("login_screen"));
    ui::SnackHost::install(this);
    ui_.navigator = new ui::Navigator(buildPage(), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(ui_.navigator);
}

// The navigator's first page: the banner's place across the top, and under
// it the backdrop with the centred, scrollable form and the language button
// in the top corner at the reading direction's end.
QWidget* LoginScreen::buildPage()
{
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("loginPage"));
    auto* pageCol = new QVBoxLayout(page);
    pageCol->setContentsMargins(0, 0, 0, 0);
    pageCol->setSpacing(0);
    // The update banner stands here, across the top, while the self-updater
    // offers a release.
    ui_.bannerSlot = new QWidget(page);
    ui_.bannerSlot->setObjectName(QStringLiteral("updateBannerSlot"));
    auto* bannerCol = new QVBoxLayout(ui_.bannerSlot);
    bannerCol->setContentsMargins(0, 0, 0, 0);
    ui_.updateBanner = new UpdateBanner(Updater::I, ui_.bannerSlot);
    bannerCol->addWidget(ui_.updateBanner);
    pageCol->addWidget(ui_.bannerSlot);

    ui_.backdrop = new LoginBackdrop(page);
    pageCol->addWidget(ui_.backdrop, 1);
    auto* layers = new QGridLayout(ui_.backdrop);
    layers->setContentsMargins(0, 0, 0, 0);

    auto* scroll = new QScrollArea(ui_.backdrop);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    // No stop of its own: Tab on the form's controls scrolls them into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget();
    content->setAutoFillBackground(false);
    // Centred both ways, as wide as the window allows up to the form's width.
    auto* centre = new QVBoxLayout(content);
    centre->setContentsMargins(20, 56, 20, 32);
    centre->addStretch(1);
    auto* middle = new QHBoxLayout();
    ui_.form = new QWidget(content);
    ui_.form->setObjectName(QStringLiteral("loginForm"));
    ui_.form->setMaximumWidth(kFormWidth + 2 * kShadow);
    ui_.form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    middle->addStretch(1);
    middle->addWidget(ui_.form, 1000);
    middle->addStretch(1);
    centre->addLayout(middle);
    centre->addStretch(1);
    scroll->setWidget(content);
    layers->addWidget(scroll, 0, 0);

    auto* corner = new QWidget(ui_.backdrop);
    auto* cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(16, 12, 16, 0);
    ui_.lang = new LangButton(m_state, corner);
    cornerRow->addWidget(ui_.lang);
    // Qt::AlignRight without AlignAbsolute is the reading direction's end.
    layers->addWidget(corner, 0, 0, Qt::AlignTop | Qt::AlignRight);
    corner->raise();

    // After the language button, which comes first in the focus chain.
    buildForm();
    return page;
}

// The wordmark and subtitle, the card, and under it the staff hint and the
// way to an account.
void LoginScreen::buildForm()
{
    QWidget* form = ui_.form;
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    ui_.wordmark = new QLabel(form);
    ui_.wordmark->setObjectName(QStringLiteral("wordmark"));
    ui_.wordmark->setAlignment(Qt::AlignCenter);
    col->addWidget(ui_.wordmark, 0, Qt::AlignHCenter);
    col->addSpacing(6);
    ui_.subtitle = new QLabel(form);
    ui_.subtitle->setObjectName(QStringLiteral("loginSubtitle"));
    ui_.subtitle->setTextFormat(Qt::PlainText);
    ui_.subtitle->setWordWrap(true);
    ui_.subtitle->setAlignment(Qt::AlignCenter);
    ui_.subtitle->setFont(theme::font(15, 500));
    theme::setColorRole(ui_.subtitle, "textMuted");
    col->addWidget(ui_.subtitle);
    col->addSpacing(22 - (kShadow - 6)); // the rest is the shadow's margin

    ui_.card = new FormCard(form);
    buildCard();
    col->addWidget(ui_.card); // its shadow's margin is the gap below it

    auto* staffRow = new QHBoxLayout();
    staffRow->setSpacing(8);
    staffRow->addStretch(1);
    ui_.staffIcon = new QLabel(form);
    ui_.staffIcon->setFixedSize(18, 18);
    staffRow->addWidget(ui_.staffIcon, 0, Qt::AlignTop);
    // One line beside its glyph when it fits, wrapped within the form
    // otherwise: a text view asks for its whole line and wraps when given less.
    ui_.staffHint = new TextView({}, form);
    ui_.staffHint->setObjectName(QStringLiteral("loginStaffHint"));
    ui_.staffHint->setTextFont(theme::font(13));
    ui_.staffHint->setRole(QStringLiteral("textMuted"));
    staffRow->addWidget(ui_.staffHint, 0);
    staffRow->addStretch(1);
    col->addLayout(staffRow);
    col->addSpacing(10);

    auto* accountRow = new QHBoxLayout();
    accountRow->setSpacing(2);
    accountRow->addStretch(1);
    ui_.noAccount = new QLabel(form);
    ui_.noAccount->setObjectName(QStringLiteral("noAccount"));
    ui_.noAccount->setTextFormat(Qt::PlainText);
    ui_.noAccount->setFont(theme::font(13.5));
    theme::setColorRole(ui_.noAccount, "textMuted");
    accountRow->addWidget(ui_.noAccount);
    ui_.create = new QPushButton(form);
    ui_.create->setObjectName(QStringLiteral("createAccountButton"));
    theme::setKind(ui_.create, "text");
    ui_.create->setCursor(Qt::PointingHandCursor);
    accountRow->addWidget(ui_.create);
    accountRow->addStretch(1);
    col->addLayout(accountRow);
}

// The e-mail and password fields, the way to the reset, the error box and
// the sign-in button with its spinner.
void LoginScreen::buildCard()
{
    QWidget* cardWidget = ui_.card;
    auto* card = new QVBoxLayout(cardWidget);
    card->setContentsMargins(kShadow + 28, kShadow - 6 + 26, kShadow + 28, kShadow + 6 + 26);
    card->setSpacing(0);
    ui_.email = new screens::AuthField(cardWidget);
    ui_.email->setObjectName(QStringLiteral("loginEmail"));
    ui_.email->edit()->setObjectName(QStringLiteral("emailEdit"));
    ui_.email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    ui_.emailGlyph = ui_.email->edit()->addAction(QIcon(), QLineEdit::LeadingPosition);
    card->addWidget(ui_.email);
    card->addSpacing(16);
    ui_.password = new screens::AuthField(cardWidget);
    ui_.password->setObjectName(QStringLiteral("loginPassword"));
    ui_.password->edit()->setObjectName(QStringLiteral("passwordEdit"));
    ui_.password->edit()->setPlaceholderText(QString::fromUtf8("••••••••"));
    ui_.password->edit()->setEchoMode(QLineEdit::Password);
    ui_.password->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    ui_.lockGlyph = ui_.password->edit()->addAction(QIcon(), QLineEdit::LeadingPosition);
    ui_.eye = ui_.password->edit()->addAction(QIcon(), QLineEdit::TrailingPosition);
    ui_.eye->setObjectName(QStringLiteral("eyeAction"));
    card->addWidget(ui_.password);
    auto* forgotRow = new QHBoxLayout();
    forgotRow->setContentsMargins(0, 2, 0, 0);
    forgotRow->addStretch(1);
    ui_.forgot = new QPushButton(cardWidget);
    ui_.forgot->setObjectName(QStringLiteral("forgotButton"));
    theme::setKind(ui_.forgot, "text");
    ui_.forgot->setCursor(Qt::PointingHandCursor);
    forgotRow->addWidget(ui_.forgot);
    card->addLayout(forgotRow);
    card->addSpacing(6);

    buildErrorBox();
    card->addWidget(ui_.errorBox);
    card->addSpacing(14);

    ui_.signIn = new ui::BusyButton(20, 2.2, cardWidget);
    ui_.signIn->setObjectName(QStringLiteral("signInButton"));
    ui_.signIn->setMinimumHeight(48);
    ui_.signIn->setFont(theme::font(15, 600));
    ui_.signIn->setCursor(Qt::PointingHandCursor);
    card->addWidget(ui_.signIn);
}

// Why the sign-in failed: hidden until then, and faded in with each new message.
void LoginScreen::buildErrorBox()
{
    ui_.errorBox = new ErrorBox(ui_.card);
    auto* errorRow = new QHBoxLayout(ui_.errorBox);
    errorRow->setContentsMargins(12, 10, 12, 10);
    errorRow->setSpacing(10);
    ui_.errorIcon = new QLabel(ui_.errorBox);
    ui_.errorIcon->setFixedSize(20, 20);
    errorRow->addWidget(ui_.errorIcon, 0, Qt::AlignTop);
    ui_.errorText = new QLabel(ui_.errorBox);
    ui_.errorText->setObjectName(QStringLiteral("loginError"));
    ui_.errorText->setTextFormat(Qt::PlainText); // the server's own words at times
    ui_.errorText->setWordWrap(true);
    ui_.errorText->setFont(theme::font(13.5, 500));
    theme::setColorRole(ui_.errorText, "danger");
    errorRow->addWidget(ui_.errorText, 1);
    ui_.errorFade = new QGraphicsOpacityEffect(ui_.errorBox);
    ui_.errorFade->setOpacity(1.0);
    ui_.errorFade->setEnabled(false);
    ui_.errorBox->setGraphicsEffect(ui_.errorFade);
    ui_.errorAnim = new QVariantAnimation(ui_.errorBox);
    ui_.errorAnim->setStartValue(0.0);
    ui_.errorAnim->setEndValue(1.0);
    ui_.errorBox->hide();
}

void LoginScreen::wire()
{
    // As drawn: the way to the reset stands under the password, above the
    // sign-in button.
    setTabOrder(ui_.email->edit(), ui_.password->edit());
    setTabOrder(ui_.password->edit(), ui_.forgot);
    setTabOrder(ui_.forgot, ui_.signIn);
    connect(ui_.email->edit(), &QLineEdit::returnPressed, this,
            [this] { ui_.password->edit()->setFocus(Qt::TabFocusReason); });
    connect(ui_.password->edit(), &QLineEdit::returnPressed, this,
            [this] { async::spawn(submit(), QStringLiteral("sign in")); });
    connect(ui_.signIn, &QPushButton::clicked, this, [this] { async::spawn(submit(), QStringLiteral("sign in")); });
    connect(ui_.forgot, &QPushButton::clicked, this, [this] { async::spawn(forgot(), QStringLiteral("password reset")); });
    connect(ui_.create, &QPushButton::clicked, this, &LoginScreen::openSignUp);
    connect(ui_.eye, &QAction::triggered, this, [this] {
        m_obscure = !m_obscure;
        updateEye();
    });
    connect(ui_.errorAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { ui_.errorFade->setOpacity(v.toDouble()); });
    connect(ui_.errorAnim, &QVariantAnimation::finished, this, [this] { ui_.errorFade->setEnabled(false); });
    connect(&theme::Manager::I(), &theme::Manager::changed, this, [this] {
        updateWordmark();
        retranslate();
    });
    new screens::LanguageFollower(this, m_state, [this] {
        retranslate();
        ui_.lang->retranslate();
    });
}

void LoginScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Typing can start at once.
    if (ui_.email->edit()->text().isEmpty())
        ui_.email->edit()->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::updateWordmark()
{
    const bool dark = theme::Manager::I().isDark();
    const QString file = dark ? QStringLiteral("assets/icon/wordmark-white.png")
                              : QStringLiteral("assets/icon/wordmark-dark.png");
    ui_.wordmark->setProperty("asset", file);
    QPixmap pm = QPixmap::fromImage(ui::readPng(assets::path(file)));
    if (!pm.isNull()) {
        // Shown 60 pixels high, sharp on high-density screens.
        const qreal dpr = devicePixelRatioF();
        pm = pm.scaledToHeight(qRound(60 * dpr), Qt::SmoothTransformation);
        pm.setDevicePixelRatio(dpr);
    }
    ui_.wordmark->setPixmap(pm);
}

void LoginScreen::retranslate()
{
    const L10nContext l(this);
    const ChatColors& cc = ThemeX::cc();
    ui_.subtitle->setText(l.t(QStringLiteral("login_subtitle")));
    ui_.email->setLabel(l.t(QStringLiteral("email")));
    ui_.email->edit()->setPlaceholderText(l.t(QStringLiteral("email_hint")));
    ui_.password->setLabel(l.t(QStringLiteral("password")));
    ui_.forgot->setText(l.t(QStringLiteral("forgot_password")));
    ui_.staffHint->setText(l.t(QStringLiteral("login_staff_hint")));
    ui_.noAccount->setText(l.t(QStringLiteral("no_account")));
    ui_.create->setText(l.t(QStringLiteral("create_account")));
    ui_.emailGlyph->setIcon(icons::icon(QStringLiteral("alternate_email"), cc.textMuted, 20));
    ui_.lockGlyph->setIcon(icons::icon(QStringLiteral("lock"), cc.textMuted, 20));
    ui_.errorIcon->setPixmap(icons::pixmap(QStringLiteral("error"), cc.danger, 20, devicePixelRatioF()));
    ui_.staffIcon->setPixmap(icons::pixmap(QStringLiteral("badge"), cc.textMuted, 18, devicePixelRatioF()));
    ui_.email->setError(m_emailError ? l.t(*m_emailError) : QString());
    ui_.password->setError(m_passwordError ? l.t(*m_passwordError) : QString());
    if (m_error)
        ui_.errorText->setText(m_error());
    // The busy button keeps its filled look: the spinner shows on it.
    ui_.signIn->setStyleSheet(QStringLiteral("QPushButton:disabled { background: %1; }").arg(theme::css(ThemeX::cs().primary)));
    updateEye();
    renderBusy();
    ui_.updateBanner->refresh();
}

void LoginScreen::updateEye()
{
    const L10nContext l(this);
    ui_.password->edit()->setEchoMode(m_obscure ? QLineEdit::Password : QLineEdit::Normal);
    ui_.eye->setIcon(icons::icon(m_obscure ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                               ThemeX::cc().textMuted, 20));
    const QString tip = l.t(m_obscure ? QStringLiteral("show_password") : QStringLiteral("hide_password"));
    ui_.eye->setToolTip(tip);
    ui_.eye->setText(tip);
}

void LoginScreen::renderBusy()
{
    ui_.signIn->setLabel(L10nContext(this).t(QStringLiteral("sign_in")));
    ui_.signIn->spinner()->setColor(ThemeX::cs().onPrimary);
    ui_.signIn->setBusy(m_busy);
}

QString LoginScreen::errorMessage() const { return ui_.errorBox->isHidden() ? QString() : ui_.errorText->text(); }

BackdropPainter LoginScreen::backdropPainter() const { return static_cast<LoginBackdrop*>(ui_.backdrop)->painter(); }

void LoginScreen::setError(std::function<QString()> message)
{
    const QString before = errorMessage();
    m_error = std::move(message);
    ui_.errorText->setText(m_error ? m_error() : QString());
    ui_.errorBox->setVisible(bool(m_error));
    // A new message fades in over the old place.
    const int ms = theme::animMs(200);
    if (m_error && ms > 0 && ui_.errorText->text() != before) {
        ui_.errorAnim->stop();
        ui_.errorFade->setOpacity(0.0);
        ui_.errorFade->setEnabled(true);
        ui_.errorAnim->setDuration(ms);
        ui_.errorAnim->start();
    }
}

bool LoginScreen::validate()
{
    const QString email = ui_.email->edit()->text();
    // Only an "@" is asked for here; the server knows its addresses.
    m_emailError = email.contains(u'@') ? std::nullopt : std::optional<QString>(QStringLiteral("err_invalid_email"));
    m_passwordError = ui_.password->edit()->text().isEmpty()
        ? std::optional<QString>(QStringLiteral("err_password_required"))
        : std::nullopt;
    const L10nContext l(this);
    ui_.email->setError(m_emailError ? l.t(*m_emailError) : QString());
    ui_.password->setError(m_passwordError ? l.t(*m_passwordError) : QString());
    return !m_emailError && !m_passwordError;
}

QCoro::Task<> LoginScreen::submit()
{
    if (m_busy)
        co_return;
    if (!validate())
        co_return;
    m_busy = true;
    setError({});
    renderBusy();

    QPointer<LoginScreen> self(this);
    std::function<QString()> failure;
    try {
        // As typed: the session trims the address itself, and a password is
        // never changed.
        const QString email = ui_.email->edit()->text();
        const QString password = ui_.password->edit()->text();
        co_await m_state.login(email, password);
    } catch (const ApiException& e) {
        if (!self)
            co_return;
        const ApiException error = e;
        if (error.error() == QLatin1String("bad_credentials"))
            failure = [this] { return L10nContext(this).t(QStringLiteral("err_invalid_credentials")); };
        else if (error.code() != 0)
            failure = [this, error] { return common::errorText(this, error); };
        else // no answer came: whatever the key, it is the connection
            failure = [this] { return L10nContext(this).t(QStringLiteral("err_network")); };
    } catch (...) {
        if (self)
            failure = [this] { return L10nContext(this).t(QStringLiteral("err_generic")); };
    }
    if (!self)
        co_return;
    m_busy = false;
    if (failure)
        setError(std::move(failure));
    renderBusy();
}

QCoro::Task<> LoginScreen::forgot()
{
    QPointer<LoginScreen> self(this);
    auto* page = new ForgotPasswordScreen(m_state, ui_.email->edit()->text().trimmed());
    const QVariant result = co_await ui_.navigator->push(page);
    if (!self)
        co_return;
    if (result.typeId() != QMetaType::QString)
        co_return;
    ui_.email->edit()->setText(result.toString());
    ui_.password->edit()->clear();
    ui_.password->edit()->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::openSignUp() { async::spawn(common::safeLaunch(this, signUpAddress()), QStringLiteral("sign-up page")); }
