// The translations page against the sample hotel: what it lists for each
// kind of item, what counts as a change, what a save sends, and how it ends.
#include "pages_fixture.h"

#include "l10n/l10n.h"
#include "state/pages/translations_page_state.h"
#include "ui/screens/pages/translations_page.h"
#include "ui/widgets/discard_guard.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/growing_text_edit.h"
#include "ui/widgets/section_page.h"

#include <QLineEdit>
#include <QPushButton>

namespace pagestest {
namespace {

// Pushes translation pages over the sample hotel and checks them from both ends: the fields and
// page state on one side, the recorded cabinet requests and the hotel's stored texts on the other.
// A test waits until the state has its texts before it touches a field, then edits, and then saves
// or asks to go back. Ordinary items save their changed languages together in one request, while a
// button sends one request per language. A save that succeeds ends the page, which closed() sees
// from both the result and the navigation stack.
class TranslationsTest : public PagesTest {
protected:
    // Calls open() itself, so a test that needs a second page pushes that one directly. The wait
    // is an EXPECT, which records a timeout but still returns the page. A test where the load is
    // meant to fail therefore can't use this helper.
    TranslationsPage* openPage(const QString& type, qint64 id, bool withDescription = true)
    {
        open();
        auto* page = push(new TranslationsPage(*state, type, id, QStringLiteral("Airport transfer"), withDescription));
        EXPECT_TRUE(test::waitUntil([&] { return page->state()->hasTexts(); }));
        return page;
    }
    // QLineEdit::setText would not emit textEdited, hence the clear and insert. An empty text
    // leaves the field empty, which is how a test clears a name.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        edit->insert(text); // as typed: textEdited follows
    }
    // The page is compared by address and not dereferenced, so this may still be polled once the
    // page has been destroyed. Both conditions are needed: the result has arrived and the page is
    // off the top of the stack.
    bool closed(TranslationsPage* page) const { return result.isDone() && nav->top() != page; }
};

TEST_F(TranslationsTest, EachKindListsEveryLanguageButTheHotelsWithItsFields)
{
    struct Case {
        const char* type;
        bool withDescription;
        bool descriptionsShown;
        const char* op;
        // Written in the order the page sends them, because the requests are compared as dumped
        // text and Json keeps insertion order.
        Json params;
        const char* lang;
        // The name expected for lang once the page has loaded; empty where the field must come up
        // blank.
        const char* loaded;
        const char* label;
    };
    const Case cases[] = {
        {"service", true, true, "getTranslations", {{"type", "service"}, {"id", 1}}, "de", "Flughafentransfer", "name"},
        {"category", false, false, "getTranslations", {{"type", "category"}, {"id", 1}}, "de",
         "Fr\u00FChst\u00FCck", "name"},
        {"menu", true, true, "getTranslations", {{"type", "menu"}, {"id", 1}}, "de", "", "name"},
        {"drink", true, true, "getTranslations", {{"type", "drink"}, {"id", 1}}, "de", "", "name"},
        // A button's page has labels only, whatever its opener asks.
        {"button", true, false, "getButtonTranslations", {{"id", 1}}, "ru",
         "\u0414\u043E\u043F\u043E\u043B\u043D\u0438\u0442\u0435\u043B\u044C\u043D\u044B\u0435 "
         "\u043F\u043E\u0434\u0443\u0448\u043A\u0438",
         "button_label"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Four of the five rows load with the same op, so without this the second row would
        // already count two getTranslations requests.
        server.clearRequests();
        auto* page = push(new TranslationsPage(*state, QString::fromLatin1(c.type), 1, QStringLiteral("Item"),
                                               c.withDescription));
        ASSERT_TRUE(test::waitUntil([&] { return page->state()->hasTexts(); }));
        const std::vector<Json> sent = cabinetOps(QString::fromLatin1(c.op));
        ASSERT_EQ(sent.size(), 1u);
        // The op goes in first and update() appends the rest: the first row gives op, type, id,
        // while the button row gives op and id with no type.
        Json expected{{"op", c.op}};
        expected.update(c.params);
        EXPECT_EQ(sent[0].dump(), expected.dump()); // the key order too

        // The hotel's own language ("en") is not listed; the others are, in order.
        QStringList listed = L10n::codes();
        listed.removeAll(QStringLiteral("en"));
        EXPECT_EQ(page->state()->languages(), listed);
        for (const QString& lang : listed) {
            ASSERT_NE(page->nameField(lang), nullptr) << lang.toStdString();
            EXPECT_EQ(page->descriptionField(lang) != nullptr, c.descriptionsShown) << lang.toStdString();
        }
        EXPECT_EQ(page->nameField(QStringLiteral("en")), nullptr);
        EXPECT_EQ(page->nameField(QString::fromLatin1(c.lang))->text(), QString::fromUtf8(c.loaded));
        // The name field sits directly inside its FormField, which carries the label. The cast
        // gives null if that nesting changes, and the ASSERT stops before label() is called on it.
        auto* field = qobject_cast<FormField*>(page->nameField(QStringLiteral("fr"))->parentWidget());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->label(), QStringLiteral("Fran\u00E7ais \u00B7 ") + text(c.label));
        // Right to left for Arabic, Persian, Hebrew and Urdu only.
        for (const QString& lang : listed) {
            const bool rtl = lang == "ar" || lang == "fa" || lang == "he" || lang == "ur";
            // Comparing the two booleans checks both directions: a left-to-right language that
            // came out mirrored fails just as an unmirrored Arabic one does.
            EXPECT_EQ(page->nameField(lang)->layoutDirection() == Qt::RightToLeft, rtl) << lang.toStdString();
            if (c.descriptionsShown) {
                EXPECT_EQ(page->descriptionField(lang)->layoutDirection() == Qt::RightToLeft, rtl);
            }
        }
        ASSERT_NE(page->saveButton(), nullptr);
        // isVisibleTo asks whether the button would show if the page did, so the answer does not
        // depend on the window being on screen.
        EXPECT_TRUE(page->saveButton()->isVisibleTo(page));
        // Ends this row's page before the next row pushes its own, and lets the events queued by
        // that run.
        page->finish();
        QCoreApplication::processEvents();
    }
}

TEST_F(TranslationsTest, WithoutASignedInUserAll36LanguagesAreListed)
{
    // open() is not called here, so the state has no user and thus no hotel language to leave out
    // of the list.
    EXPECT_FALSE(state->me().has_value());
    EXPECT_EQ(TranslationsPageState::languagesFor(*state), L10n::codes());
    // A literal count: adding or removing a language in L10n fails here until the number is
    // changed too.
    EXPECT_EQ(L10n::codes().size(), 36);
}

TEST_F(TranslationsTest, BlanksAreNoChangeAClearedTextIsAndOnlyChangedLanguagesAreSaved)
{
    TranslationsPage* page = openPage(QStringLiteral("service"), 1);
    TranslationsPageState& s = *page->state();
    // Blanks around the loaded text change nothing.
    type(page->nameField(QStringLiteral("de")), QStringLiteral("  Flughafentransfer "));
    page->descriptionField(QStringLiteral("de"))->setText(QStringLiteral("Abholung am Flughafen, bis zu drei Koffer.\n"));
    EXPECT_TRUE(s.changedLanguages().isEmpty());
    EXPECT_TRUE(page->discardGuard()->isClean());
    // A language the server does not hold starts empty; left empty it is no change.
    EXPECT_EQ(page->nameField(QStringLiteral("es"))->text(), QString());
    // Trimmed, the three spaces equal the empty text the field started with, so "es" stays out of
    // the changed languages.
    type(page->nameField(QStringLiteral("es")), QStringLiteral("   "));
    EXPECT_TRUE(s.changedLanguages().isEmpty());
    // Clearing a text that was set is a change; so is a new one.
    type(page->nameField(QStringLiteral("fr")), QString());
    page->descriptionField(QStringLiteral("fr"))->setText(QString());
    type(page->nameField(QStringLiteral("it")), QStringLiteral(" Transfer aeroporto "));
    EXPECT_EQ(s.changedLanguages(), (QStringList{QStringLiteral("fr"), QStringLiteral("it")}));
    EXPECT_FALSE(page->discardGuard()->isClean());

    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return closed(page); }));
    const std::vector<Json> sent = cabinetOps(QStringLiteral("saveTranslations"));
    ASSERT_EQ(sent.size(), 1u);
    // A changed language is sent whole: for "it" just the name was edited, yet its blank
    // description goes along. The name arrives trimmed, and "de" and "es", touched but unchanged,
    // are absent.
    EXPECT_EQ(sent[0].dump(), Json({{"op", "saveTranslations"},
                                    {"type", "service"},
                                    {"id", 1},
                                    {"translations",
                                     {{"fr", {{"name", ""}, {"description", ""}}},
                                      {"it", {{"name", "Transfer aeroporto"}, {"description", ""}}}}}})
                                  .dump());
    EXPECT_EQ(snack(), text("saved"));
    const auto model = hotel.translations(12, QStringLiteral("service"), 1);
    // With both texts empty the hotel drops the language altogether, so the count is 0 and no
    // blank entry remains.
    EXPECT_EQ(model.count(QStringLiteral("fr")), 0u);
    EXPECT_EQ(model.at(QStringLiteral("it")).name, QStringLiteral("Transfer aeroporto"));
    // "de" was not in the request, and a save leaves the languages it does not name as they were.
    EXPECT_EQ(model.at(QStringLiteral("de")).name, QStringLiteral("Flughafentransfer"));
}

