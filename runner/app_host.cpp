/*
 * Loads the application library, checks its function table and drives the engine through it.
 * AppHost goes from library to table to controller, and takes the engine, view and messenger from
 * that controller; unload() undoes this in a fixed order. HostMessenger turns C++ callables into
 * the function and user pointer pairs the table takes, and HostReply sees that a message is
 * answered once. Both keep the table pointer, so the table has to outlive them. Pointers handed to
 * the table refer to objects owned here, so they are withdrawn before those objects are freed.
 */
#include "app_host.h"

#include "channel/envelope.h"

#include <QByteArray>
#include <QDebug>
#include <QFileInfo>
#include <QWidget>

#include <cstdio>

namespace runner {
namespace {

// What a reply says when its holder let it go unanswered.
QByteArray droppedReply()
{
    const chan::Buffer bytes = chan::encodeReply(chan::MethodReply::error("reply_dropped"));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

} // namespace

// Both pointers are taken out of the source, so its destructor finds nothing pending and sends no
// second answer.
HostReply::HostReply(HostReply&& other) noexcept
    : m_table(std::exchange(other.m_table, nullptr)), m_reply(std::exchange(other.m_reply, nullptr))
{
}

HostReply& HostReply::operator=(HostReply&& other) noexcept
{
    // Without this check, moving an object onto itself would answer its own pending reply with the
    // error.
    if (this != &other) {
        // The reply about to be overwritten has no other holder, so it is answered now.
        if (m_reply)
            respond(droppedReply());
        m_table = std::exchange(other.m_table, nullptr);
        m_reply = std::exchange(other.m_reply, nullptr);
    }
    return *this;
}

HostReply::~HostReply()
{
    if (m_reply)
        respond(droppedReply());
}

void HostReply::respond(const QByteArray& envelope)
{
    if (!m_reply || !m_table)
        return;
    // Cleared before the call out, so a second respond(), or the destructor, finds nothing pending
    // even if the call leads back here.
    tavio_reply* reply = std::exchange(m_reply, nullptr);
    m_table->messenger_respond(reply, reinterpret_cast<const uint8_t*>(envelope.constData()),
                               static_cast<size_t>(envelope.size()));
}

// The user pointer registered with the table. Slots are held by unique_ptr, so their addresses
// stay the same when the vector grows or an entry is erased.
struct HostMessenger::Slot {
    HostMessenger* owner;
    QString channel;
    Handler handler;
};

HostMessenger::HostMessenger(const tavio_embed_v1_table* table, tavio_messenger* messenger)
    : m_table(table), m_messenger(messenger)
{
}

HostMessenger::~HostMessenger()
{
    // The slots are still alive here, as members are destroyed after this body; the table lets go
    // of each one first.
    for (auto& slot : m_slots)
        m_table->messenger_set_handler(m_messenger, slot->channel.toUtf8().constData(), nullptr, nullptr);
}

bool HostMessenger::send(const QString& channel, const QByteArray& message, ReplyFn onReply)
{
    tavio_reply_fn fn = nullptr;
    void* user = nullptr;
    if (onReply) {
        // The callable moves to the heap because the reply may come after send() has returned.
        // From here it has one owner: the reply function if the send succeeds, this method if it
        // fails.
        user = new ReplyFn(std::move(onReply));
        fn = [](const uint8_t* data, size_t len, void* u) {
            // Takes ownership, so the callable is freed after this one call; the table must not
            // call twice for the same user pointer.
            std::unique_ptr<ReplyFn> f(static_cast<ReplyFn*>(u));
            (*f)(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len)));
        };
    }
    const bool ok = m_table->messenger_send(m_messenger, channel.toUtf8().constData(),
                                            reinterpret_cast<const uint8_t*>(message.constData()),
                                            static_cast<size_t>(message.size()), fn, user) != 0;
    // A refused send brings no reply, so the callable is freed here. The table must not call fn as
    // well when it returns 0.
    if (!ok && user)
        delete static_cast<ReplyFn*>(user);
    return ok;
}

