// A room's QR code and the QR cards against the sample hotel on the virtual
// clock: the code drawn sharp, saving it (whole or not at all), the names
// proposed for files, the template grid and its previews (kept per hotel),
// and the card job from start to archive, with every way it can end.
#include "rooms_fixture.h"

#include "base/async.h"
#include "base/files.h"
#include "core/staged_file.h"
#include "state/admin/qr_cards_state.h"
#include "ui/screens/admin/qr_cards_page.h"
#include "ui/screens/admin/rooms_manage_screen.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/forms.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <map>

namespace roomstest {
namespace {

TEST(QrNames, ProposedFileNamesAreSafeBareNames)
{
    struct Case {
        const char* name;
        const char* safe;
    };
    // Separators, blanks, control characters and the signs that Windows forbids become underscores
    // one by one. Dots go from both ends: "name. . ." becomes "name._._." and then loses its last
    // dot. Device names such as CON and LPT1 get an underscore in front, because Windows reserves
    // them with or without an extension. A name with nothing left becomes "file".
    const Case cases[] = {
        {"QR-101.png", "QR-101.png"},
        {"QR-../../etc/passwd.png", "QR-.._.._etc_passwd.png"},
        {"QR-A/B\\C:D*?\"<>|.png", "QR-A_B_C_D______.png"},
        {"QR-\u041B\u044E\u043A\u0441 1.png", "QR-\u041B\u044E\u043A\u0441_1.png"},
        {"QR-1\n2\t3.png", "QR-1_2_3.png"},
        {"Tavio-QR-..\\evil-2026-12-15.zip", "Tavio-QR-.._evil-2026-12-15.zip"},
        {"..hidden", "hidden"},
        {"name. . .", "name._._"},
        {"CON.png", "_CON.png"},
        {"lpt1", "_lpt1"},
        {"", "file"},
        {"...", "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files::safeFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.safe));
    }
    // The name has 9 + 300 + 4 = 313 characters. It is cut to 120 before the extension, so the
    // file still opens as an archive.
    const QString longName = QStringLiteral("Tavio-QR-") + QString(300, u'x') + QStringLiteral(".zip");
    const QString cut = files::safeFileName(longName);
    EXPECT_EQ(cut.size(), 120);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".zip")));
}

TEST(QrGrid, ColumnsFollowTheWidthBetweenTwoAndSix)
{
    // The values fit one column per full 170 of width, held between 2 and 6. So 500 gives 2 and
    // 510 gives 3, 300 would give 1 but is raised to 2, and 1300 would give 7 but is held at 6.
    const std::pair<int, int> cases[] = {{300, 2}, {339, 2}, {500, 2}, {510, 3}, {900, 5}, {1020, 6}, {1300, 6}};
    for (const auto& [width, columns] : cases) {
        SCOPED_TRACE(width);
        EXPECT_EQ(QrTemplateGrid::columnsFor(width), columns);
    }
}

TEST(QrSquareScale, TheCodeIsDrawnAtAWholeNumberScale)
{
    // The scale is how many times the code fits whole into 224: 224 / 37 gives 6, 112 gives 2, and
    // 198 is drawn as it is. A scale of 0 means that no whole number fits, as for 225, or that
    // there is no image.
    const std::pair<QSize, int> cases[] = {
        {{37, 37}, 6}, {{198, 198}, 1}, {{224, 224}, 1}, {{225, 225}, 0}, {{112, 100}, 2}, {{0, 0}, 0}};
    for (const auto& [size, scale] : cases) {
        SCOPED_TRACE(size.width());
        EXPECT_EQ(QrSquare::scaleFor(size), scale);
    }
    QrSquare square;
    QImage code(37, 37, QImage::Format_RGB32);
    code.fill(Qt::black);
    square.setImage(code);
    // 37 modules at scale 6 make 222. The margin of 9 on each side centres them in 240, since (240
    // - 222) / 2 = 9.
    EXPECT_EQ(square.imageRect(), QRect(9, 9, 222, 222));
    EXPECT_FALSE(square.smooth());
    // An image of 400 does not fit even once, so it is shrunk to the full 224, with a margin of 8.
    square.setImage(QImage(400, 400, QImage::Format_RGB32));
    EXPECT_EQ(square.imageRect(), QRect(8, 8, 224, 224));
    EXPECT_TRUE(square.smooth()) << "only a code larger than the square shrinks, smoothly";
}

class QrTest : public RoomsTest {
protected:
    // What the save dialog was offered, and what it answers.
    QStringList offered;
    // Unless a test sets something else, the user cancels the dialog.
    std::function<std::optional<QString>(const QString&)> answer = [](const QString&) { return std::nullopt; };
    QTemporaryDir folder;

    QrTest()
    {
        // The picker is set for the whole program, not for one window, and holds a pointer to this
        // fixture. It reads the answer at the moment of the call, so a test may change it between
        // two saves.
        forms::setSavePicker([this](QWidget*, QString name) -> QCoro::Task<std::optional<QString>> {
            offered << name;
            co_return answer(name);
        });
    }
    // Takes the picker away again. Left in place, it would call into a fixture that no longer
    // exists.
    ~QrTest() override { forms::setSavePicker({}); }

