#include "ui/widgets/time_field.h"

#include "l10n/l10n.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/control_faces.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/tappable_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QLineEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

TimeField::TimeField(const QString& label, QString value, std::function<void(QString)> onChanged, QWidget* parent)
    : FormField(label, std::nullopt, 1, parent), m_value(std::move(value)), m_onChanged(std::move(onChanged))
{
    // Drawn as an input, but not a text one: the time comes from the picker
    // only. A screen reader finds one button, named by the label, the time
    // its description, and the end button as a control of its own.
    m_box = new ui::TappableRow(this);
    m_box->setObjectName(QStringLiteral("timeDisplay"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    ui::pressesThroughClicks(m_box, ui::Inside::Controls);
    auto* line = new QHBoxLayout(m_box);
    line->setSpacing(0);
    m_shown = new QLabel(m_box);
    m_shown->setObjectName(QStringLiteral("timeShown"));
    m_shown->setTextFormat(Qt::PlainText);
    // One pixel low, where an input sets its text in the same height.
    m_shown->setContentsMargins(0, 1, 0, 0);
    m_shown->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    theme::setColorRole(m_shown, "textStrong");
    line->addWidget(m_shown, 1);
    m_end = new QToolButton(m_box);
    m_end->setObjectName(QStringLiteral("timeEnd"));
    m_end->setCursor(Qt::PointingHandCursor);
    m_end->setIconSize(QSize(18, 18));
    m_end->setFixedSize(30, 30);
    line->addWidget(m_end);
    connect(m_box, &QAbstractButton::clicked, this, &TimeField::openPicker);
    connect(m_end, &QToolButton::clicked, this, [this] {
        if (m_value.isEmpty()) {
            openPicker();
            return;
        }
        if (m_onChanged)
            m_onChanged(QString());
    });
    setControl(m_box);
    refresh();
    connect(&theme::Manager::I(), &theme::Manager::changed, this, [this] { refresh(); });
}

void TimeField::setValue(const QString& value)
{
    m_value = value;
    refresh();
}

QString TimeField::shownText() const { return m_shown->text(); }

void TimeField::setName(const QString& name)
{
    m_box->setAccessibleName(name);
    refresh();
}

void TimeField::refresh()
{
    const ChatColors& cc = ThemeX::cc();
    // An input's look (theme_style.cpp): filled, a 1 px stroke, 8 px
    // corners, a 2 px border in the primary colour with the focus. The
    // border is drawn inside the margins, so the time does not move.
    m_box->setStyleSheet(QStringLiteral("#timeDisplay { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                        " #timeDisplay:focus { border: 2px solid %3; }")
                             .arg(theme::css(cc.inputFill), theme::css(cc.fieldStroke), theme::css(ThemeX::cs().primary)));
    // The time where an input's text starts, the end button 6 px from the
    // other side, whichever way the text runs (a layout mirrors its items,
    // not its margins).
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_box->layout()->setContentsMargins(rtl ? 6 : 15, 6, rtl ? 15 : 6, 7);
    m_shown->setText(m_value.isEmpty() ? QStringLiteral("\u2014") : m_value);
    m_box->setAccessibleDescription(m_value);
    const L10n texts = L10n::of(this);
    const bool has = !m_value.isEmpty();
    m_end->setIcon(icons::icon(has ? QStringLiteral("close") : QStringLiteral("schedule"), cc.textBody, 18));
    const QString tip = texts.t(has ? QStringLiteral("clear") : QStringLiteral("choose_time"));
    // Every time field has one: it says whose it is.
    ui::nameWhich(m_end, tip, m_box->accessibleName());
    m_end->setToolTip(tip);
}

QTime TimeField::pickerStart(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return QTime(12, 0);
    bool okH = false, okM = false;
    int h = parts[0].trimmed().toInt(&okH);
    int m = parts[1].trimmed().toInt(&okM);
    // An hour or minute that is no number, or out of range, falls back.
    if (!okH || h < 0 || h > 23)
        h = 12;
    if (!okM || m < 0 || m > 59)
        m = 0;
    return QTime(h, m);
}

QString TimeField::format(QTime time) { return time.toString(QStringLiteral("HH:mm")); }

void TimeField::openPicker()
{
    const L10n texts = L10n::of(this);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("timePicker"));
    QVBoxLayout* col = ui::dialogColumn(content, 16);
    col->addWidget(ui::dialogTitle(label(), content));
    auto* edit = new QTimeEdit(pickerStart(m_value), content);
    edit->setObjectName(QStringLiteral("timeEdit"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setFont(theme::font(28, 600));
    edit->setAlignment(Qt::AlignCenter);
    // Named as the field is (the page may name it more fully than its label).
    edit->setAccessibleName(m_box->accessibleName());
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    col->addWidget(edit);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    auto* cancel = new QPushButton(texts.t(QStringLiteral("cancel")), content);
    cancel->setObjectName(QStringLiteral("timeCancel"));
    theme::setKind(cancel, "text");
    auto* ok = new QPushButton(texts.t(QStringLiteral("done")), content);
    ok->setObjectName(QStringLiteral("timeOk"));
    ok->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(ok);
    col->addLayout(actions);
    ui::ModalFrame* frame = ui::ModalFrame::open(this, content, ui::ModalFrame::Kind::Dialog, 320);
    ui::finishOnClick(cancel, frame);
    ui::finishOnClick(ok, frame, [edit] { return format(edit->time()); });
    // The time's own text field passes its focus on to the time: as a stop
    // of its own, Tab from the minutes would land there and come back to
    // the time, never reaching the buttons. Clicks on it still focus the time.
    if (auto* text = edit->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The policy reaches the time through the focus proxy too: the time
        // keeps its own.
        const Qt::FocusPolicy policy = edit->focusPolicy();
        text->setFocusPolicy(Qt::NoFocus);
        edit->setFocusPolicy(policy);
        // Return and Enter confirm the time on show (the time reads what was
        // typed first), as Done does.
        connect(text, &QLineEdit::returnPressed, ok, &QPushButton::click);
    }
    QPointer<TimeField> self(this);
    frame->result().then([self](const QVariant& v) {
        if (self && v.isValid() && self->m_onChanged)
            self->m_onChanged(v.toString());
    });
    edit->setFocus(Qt::OtherFocusReason);
}

void TimeField::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        refresh();
    FormField::changeEvent(event);
}
