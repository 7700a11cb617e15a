#pragma once
// The program's root view against the sample hotel, as it starts: the
// sign-in screen, or, from a saved session, the home shell; what the tests
// that walk the whole program with the keys and a screen reader stand on.
#include "shell_fixture.h"

#include "app.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/shell_scope.h"
#include "ui/widgets/modal.h"

#include <QApplication>

#include <memory>

namespace shelltest {

class RootViewTest : public ShellTest {
protected:
    std::unique_ptr<tavio::TavioApp> app;
    HomeShell* shell = nullptr;

    ~RootViewTest() override { app.reset(); }

    // The program in a wide window, active, booted: signed in as the owner
    // from a saved session, or on the sign-in screen.
    void start(bool signedIn)
    {
        if (signedIn)
            secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(kOwner));
        app = std::make_unique<tavio::TavioApp>(*state);
        app->resize(1200, 800);
        app->show();
        QApplication::setActiveWindow(app.get());
        test::await(state->boot());
        if (signedIn)
            waitForShell();
        settle();
    }
    // The home shell, once the session has its staff record.
    void waitForShell()
    {
        ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<HomeShell*>(app->page()) && state->me(); }));
        shell = qobject_cast<HomeShell*>(app->page());
    }
    // A section chosen and drawn.
    QWidget* section(const char* key)
    {
        shell->scope()->selectSection(QString::fromLatin1(key));
        settle();
        return shell->sectionScreen(QString::fromLatin1(key));
    }
    // The dialog or sheet open on top of the window, nullptr for none.
    ui::ModalFrame* openFrame() const { return ui::ModalFrame::topOn(app.get()); }
};

} // namespace shelltest
