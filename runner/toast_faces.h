#pragma once
// What assistive technology finds in the toast window, which never takes the
// focus: a window whose parts are, top to bottom, the "Hide all" button
// (while two or more cards are live) and the live cards, oldest first. Each
// card is a notification named by what it says, and its Press does what a
// click on it does; the button's Press hides them all, as its click does. A
// card that appears is announced, so that a screen reader says it at once.
//
// The program does not link the application's kit: these faces are its own.
#include <QAccessible>
#include <QtGlobal>

#include <map>

namespace runner {

class ToastWindow;

// The accessible parts of one toast window's cards and button, made on
// first ask and kept while their card is live. The toast window owns it.
class ToastParts final {
public:
    explicit ToastParts(ToastWindow& window);
    ~ToastParts();
    ToastParts(const ToastParts&) = delete;
    ToastParts& operator=(const ToastParts&) = delete;

    // The parts in reading order.
    QList<QAccessibleInterface*> parts();
    // The part of the live card with this serial; nullptr when none is live.
    QAccessibleInterface* card(quint64 serial);
    QAccessibleInterface* hideAll();
    // The cards changed: parts of cards no longer live are let go, and
    // assistive technology reads the window's parts anew.
    void changed();
    // A card appeared: told as a notification coming on show.
    void announce(quint64 serial);

private:
    ToastWindow& m_window;
    std::map<quint64, QAccessible::Id> m_cards;
    QAccessible::Id m_hideAll = 0;
};

// Makes assistive technology ask these faces for the toast window; later
// calls find them installed.
void installToastFaces();

} // namespace runner
