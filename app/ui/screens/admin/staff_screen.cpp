/*
 * Builds the staff page once, keeps it in step with StaffScreenState, and runs the flows that its
 * rows and buttons start. The constructor makes the state object, builds the widgets, connects
 * them and draws them before it spawns the first load, so the state's signals already have their
 * slots. Changes come back through the changed signal into redraw(), which reads the state; the
 * flows call the state and leave the cards alone. The flows are coroutines that can outlast the
 * page: they test a QPointer before using the page after a wait, and those that ask for a password
 * or key take a SecretTarget first, so the answer can be shown without the page.
 */
#include "ui/screens/admin/staff_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "models/account.h"
#include "state/admin/staff_screen_state.h"
#include "state/app_state.h"
#include "ui/icons.h"
#include "ui/screens/setting_rows.h"
#include "ui/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/common.h"
#include "ui/widgets/copy_button.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_field.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using models::StaffMember;

namespace {

// Lets the screen name its texts by plain literals. The params carry values by name, such as email
// or bot, and stay empty for a text that takes none.
QString t(const L10n& texts, const char* key, const L10n::Params& params = {})
{
    return texts.t(QString::fromLatin1(key), params);
}

// The ground of a row under the pointer, with the focus or pressed.
void paintHover(QAbstractButton& row)
{
    // A row at rest paints nothing, so the card shows through it; the painter is made only when
    // there is a ground to draw.
    if (!(row.underMouse() || row.hasFocus() || row.isDown()))
        return;
    QPainter p(&row);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A pressed row is as a rule also under the pointer, so the pressed colour is tested first and
    // wins.
    p.setBrush(row.isDown() ? ThemeX::cc().hairline : ThemeX::cc().subtleFill);
    p.drawRoundedRect(QRectF(row.rect()), 10, 10);
}

// One member of the member card: avatar, name, role and language, and at
// the end a "more" mark, or the "off" pill for a member who is off.
class MemberRow final : public QAbstractButton {
public:
    MemberRow(const L10n& texts, const StaffMember& member, QWidget* parent) : QAbstractButton(parent), id(member.id)
    {
        setObjectName(QStringLiteral("staffMember"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the row when the pointer enters or leaves it. The ground depends on
        // underMouse(), so without this it could stay as it was last painted.
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 7, 8, 7);
        row->setSpacing(12);
        row->addWidget(new Avatar(member.name, std::nullopt, member.id, 38, this));
        auto* lines = new QVBoxLayout();
        lines->setSpacing(1);
        name = TextView::line(member.name, this);
        name->setObjectName(QStringLiteral("staffMemberName"));
        name->setTextFont(theme::font(15, 500));
        name->setRole(member.on ? QStringLiteral("textStrong") : QStringLiteral("textMuted"));
        lines->addWidget(name);
        // Role and language are joined by a middle dot. A language code the app does not know
        // appears as the bare code in the second half.
        detail = TextView::line(StaffScreen::roleText(texts, member.role) + QString::fromUtf8(" \u00B7 ")
                                    + StaffScreen::languageText(member.lang),
                                this);
        detail->setObjectName(QStringLiteral("staffMemberDetail"));
        detail->setTextFont(theme::font(12.5));
        detail->setRole(QStringLiteral("textMuted"));
        lines->addWidget(detail);
        row->addLayout(lines, 1);
        if (member.on) {
            row->addWidget(new IconView(QStringLiteral("more_vert"), 20, QStringLiteral("textMuted"), this));
        } else {
            off = Pill::withRole(t(texts, "off"), QStringLiteral("danger"), {}, this);
            off->setObjectName(QStringLiteral("staffMemberOff"));
            row->addWidget(off, 0, Qt::AlignVCenter);
        }
        // paintEvent() draws only the ground, so this text is not painted by the button; the
        // visible name is the child view above.
        setText(member.name);
        setAccessibleName(member.name);
        // Tells a screen reader what the eye gets from the second line and the pill: role and
        // language, then a comma and the "off" word for a member who is off. It reads detail and
        // off, so both must be set up before it.
        setAccessibleDescription(detail->text() + (off ? QStringLiteral(", ") + off->text() : QString()));
    }

    const qint64 id;
    TextView* name;
    TextView* detail;
    // Stays null for a member who is on; the constructor tests it to choose the accessible
    // description.
    Pill* off = nullptr;

protected:
    void paintEvent(QPaintEvent*) override { paintHover(*this); }
};

// A row of the owner card: an icon, a title and a line under it.
class ActionRow final : public QAbstractButton {
public:
    ActionRow(const QString& icon, const QString& title, const QString& body, QWidget* parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 8, 8, 8);
        row->setSpacing(14);
        row->addWidget(new IconView(icon, 22, QStringLiteral("textBody"), this));
        auto* lines = new QVBoxLayout();
        lines->setSpacing(1);
        auto* head = TextView::line(title, this);
        head->setTextFont(theme::font(14.5, 500));
        lines->addWidget(head);
        auto* line = new TextView(body, this);
        line->setTextFont(theme::font(12.5));
        line->setRole(QStringLiteral("textMuted"));
        line->setMaxLines(3);
        lines->addWidget(line);
        row->addLayout(lines, 1);
        // As in MemberRow, the child views show the words and the button's own text is not
        // painted.
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(body);
    }

protected:
    void paintEvent(QPaintEvent*) override { paintHover(*this); }
};

// A switch with its title and a line under it.
QWidget* switchRow(const QString& title, const QString& body, ui::Switch** out, QWidget* parent)
{
    // The new switch is handed back through out, which must point at a pointer to fill, while the
    // returned row owns it as a child widget. buildUi() passes the addresses of m_copySwitch and
    // m_dailySwitch, which wire() and redraw() use later.
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(6, 4, 4, 4);
    row->setSpacing(12);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(1);
    auto* head = new TextView(title, w);
    head->setTextFont(theme::font(14.5, 500));
    lines->addWidget(head);
    auto* line = new TextView(body, w);
    line->setTextFont(theme::font(12.5));
    line->setRole(QStringLiteral("textMuted"));
    lines->addWidget(line);
    row->addLayout(lines, 1);
    auto* sw = new ui::Switch(w);
    sw->setTip(title);
    row->addWidget(sw, 0, Qt::AlignVCenter);
    *out = sw;
    return w;
}

// A password or key as the one-time dialog shows it: large, monospace,
// selectable, wrapped anywhere (a link has no spaces to wrap at), as high as
// its lines.
class SecretText final : public QTextEdit {
public:
    SecretText(const QString& value, QWidget* parent) : QTextEdit(parent)
    {
        setObjectName(QStringLiteral("secretValue"));
        setReadOnly(true);
        setAcceptRichText(false);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // No bars are needed, as the widget takes the height of all its lines in resizeEvent().
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Lets the dialog's ground show through; the viewport is a widget of its own and would
        // otherwise fill itself.
        viewport()->setAutoFillBackground(false);
        // Text, not an input: no field, no focus frame (selecting with the
        // keyboard gives it the focus).
        setStyleSheet(QStringLiteral(
            "QTextEdit, QTextEdit:focus { background: transparent; border: none; padding: 0; margin: 0; }"));
        // Qt gives a document a margin by default. With none, the text starts flush with the label
        // above it and the measured height is that of the lines alone.
        document()->setDocumentMargin(0);
        // Passwords, keys and links read left to right in every language.
        QTextOption option = document()->defaultTextOption();
        option.setTextDirection(Qt::LeftToRight);
        document()->setDefaultTextOption(option);
        setFont(secretFont());
        setPlainText(value);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Marks the height as depending on the width, to match hasHeightForWidth() and
        // heightForWidth() below.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    static QFont secretFont()
    {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setStyleHint(QFont::Monospace);
        // 18 * 0.75 gives 13.5 points, which is 18 pixels at 96 dots per inch.
        f.setPointSizeF(18 * 0.75);
        f.setBold(true);
        return f;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Measures on a copy: setting a text width on the live document would lay out again the
        // text on screen, and this method is const and may be called for widths the widget never
        // gets.
        std::unique_ptr<QTextDocument> doc(document()->clone());
        // QTextDocument takes a negative width as no limit, which would measure the text
        // unwrapped, so the width is held at 1 or more.
        doc->setTextWidth(std::max(1, width));
        // Rounded up so that the last line is not cut: a height of 43.2 becomes 44.
        return int(std::ceil(doc->size().height()));
    }
    // Before the first layout the width says little, so the height is measured at 160 or more: a
    // width of 100 is measured at 160, one of 300 at 300.
    QSize sizeHint() const override { return {160, heightForWidth(std::max(width(), 160))}; }
    QSize minimumSizeHint() const override { return {60, QFontMetrics(font()).height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTextEdit::resizeEvent(event);
        // As high as its lines at the width it got: a long link wraps.
        const int h = heightForWidth(width());
        // setFixedHeight() sets the minimum height too, so this test sees the height set last
        // time. The resize that follows keeps the width, finds the same height and stops, where an
        // unconditional call could go round again.
        if (h != minimumHeight())
            setFixedHeight(h);
    }
};

// Plain functions around the waits: GCC 12 cannot keep an initializer list
// alive across a co_await.
QList<ui::SheetAction> memberActions(const L10n& texts, const StaffMember& member)
{
    // The first string of each action is the code that the sheet gives back and that actions()
    // compares: edit, pw, tg, toggle and delete. A code renamed here must be renamed there too, or
    // choosing it does nothing.
    QList<ui::SheetAction> actions;
    actions.append({QStringLiteral("edit"), t(texts, "staff_edit"), QStringLiteral("edit")});
    ui::SheetAction pw{QStringLiteral("pw"), t(texts, "new_password"), QStringLiteral("password")};
    pw.subtitle = t(texts, "new_password_hint");
    actions.append(pw);
    actions.append({QStringLiteral("tg"), t(texts, "show_tg_key"), QStringLiteral("key")});
    ui::SheetAction toggle{QStringLiteral("toggle"), t(texts, "staff_enabled"), QStringLiteral("person")};
    toggle.subtitle = t(texts, "staff_enabled_hint");
    // Shows the state the member had when the sheet was built; the list is not read again while
    // the sheet is open.
    toggle.switchOn = member.on;
    actions.append(toggle);
    actions.append({QStringLiteral("delete"), t(texts, "delete"), QStringLiteral("delete"), true});
    return actions;
}

QList<StaffScreen::SecretRow> passwordRow(const L10n& texts, const QString& password)
{
    return {{t(texts, "password"), password}};
}

} // namespace

// The state object is a child of the page and goes with it. This is why the flows read what they
// need from m_state before a wait, or test the page after it.
StaffScreen::StaffScreen(AppState& app, QWidget* parent)
    : ui::Page(parent), m_app(app), m_state(new StaffScreenState(app, this))
{
    buildUi();
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("staff load"));
}

// Makes the lasting widgets once and keeps pointers to those that wire() and redraw() need, so it
// has to run before both. Texts that depend on the state, such as the login hint, the steps and
// the bot's name, are left blank or without their value here and filled in by redraw().
void StaffScreen::buildUi()
{
    setObjectName(QStringLiteral("staffScreen"));
    const L10n texts = L10n::of(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_page = new SectionPage(t(texts, "web_staff"), 760, this);
    col->addWidget(m_page);
    auto* add = new FloatingButton(QStringLiteral("person_add"), t(texts, "staff_add"));
    add->setObjectName(QStringLiteral("staffAddButton"));
    // The method is called through this-> because the local button named add hides it inside this
    // function.
    connect(add, &QAbstractButton::clicked, this, [this] { async::spawn(this->add(), QStringLiteral("staff add")); });
    m_page->setFloatingButton(add);

    // The members.
    const QString hint = t(texts, "staff_login_hint", {{QStringLiteral("email"), QString()}});
    auto* members = new TitledCard(t(texts, "staff"), hint, QStringLiteral("badge"));
    members->setObjectName(QStringLiteral("staffCard"));
    // The card was given the hint with an empty email; keeping its label lets redraw() write the
    // text again with the real one.
    m_loginHint = cardSubtitle(members, hint);
    // The rows have a holder of their own, so redrawMembers() can empty this layout without
    // touching the rest of the card.
    m_members = new QWidget(members);
    m_memberRows = new QVBoxLayout(m_members);
    m_memberRows->setContentsMargins(0, 0, 0, 0);
    m_memberRows->setSpacing(2);
    members->addRow(m_members);

    // The hotel's own account.
    auto* owner = new TitledCard(t(texts, "owner_access"), std::nullopt, QStringLiteral("admin_panel_settings"));
    owner->setObjectName(QStringLiteral("ownerCard"));
    m_ownerPassword = new ActionRow(QStringLiteral("password"), t(texts, "owner_new_password"),
                                    t(texts, "owner_new_password_hint"), owner);
    m_ownerPassword->setObjectName(QStringLiteral("ownerPassword"));
    m_ownerKey = new ActionRow(QStringLiteral("key"), t(texts, "owner_tg_key"), t(texts, "owner_tg_key_hint"), owner);
    m_ownerKey->setObjectName(QStringLiteral("ownerKey"));
    owner->addRow(m_ownerPassword);
    owner->addRow(m_ownerKey);

    // Linking the messenger, and the hotel settings that go with it.
    auto* messenger = new TitledCard(t(texts, "tg_howto"), std::nullopt, QStringLiteral("send"));
    messenger->setObjectName(QStringLiteral("messengerCard"));
    // The steps line up with the texts of the rows below them.
    auto* steps = new QWidget(messenger);
    auto* stepLines = new QVBoxLayout(steps);
    stepLines->setContentsMargins(6, 0, 6, 0);
    stepLines->setSpacing(6);
    // The four views pair by position with the four keys in redraw(): tgStep1 is m_steps[0] and
    // shows kSteps[0]. The loop there runs to the size of m_steps, so a step added here needs a
    // key there, or the read goes past the end of the table.
    for (int i = 1; i <= 4; ++i) {
        auto* step = new TextView(QString(), steps);
        step->setObjectName(QStringLiteral("tgStep%1").arg(i));
        step->setTextFont(theme::font(14));
        step->setRole(QStringLiteral("textBody"));
        stepLines->addWidget(step);
        m_steps.append(step);
    }
    messenger->addRow(steps);
    m_botButton = new QPushButton(messenger);
    m_botButton->setObjectName(QStringLiteral("botLink"));
    theme::setKind(m_botButton, "text");
    m_botButton->setIcon(icons::icon(QStringLiteral("open_in_new"), ThemeX::cs().primary, 18));
    m_botButton->setCursor(Qt::PointingHandCursor);
    auto* botLine = new QHBoxLayout();
    botLine->setContentsMargins(0, 0, 0, 0);
    botLine->addWidget(m_botButton);
    botLine->addStretch(1);
    // addRow() is given one widget, so the button sits in a holder; the stretch after it keeps it
    // at its own width instead of filling the row.
    auto* botHolder = new QWidget(messenger);
    botHolder->setLayout(botLine);
    messenger->addRow(botHolder);
    messenger->addRow(switchRow(t(texts, "reception_copy"), t(texts, "reception_copy_hint"), &m_copySwitch, messenger));
    messenger->addRow(switchRow(t(texts, "daily_report"), t(texts, "daily_report_hint"), &m_dailySwitch, messenger));
    // The switches exist only once the switchRow() calls above have run, so they are named here
    // and not earlier.
    m_copySwitch->setObjectName(QStringLiteral("receptionCopySwitch"));
    m_dailySwitch->setObjectName(QStringLiteral("dailyReportSwitch"));

    m_page->setChildren({members, owner, messenger});
    // Holds until the first redraw(), which takes the loading mark from the state.
    m_page->setLoading(true);
}

void StaffScreen::wire()
{
    m_page->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->load(); });
    connect(m_state, &StaffScreenState::changed, this, &StaffScreen::redraw);
    // The flows below show no failure themselves: they stop when an answer comes back empty. A
    // failure sent through this signal appears as a short notice over the page, while the state's
    // error() goes to the page's failure view in redraw().
    connect(m_state, &StaffScreenState::failed, this,
            [this](std::exception_ptr error) { common::showSnack(this, common::errorText(this, error), true); });
    connect(m_ownerPassword, &QAbstractButton::clicked, this,
            [this] { async::spawn(ownerPassword(), QStringLiteral("owner password")); });
    connect(m_ownerKey, &QAbstractButton::clicked, this,
            [this] { async::spawn(ownerKey(), QStringLiteral("owner linking key")); });
    connect(m_botButton, &QAbstractButton::clicked, this, [this] { async::spawn(openBot(), QStringLiteral("bot link")); });
    // Only passes the wanted value on to the state. The switch is set in redraw(), from what the
    // state then holds.
    connect(m_copySwitch, &ui::Switch::asked, this, [this](bool on) {
        async::spawn(m_state->setSwitch(QString::fromLatin1(StaffScreenState::kReceptionCopy), on),
                     QStringLiteral("reception copy switch"));
    });
    connect(m_dailySwitch, &ui::Switch::asked, this, [this](bool on) {
        async::spawn(m_state->setSwitch(QString::fromLatin1(StaffScreenState::kDailyReport), on),
                     QStringLiteral("daily report switch"));
    });
}

