// What a message's attachments do against the fake platform server: a
// download that fails leaves no file and says so, a file that could run is
// only shown in its folder, a picture that cannot be had becomes its file's
// tile, and a picture opens the viewer over the window, which follows its
// keys and, as every dialog, leaves nothing beneath it to act.
#include "base/assets.h"
#include "core/api.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "platform/fake_clock.h"
#include "platform/fake_desktop_open.h"
#include "test_support.h"
#include "ui/media/attachments_view.h"
#include "ui/media/image_viewer.h"
#include "ui/media/images.h"
#include "ui/theme.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using test::Answer;

// Runs file tiles, picture thumbnails and the image viewer in a shown window against a fake HTTP
// server, with pictures drawn in memory. A test serves a file, puts a widget in the window, waits
// until it is loaded, failed or no longer busy, and then checks the download folder, the snack
// bar, the viewer and a fake desktop that records what was opened or revealed. Downloads land in
// the folder the views themselves use, so the fixture lists it beforehand and removes what is new.
// The picture store is shared by the whole process and is emptied around each test.
QByteArray png(int w, int h, QColor color)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

class AttachmentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        assets::setRoot(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT));
        // With animations off, checks made right after a click or a key see the final state and
        // need not wait for a transition.
        theme::setAnimationsEnabled(false);
        // Texts that name their key, so each check sees which one was shown.
        const QByteArray catalogue = R"({"en": {"err_download": "Text of err_download",
            "file_not_opened": "Text of file_not_opened", "download": "Download", "close": "Close",
            "image_load_failed": "Text of image_load_failed"}})";
        ASSERT_TRUE(L10n::loadCatalogJson(catalogue));
        api = std::make_unique<Api>(server.origin());
        api->setToken(QStringLiteral("tok-123"));
        // The shared picture store fetches through this test's api, so the pointer has to be
        // withdrawn in TearDown before the api is destroyed.
        images::appImages().setApi(api.get());
        // Tests reuse paths: a.png is 400 by 300 and blue in one, 200 by 100 and green in another.
        // A picture kept from an earlier test could stand in for the one served now.
        images::appImages().clear();
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        root = new QWidget();
        new QVBoxLayout(root);
        navigator = new ui::Navigator(root, &window);
        col->addWidget(navigator);
        snacks = ui::SnackHost::install(&window);
        window.resize(900, 700);
        window.show();
        // Key presses are sent to the application's focus widget, and there is one only while a
        // window is active.
        QApplication::setActiveWindow(&window);
        // Taken last in the setup and before any download, so that files already in the folder are
        // neither counted as made nor deleted afterwards.
        before = downloaded();
    }
    void TearDown() override
    {
        // Only names that were not there at the start are removed, whether the test passed or
        // stopped at a failed assertion, as TearDown runs in both cases.
        for (const QString& name : downloaded())
            if (!before.contains(name))
                QFile::remove(QDir(attachments_view::downloadFolder()).filePath(name));
        // Downloads of pictures hold timers of this test's clock: they end before it goes.
        EXPECT_TRUE(test::waitUntil([] {
            const images::ImageFileService& files = images::appImages().fileService();
            return files.running() == 0 && files.waiting() == 0;
        })) << "pictures still downloading when the test ended";
        images::appImages().clear();
        images::appImages().setApi(nullptr);
    }

    static QStringList downloaded() { return QDir(attachments_view::downloadFolder()).entryList(QDir::Files); }
    // Gives the files this test has added so far, by name; a file that was there before and is
    // overwritten would not be listed.
    QStringList made() const
    {
        QStringList out;
        for (const QString& name : downloaded())
            if (!before.contains(name))
                out << name;
        return out;
    }
    // The picture viewer open over the window, nullptr for none.
    ImageViewer* openViewer() const
    {
        // The search goes through all descendants of the window. A closed viewer stays a child
        // until it is deleted on a later turn, so finished ones are skipped.
        for (ImageViewer* viewer : window.findChildren<ImageViewer*>())
            if (!viewer->isFinished())
                return viewer;
        return nullptr;
    }
    template <typename W>
    W* put(W* widget)
    {
        // The layout makes the widget a child of root, which then owns it, so a test need not
        // delete it. The drain lets the events posted by showing it run before the test touches
        // it.
        root->layout()->addWidget(widget);
        widget->show();
        test::drainPosted();
        return widget;
    }

    // Members are destroyed in reverse order: the window with its widgets goes first, then the api
    // they refer to, then the server, and the clock last.
    platform::ScopedFakeClock clock;
    platform::ScopedFakeDesktopOpen desktop;
    test::FakeServer server;
    std::unique_ptr<Api> api;
    QWidget window;
    QWidget* root = nullptr;
    ui::Navigator* navigator = nullptr;
    ui::SnackHost* snacks = nullptr;
    QStringList before;
};