// A screen reader's set-text puts a name in without a keystroke: it is the
// user's edit all the same, and Save sends it.
TEST_F(TranslationsTest, ANameSetByAScreenReaderIsSaved)
{
    struct Case {
        const char* type;
        qint64 id;
        const char* op;
    };
    // One row for each way of saving, since items and buttons use different ops. That also lets
    // the count of one below hold for both rows without clearing the requests between them.
    const Case cases[] = {{"menu", 4, "saveTranslations"}, {"button", 1, "saveButtonTranslation"}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const QString type = QString::fromLatin1(c.type);
        auto* page = push(new TranslationsPage(*state, type, c.id, QStringLiteral("Item"), true));
        ASSERT_TRUE(test::waitUntil([&] { return page->state()->hasTexts(); }));
        QLineEdit* de = page->nameField(QStringLiteral("de"));
        ASSERT_TRUE(test::setTextAccessibly(de, QStringLiteral("Mehr Suppe")));
        EXPECT_EQ(de->text(), QStringLiteral("Mehr Suppe"));
        EXPECT_EQ(page->state()->changedLanguages(), QStringList{QStringLiteral("de")});
        EXPECT_FALSE(page->discardGuard()->isClean());

        page->saveButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return closed(page); }));
        EXPECT_EQ(cabinetOps(QString::fromLatin1(c.op)).size(), 1u);
        // Indexing with [] yields a default entry for a missing language, so a text that was not
        // saved shows up as a failed comparison with an empty string.
        const QString saved = type == QLatin1String("button")
            ? hotel.buttonLabels(12, c.id)[QStringLiteral("de")]
            : hotel.translations(12, type, c.id)[QStringLiteral("de")].name;
        EXPECT_EQ(saved, QStringLiteral("Mehr Suppe"));
    }
}

