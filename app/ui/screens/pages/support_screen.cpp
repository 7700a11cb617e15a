/*
 * Draws three pages and a dialog over state objects that hold the data. Each page builds its
 * widgets once, then copies the state into them in redraw() whenever the state emits changed.
 * Clicks spawn coroutines that await the state, the dialog or a pushed page, and test a QPointer
 * to the page after a wait before using its members again. The list pushes the form and the
 * conversation through the Navigator and reloads when they close; the form hands back the new
 * ticket's id, which the list then opens.
 */
#include "ui/screens/pages/support_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/pages/support_state.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/common.h"
#include "ui/widgets/discard_guard.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/faces.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/growing_text_edit.h"
#include "ui/widgets/linear_progress.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/snack_failures.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/tappable_row.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyleOptionToolButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using models::Json;

// The colour is looked up at the moment of the call: a caller that keeps it has to ask again after
// the theme changes.
QColor supportStatusColor(const QString& status) { return theme::roleColor(support::statusRole(status)); }

namespace {

// Plain text is forced because a QLabel otherwise guesses the format: a subject or message holding
// something like "<b>" would be drawn as markup instead of as it was typed.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Shared by the painted row, the dialog and the spoken text. askTicketRating checks its answer
// against a literal 5, so a change here has to be made there too.
constexpr int kStars = 5;

// "Stars: 3 of 5": a rating as a screen reader tells it.
QString starsText(const QObject* context, int stars)
{
    return L10n::of(context).t(QStringLiteral("stars_n_of"),
                               {{QStringLiteral("n"), stars}, {QStringLiteral("total"), kStars}});
}

// A row of five stars in the warning colour, filled up to a value, and
// named by it.
class StarRow final : public QWidget {
public:
    StarRow(int size, QWidget* parent = nullptr) : QWidget(parent), m_size(size)
    {
        // Five squares with 2 px between them: size 18 gives 5 * 18 + 4 * 2 = 98 px by 18.
        // paintEvent steps by the same size + 2, so the two have to agree.
        setFixedSize(kStars * m_size + (kStars - 1) * 2, m_size);
        // Told to assistive technology as a picture of the rating.
        ui::readAs(this, QAccessible::Graphic);
    }
    // The accessible name is set together with the value, so what is read aloud cannot lag behind
    // what is drawn. 0 leaves the five stars empty; until the first call the row has no name from
    // here.
    void setValue(int value)
    {
        m_value = value;
        setAccessibleName(starsText(this, value));
        update();
    }
    int value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = ThemeX::cc().warning;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < kStars; ++i) {
            // Right to left, the row fills from the right: with a value of 3, stars 0, 1 and 2 go
            // to slots 4, 3 and 2.
            const int slot = rtl ? kStars - 1 - i : i;
            const QRectF r(slot * (m_size + 2), 0, m_size, m_size);
            icons::paint(p, i < m_value ? QStringLiteral("star-fill") : QStringLiteral("star"), colour, r);
        }
    }

private:
    int m_size;
    int m_value = 0;
};

// A star of the rating dialog. The rating chosen is its star's checked
// state, read as selected; on screen the filled stars tell it, so a checked
// star is drawn as any other.
class RatingStar final : public QToolButton {
public:
    explicit RatingStar(QWidget* parent) : QToolButton(parent)
    {
        setCheckable(true);
        ui::selectsThroughClicks(this);
    }

protected:
    void initStyleOption(QStyleOptionToolButton* option) const override
    {
        QToolButton::initStyleOption(option);
        // Only the copy of the state given to the style loses the flag. isChecked() stays true, so
        // assistive technology can still tell which star is chosen.
        option->state &= ~QStyle::State_On;
    }
};

// One ticket of the list: a card that opens it when clicked, named for
// assistive technology by its subject and its status.
class TicketCard final : public ui::TappableRow {
public:
    // Empty space that is part of the card's own height. The bottom margin of the layout adds it
    // and both drawn outlines subtract it, so the three have to use the same value.
    static constexpr int kGap = 8;