TEST_F(AttachmentsTest, ADownloadThatFailsLeavesNoFileAndSaysSo)
{
    struct Case {
        const char* name;
        Answer answer;
    };
    // The two cases fail at different points: one is refused by its status, while the other starts
    // as a good 200 with 65,536 bytes and loses the connection after 1000, when part of the file
    // may already be written.
    const Case cases[] = {
        {"refused", Answer::error(500, QStringLiteral("server_error"))},
        {"cut off half-way", Answer::raw(QByteArray(64 * 1024, 'x'), 200, "application/pdf").closeAfter(1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message of the previous case is taken away, or the second case could pass on the
        // first one's text.
        snacks->dismiss();
        server.route(QStringLiteral("/storage/report.pdf"), c.answer);
        auto* tile = put(new FileAttachment(*api, models::Attachment::of(QStringLiteral("/storage/report.pdf")),
                                            Qt::black));
        QTest::mouseClick(tile, Qt::LeftButton);
        // The tile is busy before the click returns, so the wait below cannot end before the
        // download has begun.
        EXPECT_TRUE(tile->isBusy());
        ASSERT_TRUE(test::waitUntil([&] { return !tile->isBusy(); }));
        EXPECT_TRUE(snacks->isShowing());
        EXPECT_EQ(snacks->currentText(), QStringLiteral("Text of err_download"));
        EXPECT_TRUE(snacks->currentIsError());
        EXPECT_TRUE(made().isEmpty()) << "the partial file is deleted";
        EXPECT_TRUE(desktop.fake.opened().isEmpty());
        EXPECT_TRUE(desktop.fake.revealed().isEmpty());
        // The tile leaves the layout before the next case adds its own; the fixture's window would
        // otherwise keep both until the end.
        delete tile;
    }
}

TEST_F(AttachmentsTest, AFileThatCouldRunIsOnlyShownInItsFolder)
{
    // MZ are the first two bytes of a Windows executable; the zeros merely give the file some
    // length, 514 bytes in all.
    const QByteArray program = QByteArray("MZ") + QByteArray(512, '\0');
    server.putFile(QStringLiteral("/storage/setup.exe"), program);
    auto* tile = put(new FileAttachment(*api, models::Attachment::of(QStringLiteral("/storage/setup.exe")), Qt::black));
    tile->open();
    ASSERT_TRUE(test::waitUntil([&] { return !tile->isBusy(); }));
    ASSERT_EQ(made(), QStringList{QStringLiteral("setup.exe")});
    const QString path = QDir(attachments_view::downloadFolder()).filePath(QStringLiteral("setup.exe"));
    // Revealing is given the full path of the saved file, so the folder can be shown with that
    // file picked out.
    EXPECT_EQ(desktop.fake.revealed(), QStringList{path});
    EXPECT_TRUE(desktop.fake.opened().isEmpty()) << "never opened";
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), program);
    // The user is told why nothing opened, but as a plain notice: the download itself has
    // succeeded.
    EXPECT_EQ(snacks->currentText(), QStringLiteral("Text of file_not_opened"));
    EXPECT_FALSE(snacks->currentIsError());
}

