// Signing in, switching hotels, reloading the record, terms, language,
// notification switches, window input and disposal.
#include "session_fixture.h"

#include "base/async.h"

namespace sessiontest {
namespace {

// The tests drive the session state against a scripted test server and then check the state's own
// record and generation, the requests and links the server counted, and the entries in the
// keyring. An answer can be held back with after() and let go with advance(), which lets a test
// place a sign-out, a switch or a teardown between a request and its answer. Calls with a held
// answer are kept as unfinished tasks and awaited once the time has moved. Where a test says that
// something did not happen, it usually waits for sessionQuiet first, so that work still under way
// would be counted.
TEST_F(SessionTest, SignInSendsTheCredentialsAndStartsTheSession)
{
    test::await(state->boot());
    // Set straight in the settings while signed out: the login body must carry "de", and the
    // record that comes back with "en" then disagrees, which brings on the push checked at the
    // end.
    settings.setLanguage(QStringLiteral("de"));
    // The padding around the address must be gone from the request while its capitals stay.
    test::await(state->login(QStringLiteral("  Desk@Seaside.example "), QStringLiteral("sample")));

    const test::Request login = last("login");
    EXPECT_EQ(login.method, "POST");
    EXPECT_FALSE(login.hasHeader("Authorization"));
    // The body is compared byte for byte, so the order of the keys counts too. The device name
    // differs from machine to machine and is therefore spliced in.
    const QByteArray expected = R"({"email":"Desk@Seaside.example","password":"sample","platform":"windows","device":")" +
                                AuthSession::deviceName().toUtf8() + R"(","version":"1.0.24+25","lang":"de"})";
    EXPECT_EQ(login.body, expected);

    EXPECT_EQ(state->status(), AuthStatus::loggedIn);
    ASSERT_TRUE(state->me());
    EXPECT_EQ(state->me()->roleId, 2);
    const QString token = *state->api().token();
    EXPECT_TRUE(hotel.sessionFor(token));
    // A wait rather than a plain check, because the token may reach the keyring after login() has
    // returned.
    ASSERT_TRUE(test::waitUntil([&] { return secrets->entries.value("tv_token") == token; }));
    ASSERT_TRUE(test::waitForOpenLinks(server, 2));
    ASSERT_TRUE(linksOnline());
    // The record's language ("en") differs from the one chosen here.
    ASSERT_TRUE(test::waitForRequests(server, "push", 1));
    EXPECT_EQ(last("push").body, R"({"lang":"de"})");
    EXPECT_EQ(staff(kReception).lang, "de");
}

// The rows share one session object, so a row starts from whatever the failure before it left
// behind.
TEST_F(SessionTest, AFailedSignInKeepsNothing)
{
    test::await(state->boot());
    struct Row {
        const char* name;
        std::optional<Answer> answer; // none: the sample hotel answers
        QString password;
        int code;
        QString key;
    };
    // The three bodies have one defect apiece: this one lacks the token, the next has a token but
    // session 0, and the last has a live session but a blank token.
    Json noToken = hotel.mePayload({5000, kReception, 12});
    Json noSession = hotel.mePayload({5000, kReception, 12});
    noSession["token"] = "t-0";
    noSession["user"]["session"] = 0;
    // Copied after noSession got its token; the session is put back to 5000 below so that the
    // token alone is at fault.
    Json emptyToken = noSession;
    emptyToken["token"] = "";
    emptyToken["user"]["session"] = 5000;
    // The "bad_response" rows are answers the server gave as ordinary JSON and the client turned
    // down itself, hence code 0. The other two rows carry the HTTP status the server sent.
    const Row rows[] = {
        {"wrong password", std::nullopt, "wrong", 401, "bad_credentials"},
        {"no token", Answer::json(noToken), "sample", 0, "bad_response"},
        {"empty token", Answer::json(emptyToken), "sample", 0, "bad_response"},
        {"no live session", Answer::json(noSession), "sample", 0, "bad_response"},
        {"server failure", Answer::error(500, QStringLiteral("db_down")), "sample", 500, "db_down"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.answer)
            server.script("login", *row.answer);
        const ApiException e = apiError(state->login(QStringLiteral("desk@seaside.example"), row.password));
        EXPECT_EQ(e.code(), row.code);
        EXPECT_EQ(e.error(), row.key);
        EXPECT_EQ(state->status(), AuthStatus::loggedOut);
        EXPECT_FALSE(state->me());
        EXPECT_FALSE(state->api().token());
        // Waiting first matters: a token write or a link still under way would otherwise be missed
        // by the two checks after it.
        ASSERT_TRUE(test::sessionQuiet(*state));
        EXPECT_FALSE(secrets->entries.contains("tv_token"));
        EXPECT_EQ(server.linkCount(), 0);
    }
}

