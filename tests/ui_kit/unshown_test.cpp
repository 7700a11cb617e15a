// What the kit hides while it stays in the accessible tree: a list's row put
// away to be reused, a card row's card without an item, a page under another
// and the root under a page. Qt's own buttons in it take no screen reader's
// Press (Qt's face would take one from a hidden button), and they read as
// hidden and unavailable; on show again they work as before.
#include "kit_test_util.h"

#include "test_support.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/navigator.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A widget holding one of Qt's own buttons.
QWidget* holdingAButton(const QString& text, QWidget* parent = nullptr)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    auto* b = new QPushButton(text, w);
    b->setObjectName(QStringLiteral("held"));
    b->setFixedHeight(36);
    col->addWidget(b);
    return w;
}

// Whether a screen reader's Press on b is taken: Qt's face sends the
// button down at once and clicks it 100 ms later.
bool takesPress(QAbstractButton* b)
{
    QSignalSpy pressed(b, &QAbstractButton::pressed);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(b);
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return pressed.count() > 0;
}

class UnshownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kittest::loadTestCatalog();
        window.resize(400, 300);
        window.show();
    }

    QWidget window;
};

TEST_F(UnshownTest, WhatTheKitHidesTakesNoPressAndReadsAsUnavailable)
{
    struct Place {
        const char* name;
        // Puts buttons out of show; gives them, and a way to show them again.
        std::function<QList<QAbstractButton*>(QWidget&, std::function<void()>&)> hide;
    };
    const Place places[] = {
        {"a list's row put away to be reused",
         [](QWidget& window, std::function<void()>& again) {
             auto* list = new ui::LazyList(&window);
             list->setGeometry(window.rect());
             list->setRebinder([](QWidget* w, int i) {
                 w->findChild<QPushButton*>()->setText(QString::number(i));
                 return true;
             });
             list->setEntries(200, [](int i) { return holdingAButton(QString::number(i)); });
             list->show();
             test::drainPosted();
             // Fewer entries than the view held: the rows left over go to the pool.
             list->setCount(2);
             test::drainPosted();
             again = [list] {
                 list->setCount(200);
                 test::drainPosted();
             };
             QList<QAbstractButton*> out;
             for (QPushButton* b : list->viewport()->findChildren<QPushButton*>())
                 if (!b->isVisible())
                     out << b;
             return out;
         }},
        {"a card row's card without an item",
         [](QWidget& window, std::function<void()>& again) {
             auto* rows = new CardRows(&window);
             rows->setGeometry(window.rect());
             rows->setRebinder([](QWidget* card, int i) {
                 card->findChild<QPushButton*>()->setText(QString::number(i));
                 return true;
             });
             const auto build = [](int i) { return holdingAButton(QString::number(i)); };
             rows->setItems(4, 2, build);
             rows->show();
             test::drainPosted();
             rows->setItems(3, 2, build);
             test::drainPosted();
             again = [rows, build] {
                 rows->setItems(4, 2, build);
                 test::drainPosted();
             };
             QList<QAbstractButton*> out;
             for (QPushButton* b : rows->findChildren<QPushButton*>())
                 if (!b->isVisible())
                     out << b;
             return out;
         }},
        {"a page under another",
         [](QWidget& window, std::function<void()>& again) {
             auto* nav = new ui::Navigator(new QLabel(QStringLiteral("root")), &window);
             nav->setGeometry(window.rect());
             nav->show();
             auto* page = new ui::Page();
             auto* col = new QVBoxLayout(page);
             QWidget* holder = holdingAButton(QStringLiteral("Back"), page);
             col->addWidget(holder);
             nav->open(page);
             nav->open(new ui::Page());
             again = [nav] { nav->back(); };
             return QList<QAbstractButton*>{holder->findChild<QPushButton*>()};
         }},
        {"the root under a page",
         [](QWidget& window, std::function<void()>& again) {
             QWidget* root = holdingAButton(QStringLiteral("Sign out"));
             auto* nav = new ui::Navigator(root, &window);
             nav->setGeometry(window.rect());
             nav->show();
             nav->open(new ui::Page());
             again = [nav] { nav->back(); };
             return QList<QAbstractButton*>{root->findChild<QPushButton*>()};
         }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        std::function<void()> showAgain;
        const QList<QAbstractButton*> hidden = place.hide(window, showAgain);
        ASSERT_FALSE(hidden.isEmpty());
        for (QAbstractButton* b : hidden) {
            ASSERT_FALSE(b->isVisible());
            const QAccessible::State state = QAccessible::queryAccessibleInterface(b)->state();
            EXPECT_TRUE(state.invisible);
            EXPECT_TRUE(state.disabled);
            EXPECT_FALSE(test::accessibleActions(b).contains(QAccessibleActionInterface::pressAction()));
            EXPECT_FALSE(takesPress(b));
        }
        // On show again, the same buttons work.
        showAgain();
        int shown = 0;
        for (QAbstractButton* b : hidden)
            if (b->isVisible()) {
                ++shown;
                EXPECT_FALSE(QAccessible::queryAccessibleInterface(b)->state().disabled);
                EXPECT_TRUE(takesPress(b));
            }
        EXPECT_GT(shown, 0);
        qDeleteAll(window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }
}

} // namespace