    TicketCard(const SupportTicket& ticket, const std::function<void()>& open, QWidget* parent = nullptr)
        : ui::TappableRow(parent)
    {
        // SupportScreen::redraw tells cards from its other blocks by the prefix "ticket_". Ticket
        // 7 is "ticket_7"; with another prefix ticketCards() would come back empty.
        setObjectName(QStringLiteral("ticket_") + QString::number(ticket.id));
        connect(this, &QAbstractButton::clicked, this, open);
        const format::Context ctx = format::contextOf(this);
        auto* row = new QHBoxLayout(this);
        // The lower 8 px are the gap to the next card.
        row->setContentsMargins(16, 12, 16, 12 + kGap);
        row->setSpacing(12);
        auto* col = new QVBoxLayout();
        col->setSpacing(4);
        m_title = plainLabel(QStringLiteral("#") + QString::number(ticket.id) + QStringLiteral(" \u00B7 ") +
                             ticket.subject);
        m_title->setObjectName(QStringLiteral("ticketTitle"));
        m_title->setWordWrap(true);
        m_title->setFont(theme::font(15, 600));
        theme::setColorRole(m_title, "textStrong");
        // At most two lines.
        m_title->setMaximumHeight(QFontMetrics(m_title->font()).lineSpacing() * 2 + 2);
        m_meta = plainLabel(ctx.t(support::typeKey(ticket.type)) + QStringLiteral(" \u00B7 ") +
                            format::shortTime(ctx, ticket.updated));
        m_meta->setObjectName(QStringLiteral("ticketMeta"));
        m_meta->setFont(theme::font(13));
        theme::setColorRole(m_meta, "textMuted");
        col->addWidget(m_title);
        col->addWidget(m_meta);
        row->addLayout(col, 1);
        // Collects the line under the title and, only when something is unread, the badge's own
        // name, so that the count is also told to those who cannot see the badge.
        QString described = m_meta->text();
        if (ticket.unread > 0) {
            auto* badge = new CountBadge(ticket.unread);
            badge->setObjectName(QStringLiteral("ticketUnread"));
            row->addWidget(badge, 0, Qt::AlignVCenter);
            described += QStringLiteral(", ") + badge->accessibleName();
        }
        m_status = Pill::withRole(ctx.t(support::statusKey(ticket.status)), support::statusRole(ticket.status));
        m_status->setObjectName(QStringLiteral("ticketStatus"));
        row->addWidget(m_status, 0, Qt::AlignVCenter);
        // Read from the labels rather than from the ticket, so it has to come after the title and
        // the status pill are made and have their texts.
        setAccessibleName(m_title->text() + QStringLiteral(", ") + m_status->text());
        setAccessibleDescription(described);
    }

    Pill* status() const { return m_status; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ThemeX::cc().hairline, 1));
        p.setBrush(isHovered() ? ThemeX::cc().subtleFill : ThemeX::cc().cardBg);
        // The half pixel puts the 1 px outline onto whole pixels instead of blurring it over two.
        // In a card 80 px high the outline ends at 80 - 0.5 - 8 = 71.5, and the rest stays bare as
        // the gap.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kGap), 12, 12);
        if (hasFocus())
            paintFocusRingOf(p);
    }

private:
    void paintFocusRingOf(QPainter& p)
    {
        QPen pen(ThemeX::cs().primary, 2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Inset by 1, half the width of the pen, so that the 2 px ring lies wholly inside the
        // widget and is not cut at its edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1 - kGap), 12, 12);
    }

    QLabel* m_title = nullptr;
    QLabel* m_meta = nullptr;
    Pill* m_status = nullptr;
};

// A message of a ticket: the hotel's own at the end side on the primary
// colour, the support staff's at the start side on a card.
class Bubble final : public QWidget {
public:
    // Width of the whole bubble. The side margins of 14 px take 28 of it, which leaves 492 for the
    // text; the minimum width computed in the constructor counts on those same margins.
    static constexpr int kMaxWidth = 520;