// Runs at each change of the state, whatever changed. Plain texts and switches are simply set
// again; the failure view and the member rows are compared with what was last shown, since they
// are built anew.
void StaffScreen::redraw()
{
    const StaffScreenState& s = *m_state;
    m_page->setLoading(s.loading());
    // The page builds its failure view anew at each call: only when it changed.
    if (s.error() != m_shownError) {
        // Exception pointers compare by object, not by message: a second failure with the same
        // words is still a new one. A null pointer after a failure also differs, so it is passed
        // on as well.
        m_shownError = s.error();
        m_page->setFailure(m_shownError);
    }
    const L10n texts = L10n::of(this);
    m_loginHint->setText(t(texts, "staff_login_hint", {{QStringLiteral("email"), s.email()}}));
    redrawMembers();
    // The sign is added for display only. openBot() and tgRows() get the name as the state holds
    // it.
    const QString bot = QStringLiteral("@") + s.bot();
    static const char* const kSteps[] = {"tg_step_1", "tg_step_2", "tg_step_3", "tg_step_4"};
    for (int i = 0; i < m_steps.size(); ++i)
        m_steps[i]->setText(QString::fromUtf8("\u2014 ") + t(texts, kSteps[i], {{QStringLiteral("bot"), bot}}));
    m_botButton->setText(bot);
    m_botButton->setAccessibleName(bot);
    m_copySwitch->setOn(s.receptionCopy());
    m_dailySwitch->setOn(s.dailyReport());
}

