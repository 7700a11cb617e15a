// The program run as a real process: exit codes, the single instance and
// "--autostart". Each test gets its own runtime folder, so instances of
// parallel tests never meet.
#include "patience.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {


// GoogleTest builds a new fixture for each test, so the runtime folder and the collected output
// start fresh. Within one test they are shared: processes started with env() meet in the same
// folder, which the second-start test relies on.
class ProgramProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        // XDG asks that the runtime folder be open to its owner alone, which is mode 0700.
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The program's own home: no preferences or keyring of the developer's are touched.
        e.insert(QStringLiteral("HOME"), m_runtime.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), m_runtime.path() + "/config");
        e.insert(QStringLiteral("XDG_DATA_HOME"), m_runtime.path() + "/data");
        e.insert(QStringLiteral("TAVIO_SERVICE_ORIGIN"), QStringLiteral("http://127.0.0.1:9"));
        return e;
    }

    // A copy of the program in a folder of its own, with data/ from dataDir.
    QString programWith(const QString& dataDir)
    {
        const QString dir = m_runtime.path() + "/install";
        QDir().mkpath(dir + "/data");
        const QString bin = dir + "/tavio";
        // QFile::copy refuses to overwrite, so an earlier copy has to go first.
        QFile::remove(bin);
        EXPECT_TRUE(QFile::copy(QStringLiteral(TAVIO_BIN), bin));
        QFile::setPermissions(bin, QFile::permissions(bin) | QFileDevice::ExeOwner);
        // An empty dataDir leaves data/ without a library, which makes the missing-library case.
        if (!dataDir.isEmpty()) {
            EXPECT_TRUE(QFile::link(dataDir + "/app.so", dir + "/data/app.so"));
        }
        return bin;
    }

    // Error output is added to m_output on each pass and before the state is looked at, so the
    // last words of a process that has just ended still count. The end of the process stops the
    // wait early; the second contains() then decides whether the text had come. m_output is kept
    // between calls, so text read earlier satisfies a later wait too.
    bool waitForOutput(QProcess& p, const QByteArray& text, int ms = kRunnerPatienceMs)
    {
        return QTest::qWaitFor(
            [&] {
                m_output += p.readAllStandardError();
                return m_output.contains(text) || p.state() == QProcess::NotRunning;
            },
            ms) && m_output.contains(text);
    }

    QTemporaryDir m_runtime;
    QByteArray m_output;
};

TEST_F(ProgramProcess, EndsWithCodeOneWhenTheApplicationCannotBeLoaded)
{
    struct Case {
        const char* name;
        QString dataDir;
    };
    const Case cases[] = {
        {"missing library", QString()},
        {"no entry symbol", QStringLiteral(NO_ENTRY_DATA)},
        {"other interface version", QStringLiteral(BAD_VERSION_DATA)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A link left by the case before would make the next QFile::link fail, since it does not
        // replace an existing file.
        QDir(m_runtime.path() + "/install").removeRecursively();
        QProcess p;
        p.setProcessEnvironment(env());
        p.start(programWith(c.dataDir), {});
        ASSERT_TRUE(p.waitForFinished(kRunnerPatienceMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
    }
}

TEST_F(ProgramProcess, SecondStartRaisesTheFirstAndEndsWithZero)
{
    QProcess first;
    first.setProcessEnvironment(env());
    first.start(QStringLiteral(TAVIO_BIN), {QStringLiteral("--autostart")});
    // The second program starts only after the first has shown that it is running, or the two
    // could race to be first.
    ASSERT_TRUE(waitForOutput(first, "tavio: first frame, staying hidden")) << m_output.constData();

    QProcess second;
    second.setProcessEnvironment(env());
    second.start(QStringLiteral(TAVIO_BIN), {QStringLiteral("--some-argument")});
    ASSERT_TRUE(second.waitForFinished(kRunnerPatienceMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitForOutput(first, "tavio: raised by a second start")) << m_output.constData();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(5000);
}

TEST_F(ProgramProcess, AutostartSwitchKeepsTheWindowHiddenOnlyInItsExactCase)
{
    struct Case {
        const char* arg;
        QByteArray expected;
    };
    const Case cases[] = {
        {"--autostart", "tavio: first frame, staying hidden"},
        {"--Autostart", "tavio: first frame, window shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        m_output.clear();
        QProcess p;
        p.setProcessEnvironment(env());
        p.start(QStringLiteral(TAVIO_BIN), {QString::fromLatin1(c.arg)});
        EXPECT_TRUE(waitForOutput(p, c.expected)) << m_output.constData();
        // The next case uses the same runtime folder. An instance still alive there would take
        // that start as a second one, and the expected line would not come from the new process.
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace
