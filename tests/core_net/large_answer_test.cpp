// Answers too large to read on the window thread: they are read, and turned
// into records, on a worker while the window's timers keep running, with the
// same rules as any answer; answers beyond the size limit are refused as
// "bad_response" without being held whole, and the client goes on.
#include "net_fixture.h"

#include "base/off_thread.h"
#include "models/coerce.h"

#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace nettest {
namespace {

// A JSON object of about `bytes` bytes: {"requests":[{"id":1,"text":"…"},…]}.
QByteArray requestsOf(qsizetype bytes)
{
    // Entries are added until the wanted size is reached, so the result is longer by at most one
    // entry and the closing "]}". The first entry takes 218 bytes: 200 of text, one digit of id
    // and 17 of JSON around them.
    QByteArray out = R"({"requests":[)";
    const QByteArray text(200, 'x');
    for (int id = 1; out.size() < bytes; ++id) {
        if (id > 1)
            out += ',';
        out += R"({"id":)" + QByteArray::number(id) + R"(,"text":")" + text + R"("})";
    }
    return out + "]}";
}

// Counts the opening of each entry, which the filler of x cannot contain, so the expected number
// does not depend on the JSON parser under test.
int entriesOf(const QByteArray& body) { return int(body.count(R"({"id":)")); }

TEST_F(NetTest, ALargeAnswerIsTurnedIntoRecordsOnAWorkerWhileTheWindowsTimerRuns)
{
    const QByteArray body = requestsOf(2 * 1024 * 1024);
    server.script(QStringLiteral("requests"), Answer::raw(body, 200, "application/json"));

    // The reader waits until the window thread's timer has fired three times
    // after it began: read on the window thread it would wait in vain.
    std::atomic<bool> reading{false};
    // Filled by the timer on the window thread and drained by the reader on a worker, hence a
    // semaphore here and an atomic flag above.
    QSemaphore ticks;
    QTimer timer;
    timer.setInterval(1);
    // Ticks from before the reading began are not counted; gathered while the answer was still
    // arriving, they would satisfy the reader without proving anything.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (reading)
            ticks.release();
    });
    timer.start();
    QThread* readOn = nullptr;
    bool ticked = false;
    auto task = api->actRead(QStringLiteral("requests"), [&](Json&& answer) {
        readOn = QThread::currentThread();
        // Must come before the wait: the timer releases ticks only while this is true, so in the
        // other order the reader would wait until its patience ran out.
        reading = true;
        // The wait is bounded, so a blocked timer gives false and a failed test, not one that
        // hangs.
        ticked = ticks.tryAcquire(3, test::kPatienceMs);
        return int(models::asList(models::member(answer, "requests")).size());
    });
    // The timer needs this thread's event loop, which runs during the wait. Once the wait returns
    // the reader is done, so readOn and ticked can be looked at without a lock.
    const int records = test::await(std::move(task));
    EXPECT_NE(readOn, nullptr);
    EXPECT_NE(readOn, QThread::currentThread());
    EXPECT_TRUE(ticked) << "the window's timer stopped while the answer was read";
    EXPECT_EQ(records, entriesOf(body));
}

TEST_F(NetTest, ASmallAnswerIsReadAtOnce)
{
    server.script(QStringLiteral("counters"), Answer::json({{"chats", 2}}));
    const quint64 before = offthread::startedJobs();
    QThread* readOn = nullptr;
    const qint64 chats = test::await(api->actRead(QStringLiteral("counters"), [&](Json&& answer) {
        readOn = QThread::currentThread();
        return models::intOr(models::member(answer, "chats"));
    }));
    EXPECT_EQ(chats, 2);
    EXPECT_EQ(readOn, QThread::currentThread());
    // An unchanged count shows that no other step of the call went to a worker either, not just
    // that the reader ran here.
    EXPECT_EQ(offthread::startedJobs(), before);
}

// Read on a worker or not, an answer means the same.
TEST_F(NetTest, ALargeAnswerFollowsTheRulesOfEveryAnswer)
{
    // Brings the error answers to the size of the list, over 400 KiB, while the fields that matter
    // stay short.
    const QByteArray padding(400 * 1024, 'p');
    const QByteArray list = requestsOf(400 * 1024);
    int unauthorized = 0;
    api->setToken(QStringLiteral("tok"));
    api->setUnauthorizedHandler([&](QString) { ++unauthorized; });

    server.script(QStringLiteral("a"), Answer::raw(list, 200, "application/json"));
    const Json data = test::await(api->act(QStringLiteral("a")));
    EXPECT_EQ(int(data["requests"].size()), entriesOf(list));

    server.script(QStringLiteral("b"), Answer::raw(R"({"error":"busy","message":"later","pad":")" + padding + R"("})", 503,
                                                   "application/json"));
    ApiException e = apiError(api->act(QStringLiteral("b")));
    EXPECT_EQ(e.code(), 503);
    EXPECT_EQ(e.error(), QStringLiteral("busy"));
    EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("later")));

    // One brace too many spoils the whole text. Although the status is 200, the error then has
    // code 0 and the client's own key.
    server.script(QStringLiteral("c"), Answer::raw(list + "}", 200, "application/json"));
    e = apiError(api->act(QStringLiteral("c")));
    EXPECT_EQ(e.code(), 0);
    EXPECT_EQ(e.error(), QStringLiteral("bad_response"));

    server.script(QStringLiteral("d"), Answer::raw(R"({"error":"unauthorized","pad":")" + padding + R"("})", 401,
                                                   "application/json"));
    e = apiError(api->act(QStringLiteral("d")));
    EXPECT_EQ(e.error(), QStringLiteral("unauthorized"));
    EXPECT_EQ(unauthorized, 1) << "the 401 rule holds";
}

TEST_F(NetTest, AnAnswerBeyondTheLimitIsRefusedAndTheNextIsRead)
{
    QByteArray huge = R"({"x":")";
    // The text alone is as long as the limit, so the 8 bytes of JSON around it take the body past
    // it.
    huge += QByteArray(Api::kAnswerLimitBytes, 'h');
    huge += R"("})";
    // An announced length shows in the head that the answer is too large; without one, only the
    // bytes coming in can show it. In the 500 row the limit goes before the HTTP status, as the
    // code is still 0.
    const struct {
        const char* what;
        Answer answer;
    } cases[] = {
        {"announced", Answer::raw(huge, 200, "application/json")},
        {"unannounced", Answer::raw(huge, 200, "application/json").withoutContentLength()},
        {"an error answer", Answer::raw(huge, 500, "application/json")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.script(QStringLiteral("big"), c.answer);
        const ApiException e = apiError(api->act(QStringLiteral("big")));
        EXPECT_EQ(e.code(), 0);
        EXPECT_EQ(e.error(), QStringLiteral("bad_response"));

        server.script(QStringLiteral("counters"), Answer::json({{"chats", 1}}));
        EXPECT_EQ(test::await(api->act(QStringLiteral("counters"))), (Json{{"chats", 1}}));
    }
    server.script(QStringLiteral("qr"), Answer::raw(huge, 200, "image/png"));
    // The limit holds for binary answers too, although they are not parsed.
    const ApiException e = apiError(api->bytes(Json{{"action", "card"}}));
    EXPECT_EQ(e.error(), QStringLiteral("bad_response"));
}

} // namespace
} // namespace nettest
