#pragma once
// The snack bars of one window: one at a time, floating at the bottom, each
// replacing the one on show at once. Outcomes show for 2.2 seconds, errors
// (on the danger colour) for 4; the times run on platform::Clock.
#include "platform/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace ui {

class SnackBar;

class SnackHost final : public QObject {
    Q_OBJECT
public:
    static constexpr int kShortMs = 2200;
    static constexpr int kErrorMs = 4000;

    // Installs the host of a window (idempotent) and returns it.
    static SnackHost* install(QWidget* window);
    // The nearest host above context (its own widget or an ancestor), or nullptr.
    static SnackHost* of(const QWidget* context);

    QWidget* window() const { return m_window; }

    void show(const QString& text, bool error = false);
    // Takes the snack bar away now, if one is showing.
    void dismiss();

    bool isShowing() const { return !m_bar.isNull(); }
    QString currentText() const;
    bool currentIsError() const { return m_error; }
    // The snack bar on show (tests, screenshots).
    QWidget* currentBar() const;

signals:
    void shown(const QString& text, bool error);
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackHost(QWidget* window);
    void place();

    QWidget* m_window;
    QPointer<SnackBar> m_bar;
    bool m_error = false;
    platform::SingleTimer m_timer;
};

// The floating bar itself: text on a dark (or danger) surface with corners of 8.
class SnackBar final : public QWidget {
    Q_OBJECT
public:
    SnackBar(const QString& text, bool error, QWidget* parent);
    QString text() const;
    bool isError() const { return m_error; }
    int heightFor(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    QLabel* m_label;
    bool m_error;
};

} // namespace ui