    // Made by the first openCards and kept after that, so a test can close the page and open
    // another in the same window.
    ui::Navigator* nav = nullptr;
    // Turns null when the page is deleted, which is how closeCards knows that it has really gone.
    QPointer<QrCardsPage> page;
    // Monotonic milliseconds at the start of a job, read by the server's answer in the test of the
    // time limit.
    std::int64_t startedAt = 0;

    // Returns once the catalogue has come or failed, so it also serves the tests that want the
    // failure. The size counts on the first call alone, because later calls reuse the window.
    void openCards(QSize size = {900, 760})
    {
        if (!nav)
            nav = navigatorWindow(size);
        page = new QrCardsPage(*state);
        nav->open(page);
        ASSERT_TRUE(test::waitUntil([&] { return page->state()->hasCatalogue() || page->state()->error(); }));
        ASSERT_TRUE(settled());
    }
    void closeCards()
    {
        // Closing is not immediate. The wait makes sure that the page and what it was doing are
        // gone before the test goes on.
        page->finish();
        ASSERT_TRUE(test::waitUntil([&] { return page.isNull(); }));
    }
    // Reads the room as the management list gives it, through a real request. A number that is not
    // in the list gives an empty room.
    models::ManagedRoom managed(const QString& number)
    {
        const Json answer = test::await(state->api().act(QStringLiteral("rooms_manage")));
        for (const Json& r : answer["rooms"])
            if (r["room"] == number.toStdString())
                return models::ManagedRoom::fromJson(r);
        return {};
    }
    // Counts the preview requests the server has recorded, so the tests can tell a fetch from a
    // cache hit.
    int previews() const { return int(qrCalls(QStringLiteral("preview")).size()); }
    // The user picks a card language from the list.
    void chooseLanguage(int index)
    {
        QComboBox* combo = page->languageField()->combo();
        // Setting the index from code does not send Qt's activated signal, which is kept for a
        // choice by the user. It is therefore sent by hand.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        test::drainPosted();
    }
    // Runs the virtual clock through the job's status turns.
    void turns(int n)
    {
        for (int i = 0; i < n; ++i) {
            const int before = int(qrCalls(QStringLiteral("status")).size());
            // The clock may move only once the job is waiting. Moved earlier, the time would pass
            // before the wait begins and the turn would never come.
            ASSERT_TRUE(test::waitUntil([&] { return page->state()->waitingForStatus(); }));
            advance(QrCardsState::kStatusEveryMs);
            // The count has to rise above what it was before this turn, so an earlier status
            // request cannot be taken for the new one. Settling then lets its answer take effect.
            ASSERT_TRUE(test::waitUntil([&] { return int(qrCalls(QStringLiteral("status")).size()) > before; }));
            ASSERT_TRUE(settled());
        }
    }
};

TEST_F(QrTest, ARoomsDialogShowsItsCodeAndSavesIt)
{
    auto* context = new QWidget();
    show(context, {800, 700});
    // The dialog is started without waiting for it, because the test has to work it while it is
    // open.
    async::spawn(qr_cards_page::showRoomQr(context, *state, managed(QStringLiteral("101"))), QStringLiteral("test"));
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    auto* dialog = openFrame()->findChild<RoomQrDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The save button appears once the code has arrived, so this also waits for the picture.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->saveButton()->isVisibleTo(dialog); }));
    // The server is asked with the room's path, while the link under the code is the full address
    // with the server's origin.
    EXPECT_EQ(qrCalls(QStringLiteral("code")).back().queryValue(u"path"), room("101")->path);
    EXPECT_EQ(dialog->link()->text(), server.origin() + room("101")->path);
    EXPECT_FALSE(dialog->square()->smooth());
    EXPECT_EQ(dialog->square()->imageRect().width() % 6, 0) << "whole modules";

    // Saved whole under the proposed name, and said so.
    const QString path = folder.filePath(QStringLiteral("saved.png"));
    answer = [&](const QString&) { return std::optional<QString>(path); };
    dialog->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(offered, QStringList{"QR-101.png"});
    EXPECT_EQ(snackText(), shelltest::englishText("file_saved"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file holds the very bytes the server sent, not a picture drawn again at the size of the
    // screen.
    EXPECT_EQ(saved.readAll(), sample::SampleHotel::qrPng(server.origin() + room("101")->path));

    // A folder that takes no file: an error, and nothing left behind.
    snacks->dismiss();
    // Linux takes no new files in /proc, not even from an administrator, so this save fails on any
    // account.
    answer = [&](const QString&) { return std::optional<QString>(QStringLiteral("/proc/QR-101.png")); };
    dialog->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), shelltest::englishText("err_file_save"));
    EXPECT_TRUE(snackIsError());
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/QR-101.png")));

    // Cancelled: nothing at all.
    snacks->dismiss();
    // A cancelled dialog is neither a success nor an error, so no message may appear.
    answer = [](const QString&) { return std::nullopt; };
    dialog->saveButton()->click();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(snackText().isEmpty());
    dialog->doneButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() == nullptr; }));
}

