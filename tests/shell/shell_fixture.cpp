/*
 * Prepares the surroundings in which tests of the shell run, and gives them ways to sign in, wait,
 * show widgets and read what is on screen. An environment registered with GoogleTest sets assets,
 * fonts and theme once for the run. Each ShellTest then loads its texts and builds a state on the
 * fake server and a window, and SectionTest adds a clock and a snack host. Texts, language,
 * brightness and the hotel's name are shared by the whole process, so what one test changes must
 * be put back by its destructor or set anew by the next constructor.
 */
#include "shell_fixture.h"

#include "base/assets.h"
#include "l10n/hotel_time.h"
#include "l10n/l10n.h"
#include "ui/media/images.h"
#include "ui/theme.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/snack_host.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace shelltest {
namespace {

// Read once: every test starts from it, and it holds every language.
const Json& sourceCatalogue()
{
    // If the file can't be read or parsed, the exception leaves the static uninitialised, and the
    // next call tries again.
    static const Json catalogue = [] {
        QFile file(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT) + QStringLiteral("/assets/i18n/app.json"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the text catalogue of the source tree cannot be read");
        return Json::parse(file.readAll().toStdString());
    }();
    return catalogue;
}

// Throws where a fatal assertion would leave only this function: the callers must not go on with
// the texts of an earlier test.
void loadCatalogue(const Json& catalogue)
{
    QString error;
    if (!L10n::loadCatalogJson(QByteArray::fromStdString(catalogue.dump()), &error))
        throw std::runtime_error(("catalogue not loaded: " + error).toStdString());
}

class ShellEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        assets::setRoot(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT));
        theme::loadFonts();
        // Without animations a widget reaches its final state at once, so tests needn't wait for
        // movements to end.
        theme::setAnimationsEnabled(false);
        theme::Manager::I().setBrightness(theme::Brightness::Light);
    }
};

// GoogleTest takes ownership of the environment and deletes it. The constant is there so that the
// registration happens while statics are initialised, before the tests are run.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment());

} // namespace

// Every language but English is made up from the English texts: for "de" a text "Save" becomes
// "[de] Save". A test can so tell which language a text came from without knowing any translation.
void loadTexts(const QStringList& prefixedLanguages)
{
    const Json& source = sourceCatalogue();
    Json catalogue = Json::object();
    catalogue["en"] = source.at("en");
    for (const QString& lang : prefixedLanguages) {
        Json texts = Json::object();
        for (const auto& [key, value] : source.at("en").items())
            texts[key] = "[" + lang.toStdString() + "] " + value.get<std::string>();
        catalogue[lang.toStdString()] = texts;
    }
    loadCatalogue(catalogue);
}

void loadCatalogueFor(const QString& lang)
{
    const Json& source = sourceCatalogue();
    Json catalogue = Json::object();
    catalogue["en"] = source.at("en");
    const std::string code = lang.toStdString();
    // A language the catalogue lacks fails the test but doesn't stop it; English is loaded alone.
    if (source.contains(code))
        catalogue[code] = source.at(code);
    else if (lang != QLatin1String("en"))
        ADD_FAILURE() << "the catalogue has no texts in \"" << code << "\": the shots would show English";
    loadCatalogue(catalogue);
}

Qt::LayoutDirection directionOf(const QString& lang)
{
    return L10n::isRightToLeft(lang) ? Qt::RightToLeft : Qt::LeftToRight;
}

void putLanguage(QWidget* window, const QString& lang)
{
    // The application's scope is set as well as the window's. With a null window, as in the
    // destructor, only the application's language and direction change.
    L10n::setScope(QCoreApplication::instance(), lang);
    // As the root view does: painters take their direction from the application.
    QGuiApplication::setLayoutDirection(directionOf(lang));
    if (!window)
        return;
    L10n::setScope(window, lang);
    window->setLayoutDirection(directionOf(lang));
}

const QStringList& everyScreenLanguages()
{
    static const QStringList langs{QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("he")};
    return langs;
}