TEST_F(SessionTest, SwitchingHotelsStartsOverForTheNewHotel)
{
    bootSignedIn();
    ASSERT_TRUE(test::waitForOpenLinks(server, 2));
    ASSERT_TRUE(linksOnline());
    // Read once the start is over, so the comparison below measures the switch alone.
    const quint64 generation = state->generation();
    int changes = 0;
    QObject::connect(state.get(), &AppState::changed, [&] { ++changes; });

    test::await(state->switchObject(14));
    EXPECT_EQ(last("switch").body, R"({"company_id":14})");
    EXPECT_EQ(state->company()->id, 14);
    EXPECT_EQ(state->generation(), generation + 1);
    EXPECT_EQ(popsToRoot, 1);
    EXPECT_GE(changes, 1);
    // linkCount() includes closed links: two from the first hotel and two from the new one make 4,
    // and only the new pair may still be open.
    ASSERT_TRUE(test::waitUntil([&] { return server.linkCount() == 4 && server.openLinks().size() == 2; }));
    // Links are numbered from 0 in the order they connect, so 0 and 1 belong to hotel 12 and 2 and
    // 3 to hotel 14.
    EXPECT_EQ(server.link(2).queryValue(u"cid"), QStringLiteral("14"));
    // 1000 is the WebSocket code for a normal closure: the client ended the old link itself
    // instead of just dropping it.
    EXPECT_EQ(server.link(0).clientCloseCode, std::optional<int>(1000));
}

// Covers two ways to fail: the server refuses hotel 99, and the server answers for hotel 14 with
// something that cannot be used as a record.
TEST_F(SessionTest, AFailedSwitchChangesNothing)
{
    bootSignedIn();
    ASSERT_TRUE(test::waitForOpenLinks(server, 2));
    const quint64 generation = state->generation();
    // A copy, so that a record replaced by a switch could not also change the values it is
    // compared with.
    const models::Me before = *state->me();

    const ApiException refused = apiError(state->switchObject(99));
    EXPECT_EQ(refused.code(), 403);
    EXPECT_EQ(refused.error(), "forbidden");
    EXPECT_EQ(refused.message(), std::optional<QString>("Not a hotel of this account"));

    server.script("switch", Answer::json({{"user", {{"session", 0}}}}));
    const ApiException garbled = apiError(state->switchObject(14));
    EXPECT_EQ(garbled.error(), "bad_response") << "an answer that is no record changes nothing either";

    EXPECT_EQ(state->company()->id, before.company.id);
    EXPECT_EQ(state->me()->session, before.session);
    EXPECT_EQ(state->generation(), generation);
    EXPECT_EQ(popsToRoot, 0);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(server.linkCount(), 2) << "the links stay";
}

// A second switch asked for while the first is unanswered must queue, so that the last request
// made also decides the final hotel.
TEST_F(SessionTest, SwitchesRunOneAfterTheOther)
{
    bootSignedIn();
    // The start's own requests end first: only the switches may be running.
    ASSERT_TRUE(test::sessionQuiet(*state));
    // Only the first switch takes this scripted answer, 2000 ms late; the second is answered by
    // the sample hotel.
    server.script("switch", Answer::json(hotel.mePayload({9001, kReception, 14})).after(2000));
    QCoro::Task<> first = state->switchObject(14);
    QCoro::Task<> second = state->switchObject(12);
    ASSERT_TRUE(test::waitForRequests(server, "switch", 1));
    // Gives a second request that was wrongly started in parallel the chance to show up before the
    // counts are read.
    test::drainPosted();
    EXPECT_EQ(state->api().runningCount(), 1) << "the second waits for the first answer";
    EXPECT_EQ(count("switch"), 1);
    advance(2000);
    test::await(std::move(first));
    test::await(std::move(second));
    ASSERT_EQ(count("switch"), 2);
    EXPECT_EQ(server.requestsFor("switch")[1].body, R"({"company_id":12})");
    EXPECT_EQ(state->company()->id, 12) << "the hotel switched to last";
    // The generation is 0 after the start and rises by one with each switch: 0, 1, 2.
    EXPECT_EQ(state->generation(), 2u);
}

