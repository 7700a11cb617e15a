/*
 * Shows the sign-in form and starts the sign-in, the password reset and the sign-up page from it.
 * The button and Return in the password field both reach submit(), which calls validate(), sets
 * m_busy, awaits the session's login and turns a failure into a message for setError(). Errors are
 * kept as text keys or as functions that build the text, so retranslate() can rewrite them after a
 * change of language or theme. The screen can be gone when an await returns, so submit() and
 * forgot() check a QPointer before they touch it again.
 */
#include "ui/screens/login_screen.h"

#include "core/api.h"
#include "base/api_exception.h"
#include "core/app_settings.h"
#include "base/assets.h"
#include "base/async.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "ui/icons.h"
#include "ui/screens/auth_field.h"
#include "ui/screens/language_follower.h"
#include "ui/screens/password_reset.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"
#include "ui/widgets/spinner.h"

#include <QAction>
#include <QActionGroup>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QSvgRenderer>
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
    // For r = 220 and s = 90, k is about 127. The profile is then 0.99 at the centre, 0.5 right on
    // the disc's edge and about 0.001 at a distance of 490.
    const double k = s * std::sqrt(2.0);
    return 0.5 * (std::erf((r - distance) / k) + std::erf((r + distance) / k));
}

// Paints the blurred disc as one radial gradient instead of blurring an image. The gradient ends
// three sigmas past the edge, at 490 for a radius of 220, where so little is left that no rim
// shows. The 25 stops sample the curve and Qt interpolates between them; each one scales the
// colour's own alpha, which therefore sets the strength at the centre.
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
        // The cache is measured in device pixels, so a screen of another density repaints it just
        // as a resize does: 800 by 600 at a ratio of 1.5 needs 1200 by 900. A theme change merely
        // asks for an update, and this test decides whether the discs are painted again.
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
        // The visible card is inset by 20 at the sides, 14 on top and 26 below, as the shadow
        // falls 6 lower. The card's layout margins in the LoginScreen constructor use the same
        // sums, so both must change together. The extra half pixel keeps the one-pixel edge sharp.
        const QRectF card = QRectF(rect()).adjusted(kShadow + 0.5, kShadow - 6 + 0.5, -kShadow - 0.5, -kShadow - 6 - 0.5);
        // A soft shadow: many faint rings, each a little wider and lower,
        // whose sum fades out like a blur.
        p.setPen(Qt::NoPen);
        const int layers = 14;
        for (int i = layers; i >= 1; --i) {
            const double spread = i * 1.5;
            // The innermost ring has the full alpha, the outermost a fourteenth of it. All 14
            // overlap next to the card, where the light theme's 0.012 adds up to about 0.012 * 7.5
            // = 0.09; further out fewer rings remain and the shadow thins.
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

// Draws at a fixed ratio of 2, so 22 by 16 becomes 44 by 32 pixels on whatever screen. A language
// with no flag asset, or with one that does not load, gets a plain filled box of the same size, so
// the menu's labels stay aligned.
QPixmap flagPixmap(const QString& lang)
{
    const auto asset = common::flagAsset(common::flagForLang(lang));
    const QSize size(22, 16);
    const qreal dpr = 2.0;
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size.width(), size.height()), 3, 3);
    p.setClipPath(clip);
    QSvgRenderer svg(asset ? assets::path(*asset) : QString());
    if (svg.isValid()) {
        svg.render(&p, QRectF(0, 0, size.width(), size.height()));
    } else {
        p.fillRect(QRectF(0, 0, size.width(), size.height()), ThemeX::cc().subtleFill);
    }
    p.setClipping(false);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
    return pm;
}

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
    // The centres follow the window but the radii do not: at 1000 by 800 the discs sit at (150,
    // 80) and (950, 680), and a larger window moves them apart without making them grow.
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

// Starts the change and touches nothing here. If the language in force changes, the screen's
// LanguageFollower calls retranslate() on this button. Picking an entry that leads to the same
// language brings no such call, and the exclusive group alone moves the tick.
void LangButton::choose(const QString& code)
{
    async::spawn(m_state.setLanguage(code), QStringLiteral("language change"));
}

