// The application's end of "tavio/popups" against a fake program on the real
// messenger: the calls in order with their exact argument maps, the opens of
// clicked cards, theme and label sent only on change, the store calls,
// keep-awake; the notifier, open requests and the absent push service.
#include "live_fixture.h"

#include "core/keep_awake.h"
#include "core/local_notifier.h"
#include "core/push.h"


namespace livetest {
namespace {

// Exercises the popup channel and the keep-awake and notifier classes built on it, with a fake
// program at the far end of two messengers. Calls go out on one messenger and are recorded in
// order; clicks and progress come back on the other, where the id of a clicked card is exchanged
// for the open remembered under it. Delivery takes a turn of the event loop, so a test awaits the
// call, drains posted events or waits for a condition before it looks at results. The opens made
// here differ only in their receipt id, which shows at once if two cards are mixed up.
PushOpen requestOpen(qint64 receipt)
{
    PushOpen open;
    open.type = QStringLiteral("requests");
    open.receiptId = receipt;
    return open;
}

// The clock is declared first and so is destroyed last: the popups measure their store-check limit
// on it and must not outlive it. The program comes before the popups for the same reason, as they
// are built on its two messengers.
class PopupsTest : public ::testing::Test {
protected:
    platform::ScopedFakeClock clock;
    FakeProgram program;
    DesktopPopups popups{program.toProgram, program.toApp};
    std::vector<PushOpen> taps;

    PopupsTest()
    {
        // Without a receiver object the lambda runs inside the emit itself, so a tap is in the
        // list as soon as the popups have handled the click. The connection lasts as long as the
        // popups do.
        QObject::connect(&popups, &DesktopPopups::taps, [this](const PushOpen& open) { taps.push_back(open); });
    }
    // A click on the card, and time for the program's call to come through.
    void tap(Value id)
    {
        program.tap(std::move(id));
        test::drainPosted();
    }
    // Lets calls sent without waiting reach the program.
    void flush() { test::drainPosted(); }
};

TEST_F(PopupsTest, CardsGoOutInOrderWithTheirExactArguments)
{
    // The parameters are body, id, title, while the map names them id, title, body; swapping two
    // of them still compiles, and only the exact map below would show it. The open is not part of
    // the map: it stays on this side, and the program sends back only the id.
    test::await(popups.show(QStringLiteral("Extra towels, please"), QStringLiteral("r42"),
                            QStringLiteral("Cleaning \u00B7 Room 12"), requestOpen(42), true));
    test::await(popups.remove(QStringLiteral("r42")));
    test::await(popups.hideAll());

    // hideAll carries an empty Value, not an empty map, and the comparison tells the two apart.
    const std::vector<MethodCall> expected = {
        {"show", Map{{"id", "r42"},
                     {"title", "Cleaning \u00B7 Room 12"},
                     {"body", "Extra towels, please"},
                     {"sound", true}}},
        {"remove", Map{{"id", "r42"}}},
        {"hideAll", Value()},
    };
    // Comparing the whole record, not just single calls, also proves that constructing the popups
    // sends nothing by itself.
    EXPECT_EQ(program.calls(), expected);
}

TEST_F(PopupsTest, TheFiftyNewestOpensAreKept)
{
    // With room for 50 opens, the 51st show pushes out the first: r1 goes and r2 becomes the
    // front, as the list runs from oldest to newest.
    for (int i = 1; i <= 51; ++i)
        test::await(popups.show(QStringLiteral("b"), QStringLiteral("r%1").arg(i), QStringLiteral("t"), requestOpen(i)));
    ASSERT_EQ(popups.pending().size(), 50u);
    EXPECT_EQ(popups.pending().front().first, QStringLiteral("r2"));

    // The card r1 may still be on screen when its open has been dropped, so a click on it has to
    // be harmless. The click on r51 finds its open and removes it, which leaves 50 - 1 = 49.
    tap(Value("r1"));
    EXPECT_TRUE(taps.empty()) << "the oldest open was let go";
    tap(Value("r51"));
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0], requestOpen(51));
    EXPECT_EQ(popups.pending().size(), 49u) << "a click takes the open out";
}

