#pragma once
// The requests section: the hotel's guest requests in two tabs (unfinished
// and all), filtered by type, paged by scrolling, reloaded quietly after the
// live data's ticks, marked seen while the user looks at them, and moved
// through their statuses from the cards. The shell's routing of an opened
// notification highlights a request through state().
#include "models/work.h"
#include "platform/clock.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <optional>

class AppState;
class QVBoxLayout;
class RequestCard;
class ScreenHeader;
class ShellScope;
namespace ui {
class LazyList;
}

class RequestsScreenState final : public QObject {
    Q_OBJECT
public:
    explicit RequestsScreenState(AppState& app, QWidget* view);

    // Reads of the state, for the view and tests.
    QList<models::GuestRequest> requests;
    bool loading = true;
    bool more = false;
    bool loadingMore = false;
    bool locked = false;
    std::exception_ptr error;
    bool openTab = true;
    qint64 typeFilter = 0;
    std::optional<qint64> highlightedId;
    int generation = 0;
    QSet<qint64> busyIds;
    int columns = 1;
    QSet<qint64> seenPending;
    bool repollMark = false;

    // Marks a request for 3 seconds, loading the all tab first when it is
    // not listed, scrolls it into view and marks it seen.
    QCoro::Task<> highlight(qint64 id);

    QCoro::Task<> load(bool quiet = false);
    QCoro::Task<> loadMore();
    void quiet();
    void seenOnScreen();
    QCoro::Task<> seenAll();
    void setTab(bool open);
    void setTypeFilter(qint64 type);
    QCoro::Task<> setStatus(qint64 id, qint64 status);
    // The current section, as the shell publishes it; without a shell the
    // screen counts as the requests section.
    bool sectionIsCurrent() const;

signals:
    void changed();
    // Asks the view to bring the card of id into sight.
    void revealRequested(qint64 id, int index);

private:
    models::Json query() const;
    void filter(std::function<void()> change);
    void replaceSeen(const QSet<qint64>& ids);
    QCoro::Task<> sendSeen(QList<qint64> ids);
    QCoro::Task<> repollLater(int generation);

    AppState& m_app;
    QPointer<QWidget> m_view;
    QPointer<ShellScope> m_scope;
    platform::SingleTimer m_reloadTimer;
    platform::SingleTimer m_highlightTimer;
};

class RequestsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit RequestsScreen(AppState& app, QWidget* parent = nullptr);

    RequestsScreenState* state() const { return m_state; }
    // The card on show for a request, nullptr when it is not built.
    RequestCard* cardOf(qint64 id) const;
    // The list while requests are listed, else nullptr.
    ui::LazyList* list() const { return m_list; }
    ScreenHeader* header() const { return m_header; }
    static int columnsFor(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    void renderList();
    void bindRow(QWidget* row, int index);
    void renderHeader();
    void reveal(qint64 id, int index);

    AppState& m_app;
    RequestsScreenState* m_state;
    ScreenHeader* m_header = nullptr;
    QWidget* m_lockedNote = nullptr;
    ui::LazyList* m_list = nullptr;
    QWidget* m_moreSpinner = nullptr;
    int m_listedColumns = 0;
    QWidget* m_bodyHost = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_body = nullptr;
};
