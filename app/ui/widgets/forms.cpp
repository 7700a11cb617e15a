#include "ui/widgets/forms.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/image_source.h"
#include "ui/widgets/modal.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace forms {
namespace {

FilePicker& picker()
{
    static FilePicker fn;
    return fn;
}

QCoro::Task<std::optional<QList<files::PickedFile>>> dialogPicker(QWidget* context, QStringList extensions,
                                                                   bool multiple)
{
    QWidget* window = context ? context->window() : nullptr;
    auto* dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QStringList patterns;
    for (const QString& e : extensions)
        patterns << QStringLiteral("*.") + e;
    dialog->setNameFilter(QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' '))));
    ui::Completion<std::optional<QStringList>> chosen;
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [chosen](const QStringList& files) { chosen.complete(files); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [chosen] { chosen.complete(std::nullopt); });
    QObject::connect(dialog, &QObject::destroyed, [chosen] { chosen.complete(std::nullopt); });
    dialog->open(); // window-modal, no nested event loop
    const std::optional<QStringList> paths = co_await chosen;
    if (!paths || paths->isEmpty())
        co_return std::nullopt;
    QList<files::PickedFile> out;
    for (const QString& path : *paths) {
        const QFileInfo info(path);
        out.append({path, info.fileName(), info.exists() ? std::optional<qint64>(info.size()) : std::nullopt});
    }
    co_return out;
}

} // namespace

QString priceText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == std::round(value))
        return value == 0 ? QStringLiteral("0") : QString::number(value, 'f', 0);
    char buf[64];
    // The shortest text that reads back as the same double, without an exponent.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString::number(value, 'f', 2);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

std::optional<double> parsePrice(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return 0.0;
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // "1e999" reads as infinity: no price.
    if (!ok || !std::isfinite(v) || v < 0)
        return std::nullopt;
    return v == 0 ? 0.0 : v;
}

void setFilePicker(FilePicker fn) { picker() = std::move(fn); }

QCoro::Task<std::optional<QList<UploadFile>>> pickImages(QWidget* context, bool multiple)
{
    QPointer<QWidget> view(context);
    const QStringList extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("gif")};
    // Plain statements around co_await: GCC 12 mishandles temporaries of a
    // co_await inside a conditional expression.
    std::optional<QList<files::PickedFile>> chosen;
    if (picker()) {
        FilePicker pick = picker();
        chosen = co_await pick(context, extensions, multiple);
    } else {
        chosen = co_await dialogPicker(context, extensions, multiple);
    }
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    QList<UploadFile> out;
    for (const files::PickedFile& f : *chosen) {
        const std::optional<QByteArray> bytes = co_await files::readPickedFile(f, files::kMaxImageBytes);
        if (!bytes) {
            if (view)
                common::showSnack(view, L10n::of(view).t(QStringLiteral("err_file_too_large")), true);
            continue;
        }
        out.append(UploadFile{f.name, *bytes});
    }
    if (out.isEmpty())
        co_return std::nullopt;
    co_return out;
}

} // namespace forms

// ---------------------------------------------------------------------------

FormField::FormField(const QString& label, std::optional<QString> hint, int hintLines, QWidget* parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(theme::font(12.5, 600));
    theme::setColorRole(m_label, "textBody");
    m_column->addWidget(m_label);
    m_hint = new QLabel(hint.value_or(QString()), this);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setFont(theme::font(12));
    theme::setColorRole(m_hint, "textMuted");
    m_hint->setMaximumHeight(QFontMetrics(m_hint->font()).lineSpacing() * hintLines + 2);
    m_hint->setVisible(hint.has_value() && !hint->isEmpty());
    m_column->addWidget(m_hint);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(theme::font(12));
    theme::setColorRole(m_error, "danger");
    m_error->hide();
    m_column->addWidget(m_error);
}

void FormField::setControl(QWidget* control)
{
    m_column->insertWidget(1, control);
    control->setAccessibleName(m_label->text());
    if (!m_hint->text().isEmpty())
        control->setAccessibleDescription(m_hint->text());
    m_label->setBuddy(control);
}

void FormField::setError(const QString& error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

QString FormField::label() const { return m_label->text(); }

// ---------------------------------------------------------------------------

FormColumn::FormColumn(const QList<QWidget*>& rows, int gap, QWidget* parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(gap);
    for (QWidget* r : rows)
        addRow(r);
}

void FormColumn::addRow(QWidget* row) { m_column->addWidget(row); }

// ---------------------------------------------------------------------------

ChoiceField::ChoiceField(const QString& label, std::optional<QString> hint, std::optional<QString> value, Items items,
                         std::function<void(QString)> onChanged, QWidget* parent)
    : FormField(label, std::move(hint), 4, parent), m_items(std::move(items)), m_onChanged(std::move(onChanged))
{
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("choiceCombo"));
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(8);
    m_combo->view()->setTextElideMode(Qt::ElideRight);
    for (const auto& [v, text] : m_items)
        m_combo->addItem(text, v);
    setControl(m_combo);
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (m_settingValue || index < 0 || index >= int(m_items.size()))
            return;
        if (m_onChanged)
            m_onChanged(m_items[index].first);
    });
    setValue(std::move(value));
}