TEST_F(PopupsTest, ACardShownAgainKeepsOnlyItsNewestOpen)
{
    // Card A gets x, then z, and the fourth show brings no open and so leaves z in place. Card B
    // gets y in between, to prove that replacing A's open does not disturb its neighbour.
    PushOpen x = requestOpen(1), y = requestOpen(2), z = requestOpen(3);
    test::await(popups.show(QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("t"), x));
    test::await(popups.show(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("t"), y));
    test::await(popups.show(QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("t"), z));
    // Without an open, the remembered one stays.
    test::await(popups.show(QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("t")));

    // The first click on A takes z out, so the second finds nothing; with B's y that makes two
    // taps out of three clicks.
    tap(Value("A"));
    tap(Value("A"));
    tap(Value("B"));
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0], z);
    EXPECT_EQ(taps[1], y);
}

TEST_F(PopupsTest, ClicksThatNameNoRememberedOpenYieldNothing)
{
    // These two cards are shown without an open, so their ids are known to the program but have
    // nothing remembered here.
    test::await(popups.show(QStringLiteral("Tavio keeps running"), QStringLiteral("info"), QStringLiteral("Tavio")));
    test::await(popups.show(QStringLiteral("b"), QStringLiteral(""), QStringLiteral("t")));
    // The ids arrive from another program, so the handler has to cope with a missing value and
    // with a number as well as with unknown text. Each click is drained separately, before the
    // next one is sent.
    for (const Value& id : {Value(), Value("info"), Value("nobody"), Value(std::int32_t(7)), Value("")})
        tap(id);
    EXPECT_TRUE(taps.empty());
}

TEST_F(PopupsTest, RemoveAndHideAllForgetOpensEvenWithoutAProgram)
{
    // Nobody listens on these messengers, so every call is answered as not implemented. The awaits
    // still return normally: the popups log a failed show, remove or hideAll and do not throw it
    // to the caller.
    engine::Messenger nowhere, back;
    DesktopPopups alone(nowhere, back);
    // The capture has to be in place before the first call, since it holds only lines logged
    // during its lifetime.
    LogCapture log;
    test::await(alone.show(QStringLiteral("b"), QStringLiteral("r1"), QStringLiteral("t"), requestOpen(1)));
    test::await(alone.show(QStringLiteral("b"), QStringLiteral("r2"), QStringLiteral("t"), requestOpen(2)));
    test::await(alone.remove(QStringLiteral("r1")));
    // Two failed shows have still stored two opens, and the failed remove has still dropped r1:
    // the bookkeeping does not depend on the program's answer.
    ASSERT_EQ(alone.pending().size(), 1u);
    test::await(alone.hideAll());
    EXPECT_TRUE(alone.pending().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("popups show failed: not_implemented")));
    EXPECT_TRUE(log.contains(QStringLiteral("popups hideAll failed: not_implemented")));
}