TEST_F(AttachmentsTest, APictureThatCannotBeHadBecomesItsFilesTileThatStillDownloads)
{
    // The server answers with success and an image type, so the fetch works and only the decoding
    // fails. That is a different path from a refused download.
    const QByteArray broken("these bytes are no picture");
    server.putFile(QStringLiteral("/storage/pool.png"), broken, "image/png");
    const models::Attachment picture = models::Attachment::of(QStringLiteral("/storage/pool.png"));
    auto* thumb = put(new ImageAttachment(*api, picture, {picture}));
    ASSERT_TRUE(test::waitUntil([&] { return thumb->hasFailed(); }));
    ASSERT_NE(thumb->fallback(), nullptr);
    EXPECT_TRUE(thumb->fallback()->isVisible());
    // The thumbnail takes the size of the tile, so the layout gives the tile the room it needs and
    // not that of a picture.
    EXPECT_EQ(thumb->sizeHint(), thumb->fallback()->sizeHint());
    EXPECT_EQ(thumb->cursor().shape(), Qt::ArrowCursor) << "no zoom over a file's tile";
    // A tap on the tile downloads the file; no viewer opens.
    QTest::mouseClick(thumb->fallback(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !thumb->fallback()->isBusy(); }));
    EXPECT_EQ(navigator->depth(), 0);
    ASSERT_EQ(made(), QStringList{QStringLiteral("pool.png")});
    ASSERT_EQ(desktop.fake.opened().size(), 1);
    // The desktop is handed a URL, which has to be turned back into a path before the file can be
    // read.
    QFile saved(desktop.fake.opened()[0].toLocalFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is saved exactly as served: the download does not depend on whether the bytes can
    // be shown.
    EXPECT_EQ(saved.readAll(), broken);
}

