#pragma once
// What the rows of a list screen follow (the rooms, the menu, the menu
// editor): the search text the user types, kept as the lists compare it
// (trimmed, in lower case), and the choice of the list shown (a tab, the
// drinks). When one of them changes the state groups its rows again and
// tells changed(); a value that changes nothing does neither, so that a
// space typed or a tab tapped again redraws nothing.
#include <QObject>
#include <QString>

#include <utility>

inline QString searchText(const QString& typed) { return typed.trimmed().toLower(); }

// Sets held to value; when that changed it, state.regroup() and changed().
template <typename State, typename T>
void regroupOnChange(State& state, void (State::*regroup)(), T& held, T value)
{
    if (value == held)
        return;
    held = std::move(value);
    (state.*regroup)();
    emit state.changed();
}
