// The helpers every test binary leans on.
#include "test_support.h"

#include <QCoroTimer>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QCoro::Task<int> answerLater(int value, int ms)
{
    QTimer timer;
    timer.start(ms);
    co_await timer;
    co_return value;
}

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
    const auto never = test::waitUntil([] { return false; }, 30);
    EXPECT_FALSE(never);
    EXPECT_NE(std::string(never.message()).find("30 ms"), std::string::npos);
}

TEST(TestSupport, AwaitGivesValuesExceptionsAndTimeouts)
{
    EXPECT_EQ(test::await(answerLater(42, 5)), 42);
    EXPECT_THROW(test::await(failLater()), std::logic_error);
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
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(120, 80));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(10, 200, 30));
}

} // namespace
