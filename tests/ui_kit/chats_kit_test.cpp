// What the conversations add to the kit: the text with links (addresses
// found in a guest's words, never markup), the reading direction of a text,
// and the emoji picker.
#include "kit_test_util.h"

#include "test_support.h"
#include "ui/widgets/emoji_picker.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/link_text.h"
#include "ui/widgets/common.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using link_text::Segment;

class ChatsKitTest : public ::testing::Test {
protected:
    void SetUp() override { kittest::loadTestCatalog(); }
    void TearDown() override { common::setLinkOpener({}); }
};

Segment plain(const char* text) { return {QString::fromUtf8(text), false, QUrl()}; }
Segment link(const char* text, const char* target)
{
    return {QString::fromUtf8(text), true, target ? QUrl(QString::fromUtf8(target)) : QUrl()};
}

TEST_F(ChatsKitTest, LinksAreFoundAndEverythingElseStaysPlainText)
{
    struct Case {
        const char* text;
        QList<Segment> expected;
    };
    const Case cases[] = {
        // A guest's markup is drawn as written: no tag, no link, no entity.
        {"<b>Hi</b> &amp; <a href=\"javascript:alert(1)\">click</a>",
         {plain("<b>Hi</b> &amp; <a href=\"javascript:alert(1)\">click</a>")}},
        {"Menu at www.seaside.example, thanks", {plain("Menu at "), link("www.seaside.example", "https://www.seaside.example"), plain(", thanks")}},
        {"(see https://seaside.example/spa?day=2).",
         {plain("(see "), link("https://seaside.example/spa?day=2", "https://seaside.example/spa?day=2"), plain(").")}},
        {"Write to desk@seaside.example.", {plain("Write to "), link("desk@seaside.example", "mailto:desk@seaside.example"), plain(".")}},
        {"HTTPS://SEASIDE.EXAMPLE/A!?", {link("HTTPS://SEASIDE.EXAMPLE/A", "HTTPS://SEASIDE.EXAMPLE/A"), plain("!?")}},
        // Only a lower-case "www." gets the scheme; the link then opens nothing safe.
        {"WWW.seaside.example", {link("WWW.seaside.example", "WWW.seaside.example")}},
        // An address that does not parse is still a link, one that does nothing.
        {"http://[broken", {link("http://[broken", nullptr)}},
        {"no address here", {plain("no address here")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QList<Segment> found = link_text::segments(QString::fromUtf8(c.text));
        ASSERT_EQ(found.size(), c.expected.size());
        QString joined;
        for (int i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].text, c.expected[i].text) << i;
            EXPECT_EQ(found[i].link, c.expected[i].link) << i;
            EXPECT_EQ(found[i].target, c.expected[i].target) << i;
            joined += found[i].text;
        }
        EXPECT_EQ(joined, QString::fromUtf8(c.text));
    }
}

TEST_F(ChatsKitTest, AClickOnALinkOpensItThroughTheSafeLauncherOnly)
{
    QStringList opened;
    common::setLinkOpener([&](QString address) -> QCoro::Task<bool> {
        opened << address;
        co_return true;
    });
    LinkText text(QStringLiteral("Book at www.seaside.example today"));
    text.setTextFont(theme::font(14));
    text.resize(400, text.heightForWidth(400));
    text.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
    // Over the plain words: nothing opens, and the press is left to the holder.
    QTest::mouseClick(&text, Qt::LeftButton, {}, QPoint(5, text.height() / 2));
    test::drainPosted();
    EXPECT_TRUE(opened.isEmpty());
    // Over the address.
    const int x = QFontMetrics(text.font()).horizontalAdvance(QStringLiteral("Book at www.sea"));
    ASSERT_TRUE(text.linkAt(QPoint(x, text.height() / 2)).has_value());
    QTest::mouseClick(&text, Qt::LeftButton, {}, QPoint(x, text.height() / 2));
    ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.seaside.example")});
}

TEST_F(ChatsKitTest, SelectionMarksAndGivesBackCharacters)
{
    LinkText text(QStringLiteral("Two towels, please"));
    text.resize(300, text.heightForWidth(300));
    text.setSelection(10, 4);
    EXPECT_EQ(text.selectedText(), QStringLiteral("towels"));
    EXPECT_EQ(text.positionAt(QPoint(0, -5)), 0);
    EXPECT_EQ(text.positionAt(QPoint(0, text.height() + 5)), 18);
    text.clearSelection();
    EXPECT_FALSE(text.hasSelection());
}