TEST_F(PopupsTest, ThemeIsSentOnlyWhenItChangesWithColoursAsTheirIntegerTypes)
{
    PopupTheme light{false, 0xFFFFFFFF, 0xFFECEDF0, 0xFF0C0C0C, 0xFF5B6070, 0xFF8A8F9C, 0xFF0C0C0C, 0x00FFFFFF};
    // The second call comes before anything is flushed, so the comparison must be with the theme
    // last handed over, not with one the program has already confirmed.
    popups.setTheme(light);
    popups.setTheme(light);
    flush();
    PopupTheme dark = light;
    dark.dark = true;
    dark.card = 0xFF1C1C1E;
    popups.setTheme(dark);
    popups.setTheme(dark);
    flush();

    const std::vector<MethodCall> themes = program.callsOf("theme");
    ASSERT_EQ(themes.size(), 2u);
    // The integer type depends on the value: 0xFF0C0C0C is above 0x7FFFFFFF and goes as 64 bits,
    // while 0x00FFFFFF, which is 16777215, fits a signed 32-bit integer and goes as one. The
    // widths are spelled out because a reader on the other side has to accept both.
    const Map expected{{"dark", false},
                       {"card", std::int64_t(0xFFFFFFFF)},
                       {"border", std::int64_t(0xFFECEDF0)},
                       {"title", std::int64_t(0xFF0C0C0C)},
                       {"body", std::int64_t(0xFF5B6070)},
                       {"muted", std::int64_t(0xFF8A8F9C)},
                       {"pill", std::int64_t(0xFF0C0C0C)},
                       {"pillText", std::int32_t(0x00FFFFFF)}};
    EXPECT_EQ(themes[0].arguments, Value(expected)) << "words above 0x7FFFFFFF travel as 64-bit integers";
    const Map* second = themes[1].arguments.asMap();
    // asMap gives a null pointer when the value is not a map, so this must stop the test before
    // the lookups below use it.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second->find("dark"), Value(true));
    EXPECT_EQ(*second->find("card"), Value(std::int64_t(0xFF1C1C1E)));
}

TEST_F(PopupsTest, TheLabelIsSentOnlyWhenItChanges)
{
    popups.configure(QStringLiteral("Hide all"));
    popups.configure(QStringLiteral("Hide all"));
    // Three calls with no flush between them give two messages, as the repeat is dropped when it
    // is made. The ms entry goes along with each label although the caller passes only the text.
    popups.configure(QStringLiteral("Alle ausblenden"));
    flush();
    const std::vector<MethodCall> expected = {
        {"config", Map{{"hideAll", "Hide all"}, {"ms", 6000}}},
        {"config", Map{{"hideAll", "Alle ausblenden"}, {"ms", 6000}}},
    };
    EXPECT_EQ(program.callsOf("config"), expected);
}

TEST_F(PopupsTest, AFailedThemeIsNotSentAgainUntilItChanges)
{
    program.respond("theme", [](const MethodCall&, engine::MethodResult r) { r.error("broken"); });
    LogCapture log;
    const PopupTheme theme{true, 1, 2, 3, 4, 5, 6, 7};
    popups.setTheme(theme);
    flush();
    // The first attempt has been answered with an error by now, yet the same theme is not tried
    // again: it counts as sent once handed over. Keep-awake does the opposite and forgets a value
    // that failed.
    popups.setTheme(theme);
    flush();
    EXPECT_EQ(program.count("theme"), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("popups theme failed: broken")));
}

TEST_F(PopupsTest, StoreCheckGivesTheProgramsMap)
{
    // A new respond for the same method replaces the earlier one, which is how this test goes
    // through three kinds of reply in turn.
    program.respond("storeCheck", [](const MethodCall&, engine::MethodResult r) {
        r.success(Map{{"count", 2}, {"version", ""}, {"error", ""}});
    });
    const QVariantMap reply = test::await(popups.storeCheck());
    EXPECT_EQ(reply.value(QStringLiteral("count")).toInt(), 2);
    EXPECT_EQ(reply.value(QStringLiteral("error")).toString(), QString());
    EXPECT_EQ(program.callsOf("storeCheck"), (std::vector<MethodCall>{{"storeCheck", Map{{"log", ""}}}}));

    program.respond("storeCheck", [](const MethodCall&, engine::MethodResult r) { r.success(); });
    EXPECT_TRUE(test::await(popups.storeCheck()).isEmpty()) << "a reply without a value is an empty map";

    program.respond("storeCheck", [](const MethodCall&, engine::MethodResult r) { r.error("store_busy", "busy"); });
    // Unlike show or setTheme, a store call hands its failure to the caller as an exception.
    // ADD_FAILURE only records and does not throw, so the catch below cannot hide a check that
    // wrongly succeeded.
    try {
        test::await(popups.storeCheck());
        ADD_FAILURE() << "an error reply must fail the check";
    } catch (const engine::ChannelError& e) {
        EXPECT_EQ(e.code(), "store_busy");
    }
}

