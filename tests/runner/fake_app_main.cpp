// A stand-in application for the program's tests: it installs a plain root
// view, answers a test channel, and can veto closing the window.
#include "channel/embed_abi.h"
#include "engine/engine.h"
#include "main.h"

#include "base/async.h"
#include "engine/method_channel.h"

#include <QLabel>
#include <QPointer>

#include <memory>

namespace {
// Wires a minimal application into the engine and lets tests drive and read it through exported C
// functions. Those functions take no engine, so what they share with the handlers set in
// startApplication lives in these globals. Popups go out through g_popups and taps come back over
// the same channel, while close requests are counted and answered from g_vetoClose.
bool g_vetoClose = false;
int g_closeAsks = 0;
// The application's end of "tavio/popups", as the real application opens it.
std::unique_ptr<engine::MethodChannel> g_popups;
QByteArray g_lastTap;
int g_taps = 0;
int g_shown = 0;

// The strings are taken by value because the coroutine may outlive the caller's buffers.
QCoro::Task<> showToast(std::string id, std::string title, std::string body)
{
    chan::Map args;
    args.set("id", std::move(id));
    args.set("title", std::move(title));
    args.set("body", std::move(body));
    args.set("sound", true);
    std::string method = "show";
    chan::Value arguments(std::move(args));
    co_await g_popups->invoke(std::move(method), std::move(arguments));
    // Counted only once the awaited call has come back, so fake_app_shown() can lag behind
    // fake_app_show().
    ++g_shown;
}
} // namespace

// Test hooks of the stand-in application.
extern "C" __attribute__((visibility("default"))) void fake_app_show(const char* id, const char* title,
                                                                     const char* body)
{
    // There is no channel before startApplication or after the engine is gone, and the call then
    // does nothing. The three pointers must not be null, as each becomes a std::string.
    if (g_popups)
        async::spawn(showToast(id, title, body), QStringLiteral("fake show"));
}
extern "C" __attribute__((visibility("default"))) int fake_app_shown() { return g_shown; }
extern "C" __attribute__((visibility("default"))) int fake_app_taps() { return g_taps; }
// The pointer is into g_lastTap, so the next tap may invalidate it: copy the text to keep it.
// Before the first tap it is an empty string, not null.
extern "C" __attribute__((visibility("default"))) const char* fake_app_last_tap() { return g_lastTap.constData(); }

extern "C" __attribute__((visibility("default"))) void fake_app_set_veto(int veto) { g_vetoClose = veto != 0; }
extern "C" __attribute__((visibility("default"))) int fake_app_close_asks() { return g_closeAsks; }

namespace tavio {

void startApplication(engine::Engine& engine)
{
    engine.setWindowEventHandler([](int kind, qint64*) {
        if (kind != TAVIO_EVENT_CLOSE)
            return false;
        // Counted whether or not the close is vetoed: one ask refused and one let through make 2.
        ++g_closeAsks;
        return g_vetoClose;
    });
    // An echo channel: the program's tests reach the application through it.
    engine.appMessenger().setHandler(QStringLiteral("test/echo"), [](QByteArray message, engine::Reply reply) {
        reply.respond(message);
    });
    g_popups = std::make_unique<engine::MethodChannel>(engine.hostMessenger(), engine.appMessenger(),
                                                       QStringLiteral("tavio/popups"));
    g_popups->setMethodCallHandler([](const chan::MethodCall& call, engine::MethodResult result) {
        // A "tap" without a string argument, like any other method, changes nothing here but is
        // still answered with success.
        if (call.method == "tap" && call.arguments.asString()) {
            g_lastTap = QByteArray::fromStdString(*call.arguments.asString());
            ++g_taps;
        }
        result.success();
    });
    // The channel is built on this engine's messengers, so it must not outlive the engine.
    QObject::connect(&engine, &QObject::destroyed, [] { g_popups.reset(); });
    auto* root = new QLabel(QStringLiteral("fake application"));
    root->setObjectName(QStringLiteral("fake_root"));
    engine.installRootView(root);
}

// The co_return is what makes this a coroutine; it finishes without doing any work.
QCoro::Task<> main(QStringList) { co_return; }

} // namespace tavio
