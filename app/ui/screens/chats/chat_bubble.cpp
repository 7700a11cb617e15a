/*
 * Draws a message as a row: avatar slot, assistant label, picture, a bubble with text, file and
 * translation, and a line with the time or the failure actions. BubbleRow::bind serves new and
 * reused rows alike: it picks side and colours, makes a part when a message first needs it, and
 * later shows, hides or refills it. BubbleFrame takes its width from the parts given to
 * setContent, so that call comes after their visibility is settled. DayRow and OlderRow stand
 * apart: a date between two lines, and a spinner strip that folds away.
 */
#include "ui/screens/chats/chat_bubble.h"

#include "l10n/format.h"
#include "ui/icons.h"
#include "ui/media/attachments_view.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/link_text.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace chat_view {

namespace {

// The bubble's layout margins and the width worked out in BubbleFrame::sizeHint both use these
// paddings and have to agree, or the text would wrap earlier than measured.
constexpr int kPadH = 12;
constexpr int kPadV = 8;
constexpr int kSlot = 30;

// The colours of one bubble. The frame paints from the copy it was last given, so changed theme
// colours reach it with the next bind.
struct Look {
    QColor fill;
    QColor text;
    QColor link;
    QColor border; // invalid: none
};

// Staff bubbles use their text colour for links too, while the others take the primary colour. The
// guest case leaves the switch for the shared return, which also covers a value outside the enum.
Look lookOf(Side side)
{
    const ChatColors& cc = ThemeX::cc();
    switch (side) {
    case Side::staff:
        return {cc.staffBubble, cc.staffBubbleText, cc.staffBubbleText, QColor()};
    case Side::ai:
        return {cc.aiBubble, cc.aiBubbleText, ThemeX::cs().primary, QColor()};
    case Side::guest:
        break;
    }
    return {cc.guestBubble, cc.guestBubbleText, ThemeX::cs().primary, cc.hairline};
}

} // namespace

// Any sender that is neither staff nor the assistant is treated as the guest, so an unknown one
// still gets a bubble.
Side sideOf(const models::ChatMessage& message)
{
    if (message.from == QLatin1String(models::Sender::Staff))
        return Side::staff;
    if (message.from == QLatin1String(models::Sender::Ai))
        return Side::ai;
    return Side::guest;
}

// The bubble proper: its colour, its corners (the sender's top corner of a
// group's first bubble is sharper) and a width that follows its content up
// to the conversation's limit.
class BubbleFrame final : public QWidget {
public:
    explicit BubbleFrame(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("bubble"));
        // Maximum makes the size hint the upper limit, so a short message gets a narrow bubble.
        // The height depends on the width because the text wraps.
        QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setLook(const Look& look, bool sharpStart, bool sharpEnd)
    {
        m_look = look;
        m_sharpStart = sharpStart;
        m_sharpEnd = sharpEnd;
        update();
    }
    // The limit is kept twice: m_max feeds sizeHint, and the widget's own maximum binds the
    // layout.
    void setMaxWidth(int w)
    {
        m_max = w;
        setMaximumWidth(w);
        updateGeometry();
    }
    // The frame only measures these parts. The file and the translation are null until a message
    // has needed them.
    void setContent(LinkText* text, QWidget* file, QWidget* translated)
    {
        m_text = text;
        m_fileTile = file;
        m_translated = translated;
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        // With the limit at 560, the content may take 536: a text 200 wide gives a bubble of 224,
        // and a longer one wraps and stops at 560.
        const int inner = std::max(1, m_max - 2 * kPadH);
        int w = 0;
        // isHidden asks about the part's own flag. isVisible would be false until the whole window
        // is shown, and the first measurement would see an empty bubble.
        if (m_text && !m_text->isHidden())
            w = std::max(w, m_text->naturalWidth(inner));
        if (m_fileTile && !m_fileTile->isHidden())
            w = std::max(w, std::min(inner, m_fileTile->sizeHint().width()));
        if (m_translated && !m_translated->isHidden())
            w = std::max(w, std::min(inner, m_translated->sizeHint().width()));
        w = std::min(m_max, w + 2 * kPadH);
        return {w, heightForWidth(w)};
    }
    int heightForWidth(int w) const override { return layout() ? layout()->totalHeightForWidth(w) : 0; }
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The inset of half a pixel puts the 1 pixel border inside the widget, so its outer half
        // is not cut off.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Corners in screen terms: the start side is the right in right-to-left.
        const qreal tl = (rtl ? m_sharpEnd : m_sharpStart) ? 4 : 12;
        // A guest's first bubble is sharp at its start: the top left has a radius of 4 and the top
        // right 12. In right-to-left the two swap.
        const qreal tr = (rtl ? m_sharpStart : m_sharpEnd) ? 4 : 12;
        const qreal br = 12;
        const qreal bl = 12;
        QPainterPath path;
        path.moveTo(r.left() + tl, r.top());
        path.lineTo(r.right() - tr, r.top());
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + tr));
        path.lineTo(r.right(), r.bottom() - br);
        path.quadTo(r.bottomRight(), QPointF(r.right() - br, r.bottom()));
        path.lineTo(r.left() + bl, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bl));
        path.lineTo(r.left(), r.top() + tl);
        path.quadTo(r.topLeft(), QPointF(r.left() + tl, r.top()));
        p.setBrush(m_look.fill);
        p.setPen(m_look.border.isValid() ? QPen(m_look.border, 1) : Qt::NoPen);
        p.drawPath(path);
    }

