/*
 * Gives editing pages their price input helpers and their file dialogs. The pick functions are
 * coroutines: each asks an installed picker if there is one, else opens a window-modal dialog and
 * waits for its signals to complete an answer. A cancelled or empty choice comes back as no value.
 * The installed pickers are shared by the whole process, and pickImages goes through pickFiles, so
 * an installed file picker serves images too.
 */
#include "ui/widgets/forms.h"

#include "models/amounts.h"

#include "l10n/l10n.h"
#include "ui/widgets/common.h"
#include "ui/widgets/completion.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QFileDialog>
#include <QStandardPaths>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

#include <charconv>
#include <cmath>

namespace forms {

void decimalOnly(QLineEdit* edit)
{
    // The pattern limits the characters, not their order: an empty text or "1.,2" passes, so the
    // text still has to be parsed. The edit owns the validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), edit));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

namespace {

// Keeps the text clear of the affixes on their sides: the text margins are
// left and right, the affixes lead and trail, so a change of direction
// swaps them.
class AffixMargins final : public QObject {
public:
    AffixMargins(QLineEdit* edit, int leading, int trailing)
        : QObject(edit), m_edit(edit), m_leading(leading), m_trailing(trailing)
    {
        // As a child of the edit, the filter lives exactly as long as the widget it watches. The
        // first apply sets the margins without waiting for an event.
        edit->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_edit && (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::Show))
            apply();
        // False lets the edit handle the event as usual.
        return false;
    }

private:
    void apply()
    {
        // With 20 leading and 40 trailing, the left and right margins are 20 and 40 left to right,
        // and 40 and 20 right to left.
        const bool rtl = m_edit->layoutDirection() == Qt::RightToLeft;
        m_edit->setTextMargins(rtl ? m_trailing : m_leading, 0, rtl ? m_leading : m_trailing, 0);
    }
    QLineEdit* m_edit;
    int m_leading;
    int m_trailing;
};

} // namespace

void addAffixes(QLineEdit* edit, const QString& suffix, const QString& prefix)
{
    // The layout sits on the edit itself, so the labels lie over its surface and the stretch holds
    // them at opposite ends. The layout mirrors with the direction by itself; the text margins do
    // not, which is why AffixMargins follows along.
    auto* row = new QHBoxLayout(edit);
    row->setContentsMargins(10, 0, 10, 0);
    int leading = 0;
    if (!prefix.isEmpty()) {
        auto* pre = new QLabel(prefix, edit);
        pre->setTextFormat(Qt::PlainText);
        theme::setColorRole(pre, "textMuted");
        row->addWidget(pre);
        // The margin is the label's width plus a small gap, so typed text does not run under it.
        // Without a label, that side keeps a margin of 0.
        leading = pre->sizeHint().width() + 4;
    }
    row->addStretch(1);
    int trailing = 0;
    if (!suffix.isEmpty()) {
        auto* label = new QLabel(suffix, edit);
        label->setTextFormat(Qt::PlainText);
        theme::setColorRole(label, "textMuted");
        row->addWidget(label);
        trailing = label->sizeHint().width() + 12;
    }
    // The edit is its parent and deletes it.
    new AffixMargins(edit, leading, trailing);
}

namespace {

// A file dialog of the platform's, window-modal over the context's window.
// Once it has closed, the focus goes back to the control that opened it:
// the one that had the focus within the context, else the context itself,
// when it is still on show and enabled. The window the dialog leaves takes
// the focus back on no platform of its own accord here.
QFileDialog* fileDialog(QWidget* context)
{
    QWidget* window = context ? context->window() : nullptr;
    auto* dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* focus = QApplication::focusWidget();
    // Read before the dialog opens, because the dialog takes the focus. The QPointer turns null if
    // the control is destroyed meanwhile, and the handler below then does nothing.
    const QPointer<QWidget> opener = context && (focus == context || context->isAncestorOf(focus)) ? focus : context;
    // Finished comes after the dialog is hidden, on every way it closes.
    QObject::connect(dialog, &QDialog::finished, dialog, [opener] {
        if (!opener || !opener->isVisible() || !opener->isEnabled())
            return;
        opener->activateWindow();
        opener->setFocus(Qt::OtherFocusReason);
    });
    return dialog;
}

FilePicker& picker()
{
    // An empty function means that none is installed, and pickFiles then falls back to
    // dialogPicker.
    static FilePicker fn;
    return fn;
}

QCoro::Task<std::optional<QList<files::PickedFile>>> dialogPicker(QWidget* context, QStringList extensions,
                                                                   bool multiple)
{
    QFileDialog* dialog = fileDialog(context);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QStringList patterns;
    for (const QString& e : extensions)
        patterns << QStringLiteral("*.") + e;
    // The extensions come without a dot: jpg and png become "(*.jpg *.png)".
    dialog->setNameFilter(QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' '))));
    ui::Completion<std::optional<QStringList>> chosen;
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [chosen](const QStringList& files) { chosen.complete(files); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [chosen] { chosen.complete(std::nullopt); });
    // A dialog destroyed along with its parent window need not send either signal above; without
    // this the coroutine would wait for ever. It fires after an ordinary close too, since the
    // dialog deletes itself.
    QObject::connect(dialog, &QObject::destroyed, [chosen] { chosen.complete(std::nullopt); });
    dialog->open(); // window-modal, no nested event loop
    const std::optional<QStringList> paths = co_await chosen;
    if (!paths || paths->isEmpty())
        co_return std::nullopt;
    QList<files::PickedFile> out;
    for (const QString& path : *paths) {
        const QFileInfo info(path);
        // A path that no longer exists is still passed on, with its size left unknown.
        out.append({path, info.fileName(), info.exists() ? std::optional<qint64>(info.size()) : std::nullopt});
    }
    co_return out;
}