// The text names the language in force where the button stands in the widget tree, while the
// menu's tick follows the stored choice. With the system entry ticked, the button still names an
// actual language.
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
    // Clearing deletes the old actions, so no pointer to a menu entry may be kept across a
    // rebuild.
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
        connect(a, &QAction::triggered, this, [this, code] { choose(code); });
    };
    add(QString(), l.t(QStringLiteral("system_default")),
        icons::icon(QStringLiteral("language"), ThemeX::cc().textBody, 20));
    for (const QString& code : L10n::codes())
        add(code, L10n::nameOf(code), QIcon(flagPixmap(code)));
}

// ---------------------------------------------------------------------------

QString LoginScreen::signUpAddress() { return Api::serviceOrigin() + QString::fromLatin1(kSignUpPath); }

// Builds the widgets from the outside in and leaves translated texts and tinted icons blank. Those
// are set by updateWordmark() and retranslate(), which run once at the end. A new label needs its
// text in retranslate(), or it would stay blank and not follow the language.
LoginScreen::LoginScreen(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("login_screen"));
    ui::SnackHost::install(this);

    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("loginPage"));
    auto* pageCol = new QVBoxLayout(page);
    pageCol->setContentsMargins(0, 0, 0, 0);
    pageCol->setSpacing(0);
    // The update banner stands here, across the top, once the self-updater
    // offers one.
    m_bannerSlot = new QWidget(page);
    m_bannerSlot->setObjectName(QStringLiteral("updateBannerSlot"));
    auto* bannerCol = new QVBoxLayout(m_bannerSlot);
    bannerCol->setContentsMargins(0, 0, 0, 0);
    pageCol->addWidget(m_bannerSlot);

    m_backdrop = new LoginBackdrop(page);
    pageCol->addWidget(m_backdrop, 1);
    auto* layers = new QGridLayout(m_backdrop);
    layers->setContentsMargins(0, 0, 0, 0);

    auto* scroll = new QScrollArea(m_backdrop);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget();
    content->setAutoFillBackground(false);
    // Centred both ways, as wide as the window allows up to the form's width.
    auto* centre = new QVBoxLayout(content);
    centre->setContentsMargins(20, 56, 20, 32);
    centre->addStretch(1);
    auto* middle = new QHBoxLayout();
    auto* form = new QWidget(content);
    form->setObjectName(QStringLiteral("loginForm"));
    form->setMaximumWidth(kFormWidth + 2 * kShadow);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    middle->addStretch(1);
    // The form takes nearly all the width until it reaches its maximum of 440, then the outer
    // stretches share the rest. In a window 1000 wide, 960 remain inside the margins: 440 for the
    // form and 260 on each side.
    middle->addWidget(form, 1000);
    middle->addStretch(1);
    centre->addLayout(middle);
    centre->addStretch(1);
    scroll->setWidget(content);
    layers->addWidget(scroll, 0, 0);

    auto* corner = new QWidget(m_backdrop);
    auto* cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(16, 12, 16, 0);
    m_lang = new LangButton(m_state, corner);
    cornerRow->addWidget(m_lang);
    // Qt::AlignRight without AlignAbsolute is the reading direction's end.
    layers->addWidget(corner, 0, 0, Qt::AlignTop | Qt::AlignRight);
    // The corner shares its grid cell with the scroll area and must lie above it to get the
    // clicks.
    corner->raise();

    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_wordmark = new QLabel(form);
    m_wordmark->setObjectName(QStringLiteral("wordmark"));
    m_wordmark->setAlignment(Qt::AlignCenter);
    col->addWidget(m_wordmark, 0, Qt::AlignHCenter);
    col->addSpacing(6);
    m_subtitle = new QLabel(form);
    m_subtitle->setObjectName(QStringLiteral("loginSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setFont(theme::font(15, 500));
    theme::setColorRole(m_subtitle, "textMuted");
    col->addWidget(m_subtitle);
    col->addSpacing(22 - (kShadow - 6)); // the rest is the shadow's margin

    m_card = new FormCard(form);
    auto* card = new QVBoxLayout(m_card);
    // FormCard's shadow margins plus the padding inside its edge: 20 + 28 = 48 at the sides, 14 +
    // 26 = 40 on top and 26 + 26 = 52 below. At the form's full width this leaves the fields 440 -
    // 96 = 344.
    card->setContentsMargins(kShadow + 28, kShadow - 6 + 26, kShadow + 28, kShadow + 6 + 26);
    card->setSpacing(0);
    m_email = new screens::AuthField(m_card);
    m_email->setObjectName(QStringLiteral("loginEmail"));
    m_email->edit()->setObjectName(QStringLiteral("emailEdit"));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_emailGlyph = m_email->edit()->addAction(QIcon(), QLineEdit::LeadingPosition);
    card->addWidget(m_email);
    card->addSpacing(16);
    m_password = new screens::AuthField(m_card);
    m_password->setObjectName(QStringLiteral("loginPassword"));
    m_password->edit()->setObjectName(QStringLiteral("passwordEdit"));
    m_password->edit()->setPlaceholderText(QString::fromUtf8("••••••••"));
    m_password->edit()->setEchoMode(QLineEdit::Password);
    m_password->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_lockGlyph = m_password->edit()->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_eye = m_password->edit()->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("eyeAction"));
    card->addWidget(m_password);
    auto* forgotRow = new QHBoxLayout();
    forgotRow->setContentsMargins(0, 2, 0, 0);
    forgotRow->addStretch(1);
    m_forgot = new QPushButton(m_card);
    m_forgot->setObjectName(QStringLiteral("forgotButton"));
    theme::setKind(m_forgot, "text");
    m_forgot->setCursor(Qt::PointingHandCursor);
    forgotRow->addWidget(m_forgot);
    card->addLayout(forgotRow);
    card->addSpacing(6);

    m_errorBox = new ErrorBox(m_card);
    auto* errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(12, 10, 12, 10);
    errorRow->setSpacing(10);
    m_errorIcon = new QLabel(m_errorBox);
    m_errorIcon->setFixedSize(20, 20);
    errorRow->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_errorText = new QLabel(m_errorBox);
    m_errorText->setObjectName(QStringLiteral("loginError"));
    m_errorText->setTextFormat(Qt::PlainText); // the server's own words at times
    m_errorText->setWordWrap(true);
    m_errorText->setFont(theme::font(13.5, 500));
    theme::setColorRole(m_errorText, "danger");
    errorRow->addWidget(m_errorText, 1);
    m_errorFade = new QGraphicsOpacityEffect(m_errorBox);
    m_errorFade->setOpacity(1.0);
    // The effect is enabled just while a message fades in. Left on, it would send each repaint of
    // the box through an off-screen image for nothing.
    m_errorFade->setEnabled(false);
    m_errorBox->setGraphicsEffect(m_errorFade);
    m_errorAnim = new QVariantAnimation(m_errorBox);
    m_errorAnim->setStartValue(0.0);
    m_errorAnim->setEndValue(1.0);
    connect(m_errorAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_errorFade->setOpacity(v.toDouble()); });
    connect(m_errorAnim, &QVariantAnimation::finished, this, [this] { m_errorFade->setEnabled(false); });
    // Hidden, the box takes no room, and the gap above the button is then 6 + 14 = 20.
    m_errorBox->hide();
    card->addWidget(m_errorBox);
    card->addSpacing(14);

    m_signIn = new QPushButton(m_card);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setMinimumHeight(48);
    m_signIn->setFont(theme::font(15, 600));
    m_signIn->setCursor(Qt::PointingHandCursor);
    m_spinner = new Spinner(20, 2.2, m_signIn);
    m_spinner->hide();
    // The spinner sits in a layout on the button itself. renderBusy() empties the button's text
    // while it shows, so the two do not overlap, and the minimum height keeps the button from
    // shrinking.
    auto* spinnerPlace = new QHBoxLayout(m_signIn);
    spinnerPlace->setContentsMargins(0, 0, 0, 0);
    spinnerPlace->addWidget(m_spinner, 0, Qt::AlignCenter);
    card->addWidget(m_signIn);
    col->addWidget(m_card); // its shadow's margin is the gap below it

    auto* staffRow = new QHBoxLayout();
    staffRow->setSpacing(8);
    staffRow->addStretch(1);
    m_staffIcon = new QLabel(form);
    m_staffIcon->setFixedSize(18, 18);
    staffRow->addWidget(m_staffIcon, 0, Qt::AlignTop);
    m_staffHint = new QLabel(form);
    m_staffHint->setObjectName(QStringLiteral("loginStaffHint"));
    m_staffHint->setTextFormat(Qt::PlainText);
    m_staffHint->setWordWrap(true);
    m_staffHint->setFont(theme::font(13));
    theme::setColorRole(m_staffHint, "textMuted");
    staffRow->addWidget(m_staffHint, 0);
    form->installEventFilter(this);
    m_form = form;
    staffRow->addStretch(1);
    col->addLayout(staffRow);
    col->addSpacing(10);

    auto* accountRow = new QHBoxLayout();
    accountRow->setSpacing(2);
    accountRow->addStretch(1);
    m_noAccount = new QLabel(form);
    m_noAccount->setObjectName(QStringLiteral("noAccount"));
    m_noAccount->setTextFormat(Qt::PlainText);
    m_noAccount->setFont(theme::font(13.5));
    theme::setColorRole(m_noAccount, "textMuted");
    accountRow->addWidget(m_noAccount);
    m_create = new QPushButton(form);
    m_create->setObjectName(QStringLiteral("createAccountButton"));
    theme::setKind(m_create, "text");
    m_create->setCursor(Qt::PointingHandCursor);
    accountRow->addWidget(m_create);
    accountRow->addStretch(1);
    col->addLayout(accountRow);

    m_navigator = new ui::Navigator(page, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_navigator);

    setTabOrder(m_email->edit(), m_password->edit());
    setTabOrder(m_password->edit(), m_signIn);
    connect(m_email->edit(), &QLineEdit::returnPressed, this,
            [this] { m_password->edit()->setFocus(Qt::TabFocusReason); });
    // Return still arrives here while the sign-in button is disabled, which is why submit() checks
    // m_busy itself.
    connect(m_password->edit(), &QLineEdit::returnPressed, this,
            [this] { async::spawn(submit(), QStringLiteral("sign in")); });
    connect(m_signIn, &QPushButton::clicked, this, [this] { async::spawn(submit(), QStringLiteral("sign in")); });
    connect(m_forgot, &QPushButton::clicked, this, [this] { async::spawn(forgot(), QStringLiteral("password reset")); });
    connect(m_create, &QPushButton::clicked, this, &LoginScreen::openSignUp);
    connect(m_eye, &QAction::triggered, this, [this] {
        m_obscure = !m_obscure;
        updateEye();
    });
    // LangButton listens for theme changes on its own and is left out here. A language change
    // reaches it through the follower below, which in turn skips the wordmark, as that depends on
    // the brightness alone.
    connect(&theme::Manager::I(), &theme::Manager::changed, this, [this] {
        updateWordmark();
        retranslate();
    });
    // The screen owns the follower as its parent, so no pointer is kept. The two calls after it
    // write the first texts, which the follower does not do on creation.
    new screens::LanguageFollower(this, m_state, [this] {
        retranslate();
        m_lang->retranslate();
    });
    updateWordmark();
    retranslate();
}

