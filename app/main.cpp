#include "main.h"

#include "app.h"
#include "core/assets.h"
#include "core/async.h"
#include "engine/engine.h"

#include <QPointer>

namespace tavio {
namespace {
QPointer<engine::Engine> g_engine;
}

void startApplication(engine::Engine& engine)
{
    g_engine = &engine;
    assets::setRoot(engine.assetsDir());
    async::spawn(main(engine.arguments()), QStringLiteral("start"));
}

QCoro::Task<> main(QStringList arguments)
{
    Q_UNUSED(arguments);
    if (!g_engine)
        co_return;
    g_engine->installRootView(new TavioApp());
    co_return;
}

} // namespace tavio