    Bubble(const Json& message, QWidget* parent = nullptr) : QWidget(parent), m_own(support::isHotelMessage(message))
    {
        setObjectName(m_own ? QStringLiteral("ownMessage") : QStringLiteral("teamMessage"));
        setMaximumWidth(kMaxWidth);
        const format::Context ctx = format::contextOf(this);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(14, 10, 14, 8);
        col->setSpacing(4);
        if (!m_own) {
            auto* head = plainLabel(ctx.t(QStringLiteral("sup_team")));
            head->setObjectName(QStringLiteral("teamHead"));
            head->setFont(theme::font(12, 700));
            theme::setColorRole(head, "primary");
            col->addWidget(head);
        }
        m_text = plainLabel(models::strOr(models::member(message, "text")));
        m_text->setObjectName(QStringLiteral("messageText"));
        m_text->setWordWrap(true);
        // The text can be selected with the mouse or the keyboard. rebuildMessages leaves
        // unchanged bubbles alone partly so that such a selection survives.
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_text->setFont(theme::font(14));
        m_text->setCursor(Qt::IBeamCursor);
        auto* time = plainLabel(format::shortTime(ctx, models::asTime(models::member(message, "at"))));
        time->setObjectName(QStringLiteral("messageTime"));
        time->setFont(theme::font(11));
        if (m_own) {
            // The own bubble is filled with the primary colour, so its texts are fixed shades of
            // white rather than theme roles. The transparent background lets the fill painted by
            // paintEvent show through.
            m_text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
            time->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.75); background: transparent;"));
        } else {
            theme::setColorRole(m_text, "textBody");
            theme::setColorRole(time, "textMuted");
        }
        // A wrapped label asks for little width: the bubble grows with its
        // longest line up to its largest width.
        const QFontMetrics metrics(m_text->font());
        // Lines are measured as the sender broke them, in the font set above, so the font has to
        // be set before this point.
        int longest = 0;
        for (const QString& line : m_text->text().split(QLatin1Char('\n')))
            longest = std::max(longest, metrics.horizontalAdvance(line));
        // A longest line of 45 px gives a minimum of 47, so a short message keeps a narrow bubble.
        // One of 900 px is held to 520 - 28 = 492 and wraps.
        m_text->setMinimumWidth(std::min(longest + 2, kMaxWidth - 28));
        col->addWidget(m_text);
        col->addWidget(time, 0, m_own ? Qt::AlignTrailing : Qt::AlignLeading);
    }

    QLabel* text() const { return m_text; }
    bool isOwn() const { return m_own; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_own) {
            p.setPen(Qt::NoPen);
            p.setBrush(ThemeX::cs().primary);
        } else {
            p.setPen(QPen(ThemeX::cc().hairline, 1));
            p.setBrush(ThemeX::cc().cardBg);
        }
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }

private:
    bool m_own;
    QLabel* m_text = nullptr;
};

// The icon is rendered here in the colour the role has now. The button has no parent yet; the
// layout or page that takes it gives it one.
QPushButton* iconTextButton(const QString& icon, const QString& text, const QString& role)
{
    auto* b = new QPushButton(text);
    b->setIcon(icons::icon(icon, theme::roleColor(role), 20));
    return b;
}

} // namespace

// --- The rating dialog ------------------------------------------------------

QCoro::Task<std::optional<int>> askTicketRating(QWidget* context)
{
    if (!context)
        co_return std::nullopt;
    const L10n texts = L10n::of(context);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("ratingDialog"));
    QVBoxLayout* col = ui::dialogColumn(content, 0);
    col->addWidget(ui::dialogTitle(texts.t(QStringLiteral("sup_rate")), content));
    col->addSpacing(16);
    // 0 means that no star has been chosen. It is shared because the click handlers and the
    // function that gives the result each hold their own copy of the pointer and have to see the
    // same number.
    auto chosen = std::make_shared<int>(0);
    auto* stars = new QHBoxLayout();
    stars->setSpacing(4);
    stars->addStretch(1);
    // Made before the stars, since their click handlers capture it, though it joins the layout
    // only after Cancel.
    auto* ok = new QPushButton(texts.t(QStringLiteral("sup_rate")), content);
    ok->setObjectName(QStringLiteral("ratingOk"));
    // Kept disabled until the first star is clicked, so that the dialog cannot be confirmed with a
    // rating of 0.
    ok->setEnabled(false);
    QList<QToolButton*> buttons;
    for (int n = 1; n <= kStars; ++n) {
        auto* star = new RatingStar(content);
        star->setObjectName(QStringLiteral("star_") + QString::number(n));
        star->setAutoRaise(true);
        star->setIconSize(QSize(36, 36));
        star->setCursor(Qt::PointingHandCursor);
        star->setAccessibleName(starsText(context, n));
        buttons << star;
        stars->addWidget(star);
    }
    stars->addStretch(1);
    // Filled stars show the rating while one checked star carries it: a choice of 3 fills stars 1
    // to 3 and checks only the third.
    auto paintStars = [buttons, chosen] {
        for (int i = 0; i < buttons.size(); ++i) {
            buttons[i]->setIcon(icons::icon(i < *chosen ? QStringLiteral("star-fill") : QStringLiteral("star"),
                                            ThemeX::cc().warning, 36));
            // Also undoes the toggle of a checkable button: clicking the chosen star a second time
            // unchecks it before clicked is emitted, and this checks it again.
            buttons[i]->setChecked(i + 1 == *chosen);
        }
    };
    paintStars();
    for (int i = 0; i < buttons.size(); ++i)
        QObject::connect(buttons[i], &QToolButton::clicked, ok, [=] {
            *chosen = i + 1;
            paintStars();
            ok->setEnabled(true);
        });
    col->addLayout(stars);
    col->addSpacing(22);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* cancel = new QPushButton(texts.t(QStringLiteral("cancel")), content);
    cancel->setObjectName(QStringLiteral("ratingCancel"));
    theme::setKind(cancel, "text");
    actions->addWidget(cancel);
    actions->addWidget(ok);
    col->addLayout(actions);

    ui::ModalFrame* frame = ui::ModalFrame::open(context, content, ui::ModalFrame::Kind::Dialog, 400);
    ui::finishOnClick(cancel, frame);
    // The number is read when the button is clicked, not when this line runs; at this point it is
    // still 0.
    ui::finishOnClick(ok, frame, [chosen] { return QVariant(*chosen); });
    const ui::Completion<QVariant> result = frame->result();
    const QVariant answer = co_await result;
    // An invalid answer means the dialog ended without a value. The range check keeps any other
    // number from reaching the caller as a rating.
    if (!answer.isValid() || answer.toInt() < 1 || answer.toInt() > 5)
        co_return std::nullopt;
    co_return answer.toInt();
}