bool LoginScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form && event->type() == QEvent::Resize)
        fitStaffHint();
    return QWidget::eventFilter(watched, event);
}

// Sets the hint's least width by hand: a word-wrapping label asks for a narrow one, and the
// stretches beside it would take the rest. With the form at 440, room is 440 - 40 - 18 - 8 = 374.
// A text 300 wide gets 304 and stays on one line; one of 500 gets 374 and wraps. It has to run
// again when the text or the form's width changes.
void LoginScreen::fitStaffHint()
{
    // One line when it fits beside its glyph, wrapped within the form otherwise.
    const int room = std::max(120, m_form->width() - 2 * kShadow - 18 - 8);
    const int natural = QFontMetrics(m_staffHint->font()).horizontalAdvance(m_staffHint->text()) + 4;
    m_staffHint->setMinimumWidth(std::min(natural, room));
}

// A show event also comes when the screen returns after being hidden. The focus is set the first
// time at most, so later it stays where the user left it.
void LoginScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Typing can start at once.
    if (m_email->edit()->text().isEmpty())
        m_email->edit()->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::updateWordmark()
{
    const bool dark = theme::Manager::I().isDark();
    const QString file = dark ? QStringLiteral("assets/icon/wordmark-white.png")
                              : QStringLiteral("assets/icon/wordmark-dark.png");
    m_wordmark->setProperty("asset", file);
    QPixmap pm(assets::path(file));
    if (!pm.isNull()) {
        // Shown 60 pixels high, sharp on high-density screens.
        const qreal dpr = devicePixelRatioF();
        // At a ratio of 1.5 the picture is scaled to 90 pixels and then marked with that ratio,
        // which makes it 60 high in the layout. A picture that does not load skips this and leaves
        // the label empty.
        pm = pm.scaledToHeight(qRound(60 * dpr), Qt::SmoothTransformation);
        pm.setDevicePixelRatio(dpr);
    }
    m_wordmark->setPixmap(pm);
}

