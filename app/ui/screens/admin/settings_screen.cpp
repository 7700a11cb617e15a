/*
 * Builds the settings page as a column of cards and keeps it in step with the account, the app
 * settings and the SettingsScreenState. The build methods create widgets mostly without texts,
 * retranslate fills in the texts of the current language, and redraw sets values and visibility.
 * Controls do not decide their own state: a click asks the settings or the state to change, and
 * their changed signals lead back to redraw. Device rows are the exception to the fixed set of
 * widgets, being thrown away and built anew by redrawDevices when the list's version or the
 * language changes.
 */
#include "ui/screens/admin/settings_screen.h"

#include "base/assets.h"
#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "state/autostart_control.h"
#include "ui/icons.h"
#include "ui/screens/admin/objects_screen.h"
#include "ui/screens/admin/plan_screen.h"
#include "ui/screens/admin/rooms_manage_screen.h"
#include "ui/screens/admin/services_screen.h"
#include "ui/screens/admin/staff_screen.h"
#include "ui/screens/hotel/buttons_screen.h"
#include "ui/screens/hotel/hotel_settings_screen.h"
#include "ui/screens/language_follower.h"
#include "ui/screens/pages/support_screen.h"
#include "ui/screens/rooms/reviews_screen.h"
#include "ui/screens/shell/object_switcher.h"
#include "ui/screens/shell/update_check_button.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/card.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/common.h"
#include "ui/widgets/control_faces.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/item_row.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using models::AppDevice;

namespace {

// A card of the page, its rows the card's full width.
ui::Card* settingsCard(QWidget* parent)
{
    auto* card = new ui::Card(16, 0, parent);
    // The small margin sits between the card's edge and its rows, so a row's own 12 px come on top
    // of it: texts start 18 px from the edge.
    card->column()->setContentsMargins(6, 6, 6, 6);
    return card;
}

// A hairline between rows of a card.
class Divider final : public QWidget {
public:
    // The height holds the spacing as well: 4 px above the line, 1 px for the line, 4 px below.
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(ThemeX::cc().hairline, 1));
        // At 4.5 a 1 px pen covers exactly the pixel row from 4 to 5. The 12 px at both ends match
        // the side margins of the rows.
        p.drawLine(QPointF(12, 4.5), QPointF(width() - 12, 4.5));
    }
};

// A row that opens a page, as wide as the card's switch rows.
ui::ItemRow* makeLinkRow(const QString& icon, QWidget* parent)
{
    auto* row = new ui::ItemRow(icon, QStringLiteral("primary"), true, parent);
    // Left margin as in plainRow and addSwitch, so icons and labels of neighbouring rows start on
    // one line.
    row->layout()->setContentsMargins(12, 10, 10, 10);
    return row;
}

// One segment of the theme selector: a glyph, the selected one tinted. The
// settings' theme decides which is selected, never the click.
class Segment final : public ui::AskingButton {
public:
    Segment(const QString& icon, int index, QWidget* parent)
        : ui::AskingButton(Face::Selects, parent), m_glyph(icon), m_index(index)
    {
        // Checkable so that redraw can mark the chosen theme, and exclusive among the buttons of
        // the same parent, so that checking one unchecks the one before.
        setCheckable(true);
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(48, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        const QColor primary = theme::roleColor(QStringLiteral("primary"));
        // The row's layout is mirrored in right-to-left languages, so segment 0 then stands at the
        // right end and needs its right corners rounded. The middle segment, index 1, keeps square
        // corners either way.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The outer corners of the first and last segments are round.
        const bool leading = m_index == 0;
        const bool trailing = m_index == 2;
        const bool roundLeft = rtl ? trailing : leading;
        const bool roundRight = rtl ? leading : trailing;
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        const qreal rad = 10;
        // The outline runs clockwise from the top left. Each side stops 10 px short of a round
        // corner and a curve bridges the gap; at a square corner the side runs to the end and no
        // curve is added.
        path.moveTo(r.left() + (roundLeft ? rad : 0), r.top());
        path.lineTo(r.right() - (roundRight ? rad : 0), r.top());
        if (roundRight)
            path.quadTo(r.topRight(), QPointF(r.right(), r.top() + rad));
        path.lineTo(r.right(), r.bottom() - (roundRight ? rad : 0));
        if (roundRight)
            path.quadTo(r.bottomRight(), QPointF(r.right() - rad, r.bottom()));
        path.lineTo(r.left() + (roundLeft ? rad : 0), r.bottom());
        if (roundLeft)
            path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - rad));
        path.lineTo(r.left(), r.top() + (roundLeft ? rad : 0));
        if (roundLeft)
            path.quadTo(r.topLeft(), QPointF(r.left() + rad, r.top()));
        QColor fill = Qt::transparent;
        // The selected look comes first: a checked segment keeps its tint under the mouse, and
        // only unchecked ones show hover or focus.
        if (isChecked()) {
            fill = primary;
            fill.setAlphaF(0.16);
        } else if (underMouse() || hasFocus()) {
            fill = cc.subtleFill;
        }
        p.setPen(QPen(cc.fieldStroke, 1));
        p.setBrush(fill);
        p.drawPath(path);
        // A 20 px square in the middle; in the fixed 48 by 36 px it starts at (14, 8).
        const QRectF glyph(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
        icons::paint(p, m_glyph, isChecked() ? primary : cc.textBody, glyph);
    }

private:
    QString m_glyph;
    int m_index;
};