// The guest link under the code wraps in the code's column, and the dialog
// gives it the height of its lines at that column's width, whatever its length.
TEST_F(QrTest, ARoomsLinkShowsWholeUnderItsCodeAtAnyLength)
{
    auto* context = new QWidget();
    show(context, {800, 700});
    // The path grows by four characters a round, from 10 to 54, so the link passes through lengths
    // on both sides of a line break.
    for (int parts = 1; parts <= 12; ++parts) {
        SCOPED_TRACE(parts);
        models::ManagedRoom room = managed(QStringLiteral("101"));
        room.url = QStringLiteral("/r/") + QStringLiteral("sea-").repeated(parts) + QStringLiteral("101");
        async::spawn(qr_cards_page::showRoomQr(context, *state, room), QStringLiteral("test"));
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
        auto* dialog = openFrame()->findChild<RoomQrDialog*>();
        ASSERT_NE(dialog, nullptr);
        // The sample hotel has no code for such a path: the square says so.
        ASSERT_TRUE(settled());
        // The link does not depend on the code: it is shown in full even when no picture comes.
        EXPECT_EQ(dialog->link()->text(), server.origin() + room.url);
        EXPECT_TRUE(test::showsAllItHolds(openFrame()));
        dialog->doneButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() == nullptr; }));
    }
}

TEST_F(QrTest, AHostileRoomNumberProposesASafeName)
{
    auto* context = new QWidget();
    show(context, {800, 700});
    // The room number alone is replaced. The path stays that of room 102, so the code still loads
    // and the save button appears.
    models::ManagedRoom hostile = managed(QStringLiteral("102"));
    hostile.room = QStringLiteral("../../.bashrc");
    answer = [](const QString&) { return std::nullopt; };
    async::spawn(qr_cards_page::showRoomQr(context, *state, hostile), QStringLiteral("test"));
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    auto* dialog = openFrame()->findChild<RoomQrDialog*>();
    ASSERT_TRUE(test::waitUntil([&] { return dialog->saveButton()->isVisibleTo(dialog); }));
    dialog->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !offered.isEmpty(); }));
    // The slashes turn into underscores, so the name cannot lead out of the folder. The dots stay,
    // because after the prefix they are no longer at the start.
    EXPECT_EQ(offered.first(), "QR-.._.._.bashrc.png");
    dialog->doneButton()->click();
}

TEST_F(QrTest, ACodeThatFailsShowsWhyAndOffersNoSave)
{
    // Scripted before the dialog opens, since the dialog asks for the code by itself.
    server.script(QStringLiteral("qr"), test::Answer::empty(404));
    auto* context = new QWidget();
    show(context, {800, 700});
    async::spawn(qr_cards_page::showRoomQr(context, *state, managed(QStringLiteral("101"))), QStringLiteral("test"));
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    auto* dialog = openFrame()->findChild<RoomQrDialog*>();
    ASSERT_TRUE(test::waitUntil([&] { return dialog->state()->error() != nullptr; }));
    ASSERT_TRUE(settled());
    // There is no picture to save, but the link is known without one and can still be copied.
    EXPECT_FALSE(dialog->saveButton()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->copyButton()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->square()->imageRect().isNull());
    dialog->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), server.origin() + room("101")->path);
    dialog->doneButton()->click();
}

TEST_F(QrTest, TheCatalogueChoosesTheTemplateAndLanguage)
{
    openCards();
    // A reference to the page's state, so the checks after the click below see the new choice.
    const QrCardsState& s = *page->state();
    EXPECT_NE(page->currentView(), page->failureView());
    // Template, language and number of rooms all come from the catalogue's answer. The tests
    // further down show what happens when it leaves them out.
    EXPECT_EQ(s.chosen(), "classic");
    EXPECT_EQ(s.lang(), "en");
    EXPECT_EQ(s.rooms(), 9);
    ASSERT_EQ(page->grid()->tiles().size(), 4);
    EXPECT_TRUE(page->grid()->tiles()[0]->isChosen());
    // The badges come from the template's data, and a template with nothing special has none at
    // all rather than an empty one.
    EXPECT_EQ(page->grid()->tiles()[1]->badge(), shelltest::englishText("qr_as_guest_page"));
    EXPECT_EQ(page->grid()->tiles()[2]->badge(), shelltest::englishText("qr_with_photo"));
    EXPECT_FALSE(page->grid()->tiles()[3]->badge());
    // The languages in the catalogue's order.
    QComboBox* combo = page->languageField()->combo();
    ASSERT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->itemText(1), "Deutsch");
    EXPECT_EQ(combo->itemText(4), "\u0627\u0644\u0639\u0631\u0628\u064A\u0629");

    page->grid()->tiles()[2]->click();
    EXPECT_EQ(s.chosen(), "photo");
    EXPECT_TRUE(page->grid()->tiles()[2]->isChosen());
    // The choice is exclusive: choosing one tile clears the tile chosen before.
    EXPECT_FALSE(page->grid()->tiles()[0]->isChosen());
}