// Every call here is already at the server when the session changes under it, so its answer
// belongs to a state that no longer exists and must not be applied.
TEST_F(SessionTest, LateAnswersAfterSignOutOrASwitchAreDropped)
{
    bootSignedIn();
    // Session 7777 marks the held record: if a late answer were applied, the state would show
    // hotel 12 with that number.
    const Json hotel12 = hotel.mePayload({7777, kReception, 12});

    // A reload whose answer comes after a switch.
    server.script("me", Answer::json(hotel12).after(3000));
    QCoro::Task<> reload = state->reloadMe();
    // The first "me" was the start's own, so the second is the reload now waiting for its answer.
    ASSERT_TRUE(test::waitForRequests(server, "me", 2));
    test::await(state->switchObject(14));
    advance(3000);
    test::await(std::move(reload));
    EXPECT_EQ(state->company()->id, 14);
    EXPECT_NE(state->me()->session, 7777);
    // The switch's links are in before the server's count of them is taken.
    ASSERT_TRUE(linksOnline());

    // A switch and a terms answer that come after the sign-out.
    server.script("switch", Answer::json(hotel12).after(3000));
    // Both answers are held for the same time and fall due together after the sign-out.
    server.script("terms_accept", Answer::json({{"ok", true}}).after(3000));
    QCoro::Task<> lateSwitch = state->switchObject(12);
    QCoro::Task<> lateTerms = state->acceptTerms();
    // Both requests must have arrived before logout() runs, or the test would not cover answers
    // that come late. The first switch above makes this the second.
    ASSERT_TRUE(test::waitForRequests(server, "switch", 2));
    ASSERT_TRUE(test::waitForRequests(server, "terms_accept", 1));
    test::await(state->logout());
    // Taken after the sign-out, which may change these numbers itself; from here on only the late
    // answers could.
    const quint64 generation = state->generation();
    const int links = server.linkCount();
    advance(3000);
    // A dropped answer still has to end its call, so both tasks are awaited to their finish.
    test::await(std::move(lateSwitch));
    test::await(std::move(lateTerms));
    EXPECT_EQ(state->status(), AuthStatus::loggedOut);
    EXPECT_FALSE(state->me());
    EXPECT_EQ(state->generation(), generation);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(server.linkCount(), links) << "no links for a session that ended";
    EXPECT_EQ(count("me"), 2) << "no reload after the dropped terms answer";
}

TEST_F(SessionTest, ReloadKeepsTheLinksForTheSameHotelAndRebuildsThemForAnother)
{
    bootSignedIn();
    ASSERT_TRUE(test::waitForOpenLinks(server, 2));
    hotel.staffList()[1].name = QStringLiteral("Ravi R.");
    test::await(state->reloadMe());
    EXPECT_EQ(state->me()->name, "Ravi R.");
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(server.linkCount(), 2);

    // The session number is kept and only the hotel differs, so the new links can be put down to
    // the change of hotel.
    Json moved = hotel.mePayload({int(state->me()->session), kReception, 14});
    server.script("me", Answer::json(moved));
    test::await(state->reloadMe());
    EXPECT_EQ(state->company()->id, 14);
    ASSERT_TRUE(test::waitUntil([&] { return server.linkCount() == 4 && server.openLinks().size() == 2; }));
    EXPECT_EQ(server.link(3).queryValue(u"cid"), QStringLiteral("14"));
}

TEST_F(SessionTest, AcceptingTheTermsDropsTheNoticeAndReloads)
{
    // Changed before signing in, because the notice comes with the record that the start loads.
    hotel.staffList()[1].termsAccepted = false;
    bootSignedIn();
    ASSERT_TRUE(state->me()->terms);
    test::await(state->acceptTerms());
    EXPECT_EQ(last("terms_accept").body, "{}");
    EXPECT_FALSE(state->me()->terms);
    EXPECT_EQ(count("me"), 2) << "the record is fetched again";
    EXPECT_TRUE(staff(kReception).termsAccepted);

    // A refused acceptance must reach the caller as an exception and not be swallowed.
    server.script("terms_accept", Answer::error(500, QStringLiteral("db_down")));
    EXPECT_EQ(apiError(state->acceptTerms()).code(), 500);
}

