#pragma once
// Pull-to-refresh for a scrolling list on the desktop: pulling past the top
// with the wheel or by dragging, F5 or Ctrl+R while the list has the focus,
// or refresh() from code, runs the refresh callback once at a time, with an
// indicator at the top while it runs.
#include "platform/clock.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QVariantAnimation;

namespace ui {

class RefreshIndicator;

class RefreshArea final : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<QCoro::Task<void>()>;

    // Takes the scroller into its layout.
    explicit RefreshArea(QAbstractScrollArea* scroller, QWidget* parent = nullptr);

    void setOnRefresh(Callback callback) { m_callback = std::move(callback); }
    // Runs the callback unless a refresh is already running.
    void refresh();
    bool isRefreshing() const { return m_refreshing; }
    QAbstractScrollArea* scroller() const { return m_scroller; }

signals:
    void refreshStarted();
    void refreshFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setPull(double fraction);
    void placeIndicator();
    bool atTop() const;

    QAbstractScrollArea* m_scroller;
    RefreshIndicator* m_indicator;
    Callback m_callback;
    bool m_refreshing = false;
    double m_pull = 0;   // 0..1 of the distance that triggers
    double m_wheel = 0;  // accumulated wheel past the top
    int m_dragStartY = -1;
    platform::SingleTimer m_wheelIdle;
};

// The round indicator at the top: an arc that fills while pulled, then turns.
class RefreshIndicator final : public QWidget {
    Q_OBJECT
public:
    explicit RefreshIndicator(QWidget* parent);
    void setProgress(double p);
    void setSpinning(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
    double m_phase = 0;
    QVariantAnimation* m_anim;
};

} // namespace ui