// The chosen design is drawn with a tick: a screen reader reads that tile,
// and only that one, as selected, and chooses another by its Press.
TEST_F(QrTest, TheChosenDesignReadsSelectedWhereItsTickIs)
{
    openCards();
    // Compares the drawn state and the spoken state of all four tiles, so a tile that changes one
    // without the other is found.
    const auto readsChosen = [&](int chosen) {
        const auto tiles = page->grid()->tiles();
        ASSERT_EQ(tiles.size(), 4);
        for (int i = 0; i < tiles.size(); ++i) {
            SCOPED_TRACE(tiles[i]->name().toStdString());
            EXPECT_EQ(tiles[i]->isChosen(), i == chosen) << "drawn";
            EXPECT_TRUE(test::readsAsChoice(tiles[i], tiles[i]->name(), i == chosen));
        }
    };
    readsChosen(0);
    // The same tile is pressed twice in a row: a second press must keep it chosen, not switch it
    // off. The last press goes back to the first tile.
    for (const int i : {2, 2, 0}) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(test::takeAccessibleAction(page->grid()->tiles()[i], QAccessibleActionInterface::pressAction()));
        readsChosen(i);
    }
    EXPECT_EQ(page->state()->chosen(), "classic");
}

TEST_F(QrTest, ACatalogueWithoutChoicesStartsWithClassicInEnglish)
{
    // The answer sticks to every "qr" request until it is cleared. It names no chosen template or
    // language, and its templates are uneven: one normal, one with a number as its id, and one
    // that is not an object at all.
    server.scriptSticky(QStringLiteral("qr"), test::Answer::json(Json{
                                                  {"ok", true},
                                                  {"templates", Json::array({Json{{"id", "bold"}, {"name", "Bold"}},
                                                                             Json{{"id", 7}, {"name", "Numbered"}},
                                                                             5})},
                                                  {"languages", Json{{"en", "English"}}}}));
    openCards();
    const QrCardsState& s = *page->state();
    // "classic" is the fallback even though this catalogue does not list it, and that is why none
    // of the tiles is chosen.
    EXPECT_EQ(s.chosen(), "classic");
    EXPECT_EQ(s.lang(), "en");
    // The entry that is no object still gets a tile and does not upset the others.
    ASSERT_EQ(page->grid()->tiles().size(), 3);
    for (const auto& tile : page->grid()->tiles())
        EXPECT_FALSE(tile->isChosen());
    // A template without an id leaves the choice as it was; a number is one.
    page->grid()->tiles()[2]->click();
    EXPECT_EQ(s.chosen(), "classic");
    // The sticky answer would also be given to the start of the job, so it has to go before the
    // button is pressed.
    server.clearScripts();
    page->downloadButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !qrCalls(QStringLiteral("prepare")).empty(); }));
    EXPECT_EQ(qrCalls(QStringLiteral("prepare")).back().json(), Json({{"qr_mode", "classic"}, {"qr_lang", "en"}}));
}

TEST_F(QrTest, AFailedCatalogueOffersARetry)
{
    // The request itself succeeds, but the answer says it is not ok and gives no reason, so the
    // page shows the general title with an empty text.
    server.script(QStringLiteral("qr"), test::Answer::json(Json{{"ok", false}}));
    openCards();
    EXPECT_EQ(page->currentView(), page->failureView());
    EXPECT_EQ(page->failureView()->title(), shelltest::englishText("load_failed"));
    EXPECT_TRUE(page->failureView()->body().isEmpty());
    // The retry keeps the failure on show until its answer comes.
    server.script(QStringLiteral("qr"), test::Answer::json(Json{{"ok", true}, {"rooms", 3}}).after(300));
    // Counted before the click, so that the wait below ends with the retry's own request.
    const int catalogues = int(qrCalls(QStringLiteral("catalog")).size());
    qobject_cast<QPushButton*>(page->failureView()->action())->click();
    // The answer waits on the virtual clock from the moment the request arrives.
    ASSERT_TRUE(test::waitUntil([&] { return int(qrCalls(QStringLiteral("catalog")).size()) > catalogues; }));
    test::drainPosted();
    EXPECT_EQ(page->currentView(), page->failureView());
    // The answer is held back for 300 ms on the virtual clock, and 400 passes that point.
    advance(400);
    ASSERT_TRUE(test::waitUntil([&] { return page->state()->hasCatalogue(); }));
    EXPECT_NE(page->currentView(), page->failureView());
}

