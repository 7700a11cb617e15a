// Screenshots of the toast window for review: one, two and three cards in the
// light and the dark theme, over a plain backdrop (the window itself is
// see-through). They land in the shots folder (see test::shotsDir()).
#include "bell.h"
#include "toast_stack.h"

#include "platform/fake_clock.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using runner::ToastStack;
using runner::ToastTheme;

ToastTheme darkTheme()
{
    ToastTheme t;
    t.dark = true;
    t.card = 0xFF1F232B;
    t.border = 0xFF2E333D;
    t.title = 0xFFF3F4F6;
    t.body = 0xFFB5BAC6;
    t.muted = 0xFF8A8F9C;
    t.pill = 0xFFF3F4F6;
    t.pillText = 0xFF1F232B;
    return t;
}

QString logoPath()
{
    const QString path = QStringLiteral(TAVIO_DATA_DIR "/app_assets/assets/icon/logo.png");
    return QFileInfo::exists(path) ? path : QString();
}

struct Card {
    const char* id;
    const char* title;
    const char* body;
};

const Card kCards[] = {
    {"r1", "Room 204 \xC2\xB7 Extra towels", "Two bath towels and one hand towel, please. We are back at 6 pm."},
    {"o7", "Order #1182 \xC2\xB7 Room service",
     "Club sandwich, fries, sparkling water and a chocolate cake for dessert; please knock twice, the baby is "
     "sleeping in the bedroom"},
    {"c3", "\xD8\xBA\xD8\xB1\xD9\x81\xD8\xA9 312 \xC2\xB7 \xD8\xB1\xD8\xB3\xD8\xA7\xD9\x84\xD8\xA9",
     "\xD9\x87\xD9\x84 \xD9\x8A\xD9\x85\xD9\x83\xD9\x86 \xD8\xAA\xD9\x85\xD8\xAF\xD9\x8A\xD8\xAF "
     "\xD9\x85\xD9\x88\xD8\xB9\xD8\xAF \xD8\xA7\xD9\x84\xD9\x85\xD8\xBA\xD8\xA7\xD8\xAF\xD8\xB1\xD8\xA9\xD8\x9F"},
};

TEST(ToastShots, OneTwoThreeCardsLightAndDark)
{
    const QString dir = test::shotsDir() + QStringLiteral("/runner_toasts");
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const bool dark : {false, true}) {
        for (int n = 1; n <= 3; ++n) {
            platform::FakeClock clock;
            QWidget owner;
            ToastStack stack(&owner, {}, nullptr, logoPath(), clock);
            if (dark)
                stack.setTheme(darkTheme());
            for (int i = 0; i < n; ++i)
                stack.show(kCards[i].id, QString::fromUtf8(kCards[i].title), QString::fromUtf8(kCards[i].body), false);
            clock.advance(1500);
            if (n == 3) // the close mark of the newest card, its button under the pointer
                stack.pointerMoved(QPointF(374 - 18, 218 + 18));
            else if (n == 2)
                stack.pointerMoved(QPointF(200, 170));

            QWidget* window = stack.window();
            // The window clears itself to transparent; lay it over a backdrop.
            QImage frame(window->size(), QImage::Format_ARGB32_Premultiplied);
            frame.fill(Qt::transparent);
            window->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
            QImage shot(window->size(), QImage::Format_ARGB32_Premultiplied);
            shot.fill(dark ? QColor(0x2B, 0x2F, 0x36) : QColor(0xD9, 0xDC, 0xE3));
            QPainter(&shot).drawImage(0, 0, frame);
            const QString file =
                QStringLiteral("%1/toasts_%2_%3.png").arg(dir, dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(n);
            ASSERT_TRUE(shot.save(file)) << file.toStdString();
            // The newest card is where it rests, in the card colour.
            const QRgb card = dark ? 0xFF1F232B : 0xFFFFFFFF;
            EXPECT_EQ(shot.pixel(200, 222), card);
            EXPECT_EQ(shot.pixel(200, 222 - 84), n >= 2 ? card : shot.pixel(5, 5));
        }
    }
}

} // namespace
