// The kit's base of the rows that open something (a chat, a ticket, a
// file), worked from every door: the pointer, Enter, Space and a screen
// reader's Press each click once, there and then; to assistive technology
// the row is one button named by what it shows; a row that leads nowhere is
// a plain part whose contents are read, and no door clicks it.
#include "kit_test_util.h"

#include "test_support.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/tappable_row.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kPress = QAccessibleActionInterface::pressAction();

// Counts the keys that reach it.
class KeyCatcher final : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

class TappableRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kittest::loadTestCatalog();
        window.resize(400, 300);
        new QVBoxLayout(&window);
        row = new ui::TappableRow(&window);
        auto* line = new QHBoxLayout(row);
        line->addWidget(new QLabel(QStringLiteral("Room 101"), row));
        line->addWidget(new QLabel(QStringLiteral("Two towels"), row));
        row->setAccessibleName(QStringLiteral("Room 101, Two towels"));
        window.layout()->addWidget(row);
        window.show();
        QCoreApplication::processEvents();
    }

    KeyCatcher window;
    ui::TappableRow* row = nullptr;
};

TEST_F(TappableRowTest, EveryDoorClicksOnceAndAtOnce)
{
    EXPECT_TRUE(test::readsAsButton(row, QStringLiteral("Room 101, Two towels")));
    QSignalSpy clicked(row, &QAbstractButton::clicked);
    for (const test::Door& door : test::everyDoor()) {
        SCOPED_TRACE(door.name);
        clicked.clear();
        door.take(row);
        // Not a turn later: a row rebound in between would show another record.
        EXPECT_EQ(clicked.size(), 1);
        EXPECT_FALSE(row->isDown());
    }
    EXPECT_TRUE(window.keys.isEmpty()) << "the keys that click stop at the row";
}

TEST_F(TappableRowTest, TheArrowsGoOnToTheListTheRowIsIn)
{
    auto* next = new ui::TappableRow(&window);
    window.layout()->addWidget(next);
    next->show();
    row->setFocus();
    QSignalSpy clicked(row, &QAbstractButton::clicked);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left}) {
        SCOPED_TRACE(key);
        QTest::keyClick(row, key);
        EXPECT_TRUE(row->hasFocus()) << "the row moves no focus by itself";
    }
    EXPECT_EQ(window.keys, (QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left}));
    EXPECT_TRUE(clicked.isEmpty());
}

// A row that leads nowhere now, and one switched off: no door clicks it. A
// plain part is read as any widget is, its labels one by one.
TEST_F(TappableRowTest, ARowThatLeadsNowhereIsClickedByNoDoor)
{
    QSignalSpy clicked(row, &QAbstractButton::clicked);
    const struct {
        const char* name;
        std::function<void()> off;
        std::function<void()> on;
        bool plain;
    } cases[] = {
        {"not tappable", [&] { row->setTappable(false); }, [&] { row->setTappable(true); }, true},
        {"disabled", [&] { row->setEnabled(false); }, [&] { row->setEnabled(true); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.off();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(row);
        EXPECT_FALSE(test::accessibleActions(row).contains(kPress));
        if (c.plain) {
            EXPECT_NE(face->role(), QAccessible::Button);
            EXPECT_EQ(face->childCount(), 2) << "its labels are read";
            EXPECT_EQ(row->focusPolicy(), Qt::NoFocus);
            EXPECT_NE(row->cursor().shape(), Qt::PointingHandCursor);
        }
        for (const test::Door& door : test::everyDoor()) {
            SCOPED_TRACE(door.name);
            door.take(row);
        }
        EXPECT_TRUE(clicked.isEmpty());
        c.on();
        EXPECT_TRUE(test::readsAsButton(row, QStringLiteral("Room 101, Two towels")));
        EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
    }
}

// A row that turns into a plain part, or back, leaves the tree and comes
// back as a node of its own: a screen reader that read it once as a button
// (and keeps that role for the node it read) reads it afresh, as what it is
// now. Setting it to what it is already changes nothing.
TEST_F(TappableRowTest, ARowThatTurnsPlainOrBackIsANewNode)
{
    QAccessible::Id node = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(row));
    for (const bool tappable : {false, true}) {
        SCOPED_TRACE(tappable ? "a button again" : "plain");
        row->setTappable(tappable);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(row);
        const QAccessible::Id now = QAccessible::uniqueId(face);
        EXPECT_NE(now, node);
        EXPECT_EQ(QAccessible::accessibleInterface(node), nullptr) << "the node it was is gone";
        if (tappable) {
            EXPECT_TRUE(test::readsAsButton(row, QStringLiteral("Room 101, Two towels")));
        } else {
            EXPECT_NE(face->role(), QAccessible::Button);
            EXPECT_EQ(face->childCount(), 2);
        }
        row->setTappable(tappable);
        EXPECT_EQ(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(row)), now);
        node = now;
    }
}

// A row told to keep the controls it holds (the time field's clear button)
// keeps them in the new node it becomes after turning plain and back.
TEST_F(TappableRowTest, ARowKeepsTheControlsItHoldsAfterTurningPlainAndBack)
{
    auto* clear = new QPushButton(QStringLiteral("Clear"), row);
    row->layout()->addWidget(clear);
    ui::pressesThroughClicks(row, ui::Inside::Controls);
    const QString name = QStringLiteral("Room 101, Two towels");
    ASSERT_TRUE(test::readsAsButton(row, name, {clear}));
    row->setTappable(false);
    row->setTappable(true);
    EXPECT_TRUE(test::readsAsButton(row, name, {clear}));
}

// A row that stands for a choice (the chat open beside the list) reads
// selected while its owner says it is the current one; no door changes
// that by itself.
TEST_F(TappableRowTest, ARowThatStandsForTheCurrentChoiceReadsSelectedAsItsOwnerSays)
{
    const QString name = QStringLiteral("Room 101, Two towels");
    row->setCheckable(true);
    EXPECT_TRUE(test::readsAsChoice(row, name, false));
    QSignalSpy clicked(row, &QAbstractButton::clicked);
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "current" : "not current");
        row->setChecked(current);
        EXPECT_TRUE(test::readsAsChoice(row, name, current));
        for (const test::Door& door : test::everyDoor()) {
            SCOPED_TRACE(door.name);
            clicked.clear();
            door.take(row);
            EXPECT_EQ(clicked.size(), 1);
            EXPECT_TRUE(test::readsAsChoice(row, name, current)) << "the owner says what is current";
        }
    }
}

} // namespace
