#pragma once
// One running program per user. The lock file stands where a named mutex
// would; a local socket beside it lets a second start ask the first to come
// forward. Both live in the user's private runtime folder.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace runner {

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role { First, Second, Unprotected };

    // folder: where the lock and the socket live; empty = the user's runtime folder.
    explicit SingleInstance(QString folder = {});
    ~SingleInstance() override;

    Role acquire();
    // Second instance: asks the first to raise its window. True when it was reached.
    bool signalFirst(int timeoutMs = 1000);
    // First instance: starts listening for second starts.
    bool listen();

    QString lockPath() const;
    QString socketPath() const;

signals:
    void raiseRequested();

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

QString defaultRuntimeFolder();

} // namespace runner
