// The rooms section inside the home shell: the section shows the grid, a
// request row of the room page closes the page and the shell highlights the
// request in its section; and the review suite (Looks/*) writing the grid,
// the room page and the reviews page to PNGs under <shots>/rooms/.
#include "shell_fixture.h"

#include "app.h"
#include "base/async.h"
#include "core/push.h"
#include "state/requests/requests_screen_state.h"
#include "state/rooms/reviews_screen_state.h"
#include "state/rooms/room_page_state.h"
#include "state/rooms/rooms_screen_state.h"
#include "ui/screens/requests/requests_screen.h"
#include "ui/screens/rooms/reviews_screen.h"
#include "ui/screens/rooms/room_page.h"
#include "ui/screens/rooms/rooms_screen.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/screen_header.h"

#include <QTest>

namespace shelltest {
namespace {

// Drives the home shell over the sample hotel in two ways. The section test puts a bare HomeShell
// on show, goes from the grid to a room page and follows one request row back to the requests
// section. The looks suite boots a whole TavioApp for each parameter and takes three pictures in
// turn. Both move on through waitUntil, because screens and pages appear and close asynchronously
// and their lookups give null in the meantime.
class RoomsSectionTest : public ShellTest {
protected:
    HomeShell* shell = nullptr;
    // Null while the section has no screen yet, so it can serve as a wait condition; shell itself
    // must be set first.
    RoomsScreen* screen() const { return qobject_cast<RoomsScreen*>(shell->sectionScreen(QStringLiteral("rooms"))); }
    RoomPage* page() const { return window->findChild<RoomPage*>(); }
};

TEST_F(RoomsSectionTest, ARequestRowClosesTheRoomPageAndTheShellHighlightsTheRequest)
{
    signInAs(kReception);
    shell = new HomeShell(*state);
    show(shell, QSize(1200, 800));
    // The requests section is opened first, so its screen already exists when the request row is
    // tapped later on.
    shell->scope()->selectSection(QStringLiteral("requests"));
    ASSERT_TRUE(test::waitUntil([&] { return shell->sectionScreen(QStringLiteral("requests")) != nullptr; }));
    shell->scope()->selectSection(QStringLiteral("rooms"));
    // The card has to be waited for: until the grid has built it, cardOf() gives null and the
    // click below would dereference that.
    ASSERT_TRUE(test::waitUntil([&] { return screen() && screen()->cardOf(501); }));
    screen()->cardOf(501)->click();
    ASSERT_TRUE(test::waitUntil([&] { return page() && !page()->state()->loading(); }));
    const QList<QWidget*> rows = page()->rows(QStringLiteral("requests"));
    ASSERT_EQ(rows.size(), 2);
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return page() == nullptr; }));
    EXPECT_EQ(shell->section(), QStringLiteral("requests"));
    auto* requests = qobject_cast<RequestsScreen*>(shell->sectionScreen(QStringLiteral("requests")));
    ASSERT_NE(requests, nullptr);
    // 203 is the request behind the first of the two rows. The section changing is not enough: the
    // highlight must have reached the requests screen's state.
    ASSERT_TRUE(test::waitUntil([&] { return requests->state()->highlightedId() == 203; }));
    // The grid loaded again once the page closed.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("rooms"), 2));
}

// ---------------------------------------------------------------------------

struct Look {
    bool dark;
    QString lang;
    QSize size;
    // A dark Arabic look 600 wide gives "dark-ar-600". The height is left out, so two looks that
    // differ only in height would share a test name and overwrite each other's PNGs.
    QString name() const { return QStringLiteral("%1-%2-%3").arg(dark ? "dark" : "light", lang).arg(size.width()); }
};

// By name: a byte dump of the record would read its padding.
void PrintTo(const Look& look, std::ostream* out) { *out << look.name().toStdString(); }