// --- The ticket list --------------------------------------------------------

SupportScreen::SupportScreen(AppState& app, QWidget* parent)
    : ui::Page(parent), m_app(app), m_state(new SupportScreenState(app, this))
{
    // The order matters: wire() connects the button made by buildUi(), and redraw() writes to the
    // page made there. This first redraw shows the state as it is before any load has been asked
    // for.
    buildUi();
    wire();
    redraw();
}

void SupportScreen::buildUi()
{
    setObjectName(QStringLiteral("supportScreen"));
    const L10nContext texts(this);
    m_page = SectionPage::fill(this, texts.t(QStringLiteral("web_support")));
    m_new = iconTextButton(QStringLiteral("edit"), texts.t(QStringLiteral("sup_new")), QStringLiteral("onPrimary"));
    m_new->setObjectName(QStringLiteral("newTicket"));
    m_new->setMinimumHeight(48);
    m_page->setFloatingButton(m_new);
}

void SupportScreen::wire()
{
    connect(m_state, &SupportScreenState::changed, this, &SupportScreen::redraw);
    connect(m_new, &QPushButton::clicked, this, [this] { async::spawn(newTicket(), QStringLiteral("new ticket")); });
    // The task ends only when load() has ended, so whoever awaits the refresh can tell when it is
    // over.
    m_page->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->load(); });
}

void SupportScreen::showEvent(QShowEvent* event)
{
    ui::Page::showEvent(event);
    // Only the first showing loads the list. When the screen is shown again after another page,
    // the reload comes from openTicket() or newTicket(), not from here.
    if (m_started)
        return;
    m_started = true;
    async::spawn(m_state->load(), QStringLiteral("support load"));
}

QList<QWidget*> SupportScreen::ticketCards() const
{
    QList<QWidget*> out;
    // The list holds guarded pointers, so a card destroyed elsewhere reads as null and is left
    // out.
    for (const auto& card : m_cards)
        if (card)
            out << card;
    return out;
}

// Replaces the whole set of cards by a new one made from the state; no card is updated in place.
void SupportScreen::redraw()
{
    const SupportScreenState& s = *m_state;
    m_page->setLoading(s.loading());
    m_page->setFailure(s.error());
    // While loading or after a failure the cards stay as they were. They are replaced only once
    // there is a finished list to show.
    if (s.loading() || s.error())
        return;
    // Deletion waits for the event loop, so a card whose own event is still being handled is not
    // destroyed under it.
    for (const auto& card : std::as_const(m_cards))
        if (card)
            card->deleteLater();
    m_cards.clear();
    QList<QWidget*> blocks;
    const L10nContext texts(this);
    if (s.tickets().isEmpty()) {
        auto* empty = new EmptyState(QStringLiteral("support_agent"), texts.t(QStringLiteral("sup_empty")),
                                     texts.t(QStringLiteral("sup_empty_hint")));
        empty->setObjectName(QStringLiteral("supportEmpty"));
        blocks << empty;
        m_cards << empty;
    } else {
        QPointer<SupportScreen> self(this);
        for (const SupportTicket& ticket : s.tickets()) {
            // The id is copied because the click comes long after this loop, when the ticket
            // referred to here may have been replaced by a reload.
            const qint64 id = ticket.id;
            auto* card = new TicketCard(
                ticket,
                [self, id] {
                    if (self)
                        async::spawn(self->openTicket(id), QStringLiteral("open ticket"));
                },
                this);
            blocks << card;
            m_cards << card;
        }
        // Room for the floating button below the last card.
        auto* spacer = new QWidget();
        // More than the 48 px that buildUi() sets as the button's least height; a taller button
        // needs a taller spacer.
        spacer->setFixedHeight(64);
        blocks << spacer;
        m_cards << spacer;
    }
    // Has to run before the list is trimmed below, while blocks still carries the empty state or
    // the spacer for the page to show.
    m_page->setChildren(blocks);
    // The cards are the list's, not the blocks of the page (the empty state
    // and the spacer are not cards).
    m_cards.erase(std::remove_if(m_cards.begin(), m_cards.end(),
                                 [](const QPointer<QWidget>& w) {
                                     // With two tickets the list shrinks from card, card, spacer
                                     // to the two cards; with none, the empty state is dropped and
                                     // the list is left empty.
                                     return !w || !w->objectName().startsWith(QLatin1String("ticket_"));
                                 }),
                  m_cards.end());
}

