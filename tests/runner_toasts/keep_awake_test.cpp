// Keep-awake over D-Bus against a screen-saver service of our own on a
// private bus, so the test never touches the desktop's real session.
#include "keep_awake_dbus.h"

#include "test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Records each inhibit and release in calls, in the order they arrive. The object lives in the
// test's thread, so calls from the bus reach its slots only while that thread processes events; a
// test that does not wait sees none.
class ScreenSaverService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;

public slots:
    uint Inhibit(const QString& application, const QString&)
    {
        calls << QStringLiteral("Inhibit %1").arg(application);
        // Counted up before it is returned, so the first cookie is 42 (41 + 1) and the next 43.
        return ++m_cookie;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
    // Leaves no entry in calls, so it can serve as a question without changing what a test
    // compares.
    bool GetActive() { return false; }

private:
    uint m_cookie = 41;
};

class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // --nofork keeps the daemon as this process's direct child, so TearDown can end it;
        // --print-address=1 writes the bus address to standard output, where the next lines read
        // it.
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted());
        ASSERT_TRUE(test::waitUntil([&] { return m_daemon.canReadLine(); }));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // Two names give two separate connections, so calls really cross the bus. They can be
        // opened only now that the address is known, hence the pointers.
        m_service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("screensaver-service")));
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("screensaver-client")));
        ASSERT_TRUE(m_service->isConnected());
        ASSERT_TRUE(m_client->isConnected());
    }
    void TearDown() override
    {
        // The handles go first, because a connection stays open while a QDBusConnection still
        // refers to it. Dropping the names matters for the next test: connectToBus() with a name
        // in use returns the existing connection, which would lead to the ended daemon.
        m_service.reset();
        m_client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("screensaver-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("screensaver-client"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(2000);
        }
    }
    void publish(ScreenSaverService& service)
    {
        // The object comes before the name, so whoever sees the name on the bus can already call
        // the object.
        ASSERT_TRUE(m_service->registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_service->registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }
    // A question to the service on the client's connection, and its answer:
    // the bus keeps one sender's messages in order, so every call the client
    // made before it has reached the service by then.
    ::testing::AssertionResult answeredInTurn()
    {
        test::drainPosted();
        const QString name = QStringLiteral("org.freedesktop.ScreenSaver");
        const QDBusMessage ask = QDBusMessage::createMethodCall(name, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                                name, QStringLiteral("GetActive"));
        // Asynchronous because the service answers from this same thread: a blocking call would
        // stop the event loop that has to run its slot.
        QDBusPendingCall answer = m_client->asyncCall(ask);
        if (!test::waitUntil([&] { return answer.isFinished(); }))
            return ::testing::AssertionFailure() << "the service did not answer";
        if (answer.isError())
            return ::testing::AssertionFailure() << answer.error().message().toStdString();
        return ::testing::AssertionSuccess();
    }

    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_service;
    std::unique_ptr<QDBusConnection> m_client;
};

TEST_F(PrivateBus, InhibitOnceAndReleaseWithTheSameCookie)
{
    ScreenSaverService service;
    publish(service);
    platform::DBusKeepAwake keepAwake(*m_client);

    keepAwake.setOn(true);
    keepAwake.setOn(true); // already asked: nothing more
    ASSERT_TRUE(test::waitUntil([&] { return keepAwake.isInhibited() && keepAwake.isSettled(); }));
    keepAwake.setOn(true);
    // Proves an absence: had a second Inhibit been sent, it would be in calls by now.
    ASSERT_TRUE(answeredInTurn());
    EXPECT_EQ(service.calls, QStringList{QStringLiteral("Inhibit Tavio")});

    keepAwake.setOn(false);
    keepAwake.setOn(false);
    ASSERT_TRUE(test::waitUntil([&] { return service.calls.size() == 2 && keepAwake.isSettled(); }));
    ASSERT_TRUE(answeredInTurn());
    EXPECT_EQ(service.calls, (QStringList{QStringLiteral("Inhibit Tavio"), QStringLiteral("UnInhibit 42")}));
    EXPECT_FALSE(keepAwake.isInhibited());
}

TEST_F(PrivateBus, OffWhileTheInhibitIsOnItsWayIsSettledAfterIt)
{
    ScreenSaverService service;
    publish(service);
    platform::DBusKeepAwake keepAwake(*m_client);
    keepAwake.setOn(true);
    // No events run between the two calls, so the cookie is not known yet when the release is
    // asked for. The release has to wait for the reply: Inhibit returns 42, then UnInhibit 42 goes
    // out.
    keepAwake.setOn(false);
    ASSERT_TRUE(test::waitUntil([&] { return service.calls.size() == 2 && keepAwake.isSettled(); }));
    EXPECT_EQ(service.calls, (QStringList{QStringLiteral("Inhibit Tavio"), QStringLiteral("UnInhibit 42")}));
    EXPECT_FALSE(keepAwake.isInhibited());
}

TEST_F(PrivateBus, NoServiceIsOnlyLogged)
{
    platform::DBusKeepAwake keepAwake(*m_client);
    keepAwake.setOn(true);
    ASSERT_TRUE(test::waitUntil([&] { return keepAwake.isSettled(); }));
    EXPECT_FALSE(keepAwake.isInhibited());

    // Once the service appears, the next request goes through.
    ScreenSaverService service;
    publish(service);
    // Asked again with no setOn(false) in between: a failed attempt must not count as already
    // asked.
    keepAwake.setOn(true);
    ASSERT_TRUE(test::waitUntil([&] { return keepAwake.isInhibited(); }));
}

TEST(KeepAwake, WithoutABusNothingBreaks)
{
    platform::DBusKeepAwake keepAwake(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                    QStringLiteral("nowhere")));
    keepAwake.setOn(true);
    // Checked without a wait: with no connection, nothing is left pending.
    EXPECT_TRUE(keepAwake.isSettled());
    EXPECT_FALSE(keepAwake.isInhibited());
    keepAwake.setOn(false);
    EXPECT_TRUE(keepAwake.isSettled());
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

} // namespace

#include "keep_awake_test.moc"