// English light and dark, narrow and wide; each other language of the main
// screens light and wide, dark and narrow.
std::vector<Look> looks()
{
    std::vector<Look> out;
    for (const QString& lang : mainScreenLanguages()) {
        if (lang == QLatin1String("en")) {
            // These two come on top of the pair below, so English gets all four combinations.
            // Three languages with English among them make 4 + 2 + 2 = 8 looks.
            out.push_back({false, lang, QSize(600, 860)});
            out.push_back({true, lang, QSize(1400, 900)});
        }
        out.push_back({false, lang, QSize(1400, 900)});
        out.push_back({true, lang, QSize(600, 860)});
    }
    return out;
}

class RoomsLooks : public ShellTest, public ::testing::WithParamInterface<Look> {
protected:
    std::unique_ptr<tavio::TavioApp> app;
    HomeShell* shell = nullptr;

    // The catalogue, theme, language and session token are all in place before the app is built
    // and booted, so that boot starts signed in and with the look asked for.
    void start()
    {
        const Look l = GetParam();
        loadCatalogueFor(l.lang);
        settings.setThemeMode(l.dark ? ThemeMode::Dark : ThemeMode::Light);
        settings.setLanguage(l.lang);
        secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(kReception));
        app = std::make_unique<tavio::TavioApp>(*state);
        app->resize(l.size);
        app->show();
        test::await(state->boot());
        // The condition also assigns shell, as soon as the app's page is a HomeShell. It waits for
        // me() too, because the next line reads the company name from it.
        ASSERT_TRUE(test::waitUntil([&] { return (shell = qobject_cast<HomeShell*>(app->page())) && state->me(); }));
        HotelName::I().setName(state->me()->company.name);
        shell->scope()->selectSection(QStringLiteral("rooms"));
        ASSERT_TRUE(test::waitUntil([&] { return screen() && screen()->list(); }));
    }
    RoomsScreen* screen() const
    {
        return shell ? qobject_cast<RoomsScreen*>(shell->sectionScreen(QStringLiteral("rooms"))) : nullptr;
    }
    // The grid of the light English look at 1400 goes to "rooms/grid-light-en-1400.png".
    void shoot(const QString& what)
    {
        test::spin(60);
        ASSERT_TRUE(test::grabToPng(app.get(), QStringLiteral("rooms/%1-%2.png").arg(what, GetParam().name())));
    }
    // The app was built on a reference to the fixture's state, so its widgets go here, while the
    // base fixture still stands.
    ~RoomsLooks() override { app.reset(); }
};

TEST_P(RoomsLooks, TheGridTheRoomPageAndTheReviews)
{
    start();
    EXPECT_EQ(shell->showsRail(), GetParam().size.width() >= HomeShell::kRailWidth);
    shoot(QStringLiteral("grid"));
    // Spawned rather than awaited: openRoom() finishes only after the page has closed, and the
    // back() that closes it comes further down.
    async::spawn(screen()->openRoom(screen()->state()->rooms()[1]), QStringLiteral("room page"));
    RoomPage* page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (page = app->findChild<RoomPage*>()) && !page->state()->loading(); }));
    test::drainPosted();
    // Of the widths in looks(), 1400 expects two columns and 600 one.
    EXPECT_EQ(page->twoColumns(), GetParam().size.width() >= 1200);
    shoot(QStringLiteral("room"));
    shell->navigator()->back();
    ASSERT_TRUE(test::waitUntil([&] { return app->findChild<RoomPage*>() == nullptr; }));
    auto* reviews = new ReviewsScreen(*state, shell->navigator());
    shell->navigator()->open(reviews);
    ASSERT_TRUE(test::waitUntil([&] { return reviews->list() != nullptr; }));
    shoot(QStringLiteral("reviews"));
}

// Googletest takes only letters, digits and underscores in a parameter's name, so "dark-ar-600"
// becomes "dark_ar_600"; a hyphen inside a language code is replaced as well.
INSTANTIATE_TEST_SUITE_P(Looks, RoomsLooks, ::testing::ValuesIn(looks()),
                         [](const auto& info) { return info.param.name().replace(u'-', u'_').toStdString(); });

} // namespace
} // namespace shelltest
