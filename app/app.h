#pragma once
// The root view: chooses the page by the session's status and carries the
// theme, the language and the reading direction for every page below it.
#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace tavio {

class TavioApp final : public QWidget {
    Q_OBJECT
public:
    explicit TavioApp(QWidget* parent = nullptr);

    // The page on show (for tests and the shell).
    QWidget* page() const { return m_page; }

    // Rebuilds the page for the current state.
    void rebuild();

private:
    QStackedLayout* m_layout;
    QPointer<QWidget> m_page;
};

} // namespace tavio