// The outlined sign-out button: its text and glyph in the danger colour,
// its border in that colour at 40 %.
class SignOutButton final : public QPushButton {
public:
    explicit SignOutButton(QWidget* parent) : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setMinimumHeight(44);
    }
    QSize sizeHint() const override
    {
        // Measured with the same font that paintEvent draws with, since the button paints itself.
        // The sum is the text, the 20 px glyph, 8 px between them and 40 px of padding: a text of
        // 72 px asks for 140.
        const QFontMetrics fm(theme::font(14.5, 600));
        return {fm.horizontalAdvance(text()) + 20 + 8 + 40, 44};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        QColor border = cc.danger;
        // Keyboard focus is shown by the border at full strength, as the fill is already used for
        // hover and press.
        border.setAlphaF(hasFocus() ? 1.0 : 0.4);
        QColor fill = Qt::transparent;
        if (isDown() || underMouse()) {
            fill = cc.danger;
            fill.setAlphaF(isDown() ? 0.14 : 0.07);
        }
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const QFont f = theme::font(14.5, 600);
        const QFontMetrics fm(f);
        const int textWidth = fm.horizontalAdvance(text());
        const int total = 20 + 8 + textWidth;
        // Glyph and text are centred as one block. With a width of 200 and a text of 72 the block
        // is 100 wide and starts at 50.
        const int x0 = (width() - total) / 2;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // In right-to-left order the two swap places inside the same block: with the numbers above
        // the glyph moves from 50 to 130 and the text from 78 to 50.
        const QRectF glyph(rtl ? x0 + textWidth + 8 : x0, height() / 2.0 - 10, 20, 20);
        icons::paint(p, icons::forDirection(QStringLiteral("logout"), layoutDirection()), cc.danger, glyph);
        p.setFont(f);
        p.setPen(cc.danger);
        // The 2 extra pixels leave room for glyphs that reach slightly past their measured
        // advance.
        const QRect textRect(rtl ? x0 : x0 + 28, 0, textWidth + 2, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

QLabel* rowLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // QLabel would otherwise guess whether a text is rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::font(14.5, 500));
    theme::setColorRole(label, "textStrong");
    return label;
}

// A row of a card with its own layout: leading texts, a control at the end.
QWidget* plainRow(QWidget* parent, QHBoxLayout** layout)
{
    // Returns the row and hands its layout out through the pointer, which must not be null; the
    // caller adds the label and the control to it.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(14);
    *layout = h;
    return row;
}

// One entry gives a link its object name, its icon, its title key and, with "_lead" added, the key
// of its second line. openPage needs a branch for the key as well, otherwise the row does nothing
// when clicked.
struct LinkSpec {
    const char* key;
    const char* icon;
};
// The administration pages in the order of the card.
constexpr LinkSpec kLinks[] = {
    {"web_settings", "tune"},         {"web_buttons", "dashboard_customize"}, {"web_rooms", "qr_code_2"},
    {"web_services", "spa"},          {"web_staff", "badge"},                 {"web_objects", "domain"},
    {"web_support", "support_agent"},
};

} // namespace

QStringList SettingsScreen::linkKeys()
{
    QStringList keys;
    for (const LinkSpec& link : kLinks)
        keys << QString::fromLatin1(link.key);
    return keys;
}

// The version is joined by the compiler to the string before it, so the macro has to be a string
// literal.
QString SettingsScreen::aboutTitle() { return QStringLiteral("Tavio " TAVIO_VERSION_TEXT); }

SettingsScreen::SettingsScreen(AppState& state, QWidget* parent)
    : SettingsScreen(state, AutostartControl::I, parent)
{
}

// Takes the autostart control as an argument, while the shorter constructor passes the shared one.
// The first retranslate must follow buildUi, as it writes into the widgets, and it ends with a
// redraw, so the page is complete before the devices are asked for.
SettingsScreen::SettingsScreen(AppState& state, AutostartControl* autostart, QWidget* parent)
    : QWidget(parent), m_state(state), m_screenState(new SettingsScreenState(state, autostart, this))
{
    setObjectName(QStringLiteral("settingsScreen"));
    buildUi();
    wire();
    retranslate();
    // Without an account, or without the "settings" right, the device list is not requested here.
    if (m_state.me() && m_state.me()->has(QStringLiteral("settings")))
        async::spawn(m_screenState->loadDevices(), QStringLiteral("settings devices"));
}

void SettingsScreen::openStaffPage()
{
    // The page is built only when there is a navigator to hold it, since the navigator is also its
    // parent.
    if (ui::Navigator* navigator = ui::Navigator::of(this))
        push(new StaffScreen(m_state, navigator));
}

void SettingsScreen::openServicesPage()
{
    if (ui::Navigator* navigator = ui::Navigator::of(this))
        push(new ServicesScreen(m_state, navigator));
}

void SettingsScreen::push(ui::Page* page)
{
    // Takes over the page: it goes to the navigator, or is deleted when there is none, so a caller
    // never has to clean up.
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (!navigator) {
        delete page;
        return;
    }
    navigator->open(page);
}

void SettingsScreen::openPage(const QString& key)
{
    // Accepts the keys of kLinks and also "plan" and "reviews", whose rows are in the account
    // card. Another key, or a page outside a navigator, does nothing.
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (!navigator)
        return;
    // Pages are built over the navigator, so they read the language in force.
    if (key == QLatin1String("web_settings"))
        push(new HotelSettingsScreen(m_state, navigator));
    else if (key == QLatin1String("web_buttons"))
        push(new ButtonsScreen(m_state, navigator));
    else if (key == QLatin1String("web_rooms"))
        push(new RoomsManageScreen(m_state, navigator));
    else if (key == QLatin1String("web_services"))
        openServicesPage();
    else if (key == QLatin1String("web_staff"))
        openStaffPage();
    else if (key == QLatin1String("web_objects"))
        push(new ObjectsScreen(m_state, navigator));
    else if (key == QLatin1String("web_support"))
        push(new SupportScreen(m_state, navigator));
    else if (key == QLatin1String("plan"))
        push(new PlanScreen(m_state, navigator));
    else if (key == QLatin1String("reviews"))
        push(new ReviewsScreen(m_state, navigator));
}