TEST_F(PopupsTest, StoreCheckWithoutAnAnswerFailsAfterSixtySeconds)
{
    // A held call is recorded but not answered; its result object waits in program.held until the
    // test uses it.
    program.hold("storeCheck");
    QCoro::Task<QVariantMap> check = popups.storeCheck(); // runs at once
    // The call must have reached the program before the clock moves, or there would be no held
    // reply to answer late at the end.
    ASSERT_TRUE(test::waitUntil([&] { return program.held.size() == 1; }));
    // One millisecond short of the limit: 59,999 must leave the task waiting, and the single
    // millisecond added next makes 60,000 and ends it.
    clock.clock.advance(59'999);
    test::drainPosted();
    EXPECT_FALSE(check.isReady());
    clock.clock.advance(1);
    try {
        test::await(std::move(check));
        ADD_FAILURE() << "no answer in 60 s must fail";
    } catch (const engine::ChannelError& e) {
        EXPECT_EQ(e.code(), "timeout");
    }
    // The late answer finds nobody waiting.
    program.held.front().success(Map{{"count", 1}});
    // The late reply is delivered while the popups still exist; the test passes if it is dropped
    // without a second completion or an exception.
    test::drainPosted();
}

TEST_F(PopupsTest, StoreInstallWaitsWithoutALimitAndReportsProgress)
{
    program.hold("storeInstall");
    std::vector<double> progress;
    popups.setOnStoreProgress([&](double p) { progress.push_back(p); });
    QCoro::Task<QVariantMap> install = popups.storeInstall(); // runs at once
    ASSERT_TRUE(test::waitUntil([&] { return program.held.size() == 1; }));
    // Of these three values the text is skipped, and the 32-bit integer 1 is taken as the number
    // 1.0, so the callback has seen 0.25 and 1.0.
    program.storeProgress(Value(0.25));
    program.storeProgress(Value("half"));
    program.storeProgress(Value(std::int32_t(1)));
    // An hour of virtual time, sixty times the limit of the store check, must not end the
    // installation.
    clock.clock.advance(3'600'000);
    test::drainPosted();
    EXPECT_FALSE(install.isReady()) << "an installation may take as long as it takes";
    EXPECT_EQ(progress, (std::vector<double>{0.25, 1.0})) << "only numbers count";

    // Taking the callback away must be possible while the installation runs: the 0.5 that follows
    // reaches nobody, and the count stays at 2.
    popups.setOnStoreProgress(nullptr);
    program.storeProgress(Value(0.5));
    program.held.front().success(Map{{"state", "completed"}, {"error", ""}});
    const QVariantMap reply = test::await(std::move(install));
    EXPECT_EQ(reply.value(QStringLiteral("state")).toString(), QStringLiteral("completed"));
    EXPECT_EQ(progress.size(), 2u);
}

// --- Keep-awake ------------------------------------------------------------------------

TEST_F(PopupsTest, KeepAwakeFollowsThePreferenceAndSendsOnlyChanges)
{
    auto prefs = PrefsStore::inMemory();
    AppSettings settings(prefs);
    KeepAwake keepAwake(popups);
    // Binding applies the current preference at once, which is on in an empty store; that is the
    // first of the two expected calls.
    keepAwake.bind(settings);
    flush();
    // The settings give one change notice for any preference, so keep-awake compares with what it
    // last sent to stay quiet here.
    settings.setSound(false); // another preference: nothing to send
    flush();
    settings.setKeepAwake(false);
    flush();
    settings.setKeepAwake(false);
    flush();
    const std::vector<MethodCall> expected = {{"keepAwake", Map{{"on", true}}}, {"keepAwake", Map{{"on", false}}}};
    EXPECT_EQ(program.callsOf("keepAwake"), expected);
    EXPECT_EQ(keepAwake.lastSent(), std::optional<bool>(false));
}

TEST_F(PopupsTest, AFailedKeepAwakeIsSentAgainAtTheNextChange)
{
    program.respond("keepAwake", [](const MethodCall&, engine::MethodResult r) { r.error("denied"); });
    auto prefs = PrefsStore::inMemory();
    AppSettings settings(prefs);
    KeepAwake keepAwake(popups);
    LogCapture log;
    keepAwake.bind(settings);
    // Both conditions are needed: the count rises when the program gets the call, but lastSent is
    // emptied only when the error has come back.
    ASSERT_TRUE(test::waitUntil([&] { return program.count("keepAwake") == 1 && !keepAwake.lastSent(); }));
    EXPECT_TRUE(log.contains(QStringLiteral("keep awake: denied")));

    program.respond("keepAwake", [](const MethodCall&, engine::MethodResult r) { r.success(); });
    // The keep-awake preference itself has not changed; the call goes out again because the
    // failure left nothing recorded as sent.
    settings.setSound(false); // any change notification applies it again
    ASSERT_TRUE(test::waitUntil([&] { return program.count("keepAwake") == 2; }));
    // The count proves only that the call arrived. After the flush the reply is in too, so a value
    // still held in lastSent is one the program accepted.
    flush();
    EXPECT_EQ(keepAwake.lastSent(), std::optional<bool>(true));
}

// --- The notifier ---------------------------------------------------------------------------

class NotifierTest : public PopupsTest {
protected:
    platform::FakeSystemToasts toasts;
    // The notifier is handed the addresses of the popups and toasts, so both must outlive it: the
    // popups belong to the base class, and the toasts are declared just before.
    LocalNotifier notifier;
    // Both callbacks write into this one list, since separate lists could not show which came
    // first.
    std::vector<std::string> events; // window shown and opens, in order

    NotifierTest()
    {
        notifier.setPopups(&popups);
        notifier.setSystemToasts(&toasts);
        notifier.setShowWindow([this] { events.push_back("window"); });
        QObject::connect(&notifier, &LocalNotifier::taps, [this](const PushOpen& open) {
            events.push_back("open " + open.encode().toStdString());
        });
    }
};

TEST_F(NotifierTest, NothingIsShownBeforeInit)
{
    // The popups and toasts are already set by the fixture, so the missing init is the only thing
    // that holds these cards back. The calls still complete and do not wait for it.
    test::await(notifier.show(QStringLiteral("b"), QStringLiteral("requests"), requestOpen(1), true,
                              QStringLiteral("r1"), QStringLiteral("t")));
    test::await(notifier.showInfo(QStringLiteral("hint")));
    flush();
    EXPECT_TRUE(program.calls().empty());
}

TEST_F(NotifierTest, AClickShowsTheWindowThenPublishesTheOpen)
{
    test::await(notifier.init());
    EXPECT_TRUE(notifier.usePopups());
    EXPECT_TRUE(notifier.toastsReady());
    // The identity is empty until the service has been started, so this guards the two reads
    // below.
    ASSERT_TRUE(toasts.identity);
    // Windows uses these two ids to tie a toast to the program and to the class it activates on a
    // click, so a change to either literal has to be deliberate.
    EXPECT_EQ(toasts.identity->appUserModelId, QStringLiteral("Tavio.App"));
    EXPECT_EQ(toasts.identity->activatorClsid, QStringLiteral("3d1f6a52-8c47-4b0e-9a1e-5c2b7f4d9e61"));

    test::await(notifier.show(QStringLiteral("Extra towels"), QStringLiteral("requests"), requestOpen(15), false,
                              QStringLiteral("r15"), QStringLiteral("Cleaning")));
    test::await(notifier.showInfo(QStringLiteral("Tavio keeps running")));
    // A hint has a fixed id, a fixed title and no sound, so a later hint uses the same card id.
    EXPECT_EQ(program.callsOf("show").back(),
              (MethodCall{"show", showArgs("info", "Tavio", "Tavio keeps running", false)}));

    // The hint is clicked first because any event it caused would lead the list. It has no open,
    // so nothing is raised, and both expected events come from r15.
    program.tap(Value("info"));
    program.tap(Value("r15"));
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"window", "open {\"type\":\"requests\",\"receipt_id\":15}"}));
}

