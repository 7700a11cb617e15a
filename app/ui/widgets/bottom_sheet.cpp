/*
 * Builds modal sheets that offer a list of actions and hand back the code of the chosen one. Each
 * action becomes a self-painted row in a column under an optional title and subtitle. The column
 * goes into a modal frame, and only then are the rows tied to it, so that a click finishes the
 * frame with that row's code. The awaiting form opens the same sheet, suspends on the frame's
 * result and turns it into a string. Rows mirror their painting by hand for right-to-left layouts.
 */
#include "ui/widgets/bottom_sheet.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace ui {
namespace {

// One row of an action sheet: icon, label (with a line under it), optional
// tick or switch; keyboard reachable. A row with a switch asks as the switch
// does: choosing it answers the code, and the caller flips what it shows.
class SheetRow final : public AskingButton {
public:
    // The Switch face applies only to a checkable row. An action without switchOn leaves the row
    // uncheckable, and assistive technology then meets a plain button with Press.
    SheetRow(const SheetAction& action, QWidget* parent) : AskingButton(Face::Switch, parent), m_action(action)
    {
        setObjectName(QStringLiteral("sheetAction_") + action.code);
        setText(action.label);
        setAccessibleName(action.label);
        setAccessibleDescription(action.subtitle);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(rowHeight());
        // Makes Qt repaint the row when the pointer enters or leaves, which the hover ground
        // depends on.
        setAttribute(Qt::WA_Hover);
        if (action.switchOn) {
            // The row is the control: the switch only shows its position.
            setCheckable(true);
            // Must follow setCheckable, since Qt ignores setChecked on a button that is not
            // checkable.
            setChecked(*action.switchOn);
            m_switch = new Switch(this);
            m_switch->setObjectName(QStringLiteral("sheetSwitch_") + action.code);
            m_switch->setOn(*action.switchOn);
            m_switch->setFocusPolicy(Qt::NoFocus);
            // Together with the lack of focus, this lets clicks and keys land on the row, so there
            // is one control to work and one answer.
            m_switch->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_switch->setAccessibleName(action.label);
        }
    }
    // Measures the label alone; a long subtitle does not widen the row and is elided when painted.
    // A label 100 wide asks for 196, or 248 with a switch.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(theme::font(15, 500));
        return {fm.horizontalAdvance(m_action.label) + 96 + (m_switch ? 52 : 0), rowHeight()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        AskingButton::resizeEvent(event);
        if (!m_switch)
            return;
        // The row has no layout, so the switch is placed here: 20 from the trailing edge, made of
        // the ground's inset of 8 and 12 within it.
        const QSize s = m_switch->sizeHint();
        const int x = layoutDirection() == Qt::RightToLeft ? 8 + 12 : width() - 8 - 12 - s.width();
        m_switch->setGeometry(x, (height() - s.height()) / 2, s.width(), s.height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        const QRectF r = QRectF(rect()).adjusted(8, 2, -8, -2);
        paintRowGround(p, *this, r);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QColor fg = m_action.danger ? cc.danger : cc.textStrong;
        const QColor iconColor = m_action.danger ? cc.danger : cc.textBody;
        // x is the leading edge of what is still to be drawn, and it moves inward past the icon.
        // In a row 400 wide it starts at 22 and goes to 58 after an icon; right to left, it goes
        // from 378 to 342.
        double x = rtl ? r.right() - 14 : r.left() + 14;
        if (!m_action.icon.isEmpty()) {
            const QRectF ir(rtl ? x - 22 : x, r.center().y() - 11, 22, 22);
            icons::paint(p, m_action.icon, iconColor, ir);
            x = rtl ? x - 22 - 14 : x + 22 + 14;
        }
        // Room kept free at the trailing end. With a switch the text stops 8 short of it; with a
        // tick 34 is kept, which leaves 4 before the 20 wide tick.
        const double tickSpace = m_switch ? 8 + 12 + m_switch->width() : m_action.checked ? 34 : 8;
        QRectF tr = rtl ? QRectF(r.left() + tickSpace, r.top(), x - r.left() - tickSpace, r.height())
                        : QRectF(x, r.top(), r.right() - x - tickSpace, r.height());
        const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
        p.setFont(theme::font(15, 500));
        p.setPen(fg);
        // Measured with the painter's current font, so the font must be set first.
        const QString text = QFontMetrics(p.font()).elidedText(m_action.label, Qt::ElideRight, int(tr.width()));
        if (m_action.subtitle.isEmpty()) {
            p.drawText(tr, Qt::AlignVCenter | side, text);
        } else {
            // The two lines meet near the middle: of the 58 inside a 62 high row, the label takes
            // the upper 30, aligned to its bottom, and the subtitle the last 27 after a gap of 1.
            const QRectF top(tr.left(), tr.top(), tr.width(), tr.height() / 2 + 1);
            p.drawText(top, Qt::AlignBottom | side, text);
            p.setFont(theme::font(12.5));
            p.setPen(cc.textMuted);
            const QString line = QFontMetrics(p.font()).elidedText(m_action.subtitle, Qt::ElideRight, int(tr.width()));
            p.drawText(QRectF(tr.left(), top.bottom() + 1, tr.width(), tr.height() / 2 - 2), Qt::AlignTop | side, line);
        }
        if (m_action.checked) {
            const QRectF cr(rtl ? r.left() + 10 : r.right() - 30, r.center().y() - 10, 20, 20);
            icons::paint(p, QStringLiteral("check"), ThemeX::cs().primary, cr);
        }
    }

private:
    int rowHeight() const { return m_action.subtitle.isEmpty() ? 52 : 62; }

    // A copy, so the row does not depend on the caller's list after it is built.
    SheetAction m_action;
    // Null unless the action has switchOn; otherwise a child that the row owns.
    Switch* m_switch = nullptr;
};

} // namespace

QLabel* sheetTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sheetTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::font(15, 600, -0.1));
    theme::setColorRole(label, "textStrong");
    label->setContentsMargins(22, 4, 22, 10);
    namesFrame(label);
    return label;
}