// Can run at any moment, even during a sign-in, because it writes from stored state alone. Field
// errors come from their keys and the error box from m_error, so a message on show changes
// language in place without fading in again. renderBusy() puts the button's label back only when
// no sign-in is running.
void LoginScreen::retranslate()
{
    const L10nContext l(this);
    const ChatColors& cc = ThemeX::cc();
    m_subtitle->setText(l.t(QStringLiteral("login_subtitle")));
    m_email->setLabel(l.t(QStringLiteral("email")));
    m_email->edit()->setPlaceholderText(l.t(QStringLiteral("email_hint")));
    m_password->setLabel(l.t(QStringLiteral("password")));
    m_forgot->setText(l.t(QStringLiteral("forgot_password")));
    m_staffHint->setText(l.t(QStringLiteral("login_staff_hint")));
    fitStaffHint();
    m_noAccount->setText(l.t(QStringLiteral("no_account")));
    m_create->setText(l.t(QStringLiteral("create_account")));
    m_emailGlyph->setIcon(icons::icon(QStringLiteral("alternate_email"), cc.textMuted, 20));
    m_lockGlyph->setIcon(icons::icon(QStringLiteral("lock"), cc.textMuted, 20));
    m_errorIcon->setPixmap(icons::pixmap(QStringLiteral("error"), cc.danger, 20, devicePixelRatioF()));
    m_staffIcon->setPixmap(icons::pixmap(QStringLiteral("badge"), cc.textMuted, 18, devicePixelRatioF()));
    m_email->setError(m_emailError ? l.t(*m_emailError) : QString());
    m_password->setError(m_passwordError ? l.t(*m_passwordError) : QString());
    if (m_error)
        m_errorText->setText(m_error());
    // The busy button keeps its filled look: the spinner shows on it.
    m_signIn->setStyleSheet(QStringLiteral("QPushButton:disabled { background: %1; }").arg(theme::css(ThemeX::cs().primary)));
    updateEye();
    renderBusy();
}

