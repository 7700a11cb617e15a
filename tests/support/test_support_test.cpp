// The helpers every test binary leans on.
#include "test_support.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Checks the waiting, awaiting and screenshot helpers against real timers and real widgets. Two
// small coroutines end with a value or an exception once a timer fires, and the await test hands
// them to test::await, one of them with a bound shorter than the task. The screenshot tests lay
// out widgets of fixed size, then look at the PNG written and at what heldOutOfSight reports. No
// test shares state with another, so their order does not matter.
QCoro::Task<int> answerLater(int value, int ms)
{
    QTimer timer;
    timer.start(ms);
    co_await timer;
    co_return value;
}

// Throws after a suspension, so the exception arises while await's event loop runs and reaches the
// caller through the stored exception_ptr.
QCoro::Task<void> failLater()
{
    QTimer timer;
    timer.start(1);
    co_await timer;
    throw std::logic_error("refused");
}

TEST(TestSupport, WaitUntilReportsBothOutcomes)
{
    bool flag = false;
    QTimer::singleShot(10, [&] { flag = true; });
    EXPECT_TRUE(test::waitUntil([&] { return flag; }));
    // This predicate cannot hold, so the full bound passes, and the message must name it.
    const auto never = test::waitUntil([] { return false; }, 30);
    EXPECT_FALSE(never);
    EXPECT_NE(std::string(never.message()).find("30 ms"), std::string::npos);
}

TEST(TestSupport, AwaitGivesValuesExceptionsAndTimeouts)
{
    EXPECT_EQ(test::await(answerLater(42, 5)), 42);
    EXPECT_THROW(test::await(failLater()), std::logic_error);
    // The task needs 200 ms and the wait ends after 30, so await throws while its runner is still
    // suspended; the 300 ms spin outlasts what remains.
    EXPECT_THROW(test::await(answerLater(1, 200), 30), test::AwaitTimeout);
    test::spin(300); // the abandoned task ends and frees itself
}

TEST(TestSupport, GrabsAHiddenWidgetToPng)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget widget;
    widget.resize(120, 80);
    widget.setStyleSheet("background: rgb(10, 200, 30);");
    auto* layout = new QVBoxLayout(&widget);
    layout->addWidget(new QLabel("shot"));
    const QString path = dir.filePath("nested/folder/shot.png");

    ASSERT_TRUE(test::grabToPng(&widget, path));

    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    // The image counts device pixels: at a ratio of 2 it is 240x160, which divides back to 120x80.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(120, 80));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(10, 200, 30));
}

// What the walk of every shot finds: a child cut off by its parent, a text
// shorter than its lines, and nothing in a scroll area's scrolled content or
// in a widget that shows all it holds; a shot with a finding fails, its
// picture written all the same.
TEST(TestSupport, EveryShotTellsWhatItHoldsAndDoesNotShow)
{
    const QString longText = QStringLiteral("A text long enough to wrap onto several lines at this narrow width");
    struct Case {
        const char* name;
        std::function<void(QWidget*)> fill;
        std::vector<const char*> found; // parts of the findings, in order
    };
    const std::vector<Case> cases = {
        {"all on show",
         [&](QWidget* root) {
             auto* col = new QVBoxLayout(root);
             auto* label = new QLabel(longText);
             label->setWordWrap(true);
             col->addWidget(label);
         },
         {}},
        {"a child past its parent's edge",
         [](QWidget* root) {
             auto* box = new QWidget(root);
             box->setObjectName("box");
             // The child spans x 60 to 140 in a box 100 wide, so 40 px are cut off. The box itself
             // fits the 200x120 root, which keeps it to one finding.
             box->setGeometry(0, 0, 100, 40);
             auto* child = new QLabel("Cut", box);
             child->setObjectName("cut");
             child->setGeometry(60, 10, 80, 20);
         },
         {"QLabel#cut \"Cut\" (60,10 80x20) reaches outside its parent (0,0 100x40), in QWidget#box"}},
        {"a wrapped text shorter than its lines",
         [&](QWidget* root) {
             auto* label = new QLabel(longText, root);
             label->setObjectName("squeezed");
             label->setWordWrap(true);
             label->setGeometry(0, 0, 120, 16);
         },
         {"QLabel#squeezed", "is 16 px tall and needs"}},
        {"the content of a scroll area",
         [&](QWidget* root) {
             auto* col = new QVBoxLayout(root);
             auto* scroll = new QScrollArea();
             auto* content = new QWidget();
             content->resize(180, 900);
             scroll->setWidget(content);
             col->addWidget(scroll);
         },
         {}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget root;
        root.resize(200, 120);
        c.fill(&root);
        root.show();
        test::drainPosted();
        const QStringList found = test::heldOutOfSight(&root);
        // Asserted, not expected: found.front() below needs a finding to exist whenever parts are
        // listed.
        ASSERT_EQ(found.size(), int(c.found.empty() ? 0 : 1)) << found.join('\n').toStdString();
        for (const char* part : c.found)
            EXPECT_TRUE(found.front().contains(QString::fromUtf8(part))) << found.front().toStdString();
        const QString path = dir.filePath(QStringLiteral("%1.png").arg(QString::fromUtf8(c.name)));
        EXPECT_EQ(bool(test::grabToPng(&root, path)), c.found.empty());
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

} // namespace