TEST_F(SessionTest, TheLanguageIsStoredAndToldToTheServerWhileSignedIn)
{
    test::await(state->boot());
    test::await(state->setLanguage(QStringLiteral("fr")));
    EXPECT_EQ(settings.language(), "fr");
    EXPECT_EQ(state->language(), "fr");
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("push"), 0) << "signed out: nothing to tell";

    test::await(state->login(QStringLiteral("desk@seaside.example"), QStringLiteral("sample")));
    ASSERT_TRUE(test::waitForRequests(server, "push", 1)); // the record said "en"
    test::await(state->setLanguage(QStringLiteral("")));
    ASSERT_TRUE(test::waitForRequests(server, "push", 2));
    // The expected body is built from state->language(), since the language the system resolves to
    // depends on the machine.
    EXPECT_EQ(last("push").body, QByteArray(R"({"lang":")") + state->language().toUtf8() + R"("})")
        << "following the system sends the resolved language";
    EXPECT_EQ(settings.language(), "");
}

TEST_F(SessionTest, ANotificationSwitchShowsAtOnceAndReturnsWhenRefused)
{
    bootSignedIn();
    // Only the first push takes this refusal; the later ones are answered by the sample hotel.
    server.script("push", Answer::error(500, QStringLiteral("db_down")).after(1000));
    // A QCoro task runs as soon as it is called, up to its first suspension, so the record already
    // shows the change when the call returns.
    QCoro::Task<> refused = state->setPushPref(QStringLiteral("chat"), false);
    EXPECT_FALSE(state->me()->push.chat) << "shown off at once";
    ASSERT_TRUE(test::waitForRequests(server, "push", 1));
    EXPECT_EQ(last("push").body, R"({"chat":false})");

    // Another switch changed meanwhile keeps its change.
    test::await(state->setPushPref(QStringLiteral("orders"), false));
    EXPECT_FALSE(staff(kReception).push.orders);

    advance(1000);
    const ApiException e = apiError(std::move(refused));
    EXPECT_EQ(e.code(), 500);
    EXPECT_TRUE(state->me()->push.chat) << "back on";
    // Undoing the refusal by restoring a whole saved set of switches would turn orders on again;
    // only the chat value may go back.
    EXPECT_FALSE(state->me()->push.orders) << "only the refused switch returns";
    EXPECT_TRUE(staff(kReception).push.chat);

    test::await(state->setPushPref(QStringLiteral("on"), false));
    EXPECT_FALSE(state->me()->push.on);
    EXPECT_FALSE(staff(kReception).push.on);
}

TEST_F(SessionTest, LookingAtTheAppMeansFocusedAndShown)
{
    std::vector<bool> seen;
    QObject::connect(state.get(), &AppState::lookingAtAppChanged, [&](bool b) { seen.push_back(b); });
    EXPECT_FALSE(state->lookingAtApp());
    state->setWindowFocused(true);
    state->setWindowFocused(true, true);
    state->setWindowFocused(false);
    state->setWindowFocused(true, false);
    // Four calls give three signals: the second call leaves the result at true and stays silent.
    // The second argument makes no difference to the result in this sequence.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(state->lookingAtApp());
}

TEST_F(SessionTest, DisposeStopsEverythingAndLateAnswersFindNothing)
{
    saveSession();
    server.scriptSticky("me", Answer::error(500, QStringLiteral("db_down")));
    test::await(state->boot());
    ASSERT_TRUE(retryWaiting());
    state->dispose();
    // Called twice because disposing again must be harmless.
    state->dispose();
    EXPECT_FALSE(state->session().startRetryPending());
    // Longer than the 30 s that is the longest retry wait, so a timer that survived would have
    // fired by now.
    advance(60'000);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("me"), 1);
    // Asking for a retry by hand must not wake a disposed session either.
    test::await(state->retryStartNow());
    EXPECT_EQ(count("me"), 1);
}

TEST_F(SessionTest, TheSessionObjectMayGoWhileARequestRuns)
{
    saveSession();
    server.script("me", Answer::json(hotel.mePayload({1, kReception, 12})).after(1000));
    // Spawned and not awaited, because boot() cannot finish before the held answer comes.
    async::spawn(state->boot(), QStringLiteral("boot"));
    ASSERT_TRUE(test::waitForRequests(server, "me", 1));
    // Destroys the state while boot() is still suspended on its request.
    state.reset();
    advance(1000);
    // Runs whatever the late answer queued. There is no value to check: a use of the destroyed
    // object would show up as a crash here.
    test::drainPosted();
    SUCCEED() << "no use of the session object after it is gone";
}

} // namespace
} // namespace sessiontest