TEST_F(QrTest, PreviewsAreFetchedOncePerKeyAndKeptForTheHotel)
{
    openCards();
    // One request for each of the four tiles.
    ASSERT_TRUE(test::waitUntil([&] { return previews() == 4; }));
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& tile : page->grid()->tiles())
            if (!tile->hasPreview())
                return false;
        return true;
    }));
    // The picture is kept at the tile's decode width, whatever the size of the one that was sent.
    EXPECT_EQ(page->grid()->tiles()[0]->preview().width(), QrTemplateTile::kDecodeWidth);
    const test::Request first = qrCalls(QStringLiteral("preview")).front();
    EXPECT_EQ(first.queryValue(u"template"), "classic");
    EXPECT_EQ(first.queryValue(u"lang"), "en");
    EXPECT_EQ(first.queryValue(u"v"), "3");

    // Another language: new tiles, new previews; back again: from the cache.
    chooseLanguage(1);
    EXPECT_EQ(page->state()->lang(), "de");
    // The language is part of the key, so four more are fetched: 4 + 4 = 8. Going back to the
    // first language below adds none.
    ASSERT_TRUE(test::waitUntil([&] { return previews() == 8; }));
    chooseLanguage(0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(previews(), 8);
    for (const auto& tile : page->grid()->tiles())
        EXPECT_TRUE(tile->hasPreview());

    // The page again: still from the cache.
    closeCards();
    openCards();
    // The new page asks for nothing, so the previews are kept outside the page and survive its
    // closing.
    EXPECT_EQ(previews(), 8);
    closeCards();

    // Another hotel may show its own design on the same template: nothing
    // of the first hotel's is shown there.
    test::await(state->switchObject(14));
    openCards();
    // The second hotel fetches its own four: 8 + 4 = 12. The cache then holds four and not twelve,
    // so the change of hotel emptied it first.
    ASSERT_TRUE(test::waitUntil([&] { return previews() == 12; }));
    ASSERT_TRUE(test::waitUntil([&] { return QrPreviewCache::of(*state).size() == 4; }))
        << "the first hotel's previews were dropped, the second's kept";
}

TEST_F(QrTest, AFailedPreviewIsAskedForAgainOnlyByANewTile)
{
    // Fails the "photo" preview for as long as at most four previews were asked for. The request
    // being answered is already in the count, so the one from the reopened page is the fifth and
    // gets the real picture.
    server.setOverride([this](const test::Request& r) -> std::optional<test::Answer> {
        if (r.action == QLatin1String("qr") && r.queryValue(u"action") == QStringLiteral("preview")
            && r.queryValue(u"template") == QStringLiteral("photo") && previews() <= 4)
            return test::Answer::empty(500);
        return std::nullopt;
    });
    openCards();
    ASSERT_TRUE(test::waitUntil([&] { return page->grid()->tiles()[2]->failed(); }));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(page->grid()->tiles()[2]->hasPreview());
    EXPECT_TRUE(page->grid()->tiles()[0]->hasPreview());
    // Still four after settling: the tile that failed does not try again by itself.
    EXPECT_EQ(previews(), 4);
    closeCards();
    // A failure is not cached. The new page finds three previews in the cache and fetches the
    // fourth again.
    openCards();
    ASSERT_TRUE(test::waitUntil([&] { return page->grid()->tiles()[2]->hasPreview(); }));
    EXPECT_EQ(previews(), 5) << "only the failed one was fetched again";
}

TEST_F(QrTest, ACardJobFollowsTheServerToTheArchive)
{
    openCards();
    const QString path = folder.filePath(QStringLiteral("cards.zip"));
    answer = [&](const QString&) { return std::optional<QString>(path); };
    // Choosing German first shows that the job takes the page's current language and not the
    // catalogue's default.
    chooseLanguage(1);
    page->downloadButton()->click();
    test::drainPosted();
    // Both buttons start a job, so both are blocked while one is running.
    EXPECT_FALSE(page->downloadButton()->isEnabled());
    EXPECT_FALSE(page->rawButton()->isEnabled());
    EXPECT_TRUE(page->progress()->isVisibleTo(page));
    EXPECT_EQ(page->statusLine()->text(), shelltest::englishText("qr_preparing"));
    ASSERT_TRUE(test::waitUntil([&] { return !qrCalls(QStringLiteral("prepare")).empty(); }));
    EXPECT_EQ(qrCalls(QStringLiteral("prepare")).back().json(), Json({{"qr_mode", "classic"}, {"qr_lang", "de"}}));
    // Each status request is one turn of the clock. After the first the sample hotel has drawn 3
    // of 9 cards, and the third reports the archive ready.
    turns(1);
    EXPECT_EQ(page->statusLine()->text(), "Drawing the cards: 3 of 9");
    turns(2);
    ASSERT_TRUE(test::waitUntil([&] { return !page->state()->busy(); }));
    // The archive is fetched once, after the job is ready, without another click.
    EXPECT_EQ(qrCalls(QStringLiteral("download")).size(), 1u);
    EXPECT_EQ(page->statusLine()->text(), shelltest::englishText("qr_ready"));
    EXPECT_TRUE(page->downloadButton()->isEnabled());
    // The date in the name is today's on the virtual clock in local time. The system's own date
    // would not match it.
    const QString date = QDateTime::fromMSecsSinceEpoch(
                             std::chrono::duration_cast<std::chrono::milliseconds>(
                                 clock.clock.now().time_since_epoch())
                                 .count())
                             .toLocalTime()
                             .date()
                             .toString(Qt::ISODate);
    EXPECT_EQ(offered, QStringList{"Tavio-QR-seaside-inn-" + date + ".zip"});
    EXPECT_EQ(snackText(), shelltest::englishText("file_saved"));
    EXPECT_TRUE(QFile(path).size() > 1000);
}

