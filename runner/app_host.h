#pragma once
// The program's side of the embedding interface: loads data/app.so, checks
// its table, and wraps the plain C handles in owning classes so that runner
// code never touches a raw pointer of the table.
#include "channel/embed_abi.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace runner {

// What the application needs to start: its folders and its arguments.
struct AppProject {
    QString dataDir;            // absolute <program dir>/data
    QStringList arguments;      // the program's arguments without the program path

    QString assetsDir() const { return dataDir + QStringLiteral("/app_assets"); }
    QString icuData() const { return dataDir + QStringLiteral("/icudtl.dat"); }
    QString appLibrary() const { return dataDir + QStringLiteral("/app.so"); }
};

// A one-shot answer to a message from the application. Move-only; when it is
// dropped unanswered it answers with an error so the application never waits
// for ever.
class HostReply {
public:
    HostReply() = default;
    HostReply(const tavio_embed_v1_table* table, tavio_reply* reply) : m_table(table), m_reply(reply) {}
    HostReply(HostReply&& other) noexcept;
    HostReply& operator=(HostReply&& other) noexcept;
    HostReply(const HostReply&) = delete;
    HostReply& operator=(const HostReply&) = delete;
    ~HostReply();

    // Sends the encoded reply envelope; empty bytes mean "not implemented".
    void respond(const QByteArray& envelope);
    bool isPending() const { return m_reply != nullptr; }

private:
    const tavio_embed_v1_table* m_table = nullptr;
    tavio_reply* m_reply = nullptr;
};

// The messenger of the hosted engine, seen from the program.
class HostMessenger {
public:
    using ReplyFn = std::function<void(QByteArray envelope)>;
    using Handler = std::function<void(QByteArray message, HostReply reply)>;

    HostMessenger(const tavio_embed_v1_table* table, tavio_messenger* messenger);
    ~HostMessenger();
    HostMessenger(const HostMessenger&) = delete;
    HostMessenger& operator=(const HostMessenger&) = delete;

    bool send(const QString& channel, const QByteArray& message, ReplyFn onReply = {});
    void setHandler(const QString& channel, Handler handler);

private:
    struct Slot;
    const tavio_embed_v1_table* m_table;
    tavio_messenger* m_messenger;
    std::vector<std::unique_ptr<Slot>> m_slots;
};

// The loaded application: library, table and view controller.
class AppHost {
public:
    enum class Failure { None, LibraryMissing, SymbolMissing, WrongVersion, ControllerFailed, NoEngine, NoView };

    AppHost() = default;
    ~AppHost();
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;

    // Loads the library and creates the view controller. On failure the reason
    // is kept and a line is written to stderr.
    bool load(const AppProject& project, int width, int height);
    // For tests: host a table that is already in the process (no library).
    bool loadTable(const tavio_embed_v1_table* table, const AppProject& project, int width, int height);

    Failure failure() const { return m_failure; }
    QString failureText() const;

    QWidget* viewWidget() const;
    void forceRedraw();
    // Registers the program's native services in order; false when one is refused.
    bool registerServices(const QStringList& names, QWidget* mainWindow);
    void setNextFrameCallback(std::function<void()> fn);
    void reloadSystemFonts();
    // Hands a top-level window event to the engine; true when it handled it.
    bool windowEvent(int kind, qint64* result = nullptr);
    HostMessenger* messenger() const { return m_messenger.get(); }

    // Destroys the controller (the application ends). Safe to call twice.
    void unload();

private:
    bool start(const AppProject& project, int width, int height);
    bool fail(Failure f, const QString& detail);

    QLibrary m_library;
    const tavio_embed_v1_table* m_table = nullptr;
    tavio_controller* m_controller = nullptr;
    tavio_engine* m_engine = nullptr;
    tavio_view* m_view = nullptr;
    std::unique_ptr<HostMessenger> m_messenger;
    std::unique_ptr<std::function<void()>> m_frame;
    Failure m_failure = Failure::None;
};

} // namespace runner
