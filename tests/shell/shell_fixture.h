#pragma once
// The session object against the sample hotel on the fake server (real
// HTTP on 127.0.0.1), the bundled assets and texts read from the source
// tree, animations off: what every test of the sign-in and the shell stands on.
#include "core/app_settings.h"
#include "core/prefs_store.h"
#include "core/token_store.h"
#include "fake_server.h"
#include "platform/fake_clock.h"
#include "platform/fake_secret_store.h"
#include "sample_hotel.h"
#include "state/app_state.h"
#include "test_support.h"
#include "ui/theme.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace ui {
class ModalFrame;
class Navigator;
class SnackHost;
} // namespace ui

namespace shelltest {

using models::Json;
using test::Answer;

// The English catalogue of the source tree, plus texts for the languages a
// test names: each made of the English text with a prefix ("de" -> "[de]
// Sign in"), so a test can tell which language every text on show is in.
void loadTexts(const QStringList& prefixedLanguages = {});
QString englishText(const QString& key);
// The catalogue of the source tree in English and in lang, as the program
// ships it: what the review shots show. A language the catalogue lacks
// fails the test, as its shots would show English.
void loadCatalogueFor(const QString& lang);
// The direction the root view gives a language.
Qt::LayoutDirection directionOf(const QString& lang);
// Gives a window a language the way the root view does: the scope of its
// texts and the direction of its layout, and the application's scope for
// widgets not placed yet and its direction. The application's scope and
// direction outlive the test: end them with putLanguage(nullptr, {}) (ShellTest does).
void putLanguage(QWidget* window, const QString& lang);

// The languages of the review shots: every screen in English and in the two
// right-to-left languages looked at in full; the main screens also in the
// other right-to-left ones, in long ones and in scripts beyond Latin.
const QStringList& everyScreenLanguages();
const QStringList& mainScreenLanguages();
// The languages whose words run longest (German, Finnish, Russian, Greek,
// Hungarian): for the shots of buttons, chips, tabs and bars, which must fit
// them or cut them with the full text as a tooltip. All are main-screen languages.
const QStringList& longTextLanguages();

// The owner of the sample hotel: every section.
inline constexpr int kOwner = 1;
inline constexpr int kReception = 2;
inline constexpr int kKitchen = 3;

class ShellTest : public ::testing::Test {
protected:
    // Timers of the session (retries, links winding down) wait on a virtual
    // clock that these tests never need to move.
    platform::ScopedFakeClock clock;
    test::FakeServer server;
    sample::SampleHotel hotel{server};
    std::shared_ptr<PrefsStore> prefs = PrefsStore::inMemory();
    std::shared_ptr<platform::FakeSecretStore> secrets = std::make_shared<platform::FakeSecretStore>();
    AppSettings settings{prefs};
    TokenStore tokens{prefs, secrets};
    std::unique_ptr<AppState> state;
    // A window to put screens in: it carries the language scope, as the root
    // view does.
    std::unique_ptr<QWidget> window;

    ShellTest();
    ~ShellTest() override;

    // Boots from a saved session of a staff member and waits for the record.
    void signInAs(int staffId);
    // The session is quiet (test::sessionQuiet): every request, link attempt
    // and frame it started is in the server's record. What a check that
    // something was NOT sent waits for.
    ::testing::AssertionResult quiet() const { return test::sessionQuiet(*state); }
    // Everything the session started is answered and drawn.
    void settle();
    // Puts w into the window at a size and shows it.
    void show(QWidget* w, QSize size = {1200, 800});
    // The user's sections as the server grants them from now on.
    void grant(int staffId, QStringList sections);
    // The server's unread counters from now on, and the session's refresh of them.
    void setCounters(qint64 chats, qint64 requests, qint64 orders);
    // The look of a review shot: the catalogue in the language, the language
    // (the session's and the window's, with its direction) and the
    // brightness. The brightness outlives the test: set it back.
    void setLook(const QString& lang, theme::Brightness brightness);
};

// What the tests of a section's pages stand on (settings, rooms, menu,
// buttons): the shell's fixture with the server's scripted delays on the
// virtual clock and a snack host on the window, and what those tests look
// at: the snack on show, the dialog open, the configuration operations sent.
// Signs nobody in.
class SectionTest : public ShellTest {
protected:
    ui::SnackHost* snacks = nullptr;

    SectionTest();

    // A window with a navigator over a blank root, the way the shell pushes pages.
    ui::Navigator* navigatorWindow(QSize size = {900, 760});
    // The text of the snack bar on show in the window, empty for none.
    QString snackText() const;
    bool snackIsError() const;
    // The dialog or sheet open over the window (the newest not closing),
    // nullptr for none.
    ui::ModalFrame* openFrame() const;
    // The "cabinet" requests of one operation (sent as JSON or as a form), in order.
    std::vector<test::Request> ops(const QString& op) const;
};

// One look of an area's review shots; its name goes into the file names.
struct Look {
    std::string name;
    theme::Brightness brightness;
    int width;
    QString lang = QStringLiteral("en");
};
// Printed by its name: a byte dump of the record would read its padding.
inline void PrintTo(const Look& look, std::ostream* os) { *os << look.name; }
// A look's test name: its own.
inline std::string lookName(const ::testing::TestParamInfo<Look>& info) { return info.param.name; }
// The looks of a section page's shots: English light and dark, wide (1100)
// and narrow (600); every other language light and wide, dark and narrow.
std::vector<Look> pageLooks(const QStringList& langs = everyScreenLanguages());

// One look of the review shots: light or dark, a language, and a window
// wide enough for the rail or narrow enough for the bottom bar.
struct ShotVariant {
    bool dark;
    QString lang;
    QSize size;
    bool wide() const { return size.width() >= 840; }
    // "light-en-wide" and so on.
    QString name() const
    {
        return QStringLiteral("%1-%2-%3").arg(dark ? "dark" : "light", lang, wide() ? "wide" : "narrow");
    }
};
inline void PrintTo(const ShotVariant& variant, std::ostream* os) { *os << variant.name().toStdString(); }
// The looks of the languages: English light and dark, wide and narrow;
// every other language light and wide, dark and narrow.
std::vector<ShotVariant> shotVariants(const QStringList& langs = everyScreenLanguages());

// The texts a person sees in w: labels, buttons (and their tooltips where
// they have no text), field labels and placeholders, visible ones only.
QStringList visibleTexts(const QWidget* w);

} // namespace shelltest