// Rebuilds all the rows when the list differs in any way, because a MemberRow takes its values
// only in its constructor. An equal list keeps its rows, and so the keyboard focus on one of them
// survives a redraw for another reason.
void StaffScreen::redrawMembers()
{
    const QList<StaffMember>& staff = m_state->staff();
    // m_shownStaff starts empty, so an empty staff list would look already shown at the first
    // call. The flag forces that first build, which puts up the "staff_empty" line.
    if (m_membersBuilt && staff == m_shownStaff)
        return;
    m_membersBuilt = true;
    m_shownStaff = staff;
    // takeAt() hands over the layout item and gives null once the layout is empty, which ends the
    // loop. Deleting an item does not delete its widget, so the two are disposed of separately.
    while (QLayoutItem* item = m_memberRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() waits for the event loop, so that a row is not destroyed while one of
            // its own signals may still be running. Until then it is still a child of m_members,
            // and hiding it keeps it from showing among the new rows.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const L10n texts = L10n::of(this);
    if (staff.isEmpty()) {
        auto* empty = new QLabel(t(texts, "staff_empty"), m_members);
        empty->setObjectName(QStringLiteral("staffEmpty"));
        empty->setTextFormat(Qt::PlainText);
        empty->setWordWrap(true);
        empty->setFont(theme::font(14));
        empty->setContentsMargins(6, 6, 6, 6);
        theme::setColorRole(empty, "textMuted");
        m_memberRows->addWidget(empty);
        return;
    }
    for (const StaffMember& member : staff) {
        auto* row = new MemberRow(texts, member, m_members);
        // The click handler keeps the id alone: member refers into the state's list, which may be
        // another one by the time of the click. actions() looks the id up again.
        const qint64 id = member.id;
        connect(row, &QAbstractButton::clicked, this,
                [this, id] { async::spawn(actions(id), QStringLiteral("staff actions")); });
        m_memberRows->addWidget(row);
    }
}

// The layout may hold the "staff_empty" label instead of rows; the cast gives null for it, so an
// empty staff list gives an empty result.
QList<QAbstractButton*> StaffScreen::memberRows() const
{
    QList<QAbstractButton*> out;
    for (int i = 0; i < m_memberRows->count(); ++i)
        if (auto* row = qobject_cast<QAbstractButton*>(m_memberRows->itemAt(i)->widget()))
            out.append(row);
    return out;
}

QString StaffScreen::roleText(const L10n& texts, qint64 role)
{
    // A temporary member carries the number so that shownRole() decides how an unknown role reads.
    // The words are indexed from 0 and the roles from 1: a shown role of 2 takes kRoleWords[1].
    StaffMember member;
    member.role = role;
    return format::roleName(texts, QString::fromLatin1(models::kRoleWords[member.shownRole() - 1]));
}

QString StaffScreen::languageText(const QString& code)
{
    return L10n::isSupported(code) ? L10n::nameOf(code) : code;
}

// Unlike languageText(), this does not let an unknown code through, because the dialog's choices
// come from the supported codes. For a member with such a code the dialog starts at "en", and
// saving sends that unless another language is chosen.
QString StaffScreen::dialogLanguage(const QString& code)
{
    return L10n::isSupported(code) ? code : QStringLiteral("en");
}

QList<StaffScreen::SecretRow> StaffScreen::tgRows(const L10n& texts, const QString& bot, const QString& key)
{
    QList<SecretRow> rows{{t(texts, "telegram_key"), key}};
    // A link is built from the key, so an empty key gives one row and any other key gives two.
    if (!key.isEmpty())
        rows.append({t(texts, "staff_tg_link"), StaffScreenState::deepLink(bot, key)});
    return rows;
}

// To be called while the page is alive and before the request is sent, since it records the window
// and the generation of that moment. The pointers turn null by themselves if the window or the app
// state is destroyed.
StaffScreen::SecretTarget StaffScreen::secretTarget() { return {window(), &m_app, m_app.generation()}; }

// Static, so that a flow can call it after its page is gone: all it needs is in the target. A
// request made at generation 4 whose answer comes at generation 5 opens nothing.
void StaffScreen::showOnWindow(const SecretTarget& target, const QString& title, const QList<SecretRow>& rows)
{
    // Signed out or another hotel meanwhile: whoever is at the window now
    // is not the one who asked.
    if (!target.window || !target.app || target.app->generation() != target.generation)
        return;
    showSecret(target.window, title, rows);
}

ui::ModalFrame* StaffScreen::showSecret(QWidget* context, const QString& title, const QList<SecretRow>& rows)
{
    const L10n texts = L10n::of(context);
    // Made without a parent; the finished content is handed to ModalFrame::open() below.
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("secretDialog"));
    content->setAccessibleName(title);
    QVBoxLayout* col = ui::dialogColumn(content, 0);
    col->addWidget(ui::dialogTitle(title, content));
    col->addSpacing(14);
    for (const SecretRow& row : rows) {
        auto* label = new QLabel(row.label, content);
        label->setObjectName(QStringLiteral("secretLabel"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(theme::font(12.5));
        theme::setColorRole(label, "textMuted");
        col->addWidget(label);
        col->addSpacing(2);
        auto* line = new QHBoxLayout();
        line->setSpacing(8);
        auto* value = new SecretText(row.value, content);
        value->setAccessibleName(row.label);
        line->addWidget(value, 1);
        auto* copy = new CopyButton(row.value, std::nullopt, content);
        copy->setObjectName(QStringLiteral("secretCopy"));
        copy->setSecret(true);
        // Keeps the button beside the first line when a long value wraps over several.
        line->addWidget(copy, 0, Qt::AlignTop);
        col->addLayout(line);
        col->addSpacing(14);
    }
    auto* note = new QLabel(t(texts, "secret_once_hint"), content);
    note->setObjectName(QStringLiteral("secretOnceHint"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(theme::font(13));
    theme::setColorRole(note, "textMuted");
    col->addWidget(note);
    col->addSpacing(18);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    auto* done = new QPushButton(t(texts, "done"), content);
    done->setObjectName(QStringLiteral("secretDone"));
    done->setDefault(true);
    actions->addWidget(done);
    col->addLayout(actions);
    // Not closed by a stray click beside it: the secret is shown only once.
    ui::ModalFrame* frame = ui::ModalFrame::open(context, content, ui::ModalFrame::Kind::Dialog, 380, false);
    ui::finishOnClick(done, frame);
    done->setFocus(Qt::OtherFocusReason);
    return frame;
}

// The strings are taken by value because the coroutine goes on after the caller's arguments may be
// gone. The context is used only before the wait, so the widget may disappear while the dialog is
// open.
QCoro::Task<std::optional<StaffScreen::Edited>> StaffScreen::editDialog(QWidget* context, QString lang, bool add,
                                                                        QString name, qint64 role)
{
    if (!context)
        co_return std::nullopt;
    const L10n texts = L10n::of(context);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("staffDialog"));
    const QString title = t(texts, add ? "staff_add" : "staff_edit");
    content->setAccessibleName(title);
    QVBoxLayout* col = ui::dialogColumn(content, 12);
    col->addWidget(ui::dialogTitle(title, content));

    // Shared between this coroutine and the dialog's handlers: they write to it while the
    // coroutine waits, and it lives until the last of them is gone. The name stays empty until OK
    // is accepted. When editing, no role field is made, so the role comes back as it was passed
    // in.
    auto chosen = std::make_shared<Edited>(Edited{QString(), role, dialogLanguage(lang)});
    auto* nameField = new TextField(t(texts, "name"), name, {}, content);
    nameField->setObjectName(QStringLiteral("staffName"));
    col->addWidget(nameField);
    if (add) {
        ChoiceField::Items roles;
        for (qint64 r = StaffMember::kFirstRole; r <= StaffMember::kLastRole; ++r)
            roles.emplace_back(QString::number(r), roleText(texts, r));
        // The field deals in strings, so a role goes in as decimal text and is turned back when
        // chosen: 2 is offered as "2" and stored as 2.
        auto* roleField = new ChoiceField(t(texts, "role"), std::nullopt, QString::number(role), std::move(roles),
                                          [chosen](const QString& value) { chosen->role = value.toLongLong(); },
                                          content);
        roleField->setObjectName(QStringLiteral("staffRole"));
        col->addWidget(roleField);
    }
    ChoiceField::Items langs;
    for (const QString& code : L10n::codes())
        langs.emplace_back(code, L10n::nameOf(code));
    auto* langField = new ChoiceField(t(texts, "staff_language"), t(texts, "staff_language_hint"), chosen->lang,
                                      std::move(langs), [chosen](const QString& value) { chosen->lang = value; },
                                      content);
    langField->setObjectName(QStringLiteral("staffLanguage"));
    col->addWidget(langField);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* cancel = new QPushButton(t(texts, "cancel"), content);
    cancel->setObjectName(QStringLiteral("staffDialogCancel"));
    theme::setKind(cancel, "text");
    auto* ok = new QPushButton(t(texts, add ? "add" : "save"), content);
    ok->setObjectName(QStringLiteral("staffDialogOk"));
    ok->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(ok);
    col->addSpacing(8);
    col->addLayout(actions);

    ui::ModalFrame* frame = ui::ModalFrame::open(context, content, ui::ModalFrame::Kind::Dialog, 380);
    ui::finishOnClick(cancel, frame);
    QPointer<ui::ModalFrame> guard(frame);
    QPointer<TextField> field(nameField);
    // OK has a handler of its own, not finishOnClick(), because it must be able to refuse. Having
    // frame as the context ends the connection with the frame, and the guarded pointers cover a
    // click that comes while the dialog is being taken down.
    QObject::connect(ok, &QAbstractButton::clicked, frame, [guard, field, chosen] {
        if (!guard || !field)
            return;
        // Spaces around the name are dropped: " Ana " is stored as "Ana", while three spaces
        // become empty, keep the dialog open and bring the focus back to the field.
        const QString typed = field->text().trimmed();
        // A name of blanks is no name: the dialog stays as it is.
        if (typed.isEmpty()) {
            field->edit()->setFocus(Qt::OtherFocusReason);
            return;
        }
        chosen->name = typed;
        guard->finish(true);
    });
    if (add)
        nameField->edit()->setFocus(Qt::OtherFocusReason);
    const ui::Completion<QVariant> result = frame->result();
    const QVariant answer = co_await result;
    // A dialog that ends without an answer gives an invalid value, which counts as cancelled just
    // like a false one. The OK handler finishes with true, after it has stored the name.
    if (!answer.isValid() || !answer.toBool())
        co_return std::nullopt;
    co_return *chosen;
}

// Finds the member, shows the sheet, then runs the one branch that matches the code chosen. An id
// no longer in the list ends it quietly, as when the list changed between the drawing of the row
// and the click.
QCoro::Task<> StaffScreen::actions(qint64 memberId)
{
    std::optional<StaffMember> found;
    for (const StaffMember& m : m_state->staff())
        if (m.id == memberId)
            found = m;
    if (!found)
        co_return;
    // A copy, because the list in the state can be replaced during any of the waits below, which
    // would leave a reference into it dangling.
    const StaffMember member = *found;
    QPointer<StaffScreen> self(this);
    const L10n texts = L10n::of(this);
    ui::SheetHeader header{member.name, roleText(texts, member.role)};
    QCoro::Task<QString> sheet = ui::showActionSheet(this, memberActions(texts, member), std::move(header), 520);
    const QString code = co_await std::move(sheet);
    // The page may have been deleted while the sheet was open, so self is tested before anything
    // of this is used again. An empty code means nothing was chosen.
    if (!self || code.isEmpty())
        co_return;

    if (code == QLatin1String("edit")) {
        QCoro::Task<std::optional<Edited>> ask = editDialog(this, member.lang, false, member.name, member.role);
        const std::optional<Edited> edited = co_await std::move(ask);
        if (!self || !edited)
            co_return;
        // Only the name and the language are sent. The role given to editDialog() merely comes
        // back in Edited and is not used here.
        QCoro::Task<bool> saving = m_state->update(member.id, edited->name, edited->lang);
        co_await std::move(saving);
    } else if (code == QLatin1String("pw")) {
        QCoro::Task<bool> ask = common::confirm(this, t(texts, "new_password"), t(texts, "new_password"),
                                                t(texts, "new_password_confirm"));
        const bool sure = co_await std::move(ask);
        if (!self || !sure)
            co_return;
        // Taken after the question is answered and right before the request, so it stands for the
        // session in which the password is really changed.
        const SecretTarget target = secretTarget();
        QCoro::Task<std::optional<QString>> making = m_state->newPassword(member.id);
        const std::optional<QString> password = co_await std::move(making);
        // There is no test of self here on purpose: the old password no longer works, so the new
        // one has to be shown even if the page was left. Only the target and locals are used from
        // here on.
        if (password)
            showOnWindow(target, member.name, passwordRow(texts, *password));
    } else if (code == QLatin1String("tg")) {
        const SecretTarget target = secretTarget();
        // Read before the wait, since m_state may be gone with the page when the key arrives.
        const QString bot = m_state->bot();
        QCoro::Task<std::optional<QString>> asking = m_state->linkingKey(member.id);
        const std::optional<QString> key = co_await std::move(asking);
        if (key)
            showOnWindow(target, member.name, tgRows(texts, bot, *key));
    } else if (code == QLatin1String("toggle")) {
        // Passes the member as it was when the sheet opened, matching the switch position the
        // sheet showed.
        QCoro::Task<bool> toggling = m_state->toggle(member);
        co_await std::move(toggling);
    } else if (code == QLatin1String("delete")) {
        QCoro::Task<bool> ask =
            common::confirm(this, t(texts, "delete"), t(texts, "staff_delete_q"), member.name, true);
        const bool sure = co_await std::move(ask);
        if (!self || !sure)
            co_return;
        QCoro::Task<bool> removing = m_state->remove(member.id);
        co_await std::move(removing);
    }
}

// Asks for the details, creates the member, shows the password and key, then reloads the list.
// Cancelling the dialog or an empty answer from the state ends it before anything is shown.
QCoro::Task<> StaffScreen::add()
{
    QPointer<StaffScreen> self(this);
    QCoro::Task<std::optional<Edited>> ask = editDialog(this, m_state->hotelLanguage(), true);
    const std::optional<Edited> edited = co_await std::move(ask);
    if (!self || !edited)
        co_return;
    const L10n texts = L10n::of(this);
    const SecretTarget target = secretTarget();
    // Kept now for the link row, which is built after the wait, when the state may no longer
    // exist.
    const QString bot = m_state->bot();
    QCoro::Task<std::optional<StaffScreenState::NewMember>> adding =
        m_state->add(edited->name, edited->role, edited->lang);
    const std::optional<StaffScreenState::NewMember> added = co_await std::move(adding);
    if (!added)
        co_return;
    // The password first, then the list: the dialog must not wait for a
    // reload that may fail or be left.
    QList<SecretRow> rows = passwordRow(texts, added->password);
    // The dialog gets three rows when there is a linking key (password, key, link) and two when
    // the key is empty.
    rows.append(tgRows(texts, bot, added->linkingKey));
    showOnWindow(target, edited->name, rows);
    // The state goes with the page, so the list is reloaded only if the page is still there; the
    // secret has been shown either way.
    if (self)
        co_await m_state->load();
}

QCoro::Task<> StaffScreen::ownerPassword()
{
    QPointer<StaffScreen> self(this);
    const L10n texts = L10n::of(this);
    QCoro::Task<bool> ask = common::confirm(this, t(texts, "new_password"), t(texts, "owner_new_password"),
                                            t(texts, "new_password_confirm"), true);
    const bool sure = co_await std::move(ask);
    if (!self || !sure)
        co_return;
    const SecretTarget target = secretTarget();
    // The email is the title of the dialog and is read before the wait for the same reason as the
    // bot's name in add().
    const QString email = m_state->email();
    // No member id stands for the hotel's own account; ownerKey() uses the same convention.
    QCoro::Task<std::optional<QString>> making = m_state->newPassword(std::nullopt);
    const std::optional<QString> password = co_await std::move(making);
    if (password)
        showOnWindow(target, email, passwordRow(texts, *password));
}

// Asks for the key at once, with no question first. It needs no guarded pointer to the page,
// because after the wait it uses only the target and its own locals.
QCoro::Task<> StaffScreen::ownerKey()
{
    const L10n texts = L10n::of(this);
    const SecretTarget target = secretTarget();
    QCoro::Task<std::optional<QString>> asking = m_state->linkingKey(std::nullopt);
    const std::optional<QString> key = co_await std::move(asking);
    // The owner links through the key alone: no link is offered.
    if (key)
        showOnWindow(target, t(texts, "owner_tg_key"), {{t(texts, "telegram_key"), *key}});
}

QCoro::Task<> StaffScreen::openBot()
{
    // Built at the click from the bot name of that moment, not from the button's text, which
    // carries the added "@".
    const QString link = StaffScreenState::botLink(m_state->bot());
    co_await common::safeLaunch(this, link);
}
