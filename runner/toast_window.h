#pragma once
// The see-through window that holds the toast cards. It never takes the focus
// and never activates: it sits above other windows, forwards pointer input to
// its ToastStack and paints what the stack holds. Assistive technology finds
// the cards and the "Hide all" button as its parts (ToastParts).
#include "toast_faces.h"

#include <QWidget>

namespace runner {

class ToastStack;

inline constexpr const char* kToastWindowObjectName = "TAVIO_TOAST_STACK";

class ToastWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ToastWindow(ToastStack& stack);

    ToastStack& stack() const { return m_stack; }
    ToastParts& parts() { return m_parts; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ToastStack& m_stack;
    ToastParts m_parts{*this};
};

} // namespace runner