TEST_F(TranslationsTest, SavingWithoutChangesClosesAtOnceWithoutARequest)
{
    TranslationsPage* page = openPage(QStringLiteral("category"), 1, false);
    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return closed(page); }));
    // Read after the page has closed, when a request sent by the click would already be recorded.
    EXPECT_TRUE(cabinetOps(QStringLiteral("saveTranslations")).empty());
    // A save that had something to send shows the "saved" message; this one ends silently.
    EXPECT_EQ(snack(), QString());
}

TEST_F(TranslationsTest, AButtonSaveFailingHalfwayKeepsTheFirstAndStaysOpen)
{
    // Refuses the "de" label alone, through an error status in the answer's body. For other
    // requests nullopt leaves the answer to the sample hotel, so the load and the "ru" label go
    // through as usual.
    server.setOverride([](const test::Request& r) -> std::optional<Answer> {
        const Json body = r.json();
        if (r.action == "cabinet" && body.value("op", "") == "saveButtonTranslation" && body.value("tr_lang", "") == "de")
            return Answer::json({{"status", "error"}, {"message", "The label is too long."}});
        return std::nullopt;
    });
    TranslationsPage* page = openPage(QStringLiteral("button"), 1);
    // Typed in the order de, ru, uk, but sent as ru, de, uk: the page's language order decides,
    // not the order of editing.
    type(page->nameField(QStringLiteral("de")), QStringLiteral("Mehr Kissen"));
    type(page->nameField(QStringLiteral("ru")), QStringLiteral(" \u0415\u0449\u0451 \u043F\u043E\u0434\u0443\u0448\u043A\u0438 "));
    type(page->nameField(QStringLiteral("uk")), QStringLiteral("\u0411\u0456\u043B\u044C\u0448\u0435"));
    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return snackIsError(); }));
    EXPECT_EQ(snack(), QStringLiteral("The label is too long."));
    // In the order of the languages, one call each, stopping at the failure.
    const std::vector<Json> sent = cabinetOps(QStringLiteral("saveButtonTranslation"));
    // "ru" was accepted and "de" refused; "uk" was not sent.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].dump(), Json({{"op", "saveButtonTranslation"},
                                    {"button_id", 1},
                                    {"tr_lang", "ru"},
                                    {"label", "\u0415\u0449\u0451 \u043F\u043E\u0434\u0443\u0448\u043A\u0438"}})
                                  .dump());
    EXPECT_EQ(sent[1].value("tr_lang", ""), "de");
    EXPECT_EQ(hotel.buttonLabels(12, 1).at(QStringLiteral("ru")),
              QStringLiteral("\u0415\u0449\u0451 \u043F\u043E\u0434\u0443\u0448\u043A\u0438"));
    // The override answered in the hotel's place, so the refused label never reached its data.
    EXPECT_EQ(hotel.buttonLabels(12, 1).count(QStringLiteral("de")), 0u);
    // The page stays with the user's texts, ready to try again.
    EXPECT_FALSE(result.isDone());
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_FALSE(page->nameField(QStringLiteral("de"))->isReadOnly());
    EXPECT_EQ(page->nameField(QStringLiteral("de"))->text(), QStringLiteral("Mehr Kissen"));
    // A second save sends the earlier language again.
    server.setOverride({});
    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return closed(page); }));
    // The requests were not cleared: two from the first attempt plus ru, de and uk from the second
    // make five.
    EXPECT_EQ(cabinetOps(QStringLiteral("saveButtonTranslation")).size(), 5u);
    EXPECT_EQ(hotel.buttonLabels(12, 1).at(QStringLiteral("de")), QStringLiteral("Mehr Kissen"));
}

