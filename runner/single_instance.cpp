#include "single_instance.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace runner {
namespace {
constexpr const char* kName = "Tavio.App.SingleInstance";
constexpr QByteArrayView kRaise = "raise\n";
} // namespace

QString defaultRuntimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/tavio-%1").arg(::getuid());
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

SingleInstance::SingleInstance(QString folder) : m_folder(folder.isEmpty() ? defaultRuntimeFolder() : folder) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::lockPath() const { return m_folder + QLatin1Char('/') + QLatin1String(kName) + ".lock"; }

QString SingleInstance::socketPath() const { return m_folder + QLatin1Char('/') + QLatin1String(kName) + ".sock"; }

SingleInstance::Role SingleInstance::acquire()
{
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Age alone never makes a lock stale; a lock whose holder died is taken over
    // (QLockFile checks the holder's process), as a dead process frees a mutex.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Role::First;
    if (m_lock->error() == QLockFile::LockFailedError)
        return Role::Second;
    qWarning().noquote() << "single instance: lock unavailable, running unprotected";
    m_lock.reset();
    return Role::Unprotected;
}

bool SingleInstance::signalFirst(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaise.data(), kRaise.size());
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left here belongs to a dead instance.
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath())) {
        qWarning().noquote() << "single instance: cannot listen:" << m_server->errorString();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                const QByteArray line = s->readAll();
                // Only the fixed word counts; nothing of the second command line is taken.
                if (line.startsWith("raise"))
                    emit raiseRequested();
            });
        }
    });
    return true;
}

} // namespace runner