// Paints nothing for a row at rest. A pressed row takes the hairline colour even while hovered or
// focused. The painter's state is restored, so the caller can go on drawing with its own pen and
// brush.
void paintRowGround(QPainter& p, const QAbstractButton& row, const QRectF& r)
{
    if (!row.underMouse() && !row.hasFocus() && !row.isDown())
        return;
    const ChatColors& cc = ThemeX::cc();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(row.isDown() ? cc.hairline : cc.subtleFill);
    p.drawRoundedRect(r, 10, 10);
    p.restore();
}

ModalFrame* openSheet(QWidget* context, QWidget* content, int maxWidth)
{
    return ModalFrame::open(context, content, ModalFrame::Kind::Sheet, maxWidth);
}

ModalFrame* openActionSheet(QWidget* context, const QList<SheetAction>& actions, const QString& title)
{
    return openActionSheet(context, actions, SheetHeader{title, {}}, 560);
}

ModalFrame* openActionSheet(QWidget* context, const QList<SheetAction>& actions, const SheetHeader& header,
                            int maxWidth)
{
    const QString& title = header.title;
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("actionSheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(0);
    if (!title.isEmpty()) {
        QLabel* label = sheetTitle(title, content);
        // A subtitle follows closely.
        if (!header.subtitle.isEmpty())
            label->setContentsMargins(22, 4, 22, 2);
        col->addWidget(label);
    }
    if (!header.subtitle.isEmpty()) {
        // The column has no side margins, because the rows paint their own inset; this holder
        // gives the subtitle the same 22 as the title.
        auto* holder = new QWidget(content);
        auto* row = new QVBoxLayout(holder);
        row->setContentsMargins(22, 0, 22, 10);
        TextView* line = TextView::line(header.subtitle, holder);
        line->setObjectName(QStringLiteral("sheetSubtitle"));
        line->setRole(QStringLiteral("textMuted"));
        line->setTextFont(theme::font(12.5));
        row->addWidget(line);
        col->addWidget(holder);
    }
    // Kept in the order of actions, as the loop below pairs rows[i] with actions[i].
    QList<SheetRow*> rows;
    for (const SheetAction& a : actions) {
        auto* row = new SheetRow(a, content);
        col->addWidget(row);
        rows.append(row);
    }
    content->setAccessibleName(title);
    ModalFrame* frame = openSheet(context, content, maxWidth);
    // The code is captured by value: actions is the caller's reference and may be gone by the time
    // a row is clicked.
    for (int i = 0; i < rows.size(); ++i)
        finishOnClick(rows[i], frame, [code = actions[i].code] { return code; });
    // Lets the keyboard work the sheet at once; an empty list has no row to focus.
    if (!rows.isEmpty())
        rows.first()->setFocus(Qt::OtherFocusReason);
    return frame;
}

QCoro::Task<QString> showActionSheet(QWidget* context, QList<SheetAction> actions, QString title)
{
    // Hands on the other overload's task rather than awaiting it: awaiting it
    // here, with the header a temporary among the arguments, corrupted the
    // heap in optimised builds of this compiler (never in the sanitised one).
    return showActionSheet(context, std::move(actions), SheetHeader{std::move(title), {}}, 560);
}

// The list and header are taken by value, so they live in the coroutine's own frame while it is
// suspended.
QCoro::Task<QString> showActionSheet(QWidget* context, QList<SheetAction> actions, SheetHeader header, int maxWidth)
{
    ModalFrame* frame = openActionSheet(context, actions, header, maxWidth);
    // Taken before suspending, and the frame pointer is not used after the wait.
    const Completion<QVariant> result = frame->result();
    const QVariant chosen = co_await result;
    // An invalid result becomes an empty string, so an action needs a non-empty code to be told
    // apart from no choice.
    co_return chosen.isValid() ? chosen.toString() : QString();
}

} // namespace ui