// --- building ----------------------------------------------------------------------------

void SettingsScreen::buildUi()
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_header = new ScreenHeader(QString(), this);
    col->addWidget(m_header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget();
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(16, 16, 16, 28);
    auto* holder = new QWidget(page);
    // Limits the width of the cards in a wide window. The stretches beside it have a weight of 1
    // against 100, so a narrow window goes almost wholly to the cards, and what exceeds the limit
    // is shared equally, which centres them.
    holder->setMaximumWidth(kMaxWidth);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    outer->addStretch(1);
    outer->addWidget(holder, 100);
    outer->addStretch(1);

    // The calls add their cards from top to bottom, so their order is the order on the page.
    buildAccount(column);
    buildAdmin(column);
    buildApp(column);
    buildPush(column);
    buildDevices(column);
    buildAbout(column);

    column->addSpacing(12);
    m_logout = new SignOutButton(holder);
    m_logout->setObjectName(QStringLiteral("logoutButton"));
    column->addWidget(m_logout);
    column->addStretch(1);
    // Set when the content is complete: QScrollArea expects the widget to have its layout by the
    // time it is handed over.
    scroll->setWidget(page);
    col->addWidget(scroll, 1);
}

void SettingsScreen::buildAccount(QVBoxLayout* column)
{
    // The column is the layout of the holder, so its parent widget is the holder, which becomes
    // the parent of the card. The other build methods do the same.
    auto* card = settingsCard(column->parentWidget());
    card->setObjectName(QStringLiteral("accountCard"));
    auto* top = new QWidget(card);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(14);
    // Starts with no name, no picture and id 0, the same values redraw gives it while no account
    // is there.
    m_avatar = new Avatar(std::nullopt, std::nullopt, 0, 60, top);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // Names come from the server: plain text, one line, cut with an ellipsis.
    m_name = TextView::line({}, top);
    m_name->setObjectName(QStringLiteral("settingsUserName"));
    m_name->setTextFont(theme::font(17, 700));
    m_name->setRole(QStringLiteral("textStrong"));
    m_role = TextView::line({}, top);
    m_role->setObjectName(QStringLiteral("settingsUserDetail"));
    m_role->setTextFont(theme::font(13, 500));
    m_role->setRole(QStringLiteral("textMuted"));
    texts->addWidget(m_name);
    texts->addWidget(m_role);
    row->addLayout(texts, 1);
    m_switchButton = new QPushButton(top);
    m_switchButton->setObjectName(QStringLiteral("switchHotel"));
    theme::setKind(m_switchButton, "text");
    m_switchButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_switchButton, 0, Qt::AlignVCenter);
    card->column()->addWidget(top);

    // Kept as a member because it belongs to the two rows below it: redraw hides it when neither
    // is shown.
    m_planDivider = new Divider(card);
    card->column()->addWidget(m_planDivider);
    auto* plan = makeLinkRow(QStringLiteral("workspace_premium"), card);
    plan->setObjectName(QStringLiteral("planRow"));
    // The member has a more general type than ItemRow, so the code that sets the row's texts casts
    // it back. It must go on holding an ItemRow.
    m_planRow = plan;
    card->column()->addWidget(plan);
    auto* reviews = makeLinkRow(QStringLiteral("star"), card);
    reviews->setObjectName(QStringLiteral("reviewsRow"));
    m_reviewsRow = reviews;
    card->column()->addWidget(reviews);
    column->addWidget(card);
}

void SettingsScreen::buildAdmin(QVBoxLayout* column)
{
    m_adminTitle = new SectionTitle(QString(), nullptr, column->parentWidget());
    column->addWidget(m_adminTitle);
    auto* card = settingsCard(column->parentWidget());
    card->setObjectName(QStringLiteral("adminCard"));
    for (const LinkSpec& spec : kLinks) {
        const QString key = QString::fromLatin1(spec.key);
        auto* row = makeLinkRow(QString::fromLatin1(spec.icon), card);
        row->setObjectName(QStringLiteral("link_") + key);
        card->column()->addWidget(row);
        m_links.insert(key, row);
        // The map finds a row by its key, while this list keeps the order of the card for the
        // loops that need it.
        m_linkOrder << key;
    }
    m_adminCard = card;
    column->addWidget(card);
}

// Builds a row with two lines of text and a switch and registers it under its key. The first
// argument is the card's layout, from which the parent widget is taken. Texts are missing until
// retranslate, which looks the row up by the same key.
SettingsScreen::SwitchRow SettingsScreen::addSwitch(QVBoxLayout* card, const QString& key,
                                                    std::function<void(bool)> onToggle)
{
    auto* row = new QWidget(card->parentWidget());
    row->setObjectName(QStringLiteral("row_") + key);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(14);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* title = TextView::line({}, row);
    title->setTextFont(theme::font(14.5, 500));
    title->setRole(QStringLiteral("textStrong"));
    texts->addWidget(title);
    auto* subtitle = new TextView({}, row);
    subtitle->setTextFont(theme::font(12.5));
    subtitle->setRole(QStringLiteral("textMuted"));
    subtitle->setMaxLines(3);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);
    auto* control = new ui::Switch(row);
    control->setObjectName(QStringLiteral("switch_") + key);
    h->addWidget(control, 0, Qt::AlignVCenter);
    card->addWidget(row);
    // The switch only asks. The callback changes a setting, and redraw then sets the switch to
    // what the setting has become, so a refused change shows the old value.
    connect(control, &ui::Switch::asked, this, [onToggle = std::move(onToggle)](bool on) { onToggle(on); });
    const SwitchRow r{row, control, title, subtitle};
    // Both maps get the key: m_switches for setting values, m_switchRows for texts and visibility.
    // A key used twice would replace the earlier row in them.
    m_switches.insert(key, control);
    m_switchRows.insert(key, r);
    return r;
}