void HostMessenger::setHandler(const QString& channel, Handler handler)
{
    auto it = std::find_if(m_slots.begin(), m_slots.end(), [&](const auto& s) { return s->channel == channel; });
    // An empty handler means removal. The table is told first and the slot erased after, so it
    // never holds a pointer to a freed slot. A channel without a slot is passed on just the same.
    if (!handler) {
        m_table->messenger_set_handler(m_messenger, channel.toUtf8().constData(), nullptr, nullptr);
        if (it != m_slots.end())
            m_slots.erase(it);
        return;
    }
    Slot* slot;
    if (it != m_slots.end()) {
        slot = it->get();
        // The slot is reused, so a user pointer the table already holds for this channel stays
        // valid.
        slot->handler = std::move(handler);
    } else {
        m_slots.push_back(std::make_unique<Slot>(Slot{this, channel, std::move(handler)}));
        slot = m_slots.back().get();
    }
    m_table->messenger_set_handler(
        m_messenger, channel.toUtf8().constData(),
        [](const uint8_t* data, size_t len, tavio_reply* reply, void* user) {
            // The bytes are copied into the QByteArray, so a handler may keep the message after
            // returning. The reply is wrapped at once, so a handler that ignores it still causes
            // an answer when the HostReply is destroyed.
            auto* s = static_cast<Slot*>(user);
            s->handler(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len)),
                       HostReply(s->owner->m_table, reply));
        },
        slot);
}

AppHost::~AppHost() { unload(); }

QString AppHost::failureText() const
{
    switch (m_failure) {
    case Failure::None: return QStringLiteral("none");
    case Failure::LibraryMissing: return QStringLiteral("the application library cannot be loaded");
    case Failure::SymbolMissing: return QStringLiteral("the application library has no entry");
    case Failure::WrongVersion: return QStringLiteral("the application library has another interface version");
    case Failure::ControllerFailed: return QStringLiteral("the application could not be started");
    case Failure::NoEngine: return QStringLiteral("the application has no engine");
    case Failure::NoView: return QStringLiteral("the application has no view");
    }
    return {};
}

// Always returns false, so that a caller can record the reason and leave in one statement. With an
// empty detail the second ": " is left out of the line.
bool AppHost::fail(Failure f, const QString& detail)
{
    m_failure = f;
    std::fprintf(stderr, "tavio: %s%s%s\n", qPrintable(failureText()), detail.isEmpty() ? "" : ": ",
                 qPrintable(detail));
    return false;
}

bool AppHost::load(const AppProject& project, int width, int height)
{
    const QString path = project.appLibrary();
    // Checked apart from load() so that the message names the missing path; a file that exists but
    // cannot be loaded reports the library's own error text.
    if (!QFileInfo::exists(path))
        return fail(Failure::LibraryMissing, path);
    m_library.setFileName(path);
    if (!m_library.load())
        return fail(Failure::LibraryMissing, m_library.errorString());
    auto entry = reinterpret_cast<tavio_embed_v1_fn>(m_library.resolve(TAVIO_EMBED_SYMBOL));
    if (!entry)
        return fail(Failure::SymbolMissing, QString::fromLatin1(TAVIO_EMBED_SYMBOL));
    return loadTable(entry(), project, width, height);
}

bool AppHost::loadTable(const tavio_embed_v1_table* table, const AppProject& project, int width, int height)
{
    // The size must match exactly, so a longer table with the same version number is refused as
    // well. Nothing else in the table is used before this check.
    if (!table || table->abi_version != TAVIO_EMBED_ABI_VERSION || table->struct_size != sizeof(tavio_embed_v1_table))
        return fail(Failure::WrongVersion, {});
    m_table = table;
    return start(project, width, height);
}