TEST_F(QrTest, AnArchiveBeyondAnyAnswerHeldInMemoryIsSavedWhole)
{
    // More than the largest answer the client holds in memory.
    QByteArray archive = QByteArray("PK\x03\x04", 4) + QByteArray(Api::kAnswerLimitBytes + (1 << 20), 'c');
    // A changed byte at every 4099th place makes the content uneven, so a block that is lost,
    // repeated or out of order shows up in the comparison below.
    for (qsizetype i = 4; i < archive.size(); i += 4099)
        archive[i] = char(i % 251);
    struct Case {
        const char* name;
        test::Answer download;
        bool pick;          // the user picks a place in the save dialog
        bool leave;         // the user leaves the page while the archive arrives
        const char* status; // key of the last status line; nullptr: the page is gone
        bool saved;
    };
    // The same archive ends in three ways. In the last one the server stops after the first
    // megabyte, which holds the download half done while the page is left.
    const Case cases[] = {
        {"saved", test::Answer::raw(archive, 200, "application/zip"), true, false, "qr_ready", true},
        {"the dialog cancelled", test::Answer::raw(archive, 200, "application/zip"), false, false, "qr_ready", false},
        {"the page left mid-way", test::Answer::raw(archive, 200, "application/zip").stallAfter(1 << 20), true, true,
         nullptr, false},
    };
    const QString path = folder.filePath(QStringLiteral("cards.zip"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        offered.clear();
        snacks->dismiss();
        // The job is reported ready at its start, so no status turns are needed. The answer is
        // copied into the function, which then does not depend on the row of the table.
        server.setOverride([download = c.download](const test::Request& r) -> std::optional<test::Answer> {
            if (r.action != QLatin1String("qr"))
                return std::nullopt;
            if (r.queryValue(u"action") == QStringLiteral("prepare"))
                return test::Answer::json(Json{{"ok", true}, {"id", "big"}, {"state", "ready"}});
            if (r.queryValue(u"action") == QStringLiteral("download"))
                return download;
            return std::nullopt;
        });
        answer = [&](const QString&) { return c.pick ? std::optional<QString>(path) : std::nullopt; };
        openCards();
        page->downloadButton()->click();
        if (c.leave) {
            // A single staged file that has grown above zero shows that the archive is arriving on
            // disk, so the page is really left mid-way and not before the download began.
            ASSERT_TRUE(test::waitUntil([&] {
                const QStringList staged = QDir(StagedFile::folder()).entryList(QDir::Files);
                return staged.size() == 1 && QFileInfo(QDir(StagedFile::folder()).filePath(staged[0])).size() > 0;
            }));
            closeCards();
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return !page->state()->busy(); }));
            EXPECT_EQ(page->statusLine()->text(), shelltest::englishText(QString::fromLatin1(c.status)));
            EXPECT_EQ(offered.size(), 1);
        }
        ASSERT_TRUE(settled());
        // The staged file has to go in all three endings, whether it was saved, declined or
        // abandoned.
        ASSERT_TRUE(test::waitUntil([&] { return QDir(StagedFile::folder()).isEmpty(); }))
            << "nothing of the archive stays where the user does not look";
        EXPECT_EQ(qrCalls(QStringLiteral("download")).size(), 1u);
        if (c.saved) {
            EXPECT_EQ(snackText(), shelltest::englishText("file_saved"));
            EXPECT_EQ(QFileInfo(path).size(), archive.size());
            QFile saved(path);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            // Compared as a plain truth value, because a failed EXPECT_EQ would print both
            // archives in full.
            EXPECT_TRUE(saved.readAll() == archive);
        } else {
            EXPECT_FALSE(QFile::exists(path));
            EXPECT_TRUE(snackText().isEmpty());
        }
        // A user who has left the page is not asked where to save.
        if (c.leave)
            EXPECT_TRUE(offered.isEmpty());
        else
            closeCards();
        // The requests are cleared after each row, so the count of one download above holds for
        // every round.
        server.clearRequests();
    }
}

