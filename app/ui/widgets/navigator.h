#pragma once
// The page stack of a window: pages pushed over a root return a result when
// they close, and a page may hold the user's attempt to leave it (unsaved
// edits). Closing from code with a result (after a save) is never held.
#include "ui/widgets/completion.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace ui {

class Navigator;

class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(QWidget* parent = nullptr);
    // A page that goes away unanswered (its navigator torn down) answers with
    // no result, so whoever awaits it is not left waiting.
    ~Page() override;

    // Whether the user may leave now (back button, Escape, the mouse's back
    // button). The default asks the leave guard, if one is set. A page that
    // answers no may ask the user and close itself later with finish().
    virtual bool canLeave();
    void setLeaveGuard(std::function<bool()> guard) { m_leaveGuard = std::move(guard); }

    // A page that lets the one beneath show through (a picture over a veil):
    // it is laid over the navigator's current page instead of taking its
    // place, its background is left to it, and it fades in and out. Set
    // before the page is opened.
    void setOpaque(bool opaque);
    bool isOpaque() const { return m_opaque; }

    // Closes the page with a result.
    void finish(QVariant result = {});
    // What a back button on the page does: asks canLeave(), then finish().
    void requestBack();

    Navigator* navigator() const;
    bool isFinished() const { return m_result.isDone(); }
    // Whether the page is on top of its navigator (or stands alone).
    bool isCurrent() const;
    const Completion<QVariant>& result() const { return m_result; }

signals:
    void finishedWith(const QVariant& result);

private:
    friend class Navigator;
    std::function<bool()> m_leaveGuard;
    // What opened the page, where the focus goes back to when it closes.
    QPointer<QWidget> m_opener;
    Completion<QVariant> m_result;
    bool m_opaque = true;
};

class Navigator final : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* root, QWidget* parent = nullptr);

    // The nearest navigator that holds context, or nullptr.
    static Navigator* of(const QWidget* context);
    // The outermost navigator that holds context (the one of its window), or nullptr.
    static Navigator* rootOf(const QWidget* context);

    // Shows page over the current one; the result arrives when it closes.
    Completion<QVariant> open(Page* page);
    QCoro::Task<QVariant> push(Page* page);

    // The user's back on the top page: false when there is nothing to leave
    // or the page holds the attempt.
    bool back();
    // Closes every page above the root without asking (sign-out, a switch of hotel).
    void popToRoot();

    QWidget* root() const { return m_root; }
    Page* top() const;
    int depth() const { return int(m_pages.size()); }
    QList<Page*> pages() const;

signals:
    void currentChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class Page;
    void remove(Page* page);
    // The focus back on what opened a page that closed, else on the first
    // control of what shows now: never on nothing.
    void giveFocusBack(QWidget* opener);
    void showCurrent(bool fadeIn);
    // Pages that are not opaque, over the navigator, the newest on top;
    // those under an opaque page pushed after them are hidden.
    void placeOverlays();

    QStackedLayout* m_stack;
    QPointer<QWidget> m_root;
    QList<QPointer<Page>> m_pages;
};

} // namespace ui