TEST_F(NotifierTest, AFailedStartOfTheServiceLeavesTheCardsWorkingAndIsRetried)
{
    toasts.failInit = QStringLiteral("no service");
    LogCapture log;
    test::await(notifier.init());
    EXPECT_FALSE(notifier.toastsReady());
    EXPECT_TRUE(log.contains(QStringLiteral("notifications init failed: no service")));
    test::await(notifier.show(QStringLiteral("b"), QStringLiteral("orders"), std::nullopt, true, QStringLiteral("o1"),
                              QStringLiteral("t")));
    EXPECT_EQ(program.count("show"), 1);

    toasts.failInit.reset();
    // init may be called again: the second call retries the failed service and makes two starts,
    // and the third finds it ready and leaves the number at two.
    test::await(notifier.init());
    EXPECT_TRUE(notifier.toastsReady());
    EXPECT_EQ(toasts.inits, 2);
    test::await(notifier.init());
    EXPECT_EQ(toasts.inits, 2) << "only what has not succeeded is repeated";
}

TEST_F(NotifierTest, TheNotificationThatStartedTheProgramIsOpenedInALaterTask)
{
    toasts.launch = QStringLiteral("{\"type\":\"orders\",\"order_id\":987}");
    test::await(notifier.init());
    EXPECT_TRUE(events.empty()) << "not inside init: the session listens first";
    ASSERT_TRUE(test::waitUntil([&] { return !events.empty(); }));
    // The order id went in as the number 987 and comes out as text, because an open keeps order
    // ids as strings. No window event precedes it, unlike a click on a card.
    EXPECT_EQ(events, (std::vector<std::string>{"open {\"type\":\"orders\",\"order_id\":\"987\"}"}));

    // A response is handled inside this call, so the check needs no wait. Text that does not
    // decode must not throw, as the next response still has to be handled.
    toasts.respond(QStringLiteral("not json"));
    toasts.respond(QStringLiteral("{\"type\":\"chat\",\"room_id\":\"x\"}"));
    EXPECT_EQ(events.back(), "open {\"type\":\"chat\"}") << "a room id that is no number is left out";
}