// The echo mode, icon and tip all derive from m_obscure. Icon and tip tell what a click will do,
// not the present state: a hidden password gets the open eye and the offer to show it.
void LoginScreen::updateEye()
{
    const L10nContext l(this);
    m_password->edit()->setEchoMode(m_obscure ? QLineEdit::Password : QLineEdit::Normal);
    m_eye->setIcon(icons::icon(m_obscure ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                               ThemeX::cc().textMuted, 20));
    const QString tip = l.t(m_obscure ? QStringLiteral("show_password") : QStringLiteral("hide_password"));
    m_eye->setToolTip(tip);
    m_eye->setText(tip);
}

void LoginScreen::renderBusy()
{
    m_signIn->setEnabled(!m_busy);
    m_signIn->setText(m_busy ? QString() : L10nContext(this).t(QStringLiteral("sign_in")));
    m_spinner->setColor(ThemeX::cs().onPrimary);
    m_spinner->setVisible(m_busy);
}

// Asks isHidden() and not isVisible(), as the latter is also false while the screen itself is not
// on show, and a message already set would be missed.
QString LoginScreen::errorMessage() const { return m_errorBox->isHidden() ? QString() : m_errorText->text(); }

BackdropPainter LoginScreen::backdropPainter() const { return static_cast<LoginBackdrop*>(m_backdrop)->painter(); }

