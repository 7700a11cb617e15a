/*
 * Shows the chosen rooms as chips in one pressable box and lets the user change them in a modal
 * dialog. Opening the dialog copies m_selected into a shared working list, which the room chips
 * and the select-all button edit, so the field stays as it was until an answer comes. Done turns
 * that list into the final order with result(); the answer then goes through setSelected, which
 * rebuilds the chips, and on to m_onChanged.
 */
#include "ui/widgets/room_chips_field.h"

#include "l10n/l10n.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/tappable_row.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A chip of the room dialog: a pill that can be chosen.
class RoomChip final : public QAbstractButton {
public:
    // The room's name is also the chip's text, and openDialog reads it back from there to tell
    // which room a chip stands for.
    RoomChip(const QString& room, bool chosen, QWidget* parent) : QAbstractButton(parent)
    {
        setText(room);
        setCheckable(true);
        setChecked(chosen);
        setAccessibleName(room);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("roomChip_") + room);
    }
    // A name 60 px wide asks for 90 px unchosen and 112 chosen. The width depends on the check
    // state, so whoever changes that must call updateGeometry() for the flow to lay the chips out
    // again.
    QSize sizeHint() const override
    {
        // 14 px at each side, and 20 for the tick (16 and a gap) when chosen.
        return {QFontMetrics(theme::font(13, 500)).horizontalAdvance(text()) + (isChecked() ? 52 : 30), 32};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        // Half a pixel in on each side, so that the 1 px outline falls inside the widget instead
        // of being cut at its edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(isChecked() ? cc.chipSelectedEdge : cc.hairline, 1));
        p.setBrush(isChecked() ? cc.chipSelectedBg : cc.cardBg);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        if (hasFocus())
            ui::paintFocusRing(p, r, r.height() / 2, ui::FocusRing::Soft);
        QRectF tr = r.adjusted(14, 0, -14, 0);
        // Painted coordinates are not mirrored by Qt, so the tick is put on the right by hand in
        // right-to-left layouts and the text gives way on that side.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        if (isChecked()) {
            const QRectF ir(rtl ? tr.right() - 16 : tr.left(), r.center().y() - 8, 16, 16);
            icons::paint(p, QStringLiteral("check"), ThemeX::cs().primary, ir);
            if (rtl)
                tr.setRight(tr.right() - 20);
            else
                tr.setLeft(tr.left() + 20);
        }
        p.setFont(theme::font(13, 500));
        p.setPen(isChecked() ? cc.chipSelectedText : cc.textStrong);
        p.drawText(tr, Qt::AlignCenter, text());
    }
};

// A compact chip in the field: the room's name only.
QLabel* compactChip(const QString& room, QWidget* parent)
{
    auto* l = new QLabel(room, parent);
    // A room's name is shown as typed, even if it looks like markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::font(12.5, 600));
    l->setContentsMargins(10, 3, 10, 3);
    l->setProperty("tvKind", QByteArray("roomChip"));
    l->setStyleSheet(QStringLiteral("border-radius: 11px;"));
    theme::setColorRole(l, "chipSelectedText");
    l->setAutoFillBackground(false);
    return l;
}

} // namespace