bool AppHost::start(const AppProject& project, int width, int height)
{
    // These byte arrays own the characters that p points to, so they must stay alive until
    // controller_create returns.
    const QByteArray assets = project.assetsDir().toUtf8();
    const QByteArray icu = project.icuData().toUtf8();
    const QByteArray lib = project.appLibrary().toUtf8();
    std::vector<QByteArray> args;
    args.reserve(project.arguments.size());
    for (const QString& a : project.arguments)
        args.push_back(a.toUtf8());
    // Filled in a second pass, once args no longer changes. The list has no closing null pointer;
    // its length travels beside it.
    std::vector<const char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(a.constData());
    const tavio_project p{assets.constData(), icu.constData(), lib.constData(), argv.data(),
                          static_cast<int>(argv.size())};
    m_controller = m_table->controller_create(&p, width, height);
    if (!m_controller)
        return fail(Failure::ControllerFailed, {});
    m_engine = m_table->controller_engine(m_controller);
    // On this and the next failure the controller stays in m_controller, so unload() still
    // destroys it.
    if (!m_engine)
        return fail(Failure::NoEngine, {});
    m_view = m_table->controller_view(m_controller);
    if (!m_view || !m_table->view_widget(m_view))
        return fail(Failure::NoView, {});
    // A missing messenger is no failure: messenger() then returns null, and callers have to check
    // it.
    if (tavio_messenger* messenger = m_table->engine_messenger(m_engine))
        m_messenger = std::make_unique<HostMessenger>(m_table, messenger);
    return true;
}

QWidget* AppHost::viewWidget() const
{
    return m_view ? static_cast<QWidget*>(m_table->view_widget(m_view)) : nullptr;
}

void AppHost::forceRedraw()
{
    if (m_view)
        m_table->view_force_redraw(m_view);
}

bool AppHost::registerServices(const QStringList& names, QWidget* mainWindow)
{
    if (!m_engine)
        return false;
    // Stops at the first refusal; services registered before it stay registered.
    for (const QString& name : names) {
        tavio_registrar* registrar = m_table->engine_registrar(m_engine, name.toUtf8().constData());
        if (!registrar || !m_table->registrar_register(registrar, mainWindow)) {
            std::fprintf(stderr, "tavio: the native service %s cannot be registered\n", qPrintable(name));
            return false;
        }
    }
    return true;
}

void AppHost::setNextFrameCallback(std::function<void()> fn)
{
    if (!m_engine)
        return;
    // Kept on the heap as a member because the engine holds its bare address until the callback is
    // replaced or cleared.
    m_frame = std::make_unique<std::function<void()>>(std::move(fn));
    m_table->engine_set_next_frame_callback(
        m_engine,
        [](void* user) {
            auto* f = static_cast<std::function<void()>*>(user);
            if (*f)
                (*f)();
        },
        m_frame.get());
}

void AppHost::reloadSystemFonts()
{
    if (m_engine)
        m_table->engine_reload_system_fonts(m_engine);
}

bool AppHost::windowEvent(int kind, qint64* result)
{
    if (!m_controller)
        return false;
    int64_t r = 0;
    const bool handled = m_table->controller_window_event(m_controller, kind, &r) != 0;
    // Written even when the event was not handled; it is 0 unless the table stored something.
    if (result)
        *result = r;
    return handled;
}

void AppHost::unload()
{
    // Goes first, because its destructor still calls the messenger to unregister its channels.
    m_messenger.reset();
    if (m_controller) {
        // Withdraws the pointer to m_frame while the engine exists; m_frame itself is freed after
        // the controller.
        if (m_engine)
            m_table->engine_set_next_frame_callback(m_engine, nullptr, nullptr);
        // The member is null before the destruction starts, so a window event arriving meanwhile
        // returns early and a nested unload() cannot destroy the controller twice.
        m_table->controller_destroy(std::exchange(m_controller, nullptr));
    }
    m_engine = nullptr;
    m_view = nullptr;
    m_frame.reset();
    // The library stays mapped: objects it created may still be queued for
    // deletion in this event loop.
}

} // namespace runner