TEST_F(TranslationsTest, FieldsAreReadOnlyWhileSaving)
{
    // Holds back the save's answer for 3000 ms of the test's clock, which keeps the page in its
    // saving state until advance() is called.
    server.setOverride([](const test::Request& r) -> std::optional<Answer> {
        if (r.action == "cabinet" && r.json().value("op", "") == "saveTranslations")
            return Answer::json({{"status", "ok"}}).after(3000);
        return std::nullopt;
    });
    TranslationsPage* page = openPage(QStringLiteral("menu"), 4);
    type(page->nameField(QStringLiteral("de")), QStringLiteral("Suppe"));
    page->saveButton()->click();
    // Loading the texts was a cabinet request as well, so waiting for one would return before the
    // save had been sent.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("cabinet"), 2));
    // The answer waits for the clock: only what the sending queued can run.
    test::drainPosted();
    EXPECT_TRUE(page->state()->saving());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    // What would be typed now cannot be: it would close away unsaved.
    QLineEdit* fr = page->nameField(QStringLiteral("fr"));
    EXPECT_TRUE(fr->isReadOnly());
    EXPECT_TRUE(page->descriptionField(QStringLiteral("fr"))->isReadOnly());
    // The state itself refuses edits during a save, whatever the field allows. The name reads back
    // as the empty text that was loaded.
    page->state()->setName(QStringLiteral("fr"), QStringLiteral("Soupe"));
    EXPECT_EQ(page->state()->name(QStringLiteral("fr")), QString());
    // A screen reader's set-text writes into a read-only field all the same:
    // what it wrote is not taken, so the field does not show it either.
    GrowingTextEdit* frText = page->descriptionField(QStringLiteral("fr"));
    // A true result says that the write was carried out, not that it lasted: the fields are empty
    // again right after.
    ASSERT_TRUE(test::setTextAccessibly(fr, QStringLiteral("Soupe")));
    ASSERT_TRUE(test::setTextAccessibly(frText, QStringLiteral("Chaude")));
    EXPECT_EQ(fr->text(), QString());
    EXPECT_EQ(frText->toPlainText(), QString());
    // Moves the clock by exactly the answer's delay, which releases it and lets the page close.
    advance(3000);
    ASSERT_TRUE(test::waitUntil([&] { return closed(page); }));
    const std::vector<Json> sent = cabinetOps(QStringLiteral("saveTranslations"));
    ASSERT_EQ(sent.size(), 1u);
    // "de" alone is sent, its untouched description included as a blank; nothing of the refused
    // "fr" texts is there.
    EXPECT_EQ(sent[0]["translations"].dump(), R"({"de":{"name":"Suppe","description":""}})");
}