// An empty function clears and hides the box. The old text is read before anything changes, since
// the fade runs only for a different one: the same message set twice in a row does not blink.
// submit() clears the box before each try, so a repeated failure does fade in anew.
void LoginScreen::setError(std::function<QString()> message)
{
    const QString before = errorMessage();
    m_error = std::move(message);
    m_errorText->setText(m_error ? m_error() : QString());
    m_errorBox->setVisible(bool(m_error));
    // A new message fades in over the old place.
    const int ms = theme::animMs(200);
    if (m_error && ms > 0 && m_errorText->text() != before) {
        // Stopping does not emit finished, so a fade cut short here does not switch the effect off
        // under the new one.
        m_errorAnim->stop();
        m_errorFade->setOpacity(0.0);
        m_errorFade->setEnabled(true);
        m_errorAnim->setDuration(ms);
        m_errorAnim->start();
    }
}

// Checks both fields before it answers, so both errors can show at once. An address of "a@" passes
// and an empty one fails; a password of spaces alone passes, as nothing is trimmed.
bool LoginScreen::validate()
{
    const QString email = m_email->edit()->text();
    // Only an "@" is asked for here; the server knows its addresses.
    m_emailError = email.contains(u'@') ? std::nullopt : std::optional<QString>(QStringLiteral("err_invalid_email"));
    m_passwordError = m_password->edit()->text().isEmpty()
        ? std::optional<QString>(QStringLiteral("err_password_required"))
        : std::nullopt;
    const L10nContext l(this);
    m_email->setError(m_emailError ? l.t(*m_emailError) : QString());
    m_password->setError(m_passwordError ? l.t(*m_passwordError) : QString());
    return !m_emailError && !m_passwordError;
}

// Runs one sign-in at a time. Nothing here opens the next page: after a success the method just
// leaves the busy state, if the screen is still there.
QCoro::Task<> LoginScreen::submit()
{
    if (m_busy)
        co_return;
    if (!validate())
        co_return;
    // Set before the await, so a second Return or click meanwhile ends at the check above.
    m_busy = true;
    setError({});
    renderBusy();

    // The screen may be destroyed while login() is awaited. From then on no member may be touched
    // before self is checked, and that holds in the catch blocks too.
    QPointer<LoginScreen> self(this);
    std::function<QString()> failure;
    try {
        // As typed: the session trims the address itself, and a password is
        // never changed.
        co_await m_state.login(m_email->edit()->text(), m_password->edit()->text());
    } catch (const ApiException& e) {
        if (!self)
            co_return;
        // Copied, since retranslate() can build the message again long after the caught exception
        // is gone. The lambdas may hold this because they end up in m_error, which lives no longer
        // than the screen.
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
    // Success and failure both arrive here. The flag must drop before renderBusy() reads it, or
    // the button would stay disabled.
    m_busy = false;
    if (failure)
        setError(std::move(failure));
    renderBusy();
}

// The await lasts until the pushed page hands back its result. Anything but a string means there
// is nothing to take over, and the fields keep what was typed. A string becomes the address, and
// the password field is emptied and focused, ready for the password to be typed afresh.
QCoro::Task<> LoginScreen::forgot()
{
    QPointer<LoginScreen> self(this);
    auto* page = new ForgotPasswordScreen(m_state, m_email->edit()->text().trimmed());
    const QVariant result = co_await m_navigator->push(page);
    if (!self)
        co_return;
    if (result.typeId() != QMetaType::QString)
        co_return;
    m_email->edit()->setText(result.toString());
    m_password->edit()->clear();
    m_password->edit()->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::openSignUp() { async::spawn(common::safeLaunch(this, signUpAddress()), QStringLiteral("sign-up page")); }