// Suspended for as long as the ticket's page is open. The reload afterwards picks up what changed
// there, such as its status or unread count. Without a Navigator nothing is opened or loaded.
QCoro::Task<> SupportScreen::openTicket(qint64 id)
{
    QPointer<SupportScreen> self(this);
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    // Built under this screen, so that its texts are in this screen's language.
    auto* page = new TicketPage(m_app, id, this);
    co_await nav->push(page);
    if (!self)
        co_return;
    co_await m_state->load();
}

QCoro::Task<> SupportScreen::newTicket()
{
    QPointer<SupportScreen> self(this);
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    auto* page = new NewTicketPage(m_app, this);
    // Holds the id the form finished with. It is invalid when the form was left without sending,
    // or when the ticket was sent but no id came back.
    const QVariant created = co_await nav->push(page);
    if (!self)
        co_return;
    // The list reloads whether or not a ticket was made. The screen can also go away during this
    // second wait, hence the second test of self.
    co_await m_state->load();
    if (!self || !created.isValid())
        co_return;
    const qint64 id = created.toLongLong();
    // Closing the opened ticket loads the list once more, since openTicket() does that itself.
    co_await openTicket(id);
}

// --- A new ticket -----------------------------------------------------------

NewTicketPage::NewTicketPage(AppState& app, QWidget* parent)
    : ui::Page(parent), m_state(new NewTicketPageState(app, this))
{
    // The widgets come first: the connections below need the send button, and redraw() touches the
    // button, the progress bar and the type field.
    buildUi();
    connect(m_state, &NewTicketPageState::changed, this, &NewTicketPage::redraw);
    common::snackFailures(this, m_state);
    connect(m_send, &QPushButton::clicked, this, [this] { async::spawn(send(), QStringLiteral("new ticket send")); });
    redraw();
}

void NewTicketPage::buildUi()
{
    setObjectName(QStringLiteral("newTicketPage"));
    const L10nContext texts(this);
    m_page = SectionPage::fill(this, texts.t(QStringLiteral("sup_new")), 640);
    m_send = new QPushButton(texts.t(QStringLiteral("send")));
    m_send->setObjectName(QStringLiteral("sendTicket"));
    m_page->setActions({m_send});

    ChoiceField::Items items;
    // The untranslated type is the value that reaches the state; the translated text is only what
    // the field shows. The order is that of ticketTypes().
    for (const QString& type : support::ticketTypes())
        items.emplace_back(type, texts.t(support::typeKey(type)));
    m_type = new ChoiceField(texts.t(QStringLiteral("sup_type")), std::nullopt, m_state->type(), std::move(items),
                             [this](QString type) { m_state->setType(type); });
    m_type->setObjectName(QStringLiteral("ticketType"));

    auto* subjectField = new FormField(texts.t(QStringLiteral("sup_subject")),
                                       texts.t(QStringLiteral("sup_subject_hint")), 2);
    m_subject = new QLineEdit();
    m_subject->setObjectName(QStringLiteral("ticketSubject"));
    // QLineEdit enforces the limit on typed and pasted text alike, so send() never reads more than
    // 255 characters from it.
    m_subject->setMaxLength(255);
    subjectField->setControl(m_subject);

    auto* messageField = new FormField(texts.t(QStringLiteral("sup_message")), std::nullopt, 1);
    m_message = new GrowingTextEdit(6, 14);
    m_message->setObjectName(QStringLiteral("ticketMessage"));
    messageField->setControl(m_message);

    m_progress = new LinearProgress();
    m_progress->setObjectName(QStringLiteral("ticketProgress"));

    auto* column = new FormColumn({m_type, subjectField, messageField, m_progress}, 14);
    column->setObjectName(QStringLiteral("ticketForm"));
    m_page->setChildren({column});

    // The guard gets a function, not a value, so that the form can be read anew each time. The
    // function reads the type from the state and the texts from the two fields, which is why it is
    // set up after they exist.
    m_guard = new DiscardGuard(this, [this] {
        Json snapshot = Json::array();
        snapshot.push_back(m_state->type().toStdString());
        snapshot.push_back(m_subject->text().toStdString());
        snapshot.push_back(m_message->text().toStdString());
        return snapshot;
    });
}

