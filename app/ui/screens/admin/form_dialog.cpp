/*
 * Gathers the dialog's content on a widget without a parent and hands it to a modal frame in
 * run(). The constructor, addField() and addNote() append to one column from top to bottom; run()
 * then puts the buttons below, opens the frame and waits for its result. An object is good for one
 * run(), which appends its own pair of buttons and gives the content away.
 */
#include "ui/screens/admin/form_dialog.h"

#include "l10n/l10n.h"
#include "ui/theme.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

FormDialog::FormDialog(const QWidget* context, const QString& title, const QString& hint) : m_content(new QWidget())
{
    Q_UNUSED(context);
    m_col = ui::dialogColumn(m_content, 12);
    m_col->addWidget(ui::dialogTitle(title, m_content));
    if (!hint.isEmpty())
        addNote(hint);
}

FormDialog::~FormDialog()
{
    // Never opened: nothing else owns the content.
    if (!m_opened)
        delete m_content;
}

void FormDialog::setObjectName(const QString& name) { m_content->setObjectName(name); }

TextField* FormDialog::addField(const QString& label, const QString& text, int maxLength)
{
    TextFieldOptions options;
    options.maxLength = maxLength;
    auto* field = new TextField(label, text, options, m_content);
    m_col->addWidget(field);
    return field;
}

QLabel* FormDialog::addNote(const QString& text)
{
    auto* note = new QLabel(text, m_content);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(theme::font(13));
    theme::setColorRole(note, "textMuted");
    m_col->addWidget(note);
    return note;
}

QCoro::Task<bool> FormDialog::run(QWidget* context, const QString& okLabel, int width, std::function<void()> collect)
{
    const L10n texts = L10n::of(context);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* cancel = new QPushButton(texts.t(QStringLiteral("cancel")), m_content);
    // Derived here, so setObjectName() has to come before run(): "addObjectDialog" gives
    // "addObjectDialogCancel" and "addObjectDialogOk".
    cancel->setObjectName(m_content->objectName() + QStringLiteral("Cancel"));
    theme::setKind(cancel, "text");
    auto* ok = new QPushButton(okLabel, m_content);
    ok->setObjectName(m_content->objectName() + QStringLiteral("Ok"));
    ok->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(ok);
    m_col->addSpacing(8);
    m_col->addLayout(actions);
    // Set before the wait, so that the destructor leaves the content to the frame even if this
    // coroutine is destroyed while the dialog is open.
    m_opened = true;
    ui::ModalFrame* frame = ui::ModalFrame::open(context, m_content, ui::ModalFrame::Kind::Dialog, width);
    ui::finishOnClick(cancel, frame);
    ui::finishOnClick(ok, frame, [collect = std::move(collect)] {
        collect();
        return QVariant(true);
    });
    const ui::Completion<QVariant> result = frame->result();
    const QVariant answer = co_await result;
    // An answer without a value counts as false, the same as a cancel.
    co_return answer.isValid() && answer.toBool();
}