private:
    Look m_look;
    bool m_sharpStart = false;
    bool m_sharpEnd = false;
    int m_max = 560;
    LinkText* m_text = nullptr;
    QWidget* m_fileTile = nullptr;
    QWidget* m_translated = nullptr;
};

// What the other side reads (or wrote), under a thin line with its label.
class TranslatedBlock final : public QWidget {
public:
    // The head is a plain widget without a class of its own: this block filters its events and
    // paints it in eventFilter.
    explicit TranslatedBlock(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("translated"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 8, 0, 0);
        col->setSpacing(3);
        m_head = new QWidget(this);
        m_head->setFixedHeight(22);
        m_head->installEventFilter(this);
        col->addWidget(m_head);
        text = new LinkText(QString(), this);
        text->setTextFont(theme::font(13));
        text->setLineHeight(1.45);
        col->addWidget(text);
    }
    // The second text may run the other way than the message, so its direction is worked out from
    // its own characters. The head has to be told to repaint because its label is no child widget.
    void set(const QString& label, const QString& second, const QColor& color, const QColor& link)
    {
        m_label = label;
        m_color = color;
        text->setText(second);
        text->setTextDirection(attachments_view::textDirectionOf(second));
        text->setTextColor(ui::withAlpha(color, 0.92));
        text->setLinkColor(link);
        m_head->update();
    }
    QString label() const { return m_label; }
    QSize sizeHint() const override
    {
        const int label = 14 + 4 + QFontMetrics(theme::font(11.5, 600)).horizontalAdvance(m_label);
        // The sums repeat the constructor's layout: glyph 14 and gap 4 before the label, and top
        // margin 8, head 22 and spacing 3 above the text. A change there has to be made here too.
        // The text is measured for a width of 520.
        return {std::max(label, text->naturalWidth(520)), 8 + 22 + 3 + text->heightForWidth(520)};
    }
    LinkText* text;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_head && event->type() == QEvent::Paint) {
            QPainter p(m_head);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(QRectF(0, 0, m_head->width(), 1), ui::withAlpha(m_color, 0.28));
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            const QColor c = ui::withAlpha(m_color, 0.75);
            const QRectF glyph(rtl ? m_head->width() - 14 : 0, 6, 14, 14);
            icons::paint(p, QStringLiteral("translate"), c, glyph);
            p.setPen(c);
            p.setFont(theme::font(11.5, 600));
            // The label starts after the glyph and its gap, 14 + 4 = 18. In a head 200 wide,
            // right-to-left puts the glyph at 186 and lets the label end at 182.
            const QRect label = rtl ? QRect(0, 4, m_head->width() - 18, 18) : QRect(18, 4, m_head->width() - 18, 18);
            p.drawText(label, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), m_label);
            // The paint event is used up here, so the head's own paintEvent does not run after it.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget* m_head;
    QString m_label;
    QColor m_color;
};

