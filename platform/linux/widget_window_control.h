#pragma once
// Window control over the program's main window, a widget of this process:
// found among the top-level widgets by its object name and title (as the
// program names it), with its events fed in by the program's event hook.
#include "platform/window_control.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace platform {

inline constexpr const char* kMainWindowObjectName = "TAVIO_MAIN_WINDOW";
inline constexpr const char* kMainWindowTitle = "Tavio";

// The top-level widget with that object name and that title, or null.
QWidget* findMainWindow(const QString& objectName = QLatin1String(kMainWindowObjectName),
                        const QString& title = QLatin1String(kMainWindowTitle));

class WidgetWindowControl final : public QObject, public WindowControl {
    Q_OBJECT
public:
    explicit WidgetWindowControl(QObject* parent = nullptr);

    // An event of the main window, from the program. Returns true when the
    // event is a close that the veto stops; the listener hears of every event
    // in a later turn (a listener may close the window itself, which must not
    // happen inside the window's own close handling).
    bool deliver(WindowEvent event);

    Status ensureReady() override;
    bool exists() const override { return window() != nullptr; }
    void setListener(WindowListener* listener) override { m_listener = listener; }
    Status setCloseVeto(bool veto) override;
    Status show() override;
    Status hide() override;
    Status focus() override;
    Status restore() override;
    Status minimize() override;
    Status close() override;
    bool isVisible() const override;
    bool isMinimized() const override;
    bool isMaximized() const override;
    bool isFocused() const override;
    std::optional<QRect> frameRect() const override;
    Status setFrameRect(const QRect& rect) override;
    QList<QRect> workAreas() const override;

    bool closeVetoed() const { return m_veto; }

private:
    QWidget* window() const;

    mutable QPointer<QWidget> m_window;
    WindowListener* m_listener = nullptr;
    bool m_veto = false;
};

} // namespace platform