void SettingsScreen::buildApp(QVBoxLayout* column)
{
    m_appTitle = new SectionTitle(QString(), nullptr, column->parentWidget());
    column->addWidget(m_appTitle);
    auto* card = settingsCard(column->parentWidget());
    card->setObjectName(QStringLiteral("appCard"));
    QVBoxLayout* rows = card->column();

    // Filled by plainRow for the language row and then again for the theme row; whatever belongs
    // to the first must be added before the second call.
    QHBoxLayout* h = nullptr;
    QWidget* language = plainRow(card, &h);
    language->setObjectName(QStringLiteral("row_language"));
    m_languageLabel = rowLabel(language);
    h->addWidget(m_languageLabel, 1);
    // Named by its label (set with the texts), its language its value.
    m_language = new QComboBox(language);
    m_language->setObjectName(QStringLiteral("languageBox"));
    m_language->setMinimumWidth(200);
    // Its width is not measured from the names in its own font: that would
    // shape the Bengali and Hindi names in a font led by Inter (see
    // theme::fontFamilies); 200 px holds the longest name.
    m_language->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_language->setMaxVisibleItems(12);
    h->addWidget(m_language, 0, Qt::AlignVCenter);
    rows->addWidget(language);

    QWidget* themeRow = plainRow(card, &h);
    themeRow->setObjectName(QStringLiteral("row_theme"));
    m_themeLabel = rowLabel(themeRow);
    h->addWidget(m_themeLabel, 1);
    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    // The position is the theme mode: index i is cast to ThemeMode in the click handler and
    // compared with the mode in redraw. The tips in retranslate follow the same order, so the two
    // arrays must be changed together.
    const char* glyphs[] = {"contrast", "light_mode", "dark_mode"};
    for (int i = 0; i < 3; ++i) {
        auto* s = new Segment(QString::fromLatin1(glyphs[i]), i, themeRow);
        s->setObjectName(QStringLiteral("theme_") + AppSettings::themeModeName(ThemeMode(i)));
        segments->addWidget(s);
        m_themeSegments << s;
        connect(s, &QAbstractButton::clicked, this, [this, i] {
            // A click on the theme in force is ignored, so it neither writes the setting nor
            // triggers a redraw.
            if (m_state.settings().themeMode() != ThemeMode(i))
                m_state.settings().setThemeMode(ThemeMode(i));
        });
    }
    h->addLayout(segments);
    rows->addWidget(themeRow);

    // The callbacks capture the settings object behind this reference, not the local name, so they
    // stay valid after the method returns.
    AppSettings& settings = m_state.settings();
    addSwitch(rows, QStringLiteral("show_original"), [&settings](bool on) { settings.setShowOriginal(on); });
    addSwitch(rows, QStringLiteral("sound"), [&settings](bool on) { settings.setSound(on); });
    addSwitch(rows, QStringLiteral("keep_awake"), [&settings](bool on) { settings.setKeepAwake(on); });
    addSwitch(rows, QStringLiteral("tray_keep"), [&settings](bool on) { settings.setKeepInTray(on); });
    // Goes through the screen state rather than the settings, as redraw also takes the value, the
    // visibility and the blocked note of this row from there.
    addSwitch(rows, QStringLiteral("autostart"), [this](bool on) { m_screenState->setAutostart(on); });
    column->addWidget(card);
}

void SettingsScreen::buildPush(QVBoxLayout* column)
{
    m_pushTitle = new SectionTitle(QString(), nullptr, column->parentWidget());
    column->addWidget(m_pushTitle);
    auto* card = settingsCard(column->parentWidget());
    card->setObjectName(QStringLiteral("pushCard"));
    // Notification switches start a task instead of writing a setting directly, and a failure
    // arrives later through the failed signal.
    addSwitch(card->column(), QStringLiteral("push_on"), [this](bool on) {
        async::spawn(m_screenState->setMaster(on), QStringLiteral("notifications switch"));
    });
    m_pushDivider = new Divider(card);
    card->column()->addWidget(m_pushDivider);
    for (const char* key : {"chat", "requests", "orders"}) {
        // Converted here so that the lambda owns a copy. The row is registered with the prefix,
        // "push_chat", while the state is asked with the bare "chat", the form redraw also looks
        // for in view.pushSwitches.
        const QString k = QString::fromLatin1(key);
        addSwitch(card->column(), QStringLiteral("push_") + k, [this, k](bool on) {
            async::spawn(m_screenState->setPush(k, on), QStringLiteral("notification switch"));
        });
    }
    m_pushCard = card;
    column->addWidget(card);
}

