#pragma once
#include <QCoro/QCoroTask>
#include <QStringList>

namespace engine {
class Engine;
}

namespace tavio {

// Called by the engine when the program creates the view controller.
void startApplication(engine::Engine& engine);

// The application's entry: the program's arguments, the program path left out.
QCoro::Task<> main(QStringList arguments);

} // namespace tavio
