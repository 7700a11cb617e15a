// A stand-in application for the program's tests: it installs a plain root
// view, answers a test channel, and can veto closing the window.
#include "channel/embed_abi.h"
#include "engine/engine.h"
#include "main.h"

#include <QLabel>

namespace {
bool g_vetoClose = false;
int g_closeAsks = 0;
} // namespace

extern "C" __attribute__((visibility("default"))) void fake_app_set_veto(int veto) { g_vetoClose = veto != 0; }
extern "C" __attribute__((visibility("default"))) int fake_app_close_asks() { return g_closeAsks; }

namespace tavio {

void startApplication(engine::Engine& engine)
{
    engine.setWindowEventHandler([](int kind, qint64*) {
        if (kind != TAVIO_EVENT_CLOSE)
            return false;
        ++g_closeAsks;
        return g_vetoClose;
    });
    // An echo channel: the program's tests reach the application through it.
    engine.appMessenger().setHandler(QStringLiteral("test/echo"), [](QByteArray message, engine::Reply reply) {
        reply.respond(message);
    });
    auto* root = new QLabel(QStringLiteral("fake application"));
    root->setObjectName(QStringLiteral("fake_root"));
    engine.installRootView(root);
}

QCoro::Task<> main(QStringList) { co_return; }

} // namespace tavio
