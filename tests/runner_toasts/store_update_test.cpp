// Store checks and installs against a scripted store that answers from its
// own thread.
#include "fake_store.h"
#include "store_update.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace runner::store_update;
using test::FakeStore;

// Drives StoreUpdater through its two operations, check and install, with a fake store that holds
// each request until the test scripts its answer. The fixture's check() and install() start a
// request and append what comes back to checks, progress and installs, which the tests wait on.
// The two operations are tied together by the update list a successful check leaves in the
// updater: without it an install has nothing to do, so install tests run checkFinding() first.
// Further tests read the log file back, destroy the updater with requests still open, and run it
// on a system without a store.
struct CheckResult {
    qint32 count;
    QString version;
    QString error;
    bool onGuiThread;
};
struct InstallResult {
    QString state;
    QString error;
};

// The application object belongs to the GUI thread, so comparing with its thread tells where the
// calling code runs.
bool onGuiThread() { return QThread::currentThread() == qApp->thread(); }

// The updater is built from the fake's handle, so fake has to stay declared above it. Draining in
// the destructor body happens while the result vectors, which the callbacks write to through this,
// still exist.
class StoreUpdateTest : public ::testing::Test {
protected:
    StoreUpdateTest() : updater(std::make_unique<StoreUpdater>(fake.handle())) {}
    ~StoreUpdateTest() override { fake.drain(); }

    void check()
    {
        // The thread is noted inside the callback, since the test body could not tell afterwards
        // where the answer was delivered.
        updater->check(&window, [this](qint32 count, QString version, QString error) {
            checks.push_back({count, version, error, onGuiThread()});
        });
    }
    void install()
    {
        updater->install(
            &window, [this](double p) { progress.push_back({p, onGuiThread()}); },
            [this](QString state, QString error) { installs.push_back({state, error}); });
    }
    // Runs a whole check that completes with count made-up packages; a count of 0 gives a
    // successful answer with an empty list.
    void checkFinding(int count)
    {
        check();
        UpdateList list;
        for (int i = 0; i < count; ++i)
            list.push_back({QStringLiteral("package%1").arg(i)});
        store->answerCheck(CheckAnswer{OperationStatus::Completed, list});
        // Returns at once if checks already holds a result, so callers must clear it before a
        // second use. As in any helper, the ASSERT leaves only this function.
        ASSERT_TRUE(test::waitUntil([&] { return !checks.empty(); }));
    }

    QWidget window;
    FakeStore fake;
    FakeStore* store = &fake;
    std::unique_ptr<StoreUpdater> updater;
    std::vector<CheckResult> checks;
    // The progress value, and whether it arrived on the GUI thread.
    std::vector<std::pair<double, bool>> progress;
    std::vector<InstallResult> installs;
};