// Under the last bubble of a group (and under every failed one): the time
// and, for the hotel's own messages, whether it is still on its way; for a
// failed message the offer to send it again or to drop it.
class MetaLine final : public QWidget {
public:
    explicit MetaLine(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("meta"));
        m_line = new QHBoxLayout(this);
        m_line->setContentsMargins(4, 3, 4, 0);
        m_line->setSpacing(4);
        time = TextView::line(QString(), this);
        time->setTextFont(theme::font(11));
        m_line->addWidget(time);
        state = new IconView(QStringLiteral("check"), 13, QStringLiteral("textMuted"), this);
        m_line->addWidget(state);
    }
    // Fills the line for one message, and may be called again for another. The failed branch sets
    // the error parts and returns; otherwise the time and, for staff messages, the state icon are
    // set.
    void set(const ChatEntry& e, const BubbleContext& ctx, const QWidget* context)
    {
        const format::Context f = format::contextOf(context);
        const bool failed = e.message.state == models::SendState::failed;
        // Few messages fail: the parts that offer to send again are made
        // for the first one this line shows.
        if (failed)
            makeFailureParts();
        // Once made, the parts stay: a line that showed a failed message and is reused for a sent
        // one has to hide them again.
        if (errorIcon) {
            errorIcon->setVisible(failed);
            retry->setVisible(failed);
            discard->setVisible(failed);
        }
        if (failed) {
            time->setText(f.t(QStringLiteral("not_sent")));
            time->setRole(QStringLiteral("danger"));
            // The width is pinned to the measured text plus 2 spare pixels, so it has to be set
            // again after each change of the text, and after the font is known.
            time->setFixedWidth(QFontMetrics(time->font()).horizontalAdvance(time->text()) + 2);
            retry->setText(f.t(QStringLiteral("retry")));
            discard->setText(f.t(QStringLiteral("discard")));
            // The handlers keep their own copy, since e is a reference that need not outlive this
            // call.
            const models::ChatMessage m = e.message;
            // Only the clicks: a disconnect of every signal would also cut
            // the style sheet's watch on the button's destroyed(), leaving a
            // freed button in its cache for the next theme change to walk.
            QObject::disconnect(retry, &QPushButton::clicked, nullptr, nullptr);
            QObject::disconnect(discard, &QPushButton::clicked, nullptr, nullptr);
            // The old click handler was cut just above. Without that, a reused line would send the
            // earlier message again along with this one.
            QObject::connect(retry, &QPushButton::clicked, retry, [fn = ctx.retry, m] {
                if (fn)
                    fn(m);
            });
            QObject::connect(discard, &QPushButton::clicked, discard, [fn = ctx.discard, m] {
                if (fn)
                    fn(m);
            });
            state->hide();
            return;
        }
        time->setText(format::clockTime(f, e.message.at));
        time->setRole(QStringLiteral("textMuted"));
        time->setFixedWidth(QFontMetrics(time->font()).horizontalAdvance(time->text()) + 2);
        const bool staff = sideOf(e.message) == Side::staff;
        state->setVisible(staff);
        // A failed message has returned above, so what is not being sent any more gets the check.
        state->setIcon(e.message.state == models::SendState::sending ? QStringLiteral("schedule") : QStringLiteral("check"));
    }
    IconView* errorIcon = nullptr;
    TextView* time;
    IconView* state;
    QPushButton* retry = nullptr;
    QPushButton* discard = nullptr;

private:
    void makeFailureParts()
    {
        // The icon and both buttons are made together, so errorIcon stands for all three, here and
        // in set.
        if (errorIcon)
            return;
        errorIcon = new IconView(QStringLiteral("error"), 14, QStringLiteral("danger"), this);
        // The icon goes before the time, while the buttons are added at the end, after the state
        // icon.
        m_line->insertWidget(0, errorIcon);
        retry = new QPushButton(this);
        retry->setObjectName(QStringLiteral("retryMessage"));
        theme::setKind(retry, "text");
        retry->setCursor(Qt::PointingHandCursor);
        m_line->addWidget(retry);
        discard = new QPushButton(this);
        discard->setObjectName(QStringLiteral("discardMessage"));
        theme::setKind(discard, "text");
        discard->setCursor(Qt::PointingHandCursor);
        m_line->addWidget(discard);
        // The list rebinds rows in place, and the buttons with them: a
        // screen reader's Press sends again or drops the message shown when
        // it pressed.
        ui::pressesThroughClicks(retry);
        ui::pressesThroughClicks(discard);
    }

    QHBoxLayout* m_line;
};

