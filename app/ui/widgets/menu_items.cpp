#include "ui/widgets/menu_items.h"

#include "ui/theme.h"

#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QWidgetAction>

namespace ui {
namespace {

// The padding and corners the style sheet gives the menu's other items.
constexpr int kPadTop = 9, kPadRight = 16, kPadBottom = 9, kPadLeft = 12;
constexpr double kCorner = 8;

class ColoredItem final : public QWidget {
public:
    ColoredItem(QMenu* menu, QAction* action, QString text, QString role)
        : m_menu(menu), m_action(action), m_text(std::move(text)), m_role(std::move(role))
    {
        setObjectName(QStringLiteral("menuItem_") + m_role);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setProperty("tvColorRole", m_role);
        // A screen reader that meets the row itself (under the pointer, in
        // the menu's widgets) hears the item it draws.
        setAccessibleName(m_text);
        // The menu repaints the rows it moves its highlight between; this row
        // is not one it draws, so it follows the highlight itself.
        connect(menu, &QMenu::hovered, this, qOverload<>(&QWidget::update));
        connect(menu, &QMenu::aboutToShow, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(m_menu->font());
        return {kPadLeft + fm.horizontalAdvance(m_text) + kPadRight, kPadTop + fm.height() + kPadBottom};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool active = m_menu && m_menu->activeAction() == m_action;
        if (active) {
            p.setPen(Qt::NoPen);
            p.setBrush(ThemeX::cc().subtleFill);
            p.drawRoundedRect(QRectF(rect()), kCorner, kCorner);
        }
        QColor color = theme::roleColor(m_role);
        if (m_action && !m_action->isEnabled())
            color.setAlphaF(0.38);
        p.setPen(color);
        p.setFont(m_menu->font());
        const QRect text = rect().adjusted(kPadLeft, kPadTop, -kPadRight, -kPadBottom);
        p.drawText(text, int(Qt::AlignVCenter | Qt::AlignLeading) | Qt::TextSingleLine, m_text);
    }

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
    QString m_text;
    QString m_role;
};

} // namespace

QAction* addColoredAction(QMenu* menu, const QString& text, const QString& role)
{
    auto* action = new QWidgetAction(menu);
    action->setText(text);
    action->setDefaultWidget(new ColoredItem(menu, action, text, role));
    menu->addAction(action);
    return action;
}

} // namespace ui