TEST(StoreUpdateNames, StateNames)
{
    // The position in this array is the state number, so the order matters: 3 is "completed" and 6
    // is "error_low_battery". Numbers past either end give "error_unknown".
    const char* names[] = {"pending",     "downloading",       "deploying",
                           "completed",   "canceled",          "error_other",
                           "error_low_battery", "error_wifi_recommended", "error_wifi_required"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(stateName(i), QString::fromLatin1(names[i])) << i;
    EXPECT_EQ(stateName(9), QStringLiteral("error_unknown"));
    EXPECT_EQ(stateName(-1), QStringLiteral("error_unknown"));
}

TEST(StoreUpdateNames, ErrorText)
{
    // The code is written as eight upper-case hex digits, so 0x1 becomes 0x00000001. White space
    // at the end of the message is dropped, but the double space inside "odd  text" stays. If
    // nothing is left of the message, no space follows the code.
    const struct {
        quint32 code;
        const char* message;
        const char* expected;
    } cases[] = {
        {0x80072efdu, "The server could not be reached.\r\n", "0x80072EFD The server could not be reached."},
        {0x1u, "", "0x00000001"},
        {0x80004005u, "  \t\n", "0x80004005"},
        {0xFFFFFFFFu, "odd  text ", "0xFFFFFFFF odd  text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorText({c.code, QString::fromUtf8(c.message)}), QString::fromUtf8(c.expected));
}

TEST_F(StoreUpdateTest, InstallWithoutAnUpdateListAnswersNoUpdateAtOnce)
{
    install();
    // There is no wait before this, so the callback must have run inside install().
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_EQ(installs[0].state, QStringLiteral("no_update"));
    EXPECT_EQ(installs[0].error, QString());
    EXPECT_EQ(store->restartRegistrations(), 0);

    // A check that found nothing leaves nothing to install either.
    checkFinding(0);
    EXPECT_EQ(checks[0].count, 0);
    install();
    // Uses back() because the answer to the first install is still in the list.
    EXPECT_EQ(installs.back().state, QStringLiteral("no_update"));
    EXPECT_EQ(store->restartRegistrations(), 0);
    // Neither install was passed to the store, so there is nothing to answer and no restart was
    // registered.
    EXPECT_EQ(store->pendingInstalls(), 0);
}

TEST_F(StoreUpdateTest, CheckAnswersOnTheWindowThreadWithTheCount)
{
    checkFinding(2);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].count, 2);
    // The version is empty even when updates are found.
    EXPECT_EQ(checks[0].version, QString());
    EXPECT_EQ(checks[0].error, QString());
    EXPECT_TRUE(checks[0].onGuiThread);
    // The list itself is kept for install(), while the callback only learns its size.
    ASSERT_TRUE(updater->keptUpdates().has_value());
    EXPECT_EQ(updater->keptUpdates()->size(), 2u);
    EXPECT_EQ(store->ownerWindow(), &window);
}

TEST_F(StoreUpdateTest, InstallSequence)
{
    checkFinding(2);
    install();
    EXPECT_TRUE(installs.empty());
    EXPECT_TRUE(updater->isInstalling());
    // The restart is registered once the install really starts, unlike in the "no_update" case.
    EXPECT_EQ(store->restartRegistrations(), 1);
    ASSERT_EQ(store->installRequests().size(), 1u);
    EXPECT_EQ(store->installRequests()[0].size(), 2u);

    // A second install while one runs: "pending" at once; the first goes on.
    install();
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_EQ(installs[0].state, QStringLiteral("pending"));
    // The refused install never reached the store, so the progress and the answer below can only
    // belong to the first one.
    EXPECT_EQ(store->pendingInstalls(), 1);

    store->reportProgress(0.25);
    store->reportProgress(0.5);
    store->reportProgress(1.0);
    store->answerInstall(InstallAnswer{OperationStatus::Completed, 3});
    // Two results, because the "pending" answer already takes the first place.
    ASSERT_TRUE(test::waitUntil([&] { return installs.size() == 2; }));
    EXPECT_EQ(installs[1].state, QStringLiteral("completed"));
    EXPECT_EQ(installs[1].error, QString());
    // All three progress reports have been delivered by the time the final state arrives, in the
    // order they were sent.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress[0], std::make_pair(0.25, true));
    EXPECT_EQ(progress[2], std::make_pair(1.0, true));
    EXPECT_FALSE(updater->isInstalling());
    // The list stays for a later install.
    EXPECT_EQ(updater->keptUpdates()->size(), 2u);
}

TEST_F(StoreUpdateTest, InstallOutcomes)
{
    // With a completed operation the number is turned into a state name, and a failure to read the
    // results gives "error_other" with its text. A canceled operation stays "canceled" even when
    // reading the results fails, and the failure text is passed on beside it. The 0 in the plain
    // "canceled" row would be "pending" by number, so the operation status has to win.
    const struct {
        const char* name;
        InstallAnswer answer;
        const char* state;
        const char* error;
    } cases[] = {
        {"deploying", {OperationStatus::Completed, 2}, "deploying", ""},
        {"low battery", {OperationStatus::Completed, 6}, "error_low_battery", ""},
        {"unknown state", {OperationStatus::Completed, 42}, "error_unknown", ""},
        {"results fail", {OperationStatus::Completed, StoreFailure{0x80070005u, "Access is denied. "}},
         "error_other", "0x80070005 Access is denied."},
        {"results throw", {OperationStatus::Completed, OtherFailure{}}, "error_other", "exception"},
        {"canceled", {OperationStatus::Canceled, 0}, "canceled", ""},
        {"canceled, results fail", {OperationStatus::Canceled, StoreFailure{0x800704C7u, ""}}, "canceled",
         "0x800704C7"},
        {"error", {OperationStatus::Error, StoreFailure{0x80004005u, "Unspecified"}}, "error_other",
         "0x80004005 Unspecified"},
        {"error, results throw", {OperationStatus::Error, OtherFailure{}}, "error_other", "exception"},
    };
    // One check serves all rows, because the kept list survives each of these outcomes.
    checkFinding(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the wait below would be met by the result of the row before.
        installs.clear();
        install();
        store->answerInstall(c.answer);
        ASSERT_TRUE(test::waitUntil([&] { return !installs.empty(); }));
        EXPECT_EQ(installs[0].state, QString::fromUtf8(c.state));
        EXPECT_EQ(installs[0].error, QString::fromUtf8(c.error));
        // Had an outcome left the updater installing, the next row's install would be answered
        // "pending" and not reach the store.
        EXPECT_FALSE(updater->isInstalling());
    }
}

TEST_F(StoreUpdateTest, InstallThatCannotStart)
{
    checkFinding(1);
    store->failNextInstallStart({0x80070490u, "Element not found."});
    install();
    // A failed start is reported inside the call itself, so no wait is needed, unlike for a check
    // that cannot start.
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_EQ(installs[0].state, QStringLiteral("error_other"));
    EXPECT_EQ(installs[0].error, QStringLiteral("0x80070490 Element not found."));
    // The flag is cleared on this path too, so a later install is not refused as "pending".
    EXPECT_FALSE(updater->isInstalling());
}

TEST_F(StoreUpdateTest, CheckOutcomes)
{
    // A failure to read the results takes precedence over the status: "canceled" and "error"
    // appear only when the results can be read. The two failure kinds differ in their text: a
    // store failure gives its code and message, the other one just "exception".
    const struct {
        const char* name;
        CheckAnswer answer;
        qint32 count;
        const char* error;
    } cases[] = {
        {"canceled", {OperationStatus::Canceled, UpdateList{}}, 0, "canceled"},
        {"canceled, results fail", {OperationStatus::Canceled, StoreFailure{0x800704C7u, "The operation was canceled."}},
         0, "0x800704C7 The operation was canceled."},
        {"error", {OperationStatus::Error, UpdateList{}}, 0, "error"},
        {"error, results throw", {OperationStatus::Error, OtherFailure{}}, 0, "exception"},
        {"completed, results fail", {OperationStatus::Completed, StoreFailure{0x8024401Cu, ""}}, 0, "0x8024401C"},
        {"completed, results throw", {OperationStatus::Completed, OtherFailure{}}, 0, "exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the result of the row before; otherwise checkFinding() would not wait for its own
        // answer and the list might not be kept yet.
        checks.clear();
        checkFinding(3); // a list is kept...
        checks.clear();
        check();
        store->answerCheck(c.answer);
        ASSERT_TRUE(test::waitUntil([&] { return !checks.empty(); }));
        EXPECT_EQ(checks[0].count, c.count);
        EXPECT_EQ(checks[0].version, QString());
        EXPECT_EQ(checks[0].error, QString::fromUtf8(c.error));
        EXPECT_FALSE(updater->keptUpdates().has_value()); // ...and dropped by a failed check
    }
}

TEST_F(StoreUpdateTest, CheckThatCannotStartAnswersLater)
{
    // Set before the check, as it applies to the next start only.
    store->failNextCheckStart({0x80073D54u, "The process has no package identity."});
    check();
    EXPECT_TRUE(checks.empty()); // handed over in a later turn, as every answer
    ASSERT_TRUE(test::waitUntil([&] { return !checks.empty(); }));
    EXPECT_EQ(checks[0].count, 0);
    EXPECT_EQ(checks[0].error, QStringLiteral("0x80073D54 The process has no package identity."));
}

TEST_F(StoreUpdateTest, CheckDuringAnInstallKeepsTheList)
{
    checkFinding(2);
    install();
    // checkFinding() waits for the first entry in checks, so the old result has to go.
    checks.clear();
    checkFinding(5);
    EXPECT_EQ(checks[0].count, 5);
    // The new check reports its five updates but does not replace the two that the open install is
    // working with.
    EXPECT_EQ(updater->keptUpdates()->size(), 2u);
}

TEST_F(StoreUpdateTest, OverlappingChecksAnswerSeparately)
{
    check();
    check();
    ASSERT_EQ(store->pendingChecks(), 2);
    // The requests are answered in reverse order, and this first answer, with one package, comes
    // from the check started last.
    store->answerCheck(CheckAnswer{OperationStatus::Completed, UpdateList{{"b"}}}, 1);
    ASSERT_TRUE(test::waitUntil([&] { return checks.size() == 1; }));
    EXPECT_EQ(checks[0].count, 1);
    store->answerCheck(CheckAnswer{OperationStatus::Canceled, UpdateList{}}, 0);
    ASSERT_TRUE(test::waitUntil([&] { return checks.size() == 2; }));
    EXPECT_EQ(checks[1].error, QStringLiteral("canceled"));
    // The last answer delivered decides the kept list.
    EXPECT_FALSE(updater->keptUpdates().has_value());
    // Both checks pass the same window, which is handed to the store only once.
    EXPECT_EQ(store->ownerWindowsSet(), 1);
}

// A file that cannot be opened reads as no lines, so a missing log shows up as a failed
// comparison. Empty parts are skipped because the line break at the end would add one.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Strips the time and the bracketed number, which differ from run to run: "12:34:56.789 [42]
// check: request sent" becomes "check: request sent". A line of another shape is kept with a mark
// in front, so it cannot pass for an expected one.
QStringList texts(const QStringList& lines)
{
    static const QRegularExpression line(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d\d\d \[\d+\] (.*)$)"));
    QStringList out;
    for (const QString& l : lines) {
        const auto m = line.match(l);
        out << (m.hasMatch() ? m.captured(1) : QStringLiteral("BAD LINE: ") + l);
    }
    return out;
}

TEST_F(StoreUpdateTest, LogLines)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("store.log"));
    updater->setLogPath(log);
    check();
    store->answerCheck(CheckAnswer{OperationStatus::Completed, UpdateList{{"a"}, {"b"}}});
    ASSERT_TRUE(test::waitUntil([&] { return !checks.empty(); }));
    install();
    store->answerInstall(InstallAnswer{OperationStatus::Completed, 3});
    ASSERT_TRUE(test::waitUntil([&] { return !installs.empty(); }));

    const QStringList lines = readLines(log);
    // The whole log has to match, in order. The two spaces after "version" and the space at the
    // end of some lines are where an empty version or error was written.
    EXPECT_EQ(texts(lines), (QStringList{
                                "check: asking the Store",
                                "check: request sent",
                                "check: completed, status 1",
                                "check: count 2 version  error ",
                                "answer on the window thread",
                                "install: asking the Store",
                                "install: completed ",
                                "answer on the window thread",
                            }));
}

