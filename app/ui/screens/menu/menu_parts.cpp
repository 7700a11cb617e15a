/*
 * Paints the menu's square thumbnails and runs the one-field text dialog. Binding a thumbnail sets
 * its path, starts a coroutine for the picture and moves a small look state from loading to
 * picture or failed, which the paint handler reads. The dialog is one coroutine: it builds the
 * content, opens it in a modal frame and suspends until the frame finishes with a value. An
 * invalid QVariant stands for no answer there.
 */
#include "ui/screens/menu/menu_parts.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/image_source.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/search_field.h"
#include "ui/widgets/text_field.h"

#include <QLabel>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace menu_parts {

Thumb::Thumb(int side, QWidget* parent) : QWidget(parent), m_side(side)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Thumb::bind(const QString& path, bool drink)
{
    bind(path, drink ? QStringLiteral("local_bar") : QStringLiteral("restaurant"), false);
}

void Thumb::bind(const QString& path, const QString& placeholderIcon, bool quietFailure)
{
    // The glyph is compared apart from the path: the return for an unchanged path below would
    // otherwise leave an old glyph on screen.
    if (placeholderIcon != m_icon || quietFailure != m_quietFailure) {
        m_icon = placeholderIcon;
        m_quietFailure = quietFailure;
        update();
    }
    // Rebinding the same path keeps its picture, its running load or its failure, so a list redraw
    // neither flickers nor asks again.
    if (path == m_path && m_look != Look::Icon)
        return;
    m_path = path;
    m_image = QImage();
    // Raised before the empty-path return too, so clearing a thumbnail also drops a load in
    // flight. If path A took ticket 1 and B then took 2, A's late picture finds 1 != 2 and is
    // ignored.
    const int ticket = ++m_ticket;
    ui::ImageSource* source = ui::imageSource();
    if (path.isEmpty() || !source) {
        m_look = path.isEmpty() ? Look::Icon : Look::Loading;
        update();
        return;
    }
    m_look = Look::Loading;
    update();
    QPointer<Thumb> self(this);
    // The lambda captures nothing, because its closure dies when bind returns while the coroutine
    // may still be waiting. Parameters are copied into the coroutine's own frame.
    auto load = [](ui::ImageSource* source, QPointer<Thumb> self, QString path, int ticket) -> QCoro::Task<> {
        const QImage image = co_await source->image(path, 160);
        // A row rebound to another item meanwhile keeps its own picture.
        if (!self || self->m_ticket != ticket)
            co_return;
        self->m_image = image;
        self->m_look = image.isNull() ? Look::Failed : Look::Image;
        self->update();
    };
    async::spawn(load(source, self, path, ticket), QStringLiteral("menu thumbnail"));
}

void Thumb::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChatColors& cc = ThemeX::cc();
    const QRectF box(0, 0, m_side, m_side);
    if (m_look == Look::Image) {
        ui::paintRoundedImage(p, box, 10, m_image, ui::ImageFit::Cover, cc.subtleFill);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(cc.subtleFill);
    p.drawRoundedRect(box, 10, 10);
    if (m_look == Look::Loading || (m_look == Look::Failed && m_quietFailure))
        return;
    const bool failed = m_look == Look::Failed;
    // At side 52 the placeholder is 26 wide and starts at 13; the broken picture is 18 wide and
    // starts at 17.
    const int icon = failed ? 18 : m_side / 2;
    const QString name = failed ? QStringLiteral("broken_image") : m_icon;
    const QPixmap pm = icons::pixmap(name, cc.textMuted, icon, devicePixelRatioF());
    p.drawPixmap(QRectF((m_side - icon) / 2.0, (m_side - icon) / 2.0, icon, icon), pm, QRectF(pm.rect()));
}

// The row comes back without a parent, so the caller must place it; the field handed out through
// edit lives and dies with the row.
QWidget* searchRow(const QString& objectName, QLineEdit** edit)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 4);
    QLineEdit* field = ui::searchField(row);
    field->setObjectName(objectName);
    field->setMinimumHeight(40);
    layout->addWidget(field);
    *edit = field;
    return row;
}

QCoro::Task<std::optional<QString>> askText(QWidget* context, AskOptions o)
{
    const L10n texts = L10n::of(context);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("askTextDialog"));
    QVBoxLayout* col = ui::dialogColumn(content, 0);
    QLabel* title = ui::dialogTitle(o.title, content);
    title->setObjectName(QStringLiteral("askTextTitle"));
    col->addWidget(title);
    col->addSpacing(16);
    auto* field = new TextField(o.label, o.initial, {}, content);
    field->setObjectName(QStringLiteral("askTextField"));
    field->setMinimumWidth(std::min(o.width, 360));
    QLineEdit* edit = field->edit();
    edit->setAccessibleName(o.label);
    if (o.numeric) {
        // The pattern also matches an empty text or "1,2.3", so a numeric answer still has to be
        // parsed by the caller.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), edit));
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    if (!o.suffix.isEmpty()) {
        // The currency after the number, as plain text.
        auto* label = new QLabel(o.suffix, edit);
        label->setObjectName(QStringLiteral("askTextSuffix"));
        label->setTextFormat(Qt::PlainText);
        theme::setColorRole(label, "textMuted");
        auto* row = new QHBoxLayout(edit);
        row->setContentsMargins(0, 0, 10, 0);
        row->addStretch(1);
        row->addWidget(label);
        // Keeps typed text from running under the suffix: the 12 covers the row's right margin of
        // 10 and a gap of 2.
        edit->setTextMargins(0, 0, label->sizeHint().width() + 12, 0);
    }
    col->addWidget(field);
    col->addSpacing(22);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* cancel = new QPushButton(texts.t(QStringLiteral("cancel")), content);
    cancel->setObjectName(QStringLiteral("askTextCancel"));
    theme::setKind(cancel, "text");
    auto* ok = new QPushButton(o.okLabel.isEmpty() ? texts.t(QStringLiteral("save")) : o.okLabel, content);
    ok->setObjectName(QStringLiteral("askTextOk"));
    actions->addWidget(cancel);
    actions->addWidget(ok);
    col->addLayout(actions);
    content->setAccessibleName(o.title);

    ui::ModalFrame* frame = ui::ModalFrame::open(context, content, ui::ModalFrame::Kind::Dialog, o.width + 48);
    ui::finishOnClick(cancel, frame, [] { return QVariant(); });
    QPointer<QLineEdit> guard(edit);
    // An empty field still gives a valid QVariant, which keeps a confirmed empty text apart from a
    // cancel.
    ui::finishOnClick(ok, frame, [guard] { return guard ? QVariant(guard->text()) : QVariant(); });
    if (o.submitCloses) {
        QPointer<ui::ModalFrame> f(frame);
        QObject::connect(edit, &QLineEdit::returnPressed, frame, [f, guard] {
            if (f && guard)
                f->finish(guard->text());
        });
    }
    edit->setFocus(Qt::OtherFocusReason);
    // With the initial text selected, the first key typed replaces it.
    edit->selectAll();
    const ui::Completion<QVariant> result = frame->result();
    const QVariant answer = co_await result;
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

} // namespace menu_parts