SavePicker& savePicker()
{
    static SavePicker fn;
    return fn;
}

QCoro::Task<std::optional<QString>> dialogSavePath(QWidget* context, QString proposedName)
{
    QFileDialog* dialog = fileDialog(context);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Where the platform names no downloads folder, the dialog starts in the home folder.
    dialog->setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
    dialog->selectFile(proposedName);
    ui::Completion<std::optional<QString>> chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& file) { chosen.complete(file); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [chosen] { chosen.complete(std::nullopt); });
    // As in dialogPicker, this ends the wait when the dialog is destroyed without an answer.
    QObject::connect(dialog, &QObject::destroyed, [chosen] { chosen.complete(std::nullopt); });
    dialog->open(); // window-modal, no nested event loop
    const std::optional<QString> path = co_await chosen;
    if (!path || path->isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace

QString priceText(double value) { return models::priceText(value); }

std::optional<double> parsePrice(const QString& text) { return models::parsePrice(text); }

void setFilePicker(FilePicker fn) { picker() = std::move(fn); }

void setSavePicker(SavePicker fn) { savePicker() = std::move(fn); }

QCoro::Task<std::optional<QString>> pickSavePath(QWidget* context, QString proposedName)
{
    // The name is cleaned before the choice of picker, so an installed one gets the same name the
    // dialog would.
    const QString name = files::safeFileName(proposedName);
    std::optional<QString> path;
    if (savePicker()) {
        // The copy lives in the coroutine's frame. Calling the shared function directly would
        // leave a suspended picker without its callable if setSavePicker replaced it meanwhile.
        SavePicker pick = savePicker();
        path = co_await pick(context, name);
    } else {
        path = co_await dialogSavePath(context, name);
    }
    co_return path;
}

QCoro::Task<std::optional<QList<files::PickedFile>>> pickFiles(QWidget* context, QStringList extensions, bool multiple)
{
    // Plain statements around co_await: GCC 12 mishandles temporaries of a
    // co_await inside a conditional expression.
    std::optional<QList<files::PickedFile>> chosen;
    if (picker()) {
        // Copied for the same reason as in pickSavePath.
        FilePicker pick = picker();
        chosen = co_await pick(context, extensions, multiple);
    } else {
        chosen = co_await dialogPicker(context, extensions, multiple);
    }
    // An installed picker may answer with an empty list; callers then see the same as for a
    // cancel.
    if (chosen && chosen->isEmpty())
        chosen.reset();
    co_return chosen;
}

QCoro::Task<std::optional<QList<UploadFile>>> pickImages(QWidget* context, bool multiple)
{
    // The context may be destroyed while the dialog is open or a file is being read. The files are
    // still read then, only the snack is left out.
    QPointer<QWidget> view(context);
    const QStringList extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("gif")};
    const std::optional<QList<files::PickedFile>> chosen = co_await pickFiles(context, extensions, multiple);
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    QList<UploadFile> out;
    for (const files::PickedFile& f : *chosen) {
        // The files are read one after another, so the result keeps the order of the choice. An
        // exception from a read ends the whole pick, and the images already read are dropped with
        // it.
        const std::optional<QByteArray> bytes = co_await files::readPickedFile(f, files::kMaxImageBytes);
        if (!bytes) {
            if (view)
                common::showSnack(view, L10n::of(view).t(QStringLiteral("err_file_too_large")), true);
            // One file over the limit does not stop the others: of three with one too large, two
            // come back.
            continue;
        }
        out.append(UploadFile{f.name, *bytes});
    }
    if (out.isEmpty())
        co_return std::nullopt;
    co_return out;
}

} // namespace forms