void ChoiceField::setValue(std::optional<QString> value)
{
    m_settingValue = true;
    int index = -1;
    if (value)
        for (int i = 0; i < int(m_items.size()); ++i)
            if (m_items[i].first == *value)
                index = i;
    m_combo->setCurrentIndex(index);
    m_settingValue = false;
}

std::optional<QString> ChoiceField::shownValue() const
{
    const int i = m_combo->currentIndex();
    if (i < 0 || i >= int(m_items.size()))
        return std::nullopt;
    return m_items[i].first;
}

// ---------------------------------------------------------------------------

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
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(24, 22, 20, 16);
    col->setSpacing(16);
    auto* title = new QLabel(label(), content);
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme::font(19, 700, -0.3));
    theme::setColorRole(title, "textStrong");
    col->addWidget(title);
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
    QPointer<ui::ModalFrame> guard(frame);
    connect(cancel, &QPushButton::clicked, frame, [guard] {
        if (guard)
            guard->finish();
    });
    connect(ok, &QPushButton::clicked, frame, [guard, edit] {
        if (guard)
            guard->finish(format(edit->time()));
    });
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
    if (watched == m_display) {
        if (event->type() == QEvent::MouseButtonRelease) {
            openPicker();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                openPicker();
                return true;
            }
        }
    }
    return FormField::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

namespace {

// A chip of the room dialog: a pill that can be chosen.
class RoomChip final : public QAbstractButton {
public:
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
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(isChecked() ? cc.chipSelectedEdge : cc.hairline, 1));
        p.setBrush(isChecked() ? cc.chipSelectedBg : cc.cardBg);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        if (hasFocus()) {
            QColor ring = ThemeX::cs().primary;
            ring.setAlphaF(0.5);
            p.setPen(QPen(ring, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() / 2 - 1, r.height() / 2 - 1);
        }
        QRectF tr = r.adjusted(14, 0, -14, 0);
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
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("roomChipsBox"));
    m_box->setFocusPolicy(Qt::StrongFocus);
    m_box->setCursor(Qt::PointingHandCursor);
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->installEventFilter(this);
    m_chips = new FlowLayout(m_box, 6, 6);
    m_chips->setContentsMargins(12, 10, 12, 10);
    setControl(m_box);
    refreshChips();
    connect(&theme::Manager::I(), &theme::Manager::changed, this, [this] { refreshChips(); });
}

void RoomChipsField::setSelected(QStringList selected)
{
    m_selected = std::move(selected);
    refreshChips();
}

void RoomChipsField::refreshChips()
{
    const ChatColors& cc = ThemeX::cc();
    m_box->setStyleSheet(QStringLiteral("#roomChipsBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                             .arg(theme::css(cc.inputFill), theme::css(cc.fieldStroke)));
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_selected.isEmpty()) {
        auto* none = new QLabel(L10n::of(this).t(QStringLiteral("rooms_none_chosen")), m_box);
        none->setObjectName(QStringLiteral("roomsNone"));
        none->setTextFormat(Qt::PlainText);
        none->setFont(theme::font(14));
        theme::setColorRole(none, "textMuted");
        m_chips->addWidget(none);
    } else {
        for (const QString& room : m_selected) {
            QLabel* chip = compactChip(room, m_box);
            chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;").arg(theme::css(cc.chipSelectedBg)));
            m_chips->addWidget(chip);
        }
    }
    m_box->setAccessibleDescription(m_selected.join(QStringLiteral(", ")));
}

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
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(24, 22, 20, 16);
    col->setSpacing(14);
    auto* title = new QLabel(label(), content);
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme::font(19, 700, -0.3));
    theme::setColorRole(title, "textStrong");
    col->addWidget(title);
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
            const QSignalBlocker block(c);
            c->setChecked(working->contains(c->text()));
            c->updateGeometry();
        }
    });
    ui::ModalFrame* frame = ui::ModalFrame::open(this, content, ui::ModalFrame::Kind::Dialog, 360);
    QPointer<ui::ModalFrame> guard(frame);
    connect(cancel, &QPushButton::clicked, frame, [guard] {
        if (guard)
            guard->finish();
    });
    const QStringList previous = m_selected;
    connect(done, &QPushButton::clicked, frame, [guard, working, allRooms, previous] {
        if (guard)
            guard->finish(result(allRooms, *working, previous));
    });
    QPointer<RoomChipsField> self(this);
    frame->result().then([self](const QVariant& v) {
        if (self && v.isValid() && self->m_onChanged)
            self->m_onChanged(v.toStringList());
    });
}

bool RoomChipsField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box) {
        if (event->type() == QEvent::MouseButtonRelease) {
            openDialog();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                openDialog();
                return true;
            }
        }
    }
    return FormField::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