RoomChipsField::RoomChipsField(const QString& label, const QString& hint, QStringList allRooms, QStringList selected,
                               std::function<void(QStringList)> onChanged, QWidget* parent)
    : FormField(label, hint, 3, parent)
    , m_all(std::move(allRooms))
    , m_selected(std::move(selected))
    , m_onChanged(std::move(onChanged))
{
    m_box = new ui::TappableRow(this);
    m_box->setObjectName(QStringLiteral("roomChipsBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    connect(m_box, &QAbstractButton::clicked, this, &RoomChipsField::openDialog);
    m_chips = new FlowLayout(m_box, 6, 6);
    m_chips->setContentsMargins(12, 10, 12, 10);
    setControl(m_box);
    // Needs both m_box and m_chips, so it comes after they are made.
    refreshChips();
    // The colours are written into the style sheets as values, so a new theme needs the chips
    // built again.
    connect(&theme::Manager::I(), &theme::Manager::changed, this, [this] { refreshChips(); });
}

// Does not call m_onChanged: an owner can set the rooms from its own state without being told of
// its own change.
void RoomChipsField::setSelected(QStringList selected)
{
    m_selected = std::move(selected);
    refreshChips();
}

void RoomChipsField::refreshChips()
{
    const ChatColors& cc = ThemeX::cc();
    // The selector is the object name given in the constructor, which keeps the border off the
    // labels inside the box.
    m_box->setStyleSheet(QStringLiteral("#roomChipsBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                             .arg(theme::css(cc.inputFill), theme::css(cc.fieldStroke)));
    // takeAt hands over the layout item, while the label stays a child of m_box: both have to be
    // deleted, or old chips would remain in the box.
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The field is one control to assistive technology: its chips, or the
    // word that none are chosen, are told as its description.
    QString described = m_selected.join(QStringLiteral(", "));
    if (m_selected.isEmpty()) {
        auto* none = new QLabel(L10n::of(this).t(QStringLiteral("rooms_none_chosen")), m_box);
        described = none->text();
        none->setObjectName(QStringLiteral("roomsNone"));
        none->setTextFormat(Qt::PlainText);
        none->setFont(theme::font(14));
        theme::setColorRole(none, "textMuted");
        m_chips->addWidget(none);
    } else {
        for (const QString& room : m_selected) {
            QLabel* chip = compactChip(room, m_box);
            // Replaces the sheet set in compactChip, so the radius has to be given again.
            chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;").arg(theme::css(cc.chipSelectedBg)));
            m_chips->addWidget(chip);
        }
    }
    m_box->setAccessibleDescription(described);
}

// With all A, B, C, working C, A, X and previous X, B the result is A, C, X: the first loop sorts
// the working rooms and drops X, the second brings X back from previous. B stays out, as a room
// still in all counts as deselected when working lacks it.
QStringList RoomChipsField::result(const QStringList& all, const QStringList& working, const QStringList& previous)
{
    QStringList out;
    for (const QString& r : all)
        if (working.contains(r))
            out << r;
    for (const QString& r : previous)
        if (!all.contains(r) && !out.contains(r))
            out << r;
    return out;
}

QStringList RoomChipsField::toggleAll(const QStringList& all, const QStringList& working)
{
    if (working.size() == all.size())
        return {};
    // Adds what is missing behind the existing choices: all A, B, C with working B gives B, A, C,
    // and a second press then clears it. The order does not matter here, since result() sorts by
    // all.
    QStringList out = working;
    for (const QString& r : all)
        if (!out.contains(r))
            out << r;
    return out;
}

void RoomChipsField::openDialog()
{
    const L10n texts = L10n::of(this);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("roomsDialog"));
    QVBoxLayout* col = ui::dialogColumn(content, 14);
    col->addWidget(ui::dialogTitle(label(), content));
    // Shared by the handlers below, which outlive this call; a copy, so that m_selected is
    // untouched if the dialog is left without an answer.
    auto working = std::make_shared<QStringList>(m_selected);
    QList<RoomChip*> chips;
    if (m_all.isEmpty()) {
        auto* empty = new QLabel(texts.t(QStringLiteral("rooms_empty")), content);
        empty->setTextFormat(Qt::PlainText);
        theme::setColorRole(empty, "textMuted");
        col->addWidget(empty);
    } else {
        auto* wrap = new QWidget(content);
        auto* flow = new FlowLayout(wrap, 8, 8);
        for (const QString& room : m_all) {
            auto* chip = new RoomChip(room, working->contains(room), wrap);
            flow->addWidget(chip);
            chips.append(chip);
            // The check before appending keeps a room from being listed twice. The tick changes
            // the chip's width, hence the new geometry.
            connect(chip, &QAbstractButton::toggled, chip, [working, room, chip](bool on) {
                if (on && !working->contains(room))
                    working->append(room);
                if (!on)
                    working->removeAll(room);
                chip->updateGeometry();
            });
        }
        col->addWidget(wrap);
    }
    auto* actions = new QHBoxLayout();
    auto* all = new QPushButton(texts.t(QStringLiteral("select_all")), content);
    all->setObjectName(QStringLiteral("roomsSelectAll"));
    theme::setKind(all, "text");
    actions->addWidget(all);
    actions->addStretch(1);
    auto* cancel = new QPushButton(texts.t(QStringLiteral("cancel")), content);
    cancel->setObjectName(QStringLiteral("roomsCancel"));
    theme::setKind(cancel, "text");
    auto* done = new QPushButton(texts.t(QStringLiteral("done")), content);
    done->setObjectName(QStringLiteral("roomsDone"));
    actions->addWidget(cancel);
    actions->addWidget(done);
    col->addLayout(actions);
    const QStringList allRooms = m_all;
    connect(all, &QPushButton::clicked, content, [working, chips, allRooms] {
        *working = toggleAll(allRooms, *working);
        for (RoomChip* c : chips) {
            // The working list is already right, so the toggled handler need not run for each
            // chip. That skips its updateGeometry() too, which is why it is called here.
            const QSignalBlocker block(c);
            c->setChecked(working->contains(c->text()));
            c->updateGeometry();
        }
    });
    ui::ModalFrame* frame = ui::ModalFrame::open(this, content, ui::ModalFrame::Kind::Dialog, 360);
    ui::finishOnClick(cancel, frame);
    // The choices as they were on opening: result() takes from them the rooms that are no longer
    // offered.
    const QStringList previous = m_selected;
    ui::finishOnClick(done, frame, [working, allRooms, previous] { return result(allRooms, *working, previous); });
    // The field may be gone before the dialog is answered; an answer without a value changes
    // nothing.
    QPointer<RoomChipsField> self(this);
    frame->result().then([self](const QVariant& v) {
        if (!self || !v.isValid())
            return;
        // The field shows and holds its result at once, whether or not its
        // owner redraws it: the next choice starts from this one.
        const QStringList chosen = v.toStringList();
        // Set before the owner is told, so that selected() already gives the new rooms if the
        // callback asks for them.
        self->setSelected(chosen);
        if (self->m_onChanged)
            self->m_onChanged(chosen);
    });
}
