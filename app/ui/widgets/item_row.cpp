#include "ui/widgets/item_row.h"

#include "ui/theme.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/text_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

ItemRow::ItemRow(const QString& icon, const QString& role, bool arrow, QWidget* parent, bool dangerTitle)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // A button will not shrink below its full width; a row's line wraps
    // instead, or a long one in another language would widen the whole card.
    // Its height is the one its texts take at its width: a fixed one would
    // stop at the height of one line of them (the size hint knows no width).
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(14);
    m_icon = new IconView(icon, 22, role, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    m_title = TextView::line({}, this);
    m_title->setTextFont(theme::font(14.5, 500));
    m_titleRole = role == u"danger" && dangerTitle ? role : QStringLiteral("textStrong");
    m_title->setRole(m_titleRole);
    texts->addWidget(m_title);
    m_body = new TextView({}, this);
    m_body->setTextFont(theme::font(12.5));
    m_body->setRole(QStringLiteral("textMuted"));
    m_body->setMaxLines(2);
    texts->addWidget(m_body);
    row->addLayout(texts, 1);
    if (arrow) {
        m_arrow = new IconView(QStringLiteral("chevron_right"), 20, QStringLiteral("textMuted"), this);
        row->addWidget(m_arrow, 0, Qt::AlignVCenter);
    }
}

void ItemRow::setTexts(const QString& title, const QString& body)
{
    m_title->setText(title);
    m_body->setText(body);
    m_body->setVisible(!body.isEmpty());
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(body);
}

QString ItemRow::bodyText() const { return m_body->text(); }

QSize ItemRow::sizeHint() const { return layout()->sizeHint(); }

QSize ItemRow::minimumSizeHint() const { return layout()->minimumSize(); }

void ItemRow::paintEvent(QPaintEvent*)
{
    if (!(underMouse() || hasFocus() || isDown()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? ThemeX::cc().hairline : ThemeX::cc().subtleFill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace ui