void SettingsScreen::buildDevices(QVBoxLayout* column)
{
    m_devicesTitle = new SectionTitle(QString(), nullptr, column->parentWidget());
    column->addWidget(m_devicesTitle);
    auto* card = settingsCard(column->parentWidget());
    card->setObjectName(QStringLiteral("devicesCard"));
    // Kept for redrawDevices, which adds the device rows below the spinner.
    m_devicesColumn = card->column();
    auto* spinnerBox = new QWidget(card);
    auto* h = new QHBoxLayout(spinnerBox);
    h->setContentsMargins(12, 14, 12, 14);
    h->addStretch(1);
    h->addWidget(new Spinner(22, 2.0, spinnerBox));
    h->addStretch(1);
    // The box around the spinner is stored, not the spinner, so hiding it removes the margins too.
    m_devicesSpinner = spinnerBox;
    m_devicesColumn->addWidget(spinnerBox);
    m_devicesCard = card;
    column->addWidget(card);
}

void SettingsScreen::buildAbout(QVBoxLayout* column)
{
    m_aboutTitle = new SectionTitle(QString(), nullptr, column->parentWidget());
    column->addWidget(m_aboutTitle);
    auto* card = settingsCard(column->parentWidget());
    card->setObjectName(QStringLiteral("aboutCard"));
    QHBoxLayout* h = nullptr;
    QWidget* row = plainRow(card, &h);
    auto* logo = new QLabel(row);
    logo->setFixedSize(32, 32);
    // Fits the picture into the fixed 32 px square whatever the size of the file.
    logo->setScaledContents(true);
    logo->setPixmap(QPixmap(assets::path(QStringLiteral("assets/icon/logo.png"))));
    h->addWidget(logo, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    // Latin text that still lines up with the language's side.
    auto* title = TextView::line(aboutTitle(), row);
    title->setObjectName(QStringLiteral("aboutTitle"));
    title->setTextFont(theme::font(14.5, 500));
    title->setRole(QStringLiteral("textStrong"));
    texts->addWidget(title);
    m_aboutHint = new TextView({}, row);
    m_aboutHint->setTextFont(theme::font(12.5));
    m_aboutHint->setRole(QStringLiteral("textMuted"));
    m_aboutHint->setMaxLines(2);
    texts->addWidget(m_aboutHint);
    h->addLayout(texts, 1);
    m_update = new UpdateCheckButton(Updater::I, row);
    m_update->setObjectName(QStringLiteral("updateCheck"));
    h->addWidget(m_update, 0, Qt::AlignVCenter);
    card->column()->addWidget(row);
    column->addWidget(card);
}

void SettingsScreen::wire()
{
    connect(m_logout, &QPushButton::clicked, this, [this] { async::spawn(logout(), QStringLiteral("sign out")); });
    connect(m_switchButton, &QPushButton::clicked, this,
            [this] { async::spawn(home_shell::showObjectSwitcher(this), QStringLiteral("hotel switcher")); });
    connect(m_planRow, &QAbstractButton::clicked, this, [this] { openPage(QStringLiteral("plan")); });
    connect(m_reviewsRow, &QAbstractButton::clicked, this, [this] { openPage(QStringLiteral("reviews")); });
    // The key is copied into each lambda, because the iterator is gone when the click comes.
    for (auto it = m_links.cbegin(); it != m_links.cend(); ++it)
        connect(it.value(), &QAbstractButton::clicked, this, [this, key = it.key()] { openPage(key); });
    // activated is emitted only when the user picks an entry. Filling the box or selecting an
    // entry in code does not come here, so redraw cannot start a language change.
    connect(m_language, &QComboBox::activated, this,
            [this](int index) { setLanguage(m_language->itemData(index).toString()); });

    // Three sources feed one redraw: the account, the app settings and the screen's own state. It
    // reads all of them afresh, so it does not matter which of them changed.
    connect(&m_state, &AppState::changed, this, &SettingsScreen::redraw);
    connect(&m_state.settings(), &AppSettings::changed, this, &SettingsScreen::redraw);
    connect(m_screenState, &SettingsScreenState::changed, this, &SettingsScreen::redraw);
    connect(m_screenState, &SettingsScreenState::failed, this, [this](std::exception_ptr error) {
        common::showSnack(this, common::errorText(this, error), true);
    });
    connect(m_screenState, &SettingsScreenState::notice, this,
            [this](const QString& key, bool error) { common::showSnack(this, L10n::of(this).t(key), error); });
    new screens::LanguageFollower(this, m_state, [this] { retranslate(); });
}

void SettingsScreen::setLanguage(const QString& code)
{
    async::spawn(m_state.setLanguage(code), QStringLiteral("language"));
}

// --- drawing -----------------------------------------------------------------------------

void SettingsScreen::retranslate()
{
    // Writes every text that depends on the language, then redraws, because some texts also depend
    // on values: the plan, the role and the autostart note. It may be called any number of times;
    // nothing is added without the old being cleared.
    const L10nContext l(this);
    const auto t = [&l](const char* key) { return l.t(QString::fromLatin1(key)); };
    m_header->setTitle(t("nav_settings"));
    // The page takes the focus, to scroll by keys: a stop named by its title.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("settingsScroll"), Qt::FindDirectChildrenOnly))
        scroll->setAccessibleName(m_header->title());
    m_switchButton->setText(t("switch"));
    static_cast<ui::ItemRow*>(m_reviewsRow)->setTexts(t("reviews"), QString());
    m_adminTitle->setText(t("hotel_settings"));
    for (const QString& key : m_linkOrder)
        static_cast<ui::ItemRow*>(m_links.value(key))->setTexts(l.t(key), l.t(key + QStringLiteral("_lead")));
    m_appTitle->setText(t("app_settings"));
    m_languageLabel->setText(t("language"));
    m_language->setAccessibleName(t("language"));
    {
        // Clearing and filling moves the current index, and nobody should hear of these steps. The
        // selection is lost here and set again by the redraw at the end.
        const QSignalBlocker quiet(m_language);
        m_language->clear();
        // Must stay the first entry, since redraw falls back to index 0 when it does not find the
        // language.
        m_language->addItem(t("system_default"), QString());
        // Each name in its own language's font (see theme::fontFamilies).
        for (const QString& code : L10n::codes()) {
            m_language->addItem(L10n::nameOf(code), code);
            m_language->setItemData(m_language->count() - 1, theme::fontForLanguage(m_language->font(), code),
                                    Qt::FontRole);
        }
    }
    m_themeLabel->setText(t("theme"));
    const char* tips[] = {"theme_system", "theme_light", "theme_dark"};
    for (int i = 0; i < m_themeSegments.size(); ++i) {
        m_themeSegments[i]->setToolTip(t(tips[i]));
        m_themeSegments[i]->setAccessibleName(t(tips[i]));
    }
    const auto texts = [&](const char* key, const char* title, const char* subtitle) {
        // The key must have been registered by addSwitch: the lookup with [] would create an empty
        // row for an unknown one, and the next line would then use a pointer that leads nowhere.
        const SwitchRow& r = m_switchRows[QString::fromLatin1(key)];
        r.title->setText(t(title));
        r.control->setTip(t(title));
        r.subtitle->setText(subtitle ? t(subtitle) : QString());
        // Without a second line, as for "sound", the label is hidden, so it takes up no height and
        // the title is centred against the switch.
        r.subtitle->setVisible(subtitle != nullptr);
    };
    texts("show_original", "show_original", "show_original_hint");
    texts("sound", "sound", nullptr);
    texts("keep_awake", "keep_awake", "keep_awake_hint_desktop");
    texts("tray_keep", "tray_keep", "tray_keep_hint");
    texts("autostart", "autostart", "autostart_hint");
    m_pushTitle->setText(t("push_section"));
    texts("push_on", "push_on", "push_on_hint_desktop");
    texts("push_chat", "push_chat", nullptr);
    texts("push_requests", "push_requests", nullptr);
    texts("push_orders", "push_orders", nullptr);
    m_devicesTitle->setText(t("devices"));
    m_aboutTitle->setText(t("about_app"));
    m_aboutHint->setText(t("updates_hint"));
    m_update->retranslate();
    m_logout->setText(t("logout"));
    m_logout->setAccessibleName(t("logout"));
    // Has to come after the language box is filled, as it selects the entry. It also replaces the
    // autostart hint set above when autostart is blocked.
    redraw();
    // Called without regard to the version: the list may be unchanged, but its rows contain
    // translated texts.
    redrawDevices();
}

void SettingsScreen::redraw()
{
    // Sets values and visibility from the current data and can run at any time, also before an
    // account is there. It sends nothing back: the language box is silenced while it is set, and a
    // switch's callback hangs on asked.
    const L10nContext l(this);
    const std::optional<models::Me>& me = m_state.me();
    const AppSettings& settings = m_state.settings();
    const SettingsScreenState::View view = m_screenState->view();

    // The account card.
    const bool staff = me && SettingsScreenState::staffAccount(*me);
    // Both branches set the same three values, so signing out leaves nothing of the previous
    // account in the avatar.
    if (me) {
        m_avatar->setName(me->company.name);
        m_avatar->setImageRef(me->company.logo);
        m_avatar->setId(me->company.id);
    } else {
        m_avatar->setName(QString());
        m_avatar->setImageRef(std::nullopt);
        m_avatar->setId(0);
    }
    // A staff account shows the person's own name, with the company after the role below. Another
    // account shows the company as its name, so it is not repeated in the second line.
    const QString name = !me ? QString() : staff ? me->name : me->company.name;
    // While there is no account the role line reads as for an owner, so that the card is not
    // blank.
    QString role = format::roleName(L10n(l.lang()), me ? me->role : QStringLiteral("owner"));
    if (staff)
        role += QStringLiteral(" · ") + me->company.name;
    m_name->setText(name);
    // Without a name (the record not there yet) the role line stands alone
    // beside the avatar rather than under an empty line.
    m_name->setVisible(!name.isEmpty());
    m_role->setText(role);
    // The line is cut when it is too long; the tooltip has it in full.
    m_role->setToolTip(role);
    m_switchButton->setVisible(view.switchButton);
    m_planDivider->setVisible(view.planRow || view.reviewsRow);
    m_planRow->setVisible(view.planRow);
    // me is used here without a test of its own, so the view may ask for the plan row only when
    // there is an account.
    if (view.planRow) {
        const models::PlanInfo& plan = me->plan;
        const format::Context fc = format::contextOf(this);
        QString subtitle;
        // An expired plan gets a short note without a date. Otherwise the date is shown, with a
        // different text for a trial and for a paid plan.
        if (plan.expired)
            subtitle = l.t(QStringLiteral("plan_expired_short"));
        else
            subtitle = l.t(plan.trial ? QStringLiteral("trial_until") : QStringLiteral("paid_until"),
                           {{QStringLiteral("date"), format::fullDate(fc, plan.until)}});
        auto* row = static_cast<ui::ItemRow*>(m_planRow);
        row->setTexts(l.t(QStringLiteral("plan_name"), {{QStringLiteral("plan"), plan.title(l.lang())}}), subtitle);
        row->icon()->setRole(plan.expired ? QStringLiteral("danger") : QStringLiteral("primary"));
    }
    m_reviewsRow->setVisible(view.reviewsRow);

    // Administration.
    bool anyLink = false;
    // Each row follows the view, and the card with its title is shown only if at least one row is.
    // If the view allows "web_rooms" alone, the card holds that one row; if it allows nothing, the
    // whole section disappears.
    for (const QString& key : m_linkOrder) {
        const bool shown = view.adminLinks.contains(key);
        m_links.value(key)->setVisible(shown);
        anyLink = anyLink || shown;
    }
    m_adminTitle->setVisible(anyLink);
    m_adminCard->setVisible(anyLink);

    // App settings.
    const int index = m_language->findData(settings.language());
    {
        // Stops the box from announcing a change that only repeats the stored setting.
        const QSignalBlocker quiet(m_language);
        m_language->setCurrentIndex(index < 0 ? 0 : index);
    }
    const int mode = int(settings.themeMode());
    // Qt does not let the checked button of an exclusive group be unchecked directly. Going from
    // mode 0 to 1, the call for segment 0 has no effect, and checking segment 1 then unchecks it.
    for (int i = 0; i < m_themeSegments.size(); ++i)
        m_themeSegments[i]->setChecked(i == mode);
    m_switchRows[QStringLiteral("show_original")].row->setVisible(view.showOriginal);
    m_switches[QStringLiteral("show_original")]->setOn(settings.showOriginal());
    m_switches[QStringLiteral("sound")]->setOn(settings.sound());
    m_switches[QStringLiteral("keep_awake")]->setOn(settings.keepAwake());
    m_switches[QStringLiteral("tray_keep")]->setOn(settings.keepInTray());
    const SwitchRow& autostart = m_switchRows[QStringLiteral("autostart")];
    autostart.row->setVisible(m_screenState->autostartShown());
    autostart.control->setOn(m_screenState->autostartValue());
    // Chosen at each redraw because the blocked state can change while the page is open, without a
    // change of language.
    autostart.subtitle->setText(
        l.t(m_screenState->autostartBlocked() ? QStringLiteral("autostart_blocked") : QStringLiteral("autostart_hint")));

    // Notifications.
    m_pushTitle->setVisible(view.notifications);
    m_pushCard->setVisible(view.notifications);
    // These values are part of the account, so without one the switches keep what they had.
    if (me) {
        const bool pref = settings.notifications();
        // The main switch does not show a stored value as it is; it is worked out from the
        // account's push settings together with the setting of this app.
        m_switches[QStringLiteral("push_on")]->setOn(SettingsScreenState::masterValue(me->push, pref));
        // Separates the main switch from the single ones, so it goes when none of them is shown.
        m_pushDivider->setVisible(!view.pushSwitches.isEmpty());
        m_switchRows[QStringLiteral("push_chat")].row->setVisible(view.pushSwitches.contains(QStringLiteral("chat")));
        m_switchRows[QStringLiteral("push_requests")].row->setVisible(
            view.pushSwitches.contains(QStringLiteral("requests")));
        m_switchRows[QStringLiteral("push_orders")].row->setVisible(
            view.pushSwitches.contains(QStringLiteral("orders")));
        m_switches[QStringLiteral("push_chat")]->setOn(me->push.chat);
        m_switches[QStringLiteral("push_requests")]->setOn(me->push.requests);
        m_switches[QStringLiteral("push_orders")]->setOn(me->push.orders);
    }

    // Devices: the rows follow the list (redrawDevices), the card the role.
    m_devicesTitle->setVisible(view.devices);
    m_devicesCard->setVisible(view.devices);
    // Compares versions so that the rows are rebuilt only for a new list, not at each change of a
    // setting. While the card is hidden the rebuild is put off; the version stays different and
    // the redraw that shows the card catches up.
    if (view.devices && m_drawnDevices != m_screenState->devicesVersion())
        redrawDevices();
}

void SettingsScreen::redrawDevices()
{
    // Deleted later rather than at once, because one of these rows may hold the button whose click
    // is still being handled.
    for (QWidget* row : m_deviceRows)
        row->deleteLater();
    m_deviceRows.clear();
    m_endButtons.clear();
    // Noted before the early return below, so that a list which has not arrived yet counts as
    // drawn too, and redraw does not come back for the same version.
    m_drawnDevices = m_screenState->devicesVersion();
    const auto& devices = m_screenState->devices();
    // No list means it is still awaited and shows the spinner. A list with no devices is something
    // else: the spinner goes and no rows follow.
    m_devicesSpinner->setVisible(!devices.has_value());
    if (!devices)
        return;
    const L10nContext l(this);
    const format::Context fc = format::contextOf(this);
    for (const AppDevice& device : *devices) {
        auto* row = new QWidget(m_devicesCard);
        row->setObjectName(QStringLiteral("device_%1").arg(device.id));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 8, 10);
        h->setSpacing(14);
        auto* icon = new IconView(SettingsScreenState::deviceIcon(device.platform), 24, QStringLiteral("textBody"), row);
        icon->setObjectName(QStringLiteral("deviceIcon"));
        h->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        // A device without a name is called by its platform, here and in the question endDevice
        // asks.
        const QString deviceName = device.device.isEmpty() ? device.platform : device.device;
        auto* title = TextView::line(deviceName, row);
        title->setObjectName(QStringLiteral("deviceTitle"));
        title->setTextFont(theme::font(14.5, 500));
        title->setRole(QStringLiteral("textStrong"));
        texts->addWidget(title);
        // The staff member's name if there is one that is not empty, otherwise the role.
        const QString who = device.staff && !device.staff->isEmpty() ? *device.staff
                                                                     : format::roleName(L10n(l.lang()), device.role);
        auto* subtitle = TextView::line(
            who + QStringLiteral(" · ") +
                l.t(QStringLiteral("last_active"), {{QStringLiteral("time"), format::agoText(fc, device.seen)}}),
            row);
        subtitle->setObjectName(QStringLiteral("deviceSubtitle"));
        subtitle->setTextFont(theme::font(12.5));
        subtitle->setRole(QStringLiteral("textMuted"));
        texts->addWidget(subtitle);
        h->addLayout(texts, 1);
        // Stays null for the device the app runs on, which gets a label in place of the button.
        QAbstractButton* end = nullptr;
        if (device.current) {
            auto* pill = Pill::withRole(l.t(QStringLiteral("this_device")), QStringLiteral("positive"), {}, row);
            pill->setObjectName(QStringLiteral("thisDevice"));
            h->addWidget(pill, 0, Qt::AlignVCenter);
        } else {
            auto* button = new QToolButton(row);
            button->setObjectName(QStringLiteral("endDevice"));
            icons::setDirectionalIcon(button, QStringLiteral("logout"), ThemeX::cc().danger, 22);
            button->setIconSize(QSize(22, 22));
            button->setToolTip(l.t(QStringLiteral("end_session")));
            // One per device: named by the device it ends.
            ui::nameWhich(button, l.t(QStringLiteral("end_session")), deviceName);
            button->setCursor(Qt::PointingHandCursor);
            // Captures the device itself, since the list it comes from may be replaced while the
            // row is still on screen.
            connect(button, &QToolButton::clicked, this,
                    [this, device] { async::spawn(endDevice(device), QStringLiteral("end device")); });
            h->addWidget(button, 0, Qt::AlignVCenter);
            end = button;
        }
        m_devicesColumn->addWidget(row);
        m_deviceRows << row;
        // Added for each row, null included, so that index i in both lists means the same device.
        m_endButtons << end;
    }
}