TEST_F(NotifierTest, CancelRemovesTheCardAndClearsTheServiceByItsNumber)
{
    test::await(notifier.init());
    test::await(notifier.cancel(QStringLiteral("c101")));
    test::await(notifier.cancelAll());
    EXPECT_EQ(program.calls(),
              (std::vector<MethodCall>{{"remove", Map{{"id", "c101"}}}, {"hideAll", Value()}}));
    // The service knows its toasts by integer, so the text id is mapped to a number. Cancelling
    // works only if the mapping gives the same number each time, which the checks below pin along
    // with its sign.
    EXPECT_EQ(toasts.cancelled, std::vector<int>{LocalNotifier::toastId(QStringLiteral("c101"))});
    EXPECT_EQ(toasts.cancelledAll, 1);
    EXPECT_GE(LocalNotifier::toastId(QStringLiteral("c101")), 0);
    EXPECT_EQ(LocalNotifier::toastId(QStringLiteral("c101")), LocalNotifier::toastId(QStringLiteral("c101")));
    EXPECT_NE(LocalNotifier::toastId(QStringLiteral("c101")), LocalNotifier::toastId(QStringLiteral("c102")));

    toasts.failCancel = QStringLiteral("gone");
    test::await(notifier.cancel(QStringLiteral("c101"))); // ignored, never raised
}