TEST_F(AttachmentsTest, APictureShowsTheZoomPointerAndOpensTheViewerOverTheWholeWindow)
{
    server.putFile(QStringLiteral("/storage/a.png"), png(400, 300, Qt::blue), "image/png");
    server.putFile(QStringLiteral("/storage/b.png"), png(300, 400, Qt::red), "image/png");
    const QList<models::Attachment> pictures = {models::Attachment::of(QStringLiteral("/storage/a.png")),
                                                models::Attachment::of(QStringLiteral("/storage/b.png"))};
    // The conversation sits in a navigator of its own inside the window's.
    auto* inner = put(new ui::Navigator(new QWidget()));
    auto* thumb = new ImageAttachment(*api, pictures[1], pictures, inner->root());
    // The thumbnail is a child of a page that is already visible, and Qt keeps such late children
    // hidden until they are shown explicitly. It does not go through put, as it has to sit inside
    // the inner navigator.
    thumb->show();
    ASSERT_TRUE(test::waitUntil([&] { return thumb->isLoaded(); }));
    EXPECT_EQ(thumb->cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(thumb->cursor().pixmap().isNull());
    QTest::mouseClick(thumb, Qt::LeftButton);
    // Both navigators stay at depth 0: the viewer is laid over the window and is not pushed as a
    // page, neither on the conversation's navigator nor on the window's.
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_EQ(inner->depth(), 0);
    ImageViewer* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    // The thumbnail shows b.png, the second of the two pictures, so the viewer has to start at
    // index 1 and not at the beginning of the list.
    EXPECT_EQ(viewer->index(), 1) << "opened on the picture tapped";
    EXPECT_EQ(viewer->mapTo(&window, QPoint(0, 0)), QPoint(0, 0)) << "over the whole window";
    EXPECT_EQ(viewer->size(), window.size());
    EXPECT_TRUE(root->isVisible()) << "the page beneath shows through the veil";
    EXPECT_FALSE(viewer->autoFillBackground());
    // The viewer fetches its picture after opening; waiting here lets the fetch end while the
    // fixture is still whole.
    ASSERT_TRUE(test::waitUntil([&] { return viewer->isLoaded(1); }));
}

// A file's tile and a picture are each one button to assistive technology,
// named by the file's name, whose Press does what a tap does: the tile
// downloads and opens its file, the picture opens the viewer on itself. A
// tile or picture rebound to another attachment is named by it and acts on
// it; a picture whose file's tile stands in leaves the tile to be pressed.
TEST_F(AttachmentsTest, ATileAndAPicturePressedByAScreenReaderDoWhatATapDoes)
{
    const QString press = QAccessibleActionInterface::pressAction();
    server.putFile(QStringLiteral("/storage/menu.pdf"), QByteArray("%PDF-1.4 menu"));
    server.putFile(QStringLiteral("/storage/bill.pdf"), QByteArray("%PDF-1.4 bill"));
    auto* tile = put(new FileAttachment(*api, models::Attachment::of(QStringLiteral("/storage/menu.pdf")), Qt::black));
    EXPECT_TRUE(test::readsAsButton(tile, QStringLiteral("menu.pdf")));
    // The same widget is given another file without being rebuilt, so both its accessible name and
    // the target of its press have to follow.
    tile->bind(models::Attachment::of(QStringLiteral("/storage/bill.pdf")), Qt::black);
    EXPECT_TRUE(test::readsAsButton(tile, QStringLiteral("bill.pdf")));
    ASSERT_TRUE(test::takeAccessibleAction(tile, press));
    ASSERT_TRUE(test::waitUntil([&] { return desktop.fake.opened().size() == 1; }));
    EXPECT_EQ(desktop.fake.opened()[0].fileName(), QStringLiteral("bill.pdf"));
    // Only bill.pdf was saved, which shows that the earlier binding to menu.pdf left no download
    // behind.
    EXPECT_EQ(made(), QStringList{QStringLiteral("bill.pdf")});

    server.putFile(QStringLiteral("/storage/a.png"), png(400, 300, Qt::blue), "image/png");
    server.putFile(QStringLiteral("/storage/b.png"), png(300, 400, Qt::red), "image/png");
    const QList<models::Attachment> pictures = {models::Attachment::of(QStringLiteral("/storage/a.png")),
                                                models::Attachment::of(QStringLiteral("/storage/b.png"))};
    auto* thumb = put(new ImageAttachment(*api, pictures[0], pictures));
    ASSERT_TRUE(test::waitUntil([&] { return thumb->isLoaded(); }));
    EXPECT_TRUE(test::readsAsButton(thumb, QStringLiteral("a.png")));
    thumb->bind(pictures[1], pictures);
    // The new picture has to be fetched after the rebinding, so the wait is repeated before the
    // thumbnail is pressed.
    ASSERT_TRUE(test::waitUntil([&] { return thumb->isLoaded(); }));
    EXPECT_TRUE(test::readsAsButton(thumb, QStringLiteral("b.png")));
    ASSERT_TRUE(test::takeAccessibleAction(thumb, press));
    ImageViewer* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->index(), 1) << "opened on the picture pressed";
    ASSERT_TRUE(test::waitUntil([&] { return viewer->isLoaded(1); }));
    viewer->close();
    // close takes effect at once as far as openViewer is concerned, although the widget itself may
    // be deleted later.
    EXPECT_EQ(openViewer(), nullptr);

    server.putFile(QStringLiteral("/storage/c.png"), QByteArray("no picture"), "image/png");
    const models::Attachment broken = models::Attachment::of(QStringLiteral("/storage/c.png"));
    thumb->bind(broken, {broken});
    ASSERT_TRUE(test::waitUntil([&] { return thumb->hasFailed(); }));
    // Offering Press on the picture as well would give a screen reader two controls for one file,
    // and one of them would lead to a viewer with nothing to show.
    EXPECT_FALSE(test::accessibleActions(thumb).contains(press)) << "the tile standing in is the control";
    EXPECT_TRUE(test::readsAsButton(thumb->fallback(), QStringLiteral("c.png")));
    ASSERT_TRUE(test::takeAccessibleAction(thumb->fallback(), press));
    // The list already holds bill.pdf from the first part, so the new entry is the second one, at
    // index 1.
    ASSERT_TRUE(test::waitUntil([&] { return desktop.fake.opened().size() == 2; }));
    EXPECT_EQ(desktop.fake.opened()[1].fileName(), QStringLiteral("c.png"));
    EXPECT_EQ(openViewer(), nullptr) << "no viewer for a picture that cannot be had";
}