// --- actions -----------------------------------------------------------------------------

QCoro::Task<> SettingsScreen::endDevice(AppDevice device)
{
    // The device is a parameter by value, so it lives in the coroutine and survives the wait for
    // the answer, even if the list is reloaded and its row deleted meanwhile.
    QPointer<SettingsScreen> self(this);
    const L10nContext l(this);
    QCoro::Task<bool> ask = common::confirm(this, l.t(QStringLiteral("end_session")),
                                            l.t(QStringLiteral("end_session_title")),
                                            device.device.isEmpty() ? device.platform : device.device, true);
    const bool sure = co_await std::move(ask);
    // Checked in this order: if the screen was deleted during the question, the state it owns is
    // gone too and must not be called.
    if (!self || !sure)
        co_return;
    // The device is moved, as this is its last use.
    QCoro::Task<> ending = m_screenState->endDevice(std::move(device));
    co_await std::move(ending);
}

QCoro::Task<> SettingsScreen::logout()
{
    QPointer<SettingsScreen> self(this);
    // Texts are fetched before the question, while the page is certain to exist.
    const L10nContext l(this);
    const QString label = l.t(QStringLiteral("logout"));
    const QString question = l.t(QStringLiteral("logout_confirm"));
    const std::optional<QString> noBody;
    const bool sure = co_await common::confirm(this, label, question, noBody, true);
    // A "no" ends here without a trace; the account is touched only after a clear yes.
    if (!self || !sure)
        co_return;
    co_await m_state.logout();
}

