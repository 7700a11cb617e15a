#pragma once
// The frame the section screens share (requests, orders, rooms, the menu and
// its editor): the screen named and filling its background, the header at
// the top, and under it the host of the body that the screen's redraws swap
// (a skeleton, an empty or failure view, the list). The screen owns every
// widget of it; the frame keeps their places, can draw the views that stand
// in for a list the screen does not have, and tells the screen's state
// whether the shell shows its section.
#include "ui/screens/shell/shell_scope.h"
#include "ui/widgets/refresh_area.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QVBoxLayout;
namespace ui {
class LazyList;
}
class QWidget;
class ScreenHeader;

class SectionFrame final {
public:
    // What a retry of the failure view and a pull of the empty view run.
    using Reload = ui::RefreshArea::Callback;

    // The view of an empty list: an emblem, a title and a hint under it.
    struct Empty {
        QString icon;
        QString title;
        std::optional<QString> hint;
    };

    // Builds the frame into screen, which has no layout yet, and gives the
    // screen its object name.
    SectionFrame(QWidget* screen, const QString& name);

    ScreenHeader* header() const { return m_header; }
    // The header's title, which names the list under it too: the list takes
    // the focus, to scroll and refresh by keys, and a stop has a name.
    void setTitle(const QString& title);
    // What shows under the header, nullptr while nothing does.
    QWidget* body() const { return m_body; }
    // Hands the body back, for the screen to delete or retire as it must.
    QWidget* takeBody() { return std::exchange(m_body, nullptr); }
    // Shows body under the header once the last one is taken. A body the
    // host holds already (a list kept out of sight while another body
    // showed) stays where it is.
    void setBody(QWidget* body);
    // Gives the screen the page colour of the theme in force; the screens
    // call it at every redraw.
    void applyPageColor();

    // The screen's load, for the views that stand in for its list; name:
    // its task as the log names it when a retry starts it.
    void setReload(Reload reload, QString name);
    // In place of a list while the screen has none to show, at a redraw: a
    // skeleton while the load runs, else its failure with a retry, else
    // `empty`, which can be pulled to reload. The body before is retired,
    // not deleted: it may be the failure view whose retry started the load
    // that redraws the screen.
    void showUnlisted(bool loading, bool failed, const Empty& empty);

    // In place of the body: the section's list, in an area a pull reloads
    // (refresh). The list asks for its next page near its end, and at once
    // while the pages so far leave the view unfilled (more; the state
    // decides whether one is due). The body before is retired.
    struct ListBody {
        ui::LazyList* list;
        ui::RefreshArea* area;
    };
    ListBody showList(const QString& name, std::function<void()> more, Reload refresh);

    // The header's two tabs of a section that lists what is open or all of
    // it: "open" with its count, then "all". A tap tells setTab whether the
    // open tab was asked for; the tabs show what the screen's state holds.
    void setOpenOrAllTabs(bool openTab, int openCount, std::function<void(bool open)> setTab);

    // How many cards a section's list sets side by side at the screen's
    // width: one, two from 720 px, three from 1100.
    static int columnsFor(int width);

    // Tells state whether the shell shows the section `key`, now and at
    // every change; without a shell the screen counts as shown.
    template <typename State>
    void followSection(State* state, const QString& key) const
    {
        ShellScope* scope = ShellScope::of(m_screen);
        if (!scope)
            return;
        const auto follow = [state, scope, key] { state->setSectionCurrent(scope->section() == key); };
        QObject::connect(scope, &ShellScope::sectionChanged, state, follow);
        follow();
    }

private:
    void nameList() const;

    QWidget* m_screen;
    ScreenHeader* m_header;
    QVBoxLayout* m_bodyLayout;
    QWidget* m_body = nullptr;
    Reload m_reload;
    QString m_reloadName;
};
