#pragma once
// The one way a screen tells what its state reports as failed: the error
// snack bar over the screen.
#include "ui/widgets/common.h"

#include <QObject>
#include <QWidget>

#include <exception>

namespace common {

// Every failure a screen's state tells through its failed(std::exception_ptr)
// shown as the error snack over screen, while both exist.
template <typename State>
void snackFailures(QWidget* screen, State* state)
{
    QObject::connect(state, &State::failed, screen,
                     [screen](std::exception_ptr error) { showSnack(screen, errorText(screen, error), true); });
}

} // namespace common
