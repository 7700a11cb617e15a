/*
 * Holds what editing pages share: buildFrame has the frame built and keeps its save button,
 * progress bar and app bar, which showSaving and the accessors then use. An event filter on the
 * page decides about the back button.
 */
#include "ui/widgets/edit_page.h"

#include "ui/widgets/section_page.h"

#include <QEvent>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Lives as the page's child and watches its show events.
class BackInNavigator final : public QObject {
public:
    BackInNavigator(ui::Page* page, AppBar* bar) : QObject(page), m_page(page), m_bar(bar)
    {
        page->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Asked at each show, because a page can be put into a navigator after it was built.
        if (event->type() == QEvent::Show)
            m_bar->setBackVisible(m_page->navigator() != nullptr);
        return QObject::eventFilter(watched, event);
    }

private:
    ui::Page* m_page;
    AppBar* m_bar;
};

} // namespace

// The page owns the watcher as its parent, so nobody needs to keep the pointer.
void showBackInNavigator(ui::Page* page, AppBar* bar) { new BackInNavigator(page, bar); }

EditPage::EditPage(QWidget* parent) : ui::Page(parent) {}

FormColumn* EditPage::buildFrame(const QString& title, const QString& saveText, const QString& namePrefix,
                                 QMargins margins, int formWidth)
{
    const EditFrame frame = buildEditFrame(this, title, saveText, namePrefix, margins, formWidth);
    m_appBar = frame.appBar;
    m_save = frame.save;
    m_progress = frame.progress;
    showBackInNavigator(this, m_appBar);
    return frame.form;
}

// Needs buildFrame to have run: the button and the bar are null until then.
void EditPage::showSaving(bool saving)
{
    m_save->setEnabled(!saving);
    m_progress->setVisible(saving);
}
