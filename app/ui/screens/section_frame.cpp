/*
 * Sets a header over a body host inside the screen widget and swaps what the host shows.
 * showUnlisted and showList work alike: they take the old body out with takeBody, retire it, build
 * the replacement and pass it to setBody. Title and body may be set in either order, because
 * setTitle and setBody both end in nameList, which copies the header's title to the list's
 * scroller. setReload has to come before showUnlisted, whose views are built with the reload held
 * at that moment.
 */
#include "ui/screens/section_frame.h"

#include "base/async.h"
#include "l10n/format.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/skeleton.h"

#include <QAbstractScrollArea>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

SectionFrame::SectionFrame(QWidget* screen, const QString& name) : m_screen(screen)
{
    screen->setObjectName(name);
    screen->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(screen);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_header = new ScreenHeader(QString(), screen);
    col->addWidget(m_header);
    auto* bodyHost = new QWidget(screen);
    m_bodyLayout = new QVBoxLayout(bodyHost);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(bodyHost, 1);
}

void SectionFrame::setBody(QWidget* body)
{
    m_body = body;
    // indexOf gives -1 for a widget the layout does not hold, so a body shown a second time is not
    // added twice. Passing nullptr only clears the pointer.
    if (body && m_bodyLayout->indexOf(body) < 0)
        m_bodyLayout->addWidget(body);
    nameList();
}

void SectionFrame::setTitle(const QString& title)
{
    m_header->setTitle(title);
    nameList();
}

void SectionFrame::nameList() const
{
    if (!m_body)
        return;
    // The list's area is the body, or stands right in it (a grid of cards).
    auto* area = qobject_cast<ui::RefreshArea*>(m_body);
    // The search stops at direct children, so a refresh area nested deeper in the body gets no
    // name.
    if (!area)
        area = m_body->findChild<ui::RefreshArea*>(QString(), Qt::FindDirectChildrenOnly);
    if (area && area->scroller())
        area->scroller()->setAccessibleName(m_header->title());
}

void SectionFrame::applyPageColor()
{
    QPalette pal = m_screen->palette();
    // The constructor turned on autoFillBackground, which paints the Window role; that is why
    // changing this one role recolours the whole screen.
    pal.setColor(QPalette::Window, ThemeX::cc().pageBg);
    m_screen->setPalette(pal);
}

void SectionFrame::setReload(Reload reload, QString name)
{
    m_reload = std::move(reload);
    m_reloadName = std::move(name);
}

void SectionFrame::showUnlisted(bool loading, bool failed, const Empty& empty)
{
    common::retire(takeBody());
    QWidget* body = nullptr;
    // Loading is tested before failure, so a retry shows the skeleton even if the last failure is
    // still flagged.
    if (loading) {
        body = new ListSkeleton(8, 40);
    } else if (failed) {
        const QString title = format::contextOf(m_screen).t(QStringLiteral("err_network"));
        body = new EmptyState(loadFailedIcon(), title, std::nullopt,
                              EmptyState::retryButton(m_screen, [reload = m_reload, name = m_reloadName] {
                                  if (reload)
                                      async::spawn(reload(), name);
                              }));
    } else {
        body = new RefreshableEmpty(m_reload, new EmptyState(empty.icon, empty.title, empty.hint));
    }
    setBody(body);
}

SectionFrame::ListBody SectionFrame::showList(const QString& name, std::function<void()> more, Reload refresh)
{
    common::retire(takeBody());
    auto* list = new ui::LazyList();
    list->setObjectName(name);
    list->setMargins(QMargins(16, 12, 16, 16));
    list->setPaging(ui::LazyList::kPagingAheadPx);
    // The list is also the context of the connection, so the callback goes when the list is
    // destroyed.
    QObject::connect(list, &ui::LazyList::moreWanted, list, std::move(more));
    auto* area = new ui::RefreshArea(list);
    area->setOnRefresh(std::move(refresh));
    setBody(area);
    return {list, area};
}

void SectionFrame::setOpenOrAllTabs(bool openTab, int openCount, std::function<void(bool open)> setTab)
{
    const format::Context ctx = format::contextOf(m_screen);
    TabChipData open;
    open.label = ctx.t(QStringLiteral("tab_open"));
    open.selected = openTab;
    open.count = openCount;
    open.onTap = [setTab] { setTab(true); };
    TabChipData all;
    all.label = ctx.t(QStringLiteral("tab_all"));
    all.selected = !openTab;
    all.onTap = [setTab] { setTab(false); };
    m_header->setTabs({open, all});
}

// The limits are inclusive: 1100 gives 3 columns, 1099 gives 2, 720 gives 2 and 719 gives 1.
int SectionFrame::columnsFor(int width) { return width >= 1100 ? 3 : width >= 720 ? 2 : 1; }