TEST_F(StoreUpdateTest, EachRequestKeepsTheLogPathItStartedWith)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.log"));
    const QString second = dir.filePath(QStringLiteral("second.log"));
    updater->setLogPath(first);
    check();
    updater->setLogPath(second);
    check();
    // Index 0 is the oldest open request. Once it is answered the second one moves up, so the next
    // line uses index 0 again.
    store->answerCheck(CheckAnswer{OperationStatus::Completed, UpdateList{}}, 0);
    store->answerCheck(CheckAnswer{OperationStatus::Error, UpdateList{}}, 0);
    ASSERT_TRUE(test::waitUntil([&] { return checks.size() == 2; }));

    const QStringList a = texts(readLines(first));
    const QStringList b = texts(readLines(second));
    // Looks for whole lines, not parts of lines, so the text ending in "error " does not match the
    // longer one ending in "error error". The last word there is the error value of the second
    // check.
    EXPECT_TRUE(a.contains(QStringLiteral("check: count 0 version  error "))) << a.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(a.contains(QStringLiteral("check: count 0 version  error error")));
    EXPECT_TRUE(b.contains(QStringLiteral("check: count 0 version  error error"))) << b.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(b.contains(QStringLiteral("check: count 0 version  error ")));
}

TEST_F(StoreUpdateTest, NoLogWithoutAPathOrItsFolder)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing/store.log"));
    updater->setLogPath(missing);
    checkFinding(1);
    // The check has worked all the same: a log that cannot be written is left out, and its folder
    // is not created.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing"))));

    // An empty path switches logging off, so this check must leave nothing in the folder either.
    updater->setLogPath(QString());
    checks.clear();
    checkFinding(1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(StoreUpdateTest, AnswerAfterTheUpdaterIsGoneIsDroppedAndLogged)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("store.log"));
    updater->setLogPath(log);
    checkFinding(1);
    // Leaves one install and one check open, so that answers of both kinds arrive after the
    // updater is destroyed.
    install();
    check();
    updater.reset();
    store->reportProgress(0.5);
    store->answerInstall(InstallAnswer{OperationStatus::Completed, 3});
    store->answerCheck(CheckAnswer{OperationStatus::Completed, UpdateList{}});
    // Lets the store finish and then handles what was posted, so a callback that was wrongly
    // delivered would have run before the checks below.
    store->drain();
    test::drainPosted();
    EXPECT_EQ(checks.size(), 1u); // only the one answered before
    EXPECT_TRUE(installs.empty());
    EXPECT_TRUE(progress.empty());
    const QStringList lines = texts(readLines(log));
    // One line for each lost delivery: the progress report, the install answer and the check
    // answer.
    EXPECT_EQ(lines.count(QStringLiteral("post failed 1")), 3) << lines.join(QLatin1Char('|')).toStdString();
}

TEST(NoStore, NothingToCheckOrInstall)
{
    QWidget window;
    StoreUpdater updater(std::make_unique<NoStore>());
    std::optional<CheckResult> checked;
    updater.check(&window, [&](qint32 count, QString version, QString error) {
        // The thread is not tested here, so the last field is just filled in.
        checked = CheckResult{count, version, error, true};
    });
    ASSERT_TRUE(test::waitUntil([&] { return checked.has_value(); }));
    EXPECT_EQ(checked->count, 0);
    // The missing store is reported like a check that cannot start: count 0, with the code and
    // message joined as error text.
    EXPECT_EQ(checked->error, QStringLiteral("0x80004001 No store on this system."));
    std::optional<InstallResult> installed;
    updater.install(&window, [](double) {}, [&](QString state, QString error) { installed = InstallResult{state, error}; });
    // No check has left a list, so the install ends with "no_update" within the call and the
    // store's own error does not appear.
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->state, QStringLiteral("no_update"));
}

} // namespace