void NewTicketPage::redraw()
{
    // A click during a running send cannot start a second one. The button comes back when the
    // state reports that it is no longer sending.
    m_send->setEnabled(!m_state->sending());
    m_progress->setActive(m_state->sending());
    // A choice made in the field has already reached the state through its callback. Comparing
    // first avoids setting the field again to what it shows.
    if (m_type->shownValue() != m_state->type())
        m_type->setValue(m_state->type());
}

QCoro::Task<> NewTicketPage::send()
{
    QPointer<NewTicketPage> self(this);
    // Both texts are copied before the wait, so what is typed while the ticket is being sent does
    // not change what is sent.
    const QString subject = m_subject->text();
    const QString message = m_message->text();
    const NewTicketPageState::Outcome outcome = co_await m_state->send(subject, message);
    if (!self)
        co_return;
    switch (outcome.kind) {
    case NewTicketPageState::Outcome::Kind::MessageMissing:
        // The page stays open with the subject and type as entered, so the message can be added
        // and sent again.
        common::showSnack(this, L10nContext(this).t(QStringLiteral("sup_message_required")), true);
        break;
    case NewTicketPageState::Outcome::Kind::Sent:
        // The id travels as a QVariant, which newTicket() reads with toLongLong(). Without an id
        // the page still closes, but with an invalid value, and no ticket is opened.
        finish(outcome.ticketId ? QVariant(*outcome.ticketId) : QVariant());
        break;
    // Neither outcome closes the page, so the entered texts stay in their fields.
    case NewTicketPageState::Outcome::Kind::Failed:
    case NewTicketPageState::Outcome::Kind::Gone:
        break;
    }
}

// --- One ticket -------------------------------------------------------------

TicketPage::TicketPage(AppState& app, qint64 ticketId, QWidget* parent)
    : ui::Page(parent), m_state(new TicketPageState(app, ticketId, this))
{
    buildUi();
    wire();
    redraw();
}

