#pragma once
// The frame the section screens share (requests, orders, rooms, the menu and
// its editor): the screen named and filling its background, the header at
// the top, and under it the host of the body that the screen's redraws swap
// (a skeleton, an empty or failure view, the list). The screen owns every
// widget of it; the frame keeps their places, and tells the screen's state
// whether the shell shows its section.
#include "ui/screens/shell/shell_scope.h"

#include <QObject>
#include <QString>

#include <utility>

class QVBoxLayout;
class QWidget;
class ScreenHeader;

class SectionFrame final {
public:
    // Builds the frame into screen, which has no layout yet, and gives the
    // screen its object name.
    SectionFrame(QWidget* screen, const QString& name);

    ScreenHeader* header() const { return m_header; }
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
    QWidget* m_screen;
    ScreenHeader* m_header;
    QVBoxLayout* m_bodyLayout;
    QWidget* m_body = nullptr;
};
