#pragma once
// A row, a tile or a card that opens or does something when tapped: a
// chat of the list, a ticket, an attachment, a card's row. It is a button,
// so that a click, Enter or Space and a screen reader's "Press" all go
// through click() and reach whoever follows clicked.
//
// To assistive technology it is one control with the kit's face (as an
// asking button has): a button named by its accessible name, whose Press
// is the click, there and then. What it holds (an avatar, its labels, a
// thumbnail) is its picture, so its accessible name must say what the row
// shows; a row rebound in place sets it again. Qt's own face would tell
// each label apart and press 100 ms later, by which time a rebound row can
// show another record.
//
// A row that stands for a choice (the chat open beside the list) is
// checkable, and its owner checks the one it shows as the current choice:
// assistive technology reads it selected, and a click asks and moves
// nothing, as an asking button's does.
//
// It is laid out and coloured as the plain widget it draws like, not as a
// push button, and draws nothing itself: a row paints its own hover
// (isHovered) and focus in its paintEvent.
#include <QAbstractButton>

namespace ui {

class TappableRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit TappableRow(QWidget* parent = nullptr);

    // A row that leads nowhere now (a card row without an action, the
    // hotel line with one hotel) is a plain widget to every door: no
    // pointer hand, no focus, no click, and to assistive technology a
    // plain part whose contents are read one by one.
    void setTappable(bool on);
    bool isTappable() const { return m_tappable; }
    bool isHovered() const { return m_hover; }

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool m_tappable = true;
    bool m_hover = false;
};

} // namespace ui