const QStringList& longTextLanguages()
{
    static const QStringList langs{QStringLiteral("de"), QStringLiteral("fi"), QStringLiteral("ru"),
                                   QStringLiteral("el"), QStringLiteral("hu")};
    return langs;
}

const QStringList& mainScreenLanguages()
{
    // Twelve languages in all: three, two, five and two.
    static const QStringList langs = everyScreenLanguages() + QStringList{QStringLiteral("fa"), QStringLiteral("ur")} +
        longTextLanguages() + QStringList{QStringLiteral("ja"), QStringLiteral("th")};
    return langs;
}

QString englishText(const QString& key) { return L10n(QStringLiteral("en")).t(key); }

ShellTest::ShellTest()
{
    // Texts come first, so that the state and the window are built with this test's catalogue and
    // not one left by the test before.
    loadTexts();
    HotelTime::setZone(QString());
    state = std::make_unique<AppState>(settings, tokens, server.origin());
    window = std::make_unique<QWidget>();
    L10n::setScope(window.get(), QStringLiteral("en"));
}

ShellTest::~ShellTest()
{
    // Requests still on their way are stopped and their coroutines let end,
    // so none is left waiting when the server goes.
    state->api().cancelAll();
    // The application's pictures come over a client of their own, whose
    // downloads hold timers of this test's clock: they end before it goes.
    EXPECT_TRUE(test::waitUntil([] {
        const images::ImageFileService& files = images::appImages().fileService();
        return files.running() == 0 && files.waiting() == 0;
    })) << "pictures still downloading when the test ended";
    test::drainPosted();
    // The window goes before the state, because the widgets in it may still use the state. Posted
    // work is run in between, while the state is alive.
    window.reset();
    test::drainPosted();
    state.reset();
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    HotelName::I().setName(QString());
    putLanguage(nullptr, QString());
}

void ShellTest::signInAs(int staffId)
{
    // The session has to be in the secret store before boot(), which starts from what is stored
    // there.
    secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(staffId));
    test::await(state->boot());
    ASSERT_TRUE(state->me().has_value()) << "the session did not start";
}

void ShellTest::settle()
{
    // Done twice, since work run from the queue may send new requests, and their answers may post
    // work again.
    ASSERT_TRUE(quiet());
    test::drainPosted();
    ASSERT_TRUE(quiet());
    test::drainPosted();
}

void ShellTest::show(QWidget* w, QSize size)
{
    // Qt hides a widget when its parent changes, so it must be shown again below even if it was
    // visible before.
    w->setParent(window.get());
    w->setGeometry(QRect(QPoint(0, 0), size));
    window->resize(size);
    window->show();
    w->show();
    QCoreApplication::processEvents();
}

void ShellTest::grant(int staffId, QStringList sections)
{
    // An id that isn't on the list changes nothing and isn't reported.
    for (sample::Staff& s : hotel.staffList()) {
        if (s.id != staffId)
            continue;
        s.sections.clear();
        for (const QString& section : sections)
            s.sections.push_back(section);
    }
}

void ShellTest::setCounters(qint64 chats, qint64 requests, qint64 orders)
{
    // The answer has to be in place before the counts are asked for; the check after it makes sure
    // they were taken over.
    server.scriptSticky(QStringLiteral("counters"),
                        Answer::json({{"chats", chats}, {"requests", requests}, {"orders", orders}}));
    test::await(state->refreshCounts());
    EXPECT_EQ(state->counts(), (models::Counts{chats, requests, orders}));
}

void ShellTest::setLook(const QString& lang, theme::Brightness brightness)
{
    // The texts are loaded before the language is switched, so that widgets told of the change
    // find them.
    loadCatalogueFor(lang);
    settings.setLanguage(lang);
    putLanguage(window.get(), lang);
    theme::Manager::I().setBrightness(brightness);
}

