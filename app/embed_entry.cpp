// The one symbol the program resolves in data/app.so: a table of plain C
// functions over the engine. Nothing here lets an exception or a C++ type
// cross into the program.
#include "channel/embed_abi.h"
#include "engine/engine.h"
#include "main.h"

#include <QDebug>

#include <exception>
#include <map>
#include <memory>

// Handed to the program as a plain pointer. It does not own the engine and stays valid until its
// controller is destroyed.
struct tavio_registrar {
    engine::Engine* engine;
    QString name;
};

// Heap-allocated for each message to the program and freed by messengerRespond(), so a handle may
// be answered once and not touched afterwards.
struct tavio_reply {
    engine::Reply reply;
};

// Members are destroyed in reverse order, so the registrars, which hold raw engine pointers, go
// before the controller that deletes the engine.
struct tavio_controller {
    std::unique_ptr<engine::Controller> controller;
    std::map<QString, std::unique_ptr<tavio_registrar>> registrars;
};

namespace {

engine::Engine* asEngine(tavio_engine* e) { return reinterpret_cast<engine::Engine*>(e); }
engine::View* asView(tavio_view* v) { return reinterpret_cast<engine::View*>(v); }
// The program's view of the messengers: it sends to the application and
// handles what the application sends.
engine::Engine* messengerEngine(tavio_messenger* m) { return reinterpret_cast<engine::Engine*>(m); }

// Registrars live with their controller; the engine pointer leads back to it.
std::map<engine::Engine*, tavio_controller*>& controllers()
{
    // Holds non-owning pointers: controllerCreate() adds an entry and controllerDestroy() removes
    // it.
    static std::map<engine::Engine*, tavio_controller*> map;
    return map;
}

// Runs f and turns an exception into a logged warning and the fallback value. The fallback
// parameter has f's return type, which therefore cannot be void; that is why callers with nothing
// to report return 0.
template <typename F>
auto guarded(const char* what, F&& f, decltype(f()) fallback) noexcept -> decltype(f())
{
    try {
        return f();
    } catch (const std::exception& e) {
        qWarning().noquote() << "embed:" << what << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << "embed:" << what << "failed";
    }
    return fallback;
}

tavio_controller* controllerCreate(const tavio_project* project, int, int)
{
    // The return type is spelled out because nullptr and the released pointer would otherwise
    // deduce different types.
    return guarded("controller_create", [&]() -> tavio_controller* {
        if (!project)
            return nullptr;
        QStringList args;
        for (int i = 0; i < project->argc; ++i)
            args << QString::fromUtf8(project->argv[i] ? project->argv[i] : "");
        const QString assets = QString::fromUtf8(project->assets_dir ? project->assets_dir : "");
        auto c = std::make_unique<tavio_controller>();
        // The application starts inside this constructor, before the controller is entered in the
        // map below, so engineRegistrar() finds nothing for this engine until the constructor has
        // returned.
        c->controller = std::make_unique<engine::Controller>(assets, args, [](engine::Engine& e) {
            tavio::startApplication(e);
        });
        controllers()[c->controller->engine()] = c.get();
        // Ownership passes to the program here, after the last step that can throw; until then the
        // unique_ptr cleans up.
        return c.release();
    }, nullptr);
}

void controllerDestroy(tavio_controller* c)
{
    if (!c)
        return;
    guarded("controller_destroy", [&] {
        // The entry must go first, since its key is read from the controller that the delete
        // destroys.
        if (c->controller)
            controllers().erase(c->controller->engine());
        delete c;
        return 0;
    }, 0);
}

tavio_engine* controllerEngine(tavio_controller* c)
{
    return c && c->controller ? reinterpret_cast<tavio_engine*>(c->controller->engine()) : nullptr;
}

tavio_view* controllerView(tavio_controller* c)
{
    return c && c->controller ? reinterpret_cast<tavio_view*>(c->controller->view()) : nullptr;
}

// Returns 1 when the application handled the event, which for a close means a veto. Without a
// handler, result is still set to 0; after an exception it is left untouched.
int controllerWindowEvent(tavio_controller* c, int kind, int64_t* result)
{
    if (!c || !c->controller || !c->controller->engine())
        return 0;
    return guarded("window_event", [&] {
        qint64 r = 0;
        const bool handled = c->controller->engine()->handleWindowEvent(kind, &r);
        if (result)
            *result = r;
        return handled ? 1 : 0;
    }, 0);
}

// Cast to QWidget* before it becomes void*, so that the receiver can cast it straight back to
// QWidget*, as registrarRegister() does with the window it is given.
void* viewWidget(tavio_view* v) { return v ? static_cast<QWidget*>(asView(v)) : nullptr; }

void viewForceRedraw(tavio_view* v)
{
    if (v)
        asView(v)->update();
}

void engineSetNextFrameCallback(tavio_engine* e, tavio_frame_fn fn, void* user)
{
    if (!e)
        return;
    if (!fn) {
        asEngine(e)->setNextFrameCallback(nullptr);
        return;
    }
    // Runs once, and the engine clears it before the call, so fn may set a new callback from
    // inside. Set before a root view is installed, it waits for the first frame after that.
    asEngine(e)->setNextFrameCallback([fn, user] { fn(user); });
}

void engineReloadSystemFonts(tavio_engine* e)
{
    if (e)
        asEngine(e)->reloadSystemFonts();
}

// Gives the same registrar for repeated requests of one service, and null for a name the engine
// does not list. Owning them through unique_ptr keeps their addresses stable as the map grows.
tavio_registrar* engineRegistrar(tavio_engine* e, const char* service)
{
    if (!e || !service)
        return nullptr;
    const QString name = QString::fromUtf8(service);
    if (!engine::Engine::serviceNames().contains(name))
        return nullptr;
    auto it = controllers().find(asEngine(e));
    if (it == controllers().end())
        return nullptr;
    auto& slot = it->second->registrars[name];
    if (!slot)
        slot = std::make_unique<tavio_registrar>(tavio_registrar{asEngine(e), name});
    return slot.get();
}

tavio_messenger* engineMessenger(tavio_engine* e)
{
    // The messenger handle is the engine pointer under another type. messengerEngine() reverses
    // this cast, so both must change together.
    return e ? reinterpret_cast<tavio_messenger*>(asEngine(e)) : nullptr;
}

int registrarRegister(tavio_registrar* r, void* mainWindow)
{
    if (!r || !r->engine)
        return 0;
    return guarded("register", [&] {
        return r->engine->registerService(r->name, static_cast<QWidget*>(mainWindow)) ? 1 : 0;
    }, 0);
}

// A result of 1 means the message was queued, not that it was handled. Null data sends an empty
// message whatever len says.
int messengerSend(tavio_messenger* m, const char* channel, const uint8_t* data, size_t len, tavio_reply_fn fn,
                  void* user)
{
    if (!m || !channel)
        return 0;
    return guarded("messenger_send", [&] {
        QByteArray bytes(reinterpret_cast<const char*>(data), data ? static_cast<qsizetype>(len) : 0);
        engine::Messenger::ReplyFn onReply;
        if (fn) {
            onReply = [fn, user](QByteArray reply) {
                // The bytes belong to the reply and last only for this call, so fn must copy what
                // it keeps. A size of 0 is also what arrives when the channel has no handler.
                fn(reinterpret_cast<const uint8_t*>(reply.constData()), static_cast<size_t>(reply.size()), user);
            };
        }
        messengerEngine(m)->appMessenger().send(QString::fromUtf8(channel), bytes, std::move(onReply));
        return 1;
    }, 0);
}

void messengerSetHandler(tavio_messenger* m, const char* channel, tavio_handler_fn fn, void* user)
{
    if (!m || !channel)
        return;
    guarded("messenger_set_handler", [&] {
        if (!fn) {
            // An empty handler removes the channel's entry, after which messages on it get an
            // empty reply.
            messengerEngine(m)->hostMessenger().setHandler(QString::fromUtf8(channel), {});
            return 0;
        }
        messengerEngine(m)->hostMessenger().setHandler(QString::fromUtf8(channel), [fn, user](QByteArray message, engine::Reply reply) {
            // The reply moves to the heap so the program can answer after fn has returned. Until
            // messengerRespond() is called the sender keeps waiting, whereas the message bytes end
            // with this call.
            auto* handle = new tavio_reply{std::move(reply)};
            fn(reinterpret_cast<const uint8_t*>(message.constData()), static_cast<size_t>(message.size()), handle,
               user);
        });
        return 0;
    }, 0);
}

void messengerRespond(tavio_reply* r, const uint8_t* data, size_t len)
{
    if (!r)
        return;
    guarded("messenger_respond", [&] {
        r->reply.respond(QByteArray(reinterpret_cast<const char*>(data), data ? static_cast<qsizetype>(len) : 0));
        return 0;
    }, 0);
    // Outside the guarded block, so the handle is freed even when responding failed.
    delete r;
}

// Filled by position, so the entries must keep the order of the fields in tavio_embed_v1_table.
const tavio_embed_v1_table kTable = {
    TAVIO_EMBED_ABI_VERSION,
    sizeof(tavio_embed_v1_table),
    controllerCreate,
    controllerDestroy,
    controllerEngine,
    controllerView,
    controllerWindowEvent,
    viewWidget,
    viewForceRedraw,
    engineSetNextFrameCallback,
    engineReloadSystemFonts,
    engineRegistrar,
    engineMessenger,
    registrarRegister,
    messengerSend,
    messengerSetHandler,
    messengerRespond,
};

} // namespace

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// name. The table is static and the caller must not free it.
extern "C" __attribute__((visibility("default"))) const tavio_embed_v1_table* tavio_embed_v1()
{
    return &kTable;
}