TEST_F(AttachmentsTest, TheViewerFollowsItsKeys)
{
    QList<models::Attachment> pictures;
    for (const char* name : {"a", "b", "c"}) {
        const QString path = QStringLiteral("/storage/%1.png").arg(QLatin1String(name));
        server.putFile(path, png(200, 100, Qt::green), "image/png");
        pictures << models::Attachment::of(path);
    }
    // The viewer deletes itself some time after closing. QPointer turns null when that happens,
    // where a plain pointer would dangle in the last wait of this test.
    QPointer<ImageViewer> viewer = ImageViewer::open(root, *api, pictures, 1);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(openViewer(), viewer.data());
    EXPECT_TRUE(viewer->hasFocus()) << "the viewer takes the keys when it opens";
    // The event is built by hand because the auto-repeat flag has to be set for a key held down.
    // It goes to whichever widget has the focus, as a real key press would.
    const auto press = [&](Qt::Key key, bool held = false) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), held);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    };
    struct Step {
        const char* name;
        Qt::Key key;
        bool held;
        int index;
    };
    // Starting at index 1 of 0 to 2, the steps give 2, 2, 1, 0, 0, 1: the ends stop the movement
    // and do not wrap around, and a held key moves like a single press.
    const Step steps[] = {
        {"right to the next", Qt::Key_Right, false, 2},
        {"right at the last stays", Qt::Key_Right, false, 2},
        {"left to the previous", Qt::Key_Left, false, 1},
        {"left held repeats", Qt::Key_Left, true, 0},
        {"left held at the first stays", Qt::Key_Left, true, 0},
        {"right held repeats", Qt::Key_Right, true, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        press(s.key, s.held);
        EXPECT_EQ(viewer->index(), s.index);
        // The title is checked at each step too, so an index that moves without its caption is
        // noticed.
        EXPECT_EQ(viewer->titleText(), pictures[s.index].name);
    }
    // Every picture shown was fetched (no fetch outlives the test).
    ASSERT_TRUE(test::waitUntil([&] { return viewer->isLoaded(0) && viewer->isLoaded(1) && viewer->isLoaded(2); }));
    // Escape marks the viewer finished at once, but the deletion comes later, so the pointer is
    // waited for and not checked directly.
    press(Qt::Key_Escape);
    EXPECT_TRUE(viewer->isFinished());
    EXPECT_EQ(openViewer(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return viewer.isNull(); }));
}

// The viewer is a frame as every dialog is: nothing beneath it acts from
// any door, Tab walks the viewer and its two buttons only, Escape closes it,
// and the focus goes back to the picture that opened it.
TEST_F(AttachmentsTest, NothingBeneathTheViewerActsAndTheFocusComesBackToThePicture)
{
    server.putFile(QStringLiteral("/storage/a.png"), png(400, 300, Qt::blue), "image/png");
    const QList<models::Attachment> pictures = {models::Attachment::of(QStringLiteral("/storage/a.png"))};
    auto* behind = put(new QPushButton(QStringLiteral("Update now")));
    // The spy counts clicks on the button by any route, whether from the pointer or from assistive
    // technology.
    QSignalSpy pressed(behind, &QAbstractButton::clicked);
    auto* thumb = put(new ImageAttachment(*api, pictures[0], pictures));
    ASSERT_TRUE(test::waitUntil([&] { return thumb->isLoaded(); }));
    // The picture gets the focus explicitly, so that the test knows which widget the focus must
    // return to.
    thumb->setFocus();
    QTest::keyClick(thumb, Qt::Key_Return);
    const QPointer<ImageViewer> viewer = openViewer();
    ASSERT_TRUE(viewer) << "Return opens the picture";
    ASSERT_TRUE(test::waitUntil([&] { return viewer->isLoaded(0); }));

    QStringList walked;
    // The viewer and its two buttons make three stops, so four Tabs go all the way round and one
    // further, which would reveal a way out at the end of the chain.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && (focus == viewer || viewer->isAncestorOf(focus))) << "Tab " << i << " stays in the viewer";
        // The names are collected and not compared in order, as the test asks only that both
        // buttons can be reached.
        walked << QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name);
    }
    EXPECT_TRUE(walked.contains(QStringLiteral("Close")) && walked.contains(QStringLiteral("Download")))
        << walked.join(QLatin1Char('|')).toStdString();
    // An accessible press reaches a widget without passing through the pointer or the focus, so
    // covering the button is not enough: it has to report itself disabled and refuse the action.
    EXPECT_FALSE(test::takeAccessibleAction(behind, QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(behind)->state().disabled);
    // The pointer where the button shows taps the viewer, which closes.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, behind->mapTo(&window, behind->rect().center()));
    EXPECT_EQ(pressed.count(), 0) << "nothing beneath the viewer acts";
    EXPECT_EQ(openViewer(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), thumb) << "the focus is back on the picture";
}

} // namespace
