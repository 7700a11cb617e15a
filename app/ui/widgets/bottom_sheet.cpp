#include "ui/widgets/bottom_sheet.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace ui {
namespace {

// One row of an action sheet: icon, label, optional tick; keyboard reachable.
class SheetRow final : public QAbstractButton {
public:
    SheetRow(const SheetAction& action, QWidget* parent) : QAbstractButton(parent), m_action(action)
    {
        setObjectName(QStringLiteral("sheetAction_") + action.code);
        setText(action.label);
        setAccessibleName(action.label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(52);
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(theme::font(15, 500));
        return {fm.horizontalAdvance(m_action.label) + 96, 52};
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
        double x = rtl ? r.right() - 14 : r.left() + 14;
        if (!m_action.icon.isEmpty()) {
            const QRectF ir(rtl ? x - 22 : x, r.center().y() - 11, 22, 22);
            icons::paint(p, m_action.icon, iconColor, ir);
            x = rtl ? x - 22 - 14 : x + 22 + 14;
        }
        const double tickSpace = m_action.checked ? 34 : 8;
        QRectF tr = rtl ? QRectF(r.left() + tickSpace, r.top(), x - r.left() - tickSpace, r.height())
                        : QRectF(x, r.top(), r.right() - x - tickSpace, r.height());
        p.setFont(theme::font(15, 500));
        p.setPen(fg);
        const QString text = QFontMetrics(p.font()).elidedText(m_action.label, Qt::ElideRight, int(tr.width()));
        p.drawText(tr, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text);
        if (m_action.checked) {
            const QRectF cr(rtl ? r.left() + 10 : r.right() - 30, r.center().y() - 10, 20, 20);
            icons::paint(p, QStringLiteral("check"), ThemeX::cs().primary, cr);
        }
    }

private:
    SheetAction m_action;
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
    return label;
}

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
    QList<SheetRow*> rows;
    for (const SheetAction& a : actions) {
        auto* row = new SheetRow(a, content);
        col->addWidget(row);
        rows.append(row);
    }
    content->setAccessibleName(title);
    ModalFrame* frame = openSheet(context, content, maxWidth);
    for (int i = 0; i < rows.size(); ++i)
        finishOnClick(rows[i], frame, [code = actions[i].code] { return code; });
    if (!rows.isEmpty())
        rows.first()->setFocus(Qt::OtherFocusReason);
    return frame;
}

QCoro::Task<QString> showActionSheet(QWidget* context, QList<SheetAction> actions, QString title)
{
    co_return co_await showActionSheet(context, std::move(actions), SheetHeader{std::move(title), {}}, 560);
}

QCoro::Task<QString> showActionSheet(QWidget* context, QList<SheetAction> actions, SheetHeader header, int maxWidth)
{
    ModalFrame* frame = openActionSheet(context, actions, header, maxWidth);
    const Completion<QVariant> result = frame->result();
    const QVariant chosen = co_await result;
    co_return chosen.isValid() ? chosen.toString() : QString();
}

} // namespace ui