TEST_F(ChatsKitTest, MeasuresFollowAChangeAtEveryWidthAskedBefore)
{
    // A bubble asks for the widest line at its limit and the height at a
    // narrower width; after a change both answers are the new text's.
    const QString longer = QStringLiteral("Is breakfast served on the terrace tomorrow morning, even if it rains?");
    struct Case {
        const char* name;
        std::function<void(LinkText&)> change;
    };
    const Case cases[] = {
        {"text", [&](LinkText& t) { t.setText(longer); }},
        {"line height", [](LinkText& t) { t.setLineHeight(2.0); }},
        {"font", [](LinkText& t) { t.setTextFont(QFont(t.font().family(), 22)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkText text(QStringLiteral("Two towels, please"));
        text.setLineHeight(1.45);
        LinkText fresh(QStringLiteral("Two towels, please"));
        fresh.setLineHeight(1.45);
        const int narrow = text.naturalWidth(400) / 2;
        const int before = text.heightForWidth(narrow);
        c.change(text);
        c.change(fresh);
        EXPECT_EQ(text.heightForWidth(400), fresh.heightForWidth(400));
        EXPECT_EQ(text.heightForWidth(narrow), fresh.heightForWidth(narrow));
        EXPECT_EQ(text.naturalWidth(400), fresh.naturalWidth(400));
        EXPECT_NE(text.heightForWidth(narrow), before);
    }
}

TEST_F(ChatsKitTest, ReadingDirectionOfAText)
{
    struct Case {
        const char* name;
        QString text;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {"Arabic", QStringLiteral("مرحبا بكم"), Qt::RightToLeft},
        {"Hebrew after digits and blanks", QStringLiteral("  12, שלום"), Qt::RightToLeft},
        {"Arabic after a heart below U+3040", QStringLiteral("\u2764 شكرا"), Qt::RightToLeft},
        {"presentation forms", QStringLiteral("\uFEFB"), Qt::RightToLeft},
        {"Latin before Arabic", QStringLiteral("OK شكرا"), Qt::LeftToRight},
        {"Cyrillic", QStringLiteral("Привет"), Qt::LeftToRight},
        {"an emoji above U+303F before Arabic", QStringLiteral("\U0001F600 شكرا"), Qt::LeftToRight},
        {"digits only", QStringLiteral("101 - 2"), Qt::LeftToRight},
        {"empty", QString(), Qt::LeftToRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attachments_view::textDirectionOf(c.text), c.direction);
    }
}

TEST_F(ChatsKitTest, EmojiPickerListsItsThreeCategoriesEightToARow)
{
    const QList<QStringList>& lists = EmojiPicker::categories();
    ASSERT_EQ(lists.size(), 3);
    const int sizes[] = {80, 48, 48};
    const int variations[] = {0, 6, 6};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(lists[c].size(), sizes[c]);
        int withVariation = 0;
        for (const QString& e : lists[c]) {
            const QList<uint> points = e.toUcs4();
            ASSERT_GE(points.size(), 1);
            ASSERT_LE(points.size(), 2);
            if (points.size() == 2) {
                EXPECT_EQ(points[1], 0xFE0Fu);
                ++withVariation;
            }
        }
        EXPECT_EQ(withVariation, variations[c]);
        EXPECT_EQ(std::set<QString>(lists[c].begin(), lists[c].end()).size(), std::size_t(sizes[c]));
    }
    EXPECT_EQ(lists[0].first(), QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(lists[2].last(), QString::fromUcs4(U"\U0001F339"));

    QStringList picked;
    EmojiPicker picker([&](const QString& e) { picked << e; });
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    EXPECT_EQ(picker.size(), QSize(336, 300));
    const int rows[] = {10, 6, 6};
    for (int tab = 0; tab < 3; ++tab) {
        SCOPED_TRACE(tab);
        picker.tabButton(tab)->click();
        EXPECT_EQ(picker.tab(), tab);
        EXPECT_TRUE(picker.tabButton(tab)->isChecked());
        std::set<int> tops, lefts;
        for (QAbstractButton* cell : picker.cells()) {
            tops.insert(cell->geometry().top());
            lefts.insert(cell->geometry().left());
        }
        EXPECT_EQ(int(tops.size()), rows[tab]);
        EXPECT_EQ(int(lefts.size()), EmojiPicker::kColumns);
    }
    // The heart comes with its variation selector; each tap is one pick, and
    // the picker stays.
    picker.setTab(1);
    QAbstractButton* heart = picker.cells().at(32);
    heart->click();
    heart->click();
    picker.cells().at(0)->click();
    EXPECT_EQ(picked, (QStringList{QStringLiteral("\u2764\uFE0F"), QStringLiteral("\u2764\uFE0F"),
                                   QString::fromUcs4(U"\U0001F44B")}));
    EXPECT_TRUE(picker.isVisible());
}

// The grid is one stop of Tab, its current emoji: Tab goes from the
// category tabs to it and on out of the picker (in a pop-up, round to the
// tabs again), never from emoji to emoji. The arrows and the pointer move the
// current emoji, which Tab comes back to; a category shown anew starts at its
// first.
TEST_F(ChatsKitTest, TheEmojiGridIsOneStopOfTabAtItsCurrentEmoji)
{
    struct Case {
        const char* name;
        bool popup;
    };
    for (const Case& c : {Case{"in a window", false}, Case{"in a pop-up", true}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* col = new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("Before"), &window);
        col->addWidget(before);
        QFrame* popup = nullptr;
        EmojiPicker* picker = nullptr;
        if (c.popup) {
            popup = new QFrame(&window, Qt::Popup);
            auto* inside = new QVBoxLayout(popup);
            picker = new EmojiPicker({}, popup);
            inside->addWidget(picker);
        } else {
            picker = new EmojiPicker({}, &window);
            col->addWidget(picker);
        }
        auto* after = new QPushButton(QStringLiteral("After"), &window);
        col->addWidget(after);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        if (popup) {
            popup->show();
            ASSERT_TRUE(test::waitUntil([&] { return QApplication::activePopupWidget() == popup; }));
        } else {
            picker->cells().value(0)->setFocus(Qt::OtherFocusReason);
        }
        const auto focused = [] { return QApplication::focusWidget(); };
        const auto name = [](QWidget* w) {
            return w ? QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name) : QStringLiteral("nothing");
        };
        const auto key = [&](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            QTest::keyClick(focused(), Qt::Key(k), mods);
        };
        // Tab from the current emoji round to it: the names of the stops on the way.
        const auto round = [&] {
            QWidget* from = focused();
            QStringList stops;
            for (int i = 0; i < 12; ++i) {
                key(Qt::Key_Tab);
                stops << name(focused());
                if (focused() == from)
                    break;
            }
            return stops;
        };
        const QStringList faces = EmojiPicker::categories()[0];
        ASSERT_EQ(focused(), picker->cells().value(0));
        QStringList tabs;
        for (int i = 0; i < 3; ++i)
            tabs << name(picker->tabButton(i));
        const QStringList out = c.popup ? QStringList() : QStringList{QStringLiteral("After"), QStringLiteral("Before")};
        EXPECT_EQ(round(), out + tabs + QStringList{faces[0]});

        // The arrows move the current emoji: Tab goes out and Shift+Tab back to it.
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        key(Qt::Key_Down);
        ASSERT_EQ(focused(), picker->cells().value(10));
        EXPECT_EQ(round(), out + tabs + QStringList{faces[10]});
        key(Qt::Key_Tab);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), picker->cells().value(10));
        // Up from its top row to the tab shown, down back to the emoji left.
        key(Qt::Key_Up);
        key(Qt::Key_Up);
        EXPECT_EQ(focused(), picker->tabButton(0));
        key(Qt::Key_Down);
        EXPECT_EQ(focused(), picker->cells().value(2));

        // So does the pointer.
        QTest::mouseClick(picker->cells().value(20), Qt::LeftButton);
        EXPECT_EQ(focused(), picker->cells().value(20));
        EXPECT_EQ(round(), out + tabs + QStringList{faces[20]});

        // Another category starts at its first emoji.
        picker->tabButton(1)->click();
        picker->tabButton(2)->setFocus(Qt::OtherFocusReason);
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), picker->cells().value(0));
        EXPECT_EQ(name(focused()), EmojiPicker::categories()[1][0]);
        if (popup)
            popup->close();
    }
}

} // namespace