TEST_F(TranslationsTest, AFailedLoadOffersRetryAndNoSave)
{
    // The scripted answer serves a single request: the first load takes the 500, and the retry
    // gets the hotel's own answer.
    server.script(QStringLiteral("cabinet"), Answer::error(500, QStringLiteral("server_error")));
    open();
    auto* page = push(new TranslationsPage(*state, QStringLiteral("service"), 1, QStringLiteral("Item"), true));
    ASSERT_TRUE(test::waitUntil([&] { return page->sectionPage()->state() == SectionPage::State::Failed; }));
    EXPECT_FALSE(page->saveButton()->isVisibleTo(page));
    // The title and the retry, nothing under the title.
    EXPECT_EQ(page->sectionPage()->failureView()->title(), shelltest::englishText(QStringLiteral("load_failed")));
    EXPECT_EQ(page->sectionPage()->failureView()->body(), QString());
    auto* retry = page->sectionPage()->failureView()->action();
    ASSERT_NE(retry, nullptr);
    // The cast relies on the failure view's action being a QPushButton; the check above covers
    // null only.
    static_cast<QPushButton*>(retry)->click();
    ASSERT_TRUE(test::waitUntil([&] { return page->state()->hasTexts(); }));
    EXPECT_EQ(page->sectionPage()->state(), SectionPage::State::Content);
    EXPECT_TRUE(page->saveButton()->isVisibleTo(page));
    EXPECT_EQ(page->nameField(QStringLiteral("de"))->text(), QStringLiteral("Flughafentransfer"));
}

TEST_F(TranslationsTest, LeavingWithChangesAsksFirst)
{
    // First the counterpart: with nothing edited, going back closes the page without a question.
    TranslationsPage* page = openPage(QStringLiteral("drink"), 2);
    page->requestBack();
    ASSERT_TRUE(test::waitUntil([&] { return closed(page); }));

    auto* second = push(new TranslationsPage(*state, QStringLiteral("drink"), 2, QStringLiteral("Item"), true));
    ASSERT_TRUE(test::waitUntil([&] { return second->state()->hasTexts(); }));
    type(second->nameField(QStringLiteral("de")), QStringLiteral("Limonade"));
    second->requestBack();
    test::drainPosted();
    EXPECT_TRUE(second->discardGuard()->isAsking());
    // Each push starts a new result. The first page's was already done, so this one tells that the
    // second page has not ended while the question is open.
    EXPECT_FALSE(result.isDone());
}

} // namespace
} // namespace pagestest
