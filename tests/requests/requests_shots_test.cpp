// `requests_tests --gtest_filter='Looks/*'` writes the requests section to
// PNGs under <shots>/requests/ for review: light and dark, in one, two and
// three columns, with every status and every type, unseen, translated,
// scheduled and locked requests among them; in the languages of the main
// screens.
#include "base/assets.h"
#include "l10n/l10n.h"
#include "requests_fixture.h"
#include "shell_fixture.h"
#include "ui/screens/request_vocabulary.h"
#include "ui/screens/requests/request_card.h"
#include "ui/theme.h"

#include <QDir>
#include <QVBoxLayout>

namespace requeststest {
namespace {

struct Look {
    std::string name;
    theme::Brightness brightness;
    int width;
    int columns; // that the width shows
    QString lang = QStringLiteral("en");
};
void PrintTo(const Look& look, std::ostream* os) { *os << look.name; }

// English light and dark in one, two and three columns; each other language
// light in three, dark in one.
std::vector<Look> looks()
{
    std::vector<Look> out{Look{"light_one_column", theme::Brightness::Light, 600, 1},
                          Look{"light_two_columns", theme::Brightness::Light, 900, 2},
                          Look{"light_three_columns", theme::Brightness::Light, 1280, 3},
                          Look{"dark_one_column", theme::Brightness::Dark, 600, 1},
                          Look{"dark_two_columns", theme::Brightness::Dark, 900, 2},
                          Look{"dark_three_columns", theme::Brightness::Dark, 1280, 3}};
    for (const QString& lang : shelltest::mainScreenLanguages()) {
        if (lang == QLatin1String("en"))
            continue;
        out.push_back(Look{lang.toStdString() + "_light_three_columns", theme::Brightness::Light, 1280, 3, lang});
        out.push_back(Look{lang.toStdString() + "_dark_one_column", theme::Brightness::Dark, 600, 1, lang});
    }
    return out;
}

class RequestsLooks : public RequestsTest, public ::testing::WithParamInterface<Look> {
protected:
    void SetUp() override
    {
        shelltest::loadCatalogueFor(GetParam().lang);
        settings.setLanguage(QStringLiteral("en"));
        assets::setRoot(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT));
        theme::setAnimationsEnabled(false);
        theme::Manager::I().setBrightness(GetParam().brightness);
    }
    void TearDown() override
    {
        theme::Manager::I().setBrightness(theme::Brightness::Light);
        shelltest::putLanguage(nullptr, QString());
    }
};

// Every type once, the statuses in turn; the times relative to the virtual clock.
Json sampleList(const QString& now)
{
    const char* texts[] = {"Could we have two more towels and a bathrobe, please?",
                           "A bottle of sparkling water and two glasses.",
                           "The air conditioner makes a loud noise at night.",
                           "Please clean the room after 14:00.",
                           "A taxi to the airport at 6:30 tomorrow, with space for three suitcases."};
    const qint64 statuses[] = {1, 2, 4, 9, 6, 3};
    Json list = Json::array();
    for (int i = 0; i < 12; ++i) {
        Json row{{"id", 300 - i},
                 {"type", i + 1},
                 {"status", statuses[i % 6]},
                 {"title", std::to_string(101 + i * 7)},
                 {"text", texts[i % 5]},
                 {"seen", i % 3 != 0},
                 {"at", now.toStdString()}};
        if (i == 0)
            row["label"] = "Extra pillows";
        if (i == 2)
            row["original"] = "Le climatiseur fait beaucoup de bruit la nuit.";
        if (i == 3)
            row["for"] = "2026-12-15T09:30:00Z";
        if (i == 7)
            row["locked"] = true;
        list.push_back(row);
    }
    return list;
}

TEST_P(RequestsLooks, TheListWithEveryStatusAndType)
{
    const Json list = sampleList(hotel.nowText());
    server.on("requests", [list](const test::Request& r) {
        if (r.queryValue(u"limit") != QStringLiteral("40"))
            return test::Answer::json(Json{{"requests", Json::array()}, {"more", false}});
        return test::Answer::json(Json{{"requests", list}, {"more", false}});
    });
    // In a window of the language's direction, as the root view sets it.
    const QString lang = GetParam().lang;
    settings.setLanguage(lang);
    QWidget window;
    shelltest::putLanguage(&window, lang);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screenPtr = new RequestsScreen(*state, &window);
    RequestsScreen& screen = *screenPtr;
    layout->addWidget(screenPtr);
    window.resize(GetParam().width, 900);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return !screen.state()->loading() && screen.list(); }));
    test::drainPosted();
    EXPECT_EQ(screen.columns(), GetParam().columns);
    // The cards on show each show their own request.
    int shown = 0;
    for (const models::GuestRequest& r : screen.state()->requests()) {
        if (RequestCard* card = screen.cardOf(r.id)) {
            ++shown;
            EXPECT_EQ(card->request().id, r.id);
            EXPECT_EQ(card->titleText(), request_vocabulary::titleOf(card, r));
        }
    }
    EXPECT_GT(shown, 0);
    EXPECT_TRUE(test::grabToPng(&screen, QStringLiteral("requests/%1.png").arg(QString::fromStdString(GetParam().name))));
}

INSTANTIATE_TEST_SUITE_P(Looks, RequestsLooks, ::testing::ValuesIn(looks()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace requeststest