TEST_F(NotifierTest, PermissionIsAskedOnlyOnceTheServiceIsReady)
{
    test::await(notifier.requestPermission());
    // Asking too early is dropped, not queued: after init the count is 1, from the second request
    // alone.
    EXPECT_EQ(toasts.permissionRequests, 0);
    test::await(notifier.init());
    test::await(notifier.requestPermission());
    EXPECT_EQ(toasts.permissionRequests, 1);
}

// --- Open requests and the push service -------------------------------------------------------

TEST(PushOpenTest, DecodingIsLenient)
{
    // The text is optional so that an absent payload and an empty one are separate cases; neither
    // may throw.
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::optional<PushOpen> expected;
    };
    PushOpen receipt15;
    receipt15.type = QStringLiteral("requests");
    receipt15.receiptId = 15;
    PushOpen order987;
    order987.type = QStringLiteral("orders");
    order987.orderId = QStringLiteral("987");
    // A bad field costs only itself: room_id "abc" is left out while the type and guest survive,
    // and the numeric guest 7 becomes text. A missing or empty type, by contrast, rejects the
    // whole payload.
    PushOpen chatNoRoom;
    chatNoRoom.type = QStringLiteral("chat");
    chatNoRoom.guestId = QStringLiteral("7");
    const Case cases[] = {
        {"receipt id as text", QStringLiteral("{\"type\":\"requests\",\"receipt_id\":\"15\"}"), receipt15},
        {"order id as number", QStringLiteral("{\"type\":\"orders\",\"order_id\":987}"), order987},
        {"room id not a number", QStringLiteral("{\"type\":\"chat\",\"room_id\":\"abc\",\"guest_id\":7}"), chatNoRoom},
        {"empty type", QStringLiteral("{\"type\":\"\",\"receipt_id\":1}"), std::nullopt},
        {"missing type", QStringLiteral("{\"receipt_id\":1}"), std::nullopt},
        {"array", QStringLiteral("[1,2]"), std::nullopt},
        {"not json", QStringLiteral("open me"), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PushOpen::decode(c.text), c.expected);
    }
}

TEST(PushOpenTest, EncodingWritesOnlyTheFieldsSetInTheirOrder)
{
    PushOpen order;
    order.type = QStringLiteral("orders");
    order.orderId = QStringLiteral("44");
    EXPECT_EQ(order.encode(), QStringLiteral("{\"type\":\"orders\",\"order_id\":\"44\"}"));

    PushOpen chat;
    chat.type = QStringLiteral("chat");
    // The fields are set here as guest, monitor, room but written as room, monitor, guest: the
    // order is fixed by the encoder, not by the caller.
    chat.guestId = QStringLiteral("g-1");
    chat.monitorId = 501;
    chat.roomId = 101;
    EXPECT_EQ(chat.encode(), QStringLiteral("{\"type\":\"chat\",\"room_id\":101,\"monitor_id\":501,\"guest_id\":\"g-1\"}"));
    EXPECT_EQ(PushOpen::decode(chat.encode()), chat);
}

TEST(PushServiceTest, NoPushServiceNeverRegisters)
{
    test::FakeServer server;
    Api api(server.origin());
    // The token makes the api ready for requests, so the missing registration can only be due to
    // the push service itself.
    api.setToken(QStringLiteral("t"));
    NoPushService push;
    test::await(push.init());
    EXPECT_FALSE(test::await(push.getToken()));
    test::await(push.registerWith(api));
    // Waiting for the api to fall quiet comes first, since a count of zero would mean nothing
    // while a request could still be on its way.
    ASSERT_TRUE(test::quiet(api));
    EXPECT_FALSE(push.registered());
    EXPECT_EQ(server.countFor(QStringLiteral("push")), 0);
}

} // namespace
} // namespace livetest
