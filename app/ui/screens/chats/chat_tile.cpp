/*
 * Shows a chat in a row of widgets that are made once and filled again for each chat. The
 * constructor lays them out empty and ends in bind(), which stores the chat and calls render() to
 * fill them; a language or direction change calls render() again with the stored chat. The minute
 * tick takes a shorter path through refreshTime(), which changes only the time and the spoken
 * description. The background is painted by the row itself from its checked, hovered and focused
 * states.
 */
#include "ui/screens/chats/chat_tile.h"

#include "l10n/format.h"
#include "state/chats/chats_pane_state.h"
#include "ui/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/common.h"
#include "ui/widgets/country_flag.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/text_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

ChatTile::ChatTile(models::Chat chat, bool selected, std::function<void()> onTap, QWidget* parent)
    : ui::TappableRow(parent)
{
    setObjectName(QStringLiteral("chatTile"));
    // The chat open beside the list is the current choice.
    setCheckable(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    m_avatar = new RoomAvatar(QString(), false, 0, 44, this);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout();
    col->setSpacing(3);
    auto* first = new QHBoxLayout();
    first->setSpacing(6);
    m_title = TextView::line(QString(), this);
    m_title->setObjectName(QStringLiteral("chatTitle"));
    // The flag and the pill follow the title; the title gives way (elided) when the row is short.
    m_title->setSizePolicy(QSizePolicy::Preferred, m_title->sizePolicy().verticalPolicy());
    first->addWidget(m_title, 0);
    m_flag = new CountryFlag(QString(), 13, this);
    first->addWidget(m_flag, 0, Qt::AlignVCenter);
    m_roomPill = Pill::withRole(QString(), QStringLiteral("textMuted"), QString(), this);
    first->addWidget(m_roomPill, 0, Qt::AlignVCenter);
    first->addStretch(1);
    m_time = TextView::line(QString(), this);
    m_time->setObjectName(QStringLiteral("chatTime"));
    // The time does not stretch or shrink with the row; refreshTime() sets its exact width for
    // each text.
    m_time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    first->addWidget(m_time, 0, Qt::AlignVCenter);
    col->addLayout(first);
    auto* second = new QHBoxLayout();
    second->setSpacing(8);
    m_preview = TextView::line(QString(), this);
    m_preview->setObjectName(QStringLiteral("chatPreview"));
    second->addWidget(m_preview, 1);
    m_badge = new CountBadge(0, this);
    second->addWidget(m_badge, 0, Qt::AlignVCenter);
    col->addLayout(second);
    row->addLayout(col, 1);
    // Only the time follows the minutes: the rest of the row stays as it is.
    format::minuteTick().listen(m_time, [this] { refreshTime(); });
    // The chat bound at the click; called from a copy, as opening it may
    // bind this row again.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (const std::function<void()> tap = m_onTap)
            tap();
    });
    // Comes last because render() writes to all the widgets made above.
    bind(std::move(chat), selected, std::move(onTap));
}

// Replaces everything that depends on the chat, the tap included, so a reused row keeps nothing of
// the one before. The members are set before render(), which reads them.
void ChatTile::bind(models::Chat chat, bool selected, std::function<void()> onTap)
{
    m_chat = std::move(chat);
    setChecked(selected);
    m_onTap = std::move(onTap);
    render();
}

void ChatTile::render()
{
    const format::Context ctx = format::contextOf(this);
    const bool unread = m_chat.unread > 0;
    // A chat without a guest is the room's shared one: it gets the pill and the shared form of the
    // avatar.
    const bool shared = m_chat.guestId.isEmpty();
    m_avatar->setRoom(m_chat.room, shared, m_chat.monitorId);
    m_title->setText(format::roomOf(ctx, m_chat.title));
    m_title->setTextFont(theme::font(14.5, unread ? 700 : 600));
    // A language without a flag hides the widget, so a flag from the chat shown before does not
    // stay.
    const std::optional<QString> flag = common::flagForLang(m_chat.lang);
    m_flag->setCode(flag.value_or(QString()));
    m_flag->setVisible(flag.has_value());
    m_roomPill->setText(ctx.t(QStringLiteral("room_chat")));
    m_roomPill->setVisible(shared);
    m_time->setTextFont(theme::font(12, unread ? 700 : 500));
    m_time->setRole(unread ? QStringLiteral("primary") : QStringLiteral("textMuted"));
    // Follows the time's font change, because the width is measured with that font and bold digits
    // may need more room.
    refreshTime();
    m_preview->setText(ChatsPaneState::preview(ctx.texts, m_chat.last));
    m_preview->setTextFont(theme::font(13.5, unread ? 500 : 400));
    m_preview->setRole(unread ? QStringLiteral("textBody") : QStringLiteral("textMuted"));
    // Capped while still 64 bits wide, so the cast to int cannot overflow: 5000000000 unread
    // becomes 1000, and 12 stays 12.
    m_badge->setCount(int(std::min<qint64>(m_chat.unread, 1000)));
    m_badge->setVisible(unread);
    setAccessibleName(m_preview->text().isEmpty() ? m_title->text()
                                                  : m_title->text() + QStringLiteral(", ") + m_preview->text());
    // refreshTime() has already described the row, but before the badge was updated; this second
    // call picks up the new count.
    describe();
    update();
}

// Run by render() and by the minute tick. The width is set anew each time, as a text such as "now"
// and a date differ in length; the 2 extra pixels leave a little slack.
void ChatTile::refreshTime()
{
    const QString text = format::shortTime(format::contextOf(this), m_chat.last.at);
    m_time->setText(text);
    m_time->setFixedWidth(QFontMetrics(m_time->font()).horizontalAdvance(text) + 2);
    describe();
}

void ChatTile::describe()
{
    // The row is one control to assistive technology: the rest of what it
    // shows is told with its name.
    QStringList parts{m_time->text()};
    // Asks whether the pill would show if the row did, so the description is also right while the
    // row itself is still hidden, when isVisible() would be false.
    if (m_roomPill->isVisibleTo(this))
        parts << m_roomPill->text();
    if (m_badge->isVisibleTo(this))
        parts << m_badge->accessibleName();
    // An empty time or badge name would otherwise leave a stray comma in the description.
    parts.removeAll(QString());
    setAccessibleDescription(parts.join(QStringLiteral(", ")));
}

QString ChatTile::titleText() const { return m_title->text(); }
QString ChatTile::timeText() const { return m_time->text(); }
QString ChatTile::previewText() const { return m_preview->text(); }
CountBadge* ChatTile::badge() const { return m_badge->isVisibleTo(this) ? m_badge : nullptr; }

// The open chat's colour wins over the hover colour. With neither, the fill stays transparent and
// no background is drawn, but the focus ring still can be.
void ChatTile::paintEvent(QPaintEvent*)
{
    const ChatColors& cc = ThemeX::cc();
    QColor fill = Qt::transparent;
    if (isChecked())
        fill = cc.filterActiveBg;
    else if (isHovered())
        fill = cc.subtleFill;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the smooth edges and the ring's line within the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, 12, 12);
    }
    if (hasFocus())
        ui::paintFocusRing(p, r, 12);
}

void ChatTile::changeEvent(QEvent* event)
{
    // The texts were put together in the old language when the chat was bound, so they have to be
    // made again from m_chat.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        render();
    ui::TappableRow::changeEvent(event);
}
