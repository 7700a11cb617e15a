#pragma once
// A main window for tests: its state is plain fields a test sets and reads,
// every operation is recorded, any operation can be made to fail, and the
// test fires the window's events itself (delivered at once).
#include "platform/window_control.h"

#include <QSet>
#include <QStringList>

namespace platform {

class FakeWindowControl final : public WindowControl {
public:
    Status ensureReady() override;
    bool exists() const override { return present; }
    void setListener(WindowListener* listener) override { m_listener = listener; }
    Status setCloseVeto(bool veto) override;

    Status show() override;
    Status hide() override;
    Status focus() override;
    Status restore() override;
    Status minimize() override;
    Status close() override;

    bool isVisible() const override { return present && visible; }
    bool isMinimized() const override { return present && minimized; }
    bool isMaximized() const override { return present && maximized; }
    bool isFocused() const override { return present && focused; }

    std::optional<QRect> frameRect() const override;
    Status setFrameRect(const QRect& rect) override;
    QList<QRect> workAreas() const override { return present ? areas : QList<QRect>{}; }

    // Fires an event at the listener, as the window would.
    void fire(WindowEvent event);
    // The user presses the close button: a Close event while vetoed, else the
    // window closes.
    void pressClose();

    // State.
    bool present = true;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool focused = false;
    bool closeVetoed = false;
    bool closed = false;
    QRect rect{10, 10, 1360, 860};
    QList<QRect> areas{QRect(0, 0, 1920, 1040)};

    // Operations by name ("show", "hide", "focus", "restore", "minimize",
    // "close", "veto", "place", "ready") that fail while listed.
    QSet<QString> failing;
    // Every operation in order: "ready", "veto on", "veto off", "show",
    // "hide", "focus", "restore", "minimize", "close", "place x,y wxh".
    QStringList calls;

private:
    Status op(const QString& name, const QString& call);
    WindowListener* m_listener = nullptr;
};

} // namespace platform
