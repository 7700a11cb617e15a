#pragma once
// The session signed in to the sample hotel on the fake server (real HTTP on
// 127.0.0.1), its timers and the server's scripted delays on a virtual
// clock: what the menu's tests stand on.
#include "shell_fixture.h"

#include "state/app_state.h"
#include "ui/widgets/capitals.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"

namespace menutest {

using models::Json;
using shelltest::kKitchen;
using shelltest::kOwner;
using shelltest::kReception;
// The sample hotel's bar user (orders and the menu).
inline constexpr int kBar = 5;

// The captions and the names of the dishes or drinks, as the live menu's
// or the editor's state lays them out in sections.
template <class State>
QStringList listedNames(const State& s)
{
    QStringList out;
    for (const auto& section : s.sections()) {
        if (section.header)
            out << ui::capitals(section.name.isEmpty() ? shelltest::englishText(QStringLiteral("no_category"))
                                                       : section.name);
        for (int i : section.items)
            out << s.shownItems()[i].name;
    }
    return out;
}

// Those of names a screen reader reads in w, in its order (a row that reads
// its name, then its title, counted once).
inline QStringList readNames(QWidget* w, const QStringList& names)
{
    QStringList out;
    for (const QString& name : test::readOut(w))
        if (names.contains(name) && (out.isEmpty() || out.last() != name))
            out << name;
    return out;
}

class MenuTest : public shelltest::SectionTest {
protected:
    void advance(int ms)
    {
        clock.clock.advance(ms);
        test::drainPosted();
    }
    bool quiet() { return bool(test::sessionQuiet(*state)); }
    int calls(const QString& action) const { return server.countFor(action); }
    sample::MenuItemRow* row(const char* kind, int id) { return hotel.menuItem(12, QString::fromLatin1(kind), id); }
    ui::Navigator* navigatorWindow(QSize size = {1000, 800}) { return SectionTest::navigatorWindow(size); }
};

} // namespace menutest
