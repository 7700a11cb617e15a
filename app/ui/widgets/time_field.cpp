#include "ui/widgets/time_field.h"

#include "l10n/l10n.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/modal.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

TimeField::TimeField(const QString& label, QString value, std::function<void(QString)> onChanged, QWidget* parent)
    : FormField(label, std::nullopt, 1, parent), m_value(std::move(value)), m_onChanged(std::move(onChanged))
{
    m_display = new QLineEdit(this);
    m_display->setObjectName(QStringLiteral("timeDisplay"));
    m_display->setReadOnly(true);
    m_display->setCursor(Qt::PointingHandCursor);
    m_display->installEventFilter(this);
    m_end = new QToolButton(m_display);
    m_end->setObjectName(QStringLiteral("timeEnd"));
    m_end->setCursor(Qt::PointingHandCursor);
    m_end->setIconSize(QSize(18, 18));
    m_end->setFixedSize(30, 30);
    auto* inner = new QHBoxLayout(m_display);
    inner->setContentsMargins(0, 0, 6, 0);
    inner->addStretch(1);
    inner->addWidget(m_end);
    connect(m_end, &QToolButton::clicked, this, [this] {
        if (m_value.isEmpty()) {
            openPicker();
            return;
        }
        if (m_onChanged)
            m_onChanged(QString());
    });
    setControl(m_display);
    refresh();
    connect(&theme::Manager::I(), &theme::Manager::changed, this, [this] { refresh(); });
}

void TimeField::setValue(const QString& value)
{
    m_value = value;
    refresh();
}

void TimeField::refresh()
{
    // Room for the end button on its side, whichever way the text runs.
    if (layoutDirection() == Qt::RightToLeft)
        m_display->setTextMargins(32, 0, 0, 0);
    else
        m_display->setTextMargins(0, 0, 32, 0);
    m_display->setText(m_value.isEmpty() ? QStringLiteral("\u2014") : m_value);
    const L10n texts = L10n::of(this);
    const bool has = !m_value.isEmpty();
    m_end->setIcon(icons::icon(has ? QStringLiteral("close") : QStringLiteral("schedule"), ThemeX::cc().textBody, 18));
    const QString tip = texts.t(has ? QStringLiteral("clear") : QStringLiteral("choose_time"));
    m_end->setToolTip(tip);
    m_end->setAccessibleName(tip);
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
    edit->setAccessibleName(label());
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

bool TimeField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_display && isActivation(event)) {
        openPicker();
        return true;
    }
    return FormField::eventFilter(watched, event);
}
