#include "ui/widgets/inert_when_hidden.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace ui {
namespace {

// Marks a widget disabled for being hidden, so that showing it again
// enables only what was disabled here.
constexpr const char* kHiddenProperty = "_tavio_inert_while_hidden";

class InertWhenHidden final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = static_cast<QWidget*>(watched);
        // Hidden or shown itself, not with an ancestor or the window. These
        // come after the hiding is done, so the focus has moved on by the
        // usual way (disabling what holds it would drop it), and after the
        // showing, so a focus given to it then takes.
        if (event->type() == QEvent::HideToParent) {
            if (!w->testAttribute(Qt::WA_ForceDisabled) && !w->property(kHiddenProperty).toBool()) {
                w->setProperty(kHiddenProperty, true);
                w->setEnabled(false);
            }
        } else if (event->type() == QEvent::ShowToParent && w->property(kHiddenProperty).toBool()) {
            w->setProperty(kHiddenProperty, QVariant());
            w->setEnabled(true);
        }
        return false;
    }
};

} // namespace

void inertWhenHidden(QWidget* w)
{
    static InertWhenHidden* filter = new InertWhenHidden(QCoreApplication::instance());
    w->installEventFilter(filter);
}

} // namespace ui