namespace {

// A 72 px square with corners of 10: a picture covering it, or a quiet box.
class Thumbnail final : public QWidget {
public:
    explicit Thumbnail(QWidget* parent) : QWidget(parent) { setFixedSize(72, 72); }
    void setImage(const QImage& img)
    {
        m_image = img;
        update();
    }
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        p.setClipPath(clip);
        p.fillRect(rect(), ThemeX::cc().subtleFill);
        if (m_image.isNull())
            return;
        const QSizeF is = m_image.size();
        const double scale = std::max(width() / is.width(), height() / is.height());
        const QSizeF ds = is * scale;
        p.drawImage(QRectF((width() - ds.width()) / 2, (height() - ds.height()) / 2, ds.width(), ds.height()), m_image);
    }

private:
    QImage m_image;
};

class AddTile final : public QAbstractButton {
public:
    explicit AddTile(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(72, 72);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setObjectName(QStringLiteral("addPhotos"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        p.setPen(QPen(hasFocus() ? ThemeX::cs().primary : cc.hairline, 1));
        p.setBrush(underMouse() ? cc.subtleFill : QColor(Qt::transparent));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        icons::paint(p, icons::firstOf({"add_photo_alternate", "image", "add"}), cc.textMuted,
                     QRectF(width() / 2.0 - 13, height() / 2.0 - 13, 26, 26));
    }
};

} // namespace

ImagesField::ImagesField(QStringList existing, QList<UploadFile> picked, std::function<void(QList<UploadFile>)> onPick,
                         std::optional<QString> label, QWidget* parent)
    : QWidget(parent), m_existing(std::move(existing)), m_picked(std::move(picked)), m_onPick(std::move(onPick))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    m_caption = new QLabel(label.value_or(L10n::of(parent).t(QStringLiteral("photos"))), this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(theme::font(12.5));
    theme::setColorRole(m_caption, "textMuted");
    col->addWidget(m_caption);
    m_thumbs = new QWidget(this);
    m_flow = new FlowLayout(m_thumbs, 8, 8);
    col->addWidget(m_thumbs);
    m_note = new QLabel(L10n::of(parent).t(QStringLiteral("photos_replace")), this);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setFont(theme::font(12));
    theme::setColorRole(m_note, "textMuted");
    col->addWidget(m_note);
    rebuild();
}

void ImagesField::setImages(QStringList existing, QList<UploadFile> picked)
{
    m_existing = std::move(existing);
    m_picked = std::move(picked);
    rebuild();
}

int ImagesField::thumbnailCount() const { return m_picked.isEmpty() ? int(m_existing.size()) : int(m_picked.size()); }

bool ImagesField::showsReplaceNote() const { return !m_picked.isEmpty() && !m_existing.isEmpty(); }

void ImagesField::rebuild()
{
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_picked.isEmpty()) {
        for (const UploadFile& f : m_picked) {
            auto* t = new Thumbnail(m_thumbs);
            t->setImage(ui::decodeImage(f.bytes, 200));
            t->setAccessibleName(f.name);
            m_flow->addWidget(t);
        }
    } else {
        ui::ImageSource* source = ui::imageSource();
        for (const QString& ref : m_existing) {
            auto* t = new Thumbnail(m_thumbs);
            t->setAccessibleName(ref);
            m_flow->addWidget(t);
            if (!source)
                continue;
            QPointer<Thumbnail> thumb(t);
            auto load = [](ui::ImageSource* source, QPointer<Thumbnail> thumb, QString ref) -> QCoro::Task<> {
                const QImage img = co_await source->image(ref, 200);
                if (thumb && !img.isNull())
                    thumb->setImage(img); // the quiet box stays when it cannot be had
            };
            async::spawn(load(source, thumb, ref), QStringLiteral("photo field image"));
        }
    }
    auto* add = new AddTile(m_thumbs);
    const QString addText = L10n::of(this).t(QStringLiteral("add_photos"));
    add->setToolTip(addText);
    add->setAccessibleName(addText);
    connect(add, &QAbstractButton::clicked, this, &ImagesField::pick);
    m_flow->addWidget(add);
    m_note->setVisible(showsReplaceNote());
}

void ImagesField::pick()
{
    if (m_picking)
        return;
    m_picking = true;
    QPointer<ImagesField> self(this);
    auto run = [](QPointer<ImagesField> self) -> QCoro::Task<> {
        std::optional<QList<UploadFile>> files;
        std::exception_ptr failure;
        try {
            files = co_await forms::pickImages(self, true);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        self->m_picking = false;
        if (failure) {
            // A file that cannot be read changes nothing; the user hears why.
            common::showSnack(self, common::errorText(self, failure), true);
            co_return;
        }
        if (files && self->m_onPick)
            self->m_onPick(*files);
    };
    async::spawn(run(self), QStringLiteral("pick photos"));
}