// --- for tests ---------------------------------------------------------------------------

QStringList SettingsScreen::shownLinks() const
{
    QStringList out;
    // isHidden tells whether a widget was hidden itself, unlike isVisible, which is also false as
    // long as the window is not on screen. That is why the card has to be asked separately.
    for (const QString& key : m_linkOrder)
        if (!m_links.value(key)->isHidden() && !m_adminCard->isHidden())
            out << key;
    return out;
}

bool SettingsScreen::rowShown(const QString& key) const
{
    // The named parts are compared first; what remains is taken as the key of a switch row, such
    // as "sound". An unknown key gives false.
    if (key == QLatin1String("plan"))
        return !m_planRow->isHidden();
    if (key == QLatin1String("reviews"))
        return !m_reviewsRow->isHidden();
    if (key == QLatin1String("switch"))
        return !m_switchButton->isHidden();
    if (key == QLatin1String("admin"))
        return !m_adminCard->isHidden();
    if (key == QLatin1String("push"))
        return !m_pushCard->isHidden();
    if (key == QLatin1String("devices"))
        return !m_devicesCard->isHidden();
    // The spinner needs both tests, because hiding the card does not mark the spinner inside it as
    // hidden.
    if (key == QLatin1String("devices_spinner"))
        return !m_devicesCard->isHidden() && !m_devicesSpinner->isHidden();
    const auto it = m_switchRows.find(key);
    // For the same reason the push rows are also tested against their card. "push" alone was
    // answered above and does not reach this.
    return it != m_switchRows.end() && !it->row->isHidden() &&
           !(key.startsWith(QLatin1String("push_")) && m_pushCard->isHidden());
}

QAbstractButton* SettingsScreen::endButton(int row) const
{
    // Null has two meanings: no such row, or the row of the current device.
    return row >= 0 && row < m_endButtons.size() ? m_endButtons[row] : nullptr;
}

QString SettingsScreen::autostartSubtitle() const
{
    // Relies on buildApp having registered the row; the constructor sees to that.
    return m_switchRows.value(QStringLiteral("autostart")).subtitle->text();
}