TEST_F(QrTest, EveryWayAJobEnds)
{
    struct Case {
        const char* name;
        std::function<void()> script;
        int turns;
        const char* status; // key of the last status line
        int statusCalls;
        int downloads;
    };
    // One answer for the next request of one "qr" action; the others go to
    // the sample hotel.
    auto scripted = std::make_shared<std::map<QString, test::Answer>>();
    server.setOverride([scripted](const test::Request& r) -> std::optional<test::Answer> {
        if (r.action != QLatin1String("qr"))
            return std::nullopt;
        // A request without an action looks up the empty name, finds nothing and goes to the
        // sample hotel.
        const auto found = scripted->find(r.queryValue(u"action").value_or(QString()));
        if (found == scripted->end())
            return std::nullopt;
        // The answer is copied out before its entry is erased, since erasing ends the life of the
        // original. Erasing makes it good for one request.
        test::Answer out = found->second;
        scripted->erase(found);
        return out;
    });
    const auto qrAnswer = [scripted](const QString& action, test::Answer a) { scripted->insert_or_assign(action, a); };
    // The turns say how often the clock has to be moved before the job ends. A failed status ends
    // the job at once and is not asked again, and a failed download comes after the three turns a
    // normal job takes.
    const Case cases[] = {
        {"ready at once: no status asked",
         [&] {
             qrAnswer("prepare", test::Answer::json(Json{{"ok", true}, {"id", "j1"}, {"state", "ready"}}));
             qrAnswer("download", test::Answer::raw(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
         },
         0, "qr_ready", 0, 1},
        {"a start the server refuses",
         [&] { qrAnswer("prepare", test::Answer::json(Json{{"ok", false}, {"error", "no_rooms"}})); }, 0, "qr_failed",
         0, 0},
        {"a state the job does not know", [&] {
             // A state that is not known ends the job at its start. Waiting on it instead would
             // make the job poll without an end in sight.
             qrAnswer("prepare", test::Answer::json(Json{{"ok", true}, {"id", "j1"}, {"state", "queued"}}));
         },
         0, "qr_failed", 0, 0},
        {"a status without a state", [&] { qrAnswer("status", test::Answer::json(Json{{"total", 9}, {"done", 1}})); },
         1, "qr_failed", 1, 0},
        {"a status that fails", [&] { qrAnswer("status", test::Answer::empty(502)); }, 1, "qr_failed", 1, 0},
        {"a download that fails", [&] { qrAnswer("download", test::Answer::empty(500)); }, 3, "qr_failed", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openCards();
        // Cleared after the page has opened, so the counts below belong to the job alone.
        server.clearRequests();
        c.script();
        page->rawButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return !qrCalls(QStringLiteral("prepare")).empty(); }));
        ASSERT_TRUE(settled());
        // No turns for the rows that end with the answer to the start: such a job never waits for
        // a status, and a turn would wait in vain.
        turns(c.turns);
        ASSERT_TRUE(test::waitUntil([&] { return !page->state()->busy(); }));
        EXPECT_EQ(page->statusLine()->text(), shelltest::englishText(QString::fromLatin1(c.status)));
        EXPECT_EQ(int(qrCalls(QStringLiteral("status")).size()), c.statusCalls);
        EXPECT_EQ(int(qrCalls(QStringLiteral("download")).size()), c.downloads);
        EXPECT_TRUE(page->rawButton()->isEnabled());
        EXPECT_FALSE(page->progress()->isVisibleTo(page));
        EXPECT_TRUE(!snackIsError()) << "a failed job shows only its status line";
        // Drops an answer that was not used, so it cannot reach the next row.
        scripted->clear();
        closeCards();
    }
}

// The thin bar under the status line only runs: to a screen reader it is a
// progress bar named by the line, busy, with no value to set. Qt's own face
// told no name and a value of -1 between 0 and 0, and so the platform's
// bridge offered Increase and Decrease on it.
TEST_F(QrTest, TheProgressBarIsNamedByItsJobAndHasNothingToSet)
{
    openCards();
    page->downloadButton()->click();
    test::drainPosted();
    QProgressBar* bar = page->progress();
    ASSERT_TRUE(bar->isVisibleTo(page));
    // Asks for the accessible face anew on each call and reads what a screen reader would get at
    // that moment.
    auto readsAsBusy = [&](const QString& name) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::ProgressBar);
        EXPECT_EQ(face->text(QAccessible::Name), name);
        // An empty value, no value interface and no offered actions belong together: with any one
        // of them present, assistive software could take the bar for something to adjust.
        EXPECT_EQ(face->text(QAccessible::Value), QString());
        EXPECT_TRUE(face->state().busy);
        EXPECT_TRUE(face->state().readOnly);
        EXPECT_FALSE(face->state().invisible);
        EXPECT_EQ(face->valueInterface(), nullptr);
        EXPECT_EQ(test::offeredActions(bar), QStringList());
    };
    readsAsBusy(shelltest::englishText("qr_preparing"));
    turns(1);
    // The name follows the status line while the job goes on, so the progress is read out although
    // the bar itself has no number.
    readsAsBusy(QStringLiteral("Drawing the cards: 3 of 9"));
    turns(2);
    ASSERT_TRUE(test::waitUntil([&] { return !page->state()->busy(); }));
    // The bar is kept when the job ends and is just hidden, and it has to report that as well.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(bar)->state().invisible);
}