void TicketPage::buildUi()
{
    setObjectName(QStringLiteral("ticketPage"));
    const L10nContext texts(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Only the number is known at this point; redraw() adds the subject once the ticket is there.
    m_bar = new AppBar(QStringLiteral("#") + QString::number(m_state->ticketId()), this);
    m_bar->setBackVisible(true);
    m_status = new Pill();
    m_status->setObjectName(QStringLiteral("ticketStatus"));
    m_bar->setActions({m_status});
    col->addWidget(m_bar);

    auto* bodyHost = new QWidget(this);
    // The order in which views are added is relied on: 0 is the spinner, 1 the failure, 2 the
    // conversation. redraw() picks the first two by number, so a view added in between would break
    // it.
    m_body = new QStackedLayout(bodyHost);
    col->addWidget(bodyHost, 1);

    m_loadingView = new QWidget();
    auto* loadingCol = new QVBoxLayout(m_loadingView);
    loadingCol->addStretch(1);
    loadingCol->addWidget(new Spinner(), 0, Qt::AlignCenter);
    loadingCol->addStretch(1);
    m_body->addWidget(m_loadingView);

    auto* failureHost = new QWidget();
    auto* failureCol = new QVBoxLayout(failureHost);
    failureCol->addStretch(1);
    QPointer<TicketPage> self(this);
    m_failure = new EmptyState(loadFailedIcon(), texts.t(QStringLiteral("load_failed")), std::nullopt,
                               EmptyState::retryButton(this, [self] {
                                   if (self)
                                       async::spawn(self->m_state->load(), QStringLiteral("ticket retry"));
                               }));
    m_failure->setObjectName(QStringLiteral("ticketFailure"));
    failureCol->addWidget(m_failure, 0, Qt::AlignCenter);
    failureCol->addStretch(1);
    m_body->addWidget(failureHost);

    m_content = new QWidget();
    auto* contentCol = new QVBoxLayout(m_content);
    contentCol->setContentsMargins(0, 0, 0, 12);
    contentCol->setSpacing(8);
    m_list = new QScrollArea();
    m_list->setObjectName(QStringLiteral("ticketMessages"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listInner = new QWidget();
    listInner->setObjectName(QStringLiteral("ticketMessagesInner"));
    m_bubbles = new QVBoxLayout(listInner);
    m_bubbles->setContentsMargins(12, 12, 12, 12);
    m_bubbles->setSpacing(8);
    // The stretch stays the last item for the life of the page. It pushes a short conversation to
    // the top, and rebuildMessages() inserts bubbles before it and never removes it.
    m_bubbles->addStretch(1);
    m_list->setWidget(listInner);
    contentCol->addWidget(m_list, 1);

    m_rate = iconTextButton(QStringLiteral("star"), texts.t(QStringLiteral("sup_rate")), QStringLiteral("primary"));
    m_rate->setObjectName(QStringLiteral("rateTicket"));
    theme::setKind(m_rate, "tonal");
    contentCol->addWidget(m_rate, 0, Qt::AlignCenter);

    auto* stars = new StarRow(18);
    stars->setObjectName(QStringLiteral("ticketRating"));
    // The member is a plain QWidget because StarRow is known only in this source; redraw() casts
    // it back, so nothing but a StarRow may be stored here.
    m_stars = stars;
    contentCol->addWidget(m_stars, 0, Qt::AlignCenter);

    m_closed = plainLabel(texts.t(QStringLiteral("sup_closed")));
    m_closed->setObjectName(QStringLiteral("ticketClosed"));
    m_closed->setAlignment(Qt::AlignCenter);
    m_closed->setWordWrap(true);
    theme::setColorRole(m_closed, "textMuted");
    contentCol->addWidget(m_closed);

    m_replyRow = new QWidget();
    m_replyRow->setObjectName(QStringLiteral("replyRow"));
    auto* replyLine = new QHBoxLayout(m_replyRow);
    replyLine->setContentsMargins(12, 0, 12, 0);
    replyLine->setSpacing(8);
    m_reply = new GrowingTextEdit(1, 5);
    m_reply->setObjectName(QStringLiteral("replyField"));
    m_reply->setPlaceholderText(texts.t(QStringLiteral("sup_reply_hint")));
    // A field with no label above it is named by its hint.
    m_reply->setAccessibleName(m_reply->placeholderText());
    m_send = new QPushButton();
    m_send->setObjectName(QStringLiteral("sendReply"));
    icons::setDirectionalIcon(m_send, QStringLiteral("send"), ThemeX::cs().onPrimary, 20);
    m_send->setToolTip(texts.t(QStringLiteral("send")));
    // The button shows an icon and no text, so its name has to be given separately.
    m_send->setAccessibleName(texts.t(QStringLiteral("send")));
    m_send->setFixedWidth(48);
    replyLine->addWidget(m_reply, 1);
    replyLine->addWidget(m_send, 0, Qt::AlignBottom);
    contentCol->addWidget(m_replyRow);
    m_body->addWidget(m_content);

    // The reply is trimmed for the comparison: one made of blanks alone gives the same snapshot as
    // an empty field.
    m_guard = new DiscardGuard(this, [this] { return Json(m_reply->text().trimmed().toStdString()); });
}

void TicketPage::wire()
{
    connect(m_state, &TicketPageState::changed, this, &TicketPage::redraw);
    // The timer is tied to the page, so a jump still waiting when the page is destroyed is
    // dropped.
    connect(m_state, &TicketPageState::messageCountChanged, this, [this] {
        // After the next frame, when the new bubbles have their sizes.
        QTimer::singleShot(0, this, [this] { jumpToEnd(); });
    });
    // The field is emptied on the signal of a sent reply, not when sendReply() returns, so a reply
    // that failed keeps its text.
    connect(m_state, &TicketPageState::replySent, this, [this] { m_reply->clear(); });
    common::snackFailures(this, m_state);
    connect(m_send, &QPushButton::clicked, this, [this] { async::spawn(sendReply(), QStringLiteral("ticket reply")); });
    connect(m_rate, &QPushButton::clicked, this, [this] { async::spawn(rate(), QStringLiteral("ticket rating")); });
}

void TicketPage::showEvent(QShowEvent* event)
{
    ui::Page::showEvent(event);
    // Called at every showing, with no flag as in SupportScreen, so start() has to bear being
    // called again on a page that is already running.
    m_state->start();
}

QList<QLabel*> TicketPage::messageTexts() const { return m_texts; }

// Runs on every change of the state, even when nothing visible differs, so the costly part, the
// bubbles, is left to rebuildMessages() to skip.
void TicketPage::redraw()
{
    const TicketPageState& s = *m_state;
    const L10nContext texts(this);
    QString title = QStringLiteral("#") + QString::number(s.ticketId());
    if (s.ticket())
        title += QStringLiteral(" \u00B7 ") + s.subject();
    m_bar->setTitle(title);
    m_status->setText(texts.t(support::statusKey(s.status())));
    m_status->setRole(support::statusRole(s.status()));

    if (!s.ticket()) {
        // The failure is chosen by index because the stack holds its host widget, not m_failure
        // itself. An error counts only while there is no ticket: a later failed load leaves the
        // conversation on screen.
        m_body->setCurrentIndex(s.error() ? 1 : 0);
        return;
    }
    m_body->setCurrentWidget(m_content);
    rebuildMessages();
    m_rate->setVisible(s.canRate());
    const std::optional<int> rating = s.rating();
    m_stars->setVisible(rating.has_value());
    // The row gets 0 when there is no rating, but is hidden then, so the empty stars are not seen.
    static_cast<StarRow*>(m_stars)->setValue(rating.value_or(0));
    // The note and the reply row depend on the same answer in opposite ways, so exactly one of
    // them is shown.
    m_closed->setVisible(!s.canReply());
    m_replyRow->setVisible(s.canReply());
    m_send->setEnabled(!s.sending());
}

void TicketPage::rebuildMessages()
{
    // Rebuilt only when the messages changed: a poll that brings the same
    // ones keeps a selection and the scroll position.
    Json all = Json::array();
    for (const Json& m : m_state->messages())
        all.push_back(m);
    const std::string dumped = all.dump();
    // The compared text covers whole messages, so a changed field counts as well as a new message.
    // The stored text starts empty while an empty array dumps as "[]", so the first call always
    // goes on.
    if (dumped == m_shownMessages)
        return;
    m_shownMessages = dumped;
    QScrollBar* bar = m_list->verticalScrollBar();
    // Read before the bubbles go, because removing them can shorten the scroll range and move the
    // bar.
    const int position = bar->value();
    // Stops at one item, the stretch. takeAt() hands over the layout item but not its widget, so
    // the two are freed separately.
    while (m_bubbles->count() > 1) {
        QLayoutItem* item = m_bubbles->takeAt(0);
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // These are plain pointers into the old bubbles, which are about to be deleted, so they must
    // not be kept.
    m_texts.clear();
    int at = 0;
    for (const Json& message : m_state->messages()) {
        auto* bubble = new Bubble(message, m_list->widget());
        m_texts << bubble->text();
        // Counting from 0 keeps the messages in order and ahead of the stretch: three of them take
        // places 0 to 2 and the stretch moves to 3. Leading and trailing swap sides in a
        // right-to-left layout.
        m_bubbles->insertWidget(at++, bubble, 0, bubble->isOwn() ? Qt::AlignTrailing : Qt::AlignLeading);
    }
    // The bar limits the value to its current range. When the number of messages changed, the jump
    // to the end queued in wire() moves it afterwards.
    bar->setValue(position);
}

// Does nothing while the list is hidden, as behind the spinner or the failure view.
void TicketPage::jumpToEnd()
{
    if (!m_list->isVisible())
        return;
    // The layout is brought up to date at once; otherwise the maximum read below could still be
    // that of the older, shorter conversation and the jump would stop early.
    m_list->widget()->adjustSize();
    if (QLayout* layout = m_list->widget()->layout())
        layout->activate();
    QScrollBar* bar = m_list->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// Touches nothing of the page after the wait, so it needs no guard; clearing the field and telling
// of a failure are left to the connections made in wire().
QCoro::Task<> TicketPage::sendReply()
{
    const QString text = m_reply->text();
    co_await m_state->reply(text);
}

QCoro::Task<> TicketPage::rate()
{
    QPointer<TicketPage> self(this);
    const std::optional<int> stars = co_await askTicketRating(this);
    // The page may have been closed while the dialog was open, and a dialog left without a choice
    // sends nothing.
    if (!self || !stars)
        co_return;
    co_await m_state->rate(*stars);
}
