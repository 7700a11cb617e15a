// `pages_tests --gtest_filter='Looks/*'` writes the pages to PNGs under
// <shots>/pages/ for review: light and dark, left to right ("en") and right
// to left ("ar", "he"), wide and narrow. Each shot checks what it must show.
#include "pages_fixture.h"

#include "fake_browser.h"
#include "l10n/l10n.h"
#include "state/pages/support_state.h"
#include "state/pages/translations_page_state.h"
#include "ui/media/embedded_web.h"
#include "ui/screens/pages/in_app_web_page.h"
#include "ui/screens/pages/support_screen.h"
#include "ui/screens/pages/translations_page.h"
#include "ui/theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/growing_text_edit.h"

#include <QPushButton>

#include <QFile>
#include <QLineEdit>

namespace pagestest {
namespace {

using shelltest::ShotVariant;

// Opens the pages in each look variant, brings them to a chosen state and writes the window to a
// PNG. A test pushes a page, waits until its state shows that the data or the failure has arrived,
// and only then calls shot(), so a picture is not taken of a half-filled page. The variant sets
// language, brightness and size before the window is built and also ends up in the file name. As
// in the checkout tests, the fake browser engine is shared through embedded_web and is removed
// after each test.
class PagesLooks : public PagesTest, public ::testing::WithParamInterface<ShotVariant> {
protected:
    void SetUp() override
    {
        const ShotVariant v = GetParam();
        setLook(v.lang, v.dark ? theme::Brightness::Dark : theme::Brightness::Light);
        embedded_web::resetForTesting();
        embedded_web::setEngineForTesting(&engine);
        open(shelltest::kOwner, v.size);
    }
    void TearDown() override
    {
        nav->popToRoot();
        test::spin(10);
        embedded_web::setEngineForTesting(nullptr);
        embedded_web::resetForTesting();
    }
    ::testing::AssertionResult shot(const QString& what)
    {
        // Lets pending layout and painting run before the grab. The variant's name in the file
        // name keeps one variant from overwriting the picture of another.
        test::spin(30);
        return test::grabToPng(window.get(), QStringLiteral("pages/%1-%2.png").arg(what, GetParam().name()));
    }

    test::FakeBrowserEngine engine;
};

TEST_P(PagesLooks, TranslationsOfAServiceAndAButton)
{
    auto* page = push(new TranslationsPage(*state, QStringLiteral("service"), 1, QStringLiteral("Airport transfer"), true, nav));
    ASSERT_TRUE(test::waitUntil([&] { return page->state()->hasTexts(); }));
    page->nameField(QStringLiteral("ru"))->setFocus();
    // The German name comes from the sample hotel, so this proves that the fields were filled from
    // the answer before the picture.
    EXPECT_EQ(page->nameField(QStringLiteral("de"))->text(), QStringLiteral("Flughafentransfer"));
    EXPECT_TRUE(shot(QStringLiteral("translations-service")));
    // Scrolled to the right-to-left languages.
    page->nameField(QStringLiteral("ar"))->setText(QStringLiteral("نقل من المطار"));
    page->nameField(QStringLiteral("fa"))->setFocus();
    EXPECT_TRUE(shot(QStringLiteral("translations-rtl-fields")));
    page->finish();
    auto* button = push(new TranslationsPage(*state, QStringLiteral("button"), 1, QStringLiteral("Extra pillows"), true, nav));
    ASSERT_TRUE(test::waitUntil([&] { return button->state()->hasTexts(); }));
    EXPECT_TRUE(shot(QStringLiteral("translations-button")));
}

TEST_P(PagesLooks, TheWebPagesStates)
{
    // Loads that do not finish hold the page in its loading state for the first picture.
    engine.loadsFinish = false;
    auto* loading = push(new InAppWebPage(text("payment"), QStringLiteral("https://pay.example.com/c/1"), {},
                                                web_page::runtimeDownloadAddress(), nav));
    ASSERT_TRUE(test::waitUntil([&] { return loading->browser() != nullptr; }));
    loading->browser()->widget()->setAutoFillBackground(true);
    EXPECT_TRUE(loading->loading());
    EXPECT_TRUE(shot(QStringLiteral("web-loading")));
    loading->finish();

    engine.failEnvironment = true;
    // embedded_web keeps state from the first page; the reset makes the second page start the
    // engine afresh and meet the failure.
    embedded_web::resetForTesting();
    test::FakeBrowserEngine failing;
    failing.failEnvironment = true;
    embedded_web::setEngineForTesting(&failing);
    auto* failed = push(new InAppWebPage(text("payment"), QStringLiteral("https://pay.example.com/c/1"), {},
                                                web_page::runtimeDownloadAddress(), nav));
    ASSERT_TRUE(test::waitUntil([&] { return failed->error() != nullptr; }));
    EXPECT_TRUE(shot(QStringLiteral("web-error")));
    failed->finish();

    // The failing engine is local to this test, so it is unregistered before the function returns.
    embedded_web::resetForTesting();
    embedded_web::setEngineForTesting(nullptr);
    // With no test engine set, the browser library is looked for at this path; as nothing is
    // there, the page reports it missing.
    embedded_web::setLibraryPath(QStringLiteral("/nonexistent/browser.so"));
    auto* missing = push(new InAppWebPage(QStringLiteral("Guest page preview"), QStringLiteral("https://pay.example.com/c/1"),
                                          {}, QStringLiteral("https://downloads.example.com/tavio"), nav));
    ASSERT_TRUE(test::waitUntil([&] { return missing->missing(); }));
    EXPECT_TRUE(shot(QStringLiteral("web-missing")));
    missing->finish();
    // Puts the fixture's engine back, as it was when the test began.
    embedded_web::setEngineForTesting(&engine);
}

TEST_P(PagesLooks, SupportListTicketAndNewTicket)
{
    auto* list = push(new SupportScreen(*state, nav));
    ASSERT_TRUE(test::waitUntil([&] { return list->ticketCards().size() == 2; }));
    EXPECT_TRUE(shot(QStringLiteral("support-list")));

    // Of the two sample tickets 301 is in progress and 302 is resolved; only the resolved one
    // offers the rating button.
    auto* ticket = push(new TicketPage(*state, 301, nav));
    ASSERT_TRUE(test::waitUntil([&] { return ticket->messageTexts().size() == 2; }));
    EXPECT_TRUE(shot(QStringLiteral("support-ticket")));
    ticket->finish();

    auto* resolved = push(new TicketPage(*state, 302, nav));
    ASSERT_TRUE(test::waitUntil([&] { return resolved->messageTexts().size() == 2; }));
    EXPECT_TRUE(resolved->rateButton()->isVisibleTo(resolved));
    EXPECT_TRUE(shot(QStringLiteral("support-ticket-resolved")));
    resolved->finish();

    auto* form = push(new NewTicketPage(*state, nav));
    // A filled subject beside an empty, focused message shows both looks of a field in one
    // picture.
    form->subjectField()->setText(QStringLiteral("Invoices for November"));
    form->messageField()->setFocus();
    EXPECT_TRUE(shot(QStringLiteral("support-new")));
}

// GoogleTest accepts only letters, digits and underscores in parameter names, hence the replaced
// hyphens.
INSTANTIATE_TEST_SUITE_P(Looks, PagesLooks, ::testing::ValuesIn(shelltest::shotVariants()),
                         [](const auto& info) { return info.param.name().replace('-', '_').toStdString(); });

} // namespace
} // namespace pagestest
