#pragma once
// A small panel to pick an emoji from: three categories behind a row of tab
// buttons and a grid of the chosen category, eight to a row. Every pick goes
// to the callback; the picker never closes itself, so several can be picked
// in a row.
//
// Keys work it as the pointer does. Shown, it gives the keyboard to its
// current emoji (the first of a category shown anew). The arrows move
// through the grid, and up from its top row to the category tabs (left and
// right along them, down back to the grid); Return or Space picks the
// emoji, or the category, that has the focus. The grid is one stop of Tab,
// its current emoji, which the arrows and the pointer move: Tab goes on from
// the tabs to the grid and from the grid out of the picker. Escape reaches
// the pop-up it sits in, which closes.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class IconButton;
class QAbstractButton;
class QScrollArea;

class EmojiPicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;

    explicit EmojiPicker(std::function<void(const QString& emoji)> onPick, QWidget* parent = nullptr);

    // The categories in order (faces; hands and hearts; symbols and things),
    // each entry one code point or one followed by U+FE0F.
    static const QList<QStringList>& categories();

    int tab() const { return m_tab; }
    void setTab(int tab);
    IconButton* tabButton(int tab) const { return m_tabs.value(tab); }
    // The cells of the category shown, in order.
    QList<QAbstractButton*> cells() const { return m_cells; }

    QSize sizeHint() const override { return {336, 300}; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildGrid();
    void focusCell(int index);
    void setCurrent(int index);
    void focusTab(int index);
    void paintTabs();

    std::function<void(const QString&)> m_onPick;
    int m_tab = 0;
    QList<IconButton*> m_tabs;
    QScrollArea* m_scroll;
    QList<QAbstractButton*> m_cells;
    int m_current = 0;
};
