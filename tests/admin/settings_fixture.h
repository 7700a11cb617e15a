#pragma once
// The settings section over a navigator in a window with its snack bars,
// signed in to the sample hotel on the fake server (virtual clock), with
// the desktop shell over fake window, tray, title bar and start-up entries
// answering for autostart.
#include "pages_fixture.h"

#include "core/installation.h"
#include "desktop/desktop_shell.h"
#include "platform/fake_startup_entries.h"
#include "platform/fake_title_bar.h"
#include "platform/fake_tray.h"
#include "platform/fake_window_control.h"
#include "state/admin/settings_screen_state.h"
#include "ui/screens/admin/settings_screen.h"
#include "ui/widgets/modal.h"

#include <QAbstractButton>
#include <QDir>
#include <QTemporaryDir>

namespace settingstest {

using models::Json;
using test::Answer;

class SettingsTest : public pagestest::PagesTest {
protected:
    SettingsTest() { makeDesktop(false); }
    ~SettingsTest() override
    {
        for (ui::ModalFrame* f : ui::ModalFrame::openOn(window.get()))
            f->finish();
        if (nav)
            nav->popToRoot();
        test::drainPosted();
    }

    // A desktop shell of an installation inside or outside a store package.
    void makeDesktop(bool storePackage)
    {
        Installation installation;
        installation.programPath = QDir(dir.path()).filePath(QStringLiteral("opt/tavio/tavio"));
        installation.dataFolder = QDir(dir.path()).filePath(QStringLiteral("data"));
        installation.storePackage = storePackage;
        desktop = std::make_unique<DesktopShell>(DesktopShell::Services{windowControl, tray, titleBar, entries},
                                                 installation);
    }

    // Signs in as a staff member and shows the section, with the device
    // list loaded when it is fetched at all.
    SettingsScreen* openSettings(int staffId, QSize size = {1000, 900})
    {
        signInAs(staffId);
        return showSettings(size);
    }
    SettingsScreen* showSettings(QSize size = {1000, 900})
    {
        screen = new SettingsScreen(*state, desktop.get());
        nav = new ui::Navigator(screen);
        show(nav, size);
        ui::SnackHost::install(window.get());
        if (state->me() && state->me()->has(QStringLiteral("settings"))) {
            EXPECT_TRUE(test::waitUntil([&] { return screen->state()->devices().has_value(); }));
        }
        test::drainPosted();
        return screen;
    }

    ui::ModalFrame* openFrame() const
    {
        const auto frames = ui::ModalFrame::openOn(window.get());
        return frames.empty() ? nullptr : frames.back();
    }
    // Answers the confirmation dialog on show: its last button confirms.
    bool answerConfirm(bool yes)
    {
        if (!test::waitUntil([&] { return openFrame() != nullptr; }))
            return false;
        ui::ModalFrame* frame = openFrame();
        const auto buttons = frame->findChildren<QAbstractButton*>();
        if (buttons.isEmpty())
            return false;
        if (yes)
            buttons.back()->click();
        else
            frame->dismiss();
        test::drainPosted();
        return true;
    }
    // The ids of the devices the card shows, in order.
    QList<qint64> shownDeviceIds() const
    {
        QList<qint64> ids;
        for (QWidget* row : screen->deviceRows())
            ids << row->objectName().mid(QStringLiteral("device_").size()).toLongLong();
        return ids;
    }
    sample::Staff& staffMember(int id)
    {
        for (sample::Staff& s : hotel.staffList())
            if (s.id == id)
                return s;
        throw std::runtime_error("no such staff member");
    }

    QTemporaryDir dir;
    platform::FakeWindowControl windowControl;
    platform::FakeTray tray;
    platform::FakeTitleBar titleBar;
    platform::FakeStartupEntries entries{QDir(dir.path()).filePath(QStringLiteral("applications"))};
    std::unique_ptr<DesktopShell> desktop;
    SettingsScreen* screen = nullptr;
};

} // namespace settingstest