TEST_F(QrTest, AStatusWithoutATotalKeepsThePreparingLine)
{
    openCards();
    // Only the status is answered here, so the job starts normally with the sample hotel. With a
    // total of zero there is no "0 of 0" worth showing.
    server.setOverride([](const test::Request& r) -> std::optional<test::Answer> {
        if (r.action == QLatin1String("qr") && r.queryValue(u"action") == QStringLiteral("status"))
            return test::Answer::json(Json{{"state", "building"}, {"total", 0}, {"done", 0}});
        return std::nullopt;
    });
    page->downloadButton()->click();
    turns(2);
    EXPECT_EQ(page->statusLine()->text(), shelltest::englishText("qr_preparing"));
    // A status without a total is not a failure: the job goes on asking.
    EXPECT_TRUE(page->state()->busy());
    // This job never becomes ready, so closing the page is what ends it.
    closeCards();
}

TEST_F(QrTest, AJobIsGivenUpAfterTwentyMinutesOnTheMonotonicClock)
{
    openCards();
    // Building for ever, until it is "ready" past the limit.
    server.setOverride([this](const test::Request& r) -> std::optional<test::Answer> {
        if (r.action != QLatin1String("qr") || r.queryValue(u"action") != QStringLiteral("status"))
            return std::nullopt;
        // Becomes true 21 minutes after startedAt, one minute past the limit. startedAt is set
        // before the first turn of the clock, so no status is answered from its initial zero.
        const bool late = clock.clock.monotonicMs() - startedAt > 21 * 60 * 1000;
        return test::Answer::json(Json{{"state", late ? "ready" : "building"}, {"total", 9}, {"done", 4}});
    });
    page->downloadButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !qrCalls(QStringLiteral("prepare")).empty(); }));
    ASSERT_TRUE(settled());
    startedAt = clock.clock.monotonicMs();
    // A jump of the wall clock changes nothing.
    clock.clock.setWallTime(clock.clock.now() + std::chrono::hours(3));
    // Three ordinary turns after the wall clock jumped by three hours. A limit measured on the
    // wall clock would have ended the job here.
    turns(3);
    EXPECT_TRUE(page->state()->busy());
    // The next turn comes more than twenty minutes in, with a late "ready".
    ASSERT_TRUE(test::waitUntil([&] { return page->state()->waitingForStatus(); }));
    // One single step passes the limit, while the job is waiting. The server would now say
    // "ready", but the job has to end as failed: the limit counts for more than a late answer.
    advance(21 * 60 * 1000 + 100);
    ASSERT_TRUE(test::waitUntil([&] { return !page->state()->busy(); }));
    EXPECT_EQ(page->statusLine()->text(), shelltest::englishText("qr_failed"));
    EXPECT_TRUE(qrCalls(QStringLiteral("download")).empty());
}

TEST_F(QrTest, LeavingThePageEndsTheJobWithoutADownload)
{
    openCards();
    page->downloadButton()->click();
    // One turn first, so the page is left in the middle of a running job and not before it began.
    turns(1);
    const int statuses = int(qrCalls(QStringLiteral("status")).size());
    closeCards();
    advance(QrCardsState::kStatusEveryMs);
    // Five intervals in all pass after the page has closed, enough for several status requests if
    // the job were still alive.
    advance(QrCardsState::kStatusEveryMs * 4);
    ASSERT_TRUE(settled());
    // No status, no download, no dialog and no message: leaving ends the job silently.
    EXPECT_EQ(int(qrCalls(QStringLiteral("status")).size()), statuses);
    EXPECT_TRUE(qrCalls(QStringLiteral("download")).empty());
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(snackText().isEmpty());
}

TEST_F(QrTest, TheArchiveIsNamedAfterTheHotelOrHotel)
{
    // The short name of the hotel goes into the file name, so it gets the same cleaning:
    // "../up/and away" becomes ".._up_and_away".
    hotel.companies()[0].slug = QStringLiteral("../up/and away");
    // The change was made on the server's side, and the app learns of it by reading the user's
    // record again.
    test::await(state->reloadMe());
    QrCardsState s(*state);
    EXPECT_TRUE(s.archiveName().startsWith(QStringLiteral("Tavio-QR-.._up_and_away-"))) << s.archiveName().toStdString();
    EXPECT_TRUE(s.archiveName().endsWith(QStringLiteral(".zip")));

    // A second state that has not loaded a user's record has no hotel to name, so the word "hotel"
    // takes its place.
    AppState signedOut(settings, tokens, server.origin());
    QrCardsState none(signedOut);
    EXPECT_TRUE(none.archiveName().startsWith(QStringLiteral("Tavio-QR-hotel-")));
}

} // namespace
} // namespace roomstest