SectionTest::SectionTest()
{
    server.setClock(&clock.clock);
    snacks = ui::SnackHost::install(window.get());
}

ui::Navigator* SectionTest::navigatorWindow(QSize size)
{
    auto* root = new QWidget();
    auto* nav = new ui::Navigator(root);
    show(nav, size);
    return nav;
}

QString SectionTest::snackText() const { return snacks->isShowing() ? snacks->currentText() : QString(); }

bool SectionTest::snackIsError() const { return snacks->isShowing() && snacks->currentIsError(); }

ui::ModalFrame* SectionTest::openFrame() const
{
    // Searched from the end, so the frame listed last wins. Finished ones may still be listed and
    // are passed over.
    const auto frames = ui::ModalFrame::openOn(window.get());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (!(*it)->isFinished())
            return *it;
    return nullptr;
}

std::vector<test::Request> SectionTest::ops(const QString& op) const
{
    std::vector<test::Request> out;
    for (const test::Request& r : server.requestsFor(QStringLiteral("cabinet"))) {
        // The operation stands either in a JSON body or in a multipart part named "op". A
        // multipart body isn't JSON, so it gets an empty object here, which can't match by itself.
        const auto parts = r.parts();
        const Json body = parts ? Json::object() : r.json();
        bool match = body.is_object() && body.value("op", std::string()) == op.toStdString();
        if (parts)
            for (const test::MultipartPart& p : *parts)
                match = match || (p.name == "op" && p.data == op.toUtf8());
        if (match)
            out.push_back(r);
    }
    return out;
}

std::vector<Look> pageLooks(const QStringList& langs)
{
    std::vector<Look> out;
    // English in all four; every other language in a pair that still
    // covers light and dark, wide and narrow.
    for (const QString& lang : langs) {
        // For English and "de" this gives six looks: four without a prefix, then "de_light_wide"
        // and "de_dark_narrow".
        const std::string prefix = lang == QLatin1String("en") ? std::string() : lang.toStdString() + "_";
        if (lang == QLatin1String("en")) {
            out.push_back(Look{"light_narrow", theme::Brightness::Light, 600});
            out.push_back(Look{"dark_wide", theme::Brightness::Dark, 1100});
        }
        out.push_back(Look{prefix + "light_wide", theme::Brightness::Light, 1100, lang});
        out.push_back(Look{prefix + "dark_narrow", theme::Brightness::Dark, 600, lang});
    }
    return out;
}

std::vector<ShotVariant> shotVariants(const QStringList& langs)
{
    // The twelve languages of the main screens give 4 + 11 * 2 = 26 variants.
    std::vector<ShotVariant> out;
    // As the pages' looks: English in all four, the others in a pair.
    for (const QString& lang : langs) {
        if (lang == QLatin1String("en")) {
            out.push_back({false, lang, QSize(600, 860)});
            out.push_back({true, lang, QSize(1280, 820)});
        }
        out.push_back({false, lang, QSize(1280, 820)});
        out.push_back({true, lang, QSize(600, 860)});
    }
    return out;
}

QStringList visibleTexts(const QWidget* w)
{
    QStringList out;
    // Visibility is asked relative to w, so the texts are found even while w itself isn't shown.
    // The result is grouped by labels, buttons and fields and doesn't follow the order on screen.
    for (const QLabel* label : w->findChildren<QLabel*>()) {
        if (label->isVisibleTo(w) && !label->text().isEmpty())
            out << label->text();
    }
    for (const QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(w))
            continue;
        // A button with only an icon is represented by its tooltip.
        if (!button->text().isEmpty())
            out << button->text().trimmed();
        else if (!button->toolTip().isEmpty())
            out << button->toolTip();
    }
    for (const QLineEdit* edit : w->findChildren<QLineEdit*>()) {
        // A field gives its hint, not what was typed into it.
        if (edit->isVisibleTo(w) && !edit->placeholderText().isEmpty())
            out << edit->placeholderText();
    }
    return out;
}

} // namespace shelltest