// --- BubbleRow -------------------------------------------------------------------

BubbleRow::BubbleRow(const ChatEntry& entry, const BubbleContext& context, QWidget* parent) : QWidget(parent)
{
    // Only what most bubbles show is made here; the assistant's label, the
    // translation and the line under a group come with the first item that
    // shows them (every widget made costs its style on the first frame).
    setObjectName(QStringLiteral("bubbleRow"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    m_slot = new QWidget(this);
    m_slot->setFixedWidth(kSlot);
    auto* slotCol = new QVBoxLayout(m_slot);
    // The stretch pushes the avatar down and the margin stops it 20 pixels above the bottom, which
    // keeps it beside the bubble rather than the time line under it.
    slotCol->setContentsMargins(0, 0, 0, 20);
    slotCol->addStretch(1);
    m_avatar = new RoomAvatar(QString(), false, 0, 28, m_slot);
    slotCol->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_column = new QWidget(this);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(4);
    m_frame = new BubbleFrame(m_column);
    m_frameLayout = new QVBoxLayout(m_frame);
    m_frameLayout->setContentsMargins(kPadH, kPadV, kPadH, kPadV);
    m_frameLayout->setSpacing(6);
    m_text = new LinkText(QString(), m_frame);
    m_text->setObjectName(QStringLiteral("messageText"));
    m_text->setTextFont(theme::font(14.5));
    m_text->setLineHeight(1.45);
    m_frameLayout->addWidget(m_text);
    m_columnLayout->addWidget(m_frame);
    // A new row is filled by the same path as a reused one, so the parts built above carry no
    // content yet.
    bind(entry, context);
}

// Called by bind when the first assistant message that opens a group arrives; after that the label
// is only shown or hidden.
void BubbleRow::makeAiLabel()
{
    m_aiLabel = new QWidget(m_column);
    m_aiLabel->setObjectName(QStringLiteral("aiLabel"));
    auto* ai = new QHBoxLayout(m_aiLabel);
    ai->setContentsMargins(4, 0, 4, 0);
    ai->setSpacing(4);
    ai->addWidget(new IconView(icons::firstOf({"auto_awesome", "star"}), 14, QStringLiteral("primary"), m_aiLabel));
    m_aiText = TextView::line(QString(), m_aiLabel);
    m_aiText->setObjectName(QStringLiteral("aiText"));
    m_aiText->setTextFont(theme::font(12, 600));
    m_aiText->setRole(QStringLiteral("primary"));
    ai->addWidget(m_aiText);
    m_columnLayout->insertWidget(0, m_aiLabel);
    // Read first, as it is drawn: above the picture and the bubble.
    m_aiLabel->lower();
}

// The row may have shown another message before, so each optional part is set in both directions:
// shown and filled when needed, hidden when not.
void BubbleRow::bind(const ChatEntry& entry, const BubbleContext& context)
{
    m_entry = entry;
    m_api = context.api;
    const models::ChatMessage& m = entry.message;
    const Side side = sideOf(m);
    const bool start = side != Side::staff;
    const Look look = lookOf(side);
    const L10n texts = L10n::of(this);

    // Which side: the row's items in order, the sender's side first.
    while (m_row->count() > 0)
        m_row->takeAt(0); // widgets stay, their items go
    if (start) {
        m_row->addWidget(m_slot, 0, Qt::AlignBottom);
        m_row->addWidget(m_column, 0);
        m_row->addStretch(1);
    } else {
        // The stretch comes first and pushes the column to the end side. The slot is left out of
        // the row here and hidden below.
        m_row->addStretch(1);
        m_row->addWidget(m_column, 0);
    }
    m_slot->setVisible(start);
    // A new group stands 8 pixels from the row above, and bubbles inside a group 2.
    m_row->setContentsMargins(0, entry.first ? 8 : 2, 0, 0);
    const bool shared = context.chat.guestId.isEmpty();
    m_avatar->setRoom(context.chat.room, shared, context.chat.monitorId);
    // The avatar stands only by a group's last bubble. The slot keeps its fixed width without it,
    // so the bubbles of a group stay in line.
    m_avatar->setVisible(start && entry.last);
    // Qt's layouts mirror left and right in right-to-left, so these two mean the start and the end
    // side.
    const Qt::Alignment align = start ? Qt::AlignLeft : Qt::AlignRight;

    const bool aiLabel = side == Side::ai && entry.first;
    if (aiLabel && !m_aiLabel)
        makeAiLabel();
    if (m_aiLabel) {
        m_aiLabel->setVisible(aiLabel);
        m_aiText->setText(texts.t(QStringLiteral("ai_assistant")));
        m_columnLayout->setAlignment(m_aiLabel, align);
    }

    const models::Attachment attachment = models::Attachment::of(m.file);
    const bool hasFile = !m.file.isEmpty();
    const bool isImage = hasFile && attachment.isImage();
    if (isImage && context.api) {
        if (!m_image) {
            m_image = new ImageAttachment(*context.api, attachment, {attachment}, m_column);
            // Placed directly before the bubble, and makeAiLabel inserts at 0, so the order label,
            // picture, bubble holds whichever is made first.
            m_columnLayout->insertWidget(m_columnLayout->indexOf(m_frame), m_image);
            // Read and reached by Tab where it is drawn: above the bubble.
            m_image->stackUnder(m_frame);
        } else {
            m_image->bind(attachment, {attachment});
        }
        m_image->show();
        m_columnLayout->setAlignment(m_image, align);
    } else if (m_image) {
        m_image->hide();
    }

    const chat_entries::BubbleTexts t = chat_entries::bubbleTexts(m, context.showOriginal);
    const bool fileTile = hasFile && !isImage && context.api;
    // A picture without text has no bubble at all, because it stands outside the frame. A file
    // tile sits inside and needs one.
    const bool showBubble = !t.main.isEmpty() || fileTile;
    m_frame->setVisible(showBubble);
    m_frame->setMaxWidth(context.maxWidth);
    m_frame->setLook(look, entry.first && start, entry.first && !start);
    m_text->setVisible(!t.main.isEmpty());
    m_text->setText(t.main);
    m_text->setTextColor(look.text);
    m_text->setLinkColor(look.link);
    m_text->setTextDirection(attachments_view::textDirectionOf(t.main));
    if (fileTile) {
        if (!m_file) {
            m_file = new FileAttachment(*context.api, attachment, look.text, m_frame);
            // The text is at 0, so the file always lands right under it; a translation made
            // earlier moves down by one.
            m_frameLayout->insertWidget(1, m_file);
        } else {
            m_file->bind(attachment, look.text);
        }
        m_file->show();
    } else if (m_file) {
        m_file->hide();
    }
    if (!t.second.isEmpty() && !m_translated) {
        m_translated = new TranslatedBlock(m_frame);
        m_frameLayout->addWidget(m_translated);
    }
    if (m_translated)
        m_translated->setVisible(!t.second.isEmpty());
    // The block exists by now: the step above made it if this is the first message with a second
    // text.
    if (!t.second.isEmpty())
        m_translated->set(texts.t(t.labelKey), t.second, look.text, look.link);
    // Has to come after the parts are shown or hidden, since the frame's width counts only those
    // that are not hidden.
    m_frame->setContent(m_text, m_file, m_translated);
    m_columnLayout->setAlignment(m_frame, align);

    const bool failed = m.state == models::SendState::failed;
    // A failed message in the middle of a group gets the line as well, or there would be no place
    // to send it again.
    const bool meta = entry.last || failed;
    if (meta && !m_meta) {
        m_meta = new MetaLine(m_column);
        m_columnLayout->addWidget(m_meta);
    }
    if (m_meta) {
        m_meta->setVisible(meta);
        if (meta)
            m_meta->set(entry, context, this);
        m_columnLayout->setAlignment(m_meta, align);
    }
    updateGeometry();
}

// The getters report what the current message shows: a part left over from an earlier one is
// hidden and gives null. isVisibleTo ignores whether the row itself is on screen, but counts a
// hidden frame around the text.
LinkText* BubbleRow::mainText() const { return m_frame->isVisibleTo(this) && m_text->isVisibleTo(this) ? m_text : nullptr; }
ImageAttachment* BubbleRow::image() const { return m_image && m_image->isVisibleTo(this) ? m_image : nullptr; }
FileAttachment* BubbleRow::file() const { return m_file && m_file->isVisibleTo(this) ? m_file : nullptr; }
QWidget* BubbleRow::bubble() const { return m_frame->isVisibleTo(this) ? m_frame : nullptr; }
RoomAvatar* BubbleRow::avatar() const { return m_avatar->isVisibleTo(this) ? m_avatar : nullptr; }
QWidget* BubbleRow::aiLabel() const { return m_aiLabel && m_aiLabel->isVisibleTo(this) ? m_aiLabel : nullptr; }
QString BubbleRow::secondText() const
{
    return m_translated && m_translated->isVisibleTo(this) ? m_translated->text->text() : QString();
}
QString BubbleRow::metaText() const { return m_meta && m_meta->isVisibleTo(this) ? m_meta->time->text() : QString(); }
QPushButton* BubbleRow::retryButton() const
{
    // The line can exist without its buttons, which come with the first failure, so both pointers
    // are tested.
    return m_meta && m_meta->retry && m_meta->retry->isVisibleTo(this) ? m_meta->retry : nullptr;
}
QPushButton* BubbleRow::discardButton() const
{
    return m_meta && m_meta->discard && m_meta->discard->isVisibleTo(this) ? m_meta->discard : nullptr;
}
QString BubbleRow::stateIcon() const
{
    return m_meta && m_meta->isVisibleTo(this) && m_meta->state->isVisibleTo(this) ? m_meta->state->icon() : QString();
}

// --- DayRow ------------------------------------------------------------------------

DayRow::DayRow(models::Time at, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dayRow"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height depends on the font alone, so it can be fixed before the label is set.
    setFixedHeight(sizeHint().height());
    bind(at);
}

void DayRow::bind(models::Time at)
{
    m_at = at;
    // The label is worked out here and not while painting, so a change of language shows after the
    // next bind.
    m_label = format::dayLabel(format::contextOf(this), at);
    setAccessibleName(m_label);
    update();
}

QSize DayRow::sizeHint() const { return {200, 12 + QFontMetrics(theme::font(11.5, 600)).height() + 12}; }

void DayRow::paintEvent(QPaintEvent*)
{
    const ChatColors& cc = ThemeX::cc();
    QPainter p(this);
    const QFont font = theme::font(11.5, 600);
    // The 24 leaves 12 pixels on each side of the text. In a row 400 wide with a text of 76, the
    // block takes 100, and the lines run from 0 to 150 and from 250 to 400.
    const int textWidth = QFontMetrics(font).horizontalAdvance(m_label) + 24;
    const int mid = height() / 2;
    const int left = (width() - textWidth) / 2;
    // In a row narrower than the text, left is negative and the lines shrink to nothing.
    p.fillRect(QRect(0, mid, std::max(0, left), 1), cc.hairline);
    p.fillRect(QRect(left + textWidth, mid, std::max(0, width() - left - textWidth), 1), cc.hairline);
    p.setFont(font);
    p.setPen(cc.textMuted);
    p.drawText(QRect(left, 0, textWidth, height()), Qt::AlignCenter, m_label);
}

OlderRow::OlderRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("olderRow"));
    m_spinner = new Spinner(20, 2.0, this);
    setLoading(false);
}

void OlderRow::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    m_spinner->setVisible(loading);
    // Without loading the row takes no height. With it, 32 leaves 6 above and below the spinner of
    // 20.
    setFixedHeight(loading ? 32 : 0);
    m_spinner->move((width() - m_spinner->width()) / 2, 6);
}

void OlderRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout holds the spinner, so it is centred again by hand when the width changes.
    m_spinner->move((width() - m_spinner->width()) / 2, 6);
}

} // namespace chat_view
