// The window bounds file: reading with its validation, writing, fitting onto
// the screens there are, restoring at start and saving after moves.
#include "desktop/window_bounds.h"
#include "desktop_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

using desktop::WindowRect;
using desktop_test::Shell;
using platform::WindowEvent;

namespace {

// Plants raw text in the bounds file, including text that WindowRectStore itself wouldn't write.
// The parent folders are made first because QFile doesn't create them.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A missing file reads as empty bytes, so it can't match the expected JSON.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The file holds position and size, the rectangle holds edges: x -900 with width 800 gives a right
// edge of -100. Key order doesn't matter and fractions are kept. Anything but four plain numbers
// within range, with width and height above zero, gives no rectangle; 1e300 is a valid double and
// is still refused for its size.
TEST(WindowRectStore, ReadsFourSoundNumbers)
{
    const struct {
        const char* text;
        std::optional<WindowRect> rect;
    } cases[] = {
        {R"({"x":-900,"y":100,"w":800,"h":600})", WindowRect{-900, 100, -100, 700}},
        {R"({"h":600.5,"w":800.25,"y":0,"x":10})", WindowRect{10, 0, 810.25, 600.5}},
        {R"({"x":0,"y":0,"w":0,"h":600})", std::nullopt},
        {R"({"x":0,"y":0,"w":800,"h":-1})", std::nullopt},
        {R"({"x":"10","y":0,"w":800,"h":600})", std::nullopt},
        {R"({"x":true,"y":0,"w":800,"h":600})", std::nullopt},
        {R"({"x":null,"y":0,"w":800,"h":600})", std::nullopt},
        {R"({"y":0,"w":800,"h":600})", std::nullopt},
        {R"({"x":1e400,"y":0,"w":800,"h":600})", std::nullopt},
        {R"({"x":0,"y":0,"w":1e300,"h":600})", std::nullopt},
        {R"({"x":-9999999999,"y":0,"w":800,"h":600})", std::nullopt},
        {R"({"x":0,"y":0,"w":800,"h":18446744073709551615})", std::nullopt},
        {R"([0,0,800,600])", std::nullopt},
        {R"({"x":0,"y":0,"w":800,)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WindowRectStore::parse(QByteArray(c.text)), c.rect);
    }
}

TEST(WindowRectStore, WritesRoundedValuesInKeyOrderAndReadsThemBack)
{
    QTemporaryDir dir;
    // Neither folder exists yet, so reading finds nothing and the write has to create them both.
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("nested/data"));
    EXPECT_EQ(WindowRectStore::read(folder), std::nullopt);
    // write returns an error text, and an empty one means success. Position and size are rounded,
    // not the edges: the width is -100.4 + 900.5 = 800.1, stored as 800, and x -900.5 goes to
    // -901. Read back, the right edge is -901 + 800 = -101, where rounding the edge itself would
    // give -100.
    ASSERT_EQ(WindowRectStore::write(folder, WindowRect{-900.5, 100.4, -100.4, 700.5}), QString());
    EXPECT_EQ(readFile(WindowRectStore::file(folder)), QByteArray(R"({"x":-901,"y":100,"w":800,"h":600})"));
    EXPECT_EQ(WindowRectStore::read(folder), (WindowRect{-901, 100, -101, 700}));

    // A second write replaces the file whole.
    ASSERT_EQ(WindowRectStore::write(folder, WindowRect{0, 0, 720, 520}), QString());
    EXPECT_EQ(WindowRectStore::read(folder), (WindowRect{0, 0, 720, 520}));
    // No temporary or backup file may stay behind in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"window.json"});
}

// An infinite edge gives an infinite width. The write reports an error and creates no file, so a
// rectangle that couldn't be read back doesn't reach the disk.
TEST(WindowRectStore, RefusesToWriteWhatItWouldNotRead)
{
    QTemporaryDir dir;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(WindowRectStore::write(dir.path(), WindowRect{0, 0, inf, 10}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(WindowRectStore::file(dir.path())));
}

// The size is settled first, then the position. An 800x600 window at 1800,900 moves to 1920 - 800
// = 1120 and 1040 - 600 = 440. A window below the minimum grows from its top left corner: 10 +
// 1080 = 1090. The minimum wins over a smaller area, so the window may reach past it. Without
// areas the rectangle comes back unchanged, even below the minimum.
TEST(FitWindow, Table)
{
    const WindowRect area{0, 0, 1920, 1040};
    const struct {
        const char* name;
        WindowRect rect;
        // The area holding the window's centre is chosen. In the last row the centre lies at x 0,
        // where two screens meet, and it belongs to the screen that starts there.
        QList<WindowRect> areas;
        QSizeF min;
        WindowRect fitted;
    } cases[] = {
        {"larger than the area", {100, 100, 2100, 1300}, {area}, {720, 520}, {0, 0, 1920, 1040}},
        {"centre outside: pushed in", {1800, 900, 2600, 1500}, {area}, {720, 520}, {1120, 440, 1920, 1040}},
        {"below a scaled minimum", {10, 10, 210, 110}, {area}, {1080, 780}, {10, 10, 1090, 790}},
        {"area smaller than the minimum", {50, 50, 850, 650}, {{0, 0, 600, 400}}, {720, 520}, {0, 0, 720, 520}},
        {"fits", {100, 100, 900, 700}, {area}, {720, 520}, {100, 100, 900, 700}},
        {"no areas", {5, 5, 6, 6}, {}, {720, 520}, {5, 5, 6, 6}},
        {"second screen holds the centre",
         {-1500, 100, -700, 700},
         {area, {-1920, 0, 0, 1080}},
         {720, 520},
         {-1500, 100, -700, 700}},
        {"left edge inclusive", {-400, 0, 400, 600}, {{-1920, 0, 0, 1080}, {0, 0, 1920, 1040}}, {720, 520},
         {0, 0, 800, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desktop::fitWindow(c.rect, c.areas, c.min), c.fitted);
    }
}

TEST(NearestArea, MostOverlapElseClosest)
{
    const QRect left(-1920, 0, 1920, 1080);
    const QRect main(0, 0, 1920, 1040);
    const QRect right(1920, 0, 2560, 1440);
    const QList<QRect> areas{main, left, right};
    EXPECT_EQ(desktop::nearestArea(QRect(-1000, 10, 800, 600), areas), left);
    // 120 pixels of the width lie on main and 680 on right, so the larger overlap wins over the
    // screen holding the left edge.
    EXPECT_EQ(desktop::nearestArea(QRect(1800, 10, 800, 600), areas), right);
    // Nothing overlaps here. The right screen ends at x 4480, which makes it the closest.
    EXPECT_EQ(desktop::nearestArea(QRect(5000, 100, 800, 600), areas), right);
    // Below all three screens; the bottom edge of main, 960 pixels up, is the nearest.
    EXPECT_EQ(desktop::nearestArea(QRect(800, 2000, 300, 300), areas), main);
    EXPECT_EQ(desktop::nearestArea(QRect(0, 0, 10, 10), {}), std::nullopt);
}

// Reads the file, fits the rectangle and places the window in a single call. With the second
// screen gone, x 2400 and width 1000 become 1920 - 1000 = 920, while y 200 already fits. A
// malformed file, a missing one or an empty screen list leaves the window where it is.
TEST(RestoreBounds, PlacesTheSavedRectangleOnAScreenThatExists)
{
    const struct {
        const char* name;
        QByteArray file;
        QList<QRect> areas;
        std::optional<QString> placed;
    } cases[] = {
        {"on the screen", R"({"x":100,"y":80,"w":1000,"h":700})", {QRect(0, 0, 1920, 1040)}, "place 100,80 1000x700"},
        {"screen gone: onto the remaining one",
         R"({"x":2400,"y":200,"w":1000,"h":700})",
         {QRect(0, 0, 1920, 1040)},
         "place 920,200 1000x700"},
        {"too small: minimum size", R"({"x":10,"y":10,"w":200,"h":100})", {QRect(0, 0, 1920, 1040)},
         "place 10,10 720x520"},
        {"malformed file", R"({"x":"a"})", {QRect(0, 0, 1920, 1040)}, std::nullopt},
        {"no file", QByteArray(), {QRect(0, 0, 1920, 1040)}, std::nullopt},
        {"no screens", R"({"x":10,"y":10,"w":800,"h":600})", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s;
        // A null array stands for no file at all, so that case leaves the data folder without one.
        if (!c.file.isNull()) {
            ASSERT_TRUE(writeFile(WindowRectStore::file(s.dataFolder()), c.file));
        }
        s.window.areas = c.areas;
        s.shell->restoreBounds();
        if (c.placed)
            EXPECT_EQ(s.window.calls, QStringList{*c.placed});
        else
            EXPECT_TRUE(s.window.calls.isEmpty()) << s.window.calls.join(u';').toStdString();
    }
}

TEST(RestoreBounds, NoMainWindowNoPlacement)
{
    Shell s;
    ASSERT_TRUE(writeFile(WindowRectStore::file(s.dataFolder()), R"({"x":1,"y":1,"w":800,"h":600})"));
    // The saved rectangle is sound, so the absent window is the sole reason for no placement.
    s.window.present = false;
    s.shell->restoreBounds();
    EXPECT_EQ(s.window.calls, QStringList{});
}

// Each event starts the wait afresh. The move at 0 ms would save at 800, but the resize at 500
// shifts that to 1300, and the rectangle written is the one current by then.
TEST(SaveBounds, EightHundredMillisecondsAfterTheLastMoveOrResize)
{
    Shell s;
    s.init();
    // A hidden window isn't saved, so without this the wait would end with no file.
    s.window.visible = true;
    const QString file = WindowRectStore::file(s.dataFolder());
    s.window.rect = QRect(10, 20, 900, 700);
    s.window.fire(WindowEvent::Moved);
    s.clock.clock.advance(500);
    s.window.rect = QRect(30, 40, 1000, 750);
    s.window.fire(WindowEvent::Resized);
    s.clock.clock.advance(799);
    // At 1299 ms the first wait would long have run out. A file here would mean that the resize
    // hadn't restarted it.
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(s.shell->saveBoundsPending());
    s.clock.clock.advance(1);
    EXPECT_EQ(WindowRectStore::read(s.dataFolder()), (WindowRect{30, 40, 1030, 790}));
    EXPECT_FALSE(s.shell->saveBoundsPending());
}

// No move is fired, so the save under test is the one made on quitting. In the other three states
// the earlier file has to survive, because the rectangle of a hidden, minimised or maximised
// window isn't the one to restore.
TEST(SaveBounds, OnlyANormalVisibleWindowIsSaved)
{
    const struct {
        const char* name;
        bool visible, minimized, maximized;
        bool saved;
    } cases[] = {
        {"normal", true, false, false, true},
        {"hidden", false, false, false, false},
        {"minimised", true, true, false, false},
        {"maximised", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s;
        s.init();
        ASSERT_TRUE(writeFile(WindowRectStore::file(s.dataFolder()), R"({"x":1,"y":2,"w":800,"h":600})"));
        s.window.visible = c.visible;
        s.window.minimized = c.minimized;
        s.window.maximized = c.maximized;
        s.window.rect = QRect(50, 60, 1000, 700);
        s.quit();
        // The kept file reads back as edges: 1 + 800 = 801 and 2 + 600 = 602.
        const WindowRect expected = c.saved ? WindowRect{50, 60, 1050, 760} : WindowRect{1, 2, 801, 602};
        EXPECT_EQ(WindowRectStore::read(s.dataFolder()), expected);
    }
}

// The move leaves a save waiting, and closing writes it without the clock being advanced. Nothing
// may stay pending afterwards, or the same bounds would be saved a second time.
TEST(SaveBounds, ClosingToTheTraySavesAtOnce)
{
    Shell s;
    s.init();
    s.window.visible = true;
    s.window.rect = QRect(200, 100, 1100, 800);
    s.window.fire(WindowEvent::Moved);
    s.window.pressClose();
    EXPECT_FALSE(s.shell->saveBoundsPending());
    EXPECT_EQ(WindowRectStore::read(s.dataFolder()), (WindowRect{200, 100, 1300, 900}));
}
