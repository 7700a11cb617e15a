// The root view: which page shows for the session's status, the home shell's
// identity, the language's direction and the theme from the preferences.
#include "app.h"
#include "core/app_settings.h"
#include "core/prefs_store.h"
#include "core/token_store.h"
#include "l10n/catalog_read.h"
#include "l10n/l10n.h"
#include "platform/fake_secret_store.h"
#include "state/app_state.h"
#include "test_support.h"
#include "ui/screens/signin/login_screen.h"
#include "ui/theme.h"
#include "ui/widgets/png_file.h"
#include "ui/widgets/splash.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

namespace {

// The member order matters: members are built from top to bottom, and each one takes those above
// it, with settings and tokens sharing one preferences store. Tests declare the root view after
// the session, so it is destroyed before the state it refers to.
struct Session {
    std::shared_ptr<PrefsStore> prefs = PrefsStore::inMemory();
    // Kept as the fake type so that a test can put entries in before boot() reads them. Like the
    // in-memory preferences, it starts empty for each session.
    std::shared_ptr<platform::FakeSecretStore> secrets = std::make_shared<platform::FakeSecretStore>();
    AppSettings settings{prefs};
    TokenStore tokens{prefs, secrets};
    AppState state{settings, tokens};
};

TEST(RootView, ShowsTheSplashUntilTheSavedTokenIsRead)
{
    Session s;
    tavio::TavioApp app(s.state);
    // boot() has not been called, so nothing has read the token yet and the splash must be what
    // the constructor itself puts up.
    EXPECT_EQ(app.pageKey(), QStringLiteral("splash"));
    EXPECT_NE(qobject_cast<Splash*>(app.page()), nullptr);
}

TEST(RootView, ChoosesSignInOrHomeByTheSavedToken)
{
    struct Case {
        const char* name;
        std::optional<QString> saved;
        QString key;
    };
    const Case cases[] = {
        {"no token", std::nullopt, QStringLiteral("login")},
        {"saved token", QStringLiteral("tok-1"), QStringLiteral("home-null-null")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        if (c.saved)
            s.secrets->entries.insert(QStringLiteral("tv_token"), *c.saved);
        tavio::TavioApp app(s.state);
        test::await(s.state.boot());
        EXPECT_EQ(app.pageKey(), c.key);
        // With a saved token the home page is already chosen while the session is still starting.
        // The user's record is not there yet, which is why the key above has "null" in both
        // places.
        EXPECT_EQ(s.state.starting(), c.saved.has_value());
    }
}

// The key is made of the company id and the session number, with "null" for both while there is no
// record. Changing only the company from 42 to 43 already gives another key, so two hotels never
// share an identity even under the same session number.
TEST(RootView, HomeIdentityNamesTheHotelAndSessionOnceTheRecordIsThere)
{
    EXPECT_EQ(tavio::TavioApp::homeKey(std::optional<models::Me>{}), QStringLiteral("home-null-null"));
    models::Me me;
    me.company.id = 42;
    me.session = 7;
    EXPECT_EQ(tavio::TavioApp::homeKey(me), QStringLiteral("home-42-7"));
    me.company.id = 43;
    EXPECT_EQ(tavio::TavioApp::homeKey(me), QStringLiteral("home-43-7"));
}

TEST(RootView, RightToLeftLanguagesTurnEveryPage)
{
    // The left-to-right languages come last on purpose of the check: the application's direction
    // is process-wide and still right-to-left from the case before, so "en" also shows that it is
    // turned back.
    const struct {
        const char* lang;
        Qt::LayoutDirection dir;
    } cases[] = {{"ar", Qt::RightToLeft}, {"fa", Qt::RightToLeft}, {"he", Qt::RightToLeft},
                 {"ur", Qt::RightToLeft}, {"en", Qt::LeftToRight}, {"ru", Qt::LeftToRight}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        Session s;
        // Set before the root view exists, so the constructor has to pick the direction up by
        // itself, without a change signal.
        s.settings.setLanguage(QString::fromLatin1(c.lang));
        tavio::TavioApp app(s.state);
        EXPECT_EQ(app.layoutDirection(), c.dir);
        EXPECT_EQ(app.page()->layoutDirection(), c.dir); // the splash too
        EXPECT_EQ(QGuiApplication::layoutDirection(), c.dir); // the direction painters lay text out in
    }
}

TEST(RootView, WidgetsNotYetPlacedWriteInTheSessionsLanguage)
{
    // Has no parent and is declared outside the block below, so it outlives the root view and can
    // be asked again once that is gone.
    QWidget loose;
    {
        Session s;
        s.settings.setLanguage(QStringLiteral("de"));
        tavio::TavioApp app(s.state);
        EXPECT_EQ(L10n::of(&loose).lang(), QStringLiteral("de"));
        // A change of language has to reach the loose widget as well, so the answer cannot be one
        // remembered from the first call.
        s.settings.setLanguage(QStringLiteral("fi"));
        EXPECT_EQ(L10n::of(&loose).lang(), QStringLiteral("fi"));
    }
    // Without a root view nothing carries a language.
    EXPECT_EQ(L10n::of(&loose).lang(), QStringLiteral("en"));
}

// Each switch is checked straight after the setter, with no event loop in between, so the theme
// manager has to follow synchronously. The manager is one shared object, and the test leaves it on
// light.
TEST(RootView, ThemeFollowsThePreference)
{
    Session s;
    tavio::TavioApp app(s.state);
    s.settings.setThemeMode(ThemeMode::Dark);
    EXPECT_TRUE(theme::Manager::I().isDark());
    s.settings.setThemeMode(ThemeMode::Light);
    EXPECT_FALSE(theme::Manager::I().isDark());
}

// Records the parts of a widget repainted after its first paint.
class Repaints : public QObject {
public:
    explicit Repaints(QWidget* w) : m_w(w) { w->installEventFilter(this); }
    QList<QRect> after;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The exchange returns true for the first paint, which is skipped, and false from then on.
        // It has to stand last in the condition: only a paint event of the watched widget may use
        // up the flag, otherwise an earlier event of another kind would and the first full paint
        // would be recorded.
        if (o == m_w && e->type() == QEvent::Paint && std::exchange(m_first, false) == false)
            after << static_cast<QPaintEvent*>(e)->rect();
        // Lets the event go on to the widget, which paints as usual.
        return false;
    }

private:
    QWidget* m_w;
    bool m_first = true;
};

TEST(RootView, SplashGrowsItsLogoIntoPlace)
{
    // There is no picture at this path; scale and logo rectangle have to work without one.
    Splash splash(QStringLiteral("/nonexistent/logo.png"));
    splash.resize(400, 300);
    EXPECT_DOUBLE_EQ(splash.scale(), Splash::kStartScale);
    Repaints repaints(&splash);
    splash.show();
    // Within 0.001 of full size the 84 pixel logo is off by less than 0.1 pixel, well inside the
    // 0.5 allowed below. The expected centre is half of 400 by 300.
    ASSERT_TRUE(test::waitUntil([&] { return splash.scale() >= 0.999 && splash.scale() <= 1.001; }));
    const QRectF r = splash.logoRect();
    EXPECT_NEAR(r.width(), 84.0, 0.5);
    EXPECT_NEAR(r.center().x(), 200.0, 0.5);
    EXPECT_NEAR(r.center().y(), 150.0, 0.5);
    // Each step of the growth repaints the logo, not the whole page: the
    // start the splash stands for runs on the same thread.
    ASSERT_FALSE(repaints.after.isEmpty());
    for (const QRect& part : repaints.after) {
        // The limit of 100 leaves a margion of 16 pixels around the 84 of the logo, while a
        // repaint of the whole page would report 400 by 300.
        EXPECT_LE(part.width(), 100) << part.width() << "x" << part.height();
        EXPECT_LE(part.height(), 100) << part.width() << "x" << part.height();
    }
}

TEST(RootView, ANewPageIsLaidOutBeforeItsFirstFrame)
{
    // Seen right after the root view put the sign-in screen in place, before
    // the event loop paints it: a page painted half laid out (its hint
    // wrapped at a default width, a scroll bar) is drawn again a moment later.
    struct Seen {
        QRect hint;
        bool scrollBar = true;
    };
    const auto seen = [](LoginScreen* login) {
        auto* hint = login->findChild<QWidget*>(QStringLiteral("loginStaffHint"));
        auto* scroll = login->findChild<QScrollArea*>(QStringLiteral("loginScroll"));
        // The hint's corner is mapped to the screen's own coordinates, so a shift of a container
        // between the two shows up as well as a change of the hint's size.
        return Seen{QRect(hint->mapTo(login, QPoint()), hint->size()), scroll->verticalScrollBar()->isVisible()};
    };
    Session s;
    tavio::TavioApp app(s.state);
    app.resize(1360, 860);
    app.show();
    // The window must be up at its real size before boot() swaps the page, since the new page is
    // measured against that size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    std::optional<Seen> atPlacing;
    // Connected after the root view: runs right after it rebuilt.
    QObject::connect(&s.state, &AppState::changed, &app, [&] {
        // Only the first sighting is kept: the signal can come again later, when the layout has
        // had time to settle and would hide the difference this test looks for.
        if (auto* login = qobject_cast<LoginScreen*>(app.page()); login && !atPlacing)
            atPlacing = seen(login);
    });
    test::await(s.state.boot());
    ASSERT_TRUE(atPlacing.has_value());
    // Settled: every layout request that was posted has run.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* login = qobject_cast<LoginScreen*>(app.page());
    ASSERT_NE(login, nullptr);
    const Seen settled = seen(login);
    EXPECT_EQ(atPlacing->hint, settled.hint);
    EXPECT_EQ(atPlacing->scrollBar, settled.scrollBar);
    EXPECT_FALSE(settled.scrollBar);
    // A hint wrapped onto a second line would be at least two line heights tall.
    EXPECT_LT(settled.hint.height(), 2 * QFontMetrics(theme::font(13)).height()) << "one line beside its glyph";
}

TEST(RootView, TheSignInScreenReadsOnlyTheLanguageItShowsAndEnglish)
{
    // A catalogue of every language, each with the screen's texts and more.
    QJsonObject all;
    // Every text carries its language code, and the 500 extra keys make each language much larger
    // than the handful of texts a sign-in screen needs.
    for (const QString& code : L10n::codes()) {
        QJsonObject texts;
        for (const char* key : {"sign_in", "email", "password", "language", "system_default"})
            texts.insert(QLatin1String(key), QStringLiteral("[%1] %2").arg(code, QLatin1String(key)));
        for (int k = 0; k < 500; ++k)
            texts.insert(QStringLiteral("key_%1").arg(k), QStringLiteral("%1 text %2").arg(code).arg(k));
        all.insert(code, texts);
    }
    const struct {
        const char* lang;
        QStringList read;
    } cases[] = {{"en", {"en"}}, {"de", {"de", "en"}}, {"ar", {"ar", "en"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // Loaded anew for each case, because the list of languages read would otherwise still hold
        // those of the case before. The check that follows also shows that loading alone reads no
        // language.
        ASSERT_TRUE(L10n::loadCatalogJson(QJsonDocument(all).toJson(QJsonDocument::Compact)));
        ASSERT_TRUE(l10n_catalog::languagesRead().isEmpty());
        Session s;
        s.settings.setLanguage(QLatin1String(c.lang));
        tavio::TavioApp app(s.state);
        app.resize(1000, 700);
        app.show();
        test::await(s.state.boot());
        ASSERT_NE(qobject_cast<LoginScreen*>(app.page()), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
        // Grabbing renders the widget at once, so texts looked up only while painting are counted
        // too.
        app.grab(); // painted
        EXPECT_EQ(l10n_catalog::languagesRead(), c.read);
    }
    // The catalogue is shared by the whole process, so the shipped one is put back in place of the
    // made-up texts.
    L10n::loadCatalog(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT));
}

TEST(RootView, ShippedPicturesReadAsPngAndNothingElse)
{
    const QString root = QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT) + QStringLiteral("/assets/");
    // An empty size stands for a file that must give a null image, be it missing or of another
    // format.
    const struct {
        const char* file;
        QSize size; // empty: no picture
    } cases[] = {{"icon/logo.png", QSize(512, 512)},
                 {"icon/app_icons/16.png", QSize(16, 16)},
                 {"icon/no-such-file.png", QSize()},
                 {"flags/de.svg", QSize()},
                 {"i18n/app.json", QSize()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage image = ui::readPng(root + QLatin1String(c.file));
        EXPECT_EQ(image.isNull(), c.size.isEmpty());
        // Sizes are compared only where a picture is expected: a null image reports 0 by 0, while
        // a default QSize is -1 by -1, so the two would not match.
        if (!c.size.isEmpty()) {
            EXPECT_EQ(image.size(), c.size);
        }
    }
}

} // namespace
