#pragma once
// The session object of the sample hotel's owner on the fake server (real
// HTTP on 127.0.0.1), its timers and the server's delays on a virtual clock,
// the texts and assets of the source tree, and the staff page opened on a
// navigator: what the tests of the staff accounts stand on.
#include "shell_fixture.h"

#include "base/async.h"
#include "state/admin/staff_screen_state.h"
#include "state/app_state.h"
#include "ui/screens/admin/staff_screen.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

namespace stafftest {

using models::Json;
using shelltest::kOwner;

class StaffTest : public shelltest::ShellTest {
protected:
    ui::SnackHost* snacks = nullptr;
    ui::Navigator* nav = nullptr;
    QPointer<StaffScreen> screen;

    StaffTest()
    {
        server.setClock(&clock.clock);
        snacks = ui::SnackHost::install(window.get());
        signInAs(kOwner);
    }

    // The page on a navigator, its first load done.
    void open(QSize size = {900, 820})
    {
        auto* root = new QWidget();
        nav = new ui::Navigator(root);
        show(nav, size);
        screen = new StaffScreen(*state, nav);
        nav->open(screen);
        ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
        ASSERT_TRUE(settled());
    }
    void advance(int ms)
    {
        clock.clock.advance(ms);
        test::drainPosted();
    }
    // Every request the session started has been answered and handled.
    ::testing::AssertionResult settled() { return test::sessionQuiet(*state); }

    // The sample hotel's staff member of a name; nullptr for none.
    sample::Staff* member(const QString& name)
    {
        for (sample::Staff& s : hotel.staffList())
            if (s.name == name)
                return &s;
        return nullptr;
    }
    // The configuration operations of one name that the server saw, as sent.
    std::vector<Json> sent(const QString& op) const
    {
        std::vector<Json> out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("cabinet")))
            if (r.json().value("op", std::string()) == op.toStdString())
                out.push_back(r.json());
        return out;
    }
    std::vector<QByteArray> sentBodies(const QString& op) const
    {
        std::vector<QByteArray> out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("cabinet")))
            if (r.json().value("op", std::string()) == op.toStdString())
                out.push_back(r.body);
        return out;
    }
    QString snackText() const { return snacks->isShowing() ? snacks->currentText() : QString(); }
    // The dialog or sheet open over the window, nullptr for none.
    ui::ModalFrame* openFrame() const
    {
        const auto frames = ui::ModalFrame::openOn(window.get());
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (!(*it)->isFinished())
                return *it;
        return nullptr;
    }
    // The open frame's content when it is the named one, else nullptr.
    QWidget* openContent(const char* name) const
    {
        ui::ModalFrame* frame = openFrame();
        return frame && frame->content() && frame->content()->objectName() == QLatin1String(name) ? frame->content()
                                                                                                   : nullptr;
    }
    // A member's sheet opened and answered with a code; with settle, what
    // the choice sent has its answer.
    void chooseAction(const QString& name, const QString& code, bool settle = true)
    {
        const sample::Staff* m = member(name);
        ASSERT_NE(m, nullptr) << name.toStdString();
        async::spawn(screen->actions(m->id), QStringLiteral("test actions"));
        ASSERT_TRUE(test::waitUntil([&] { return openContent("actionSheet") != nullptr; }));
        auto* row = openFrame()->findChild<QAbstractButton*>(QStringLiteral("sheetAction_") + code);
        ASSERT_NE(row, nullptr) << code.toStdString();
        row->click();
        if (settle) {
            ASSERT_TRUE(settled());
        } else {
            test::drainPosted();
        }
    }
    void answerConfirm(bool yes)
    {
        ASSERT_TRUE(test::waitUntil([&] { return openContent("confirmDialog") != nullptr; }));
        openFrame()->findChild<QPushButton*>(yes ? "confirmOk" : "confirmCancel")->click();
        ASSERT_TRUE(settled());
    }
    // The one-time dialog on show: its title, and each row's label and value.
    struct Secret {
        QString title;
        QList<StaffScreen::SecretRow> rows;
    };
    std::optional<Secret> shownSecret() const
    {
        QWidget* content = openContent("secretDialog");
        if (!content)
            return std::nullopt;
        Secret s{content->accessibleName(), {}};
        for (auto* value : content->findChildren<QTextEdit*>(QStringLiteral("secretValue")))
            s.rows.append({value->accessibleName(), value->toPlainText()});
        return s;
    }
    void closeSecret()
    {
        ASSERT_NE(openContent("secretDialog"), nullptr);
        openFrame()->findChild<QPushButton*>("secretDone")->click();
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() == nullptr; }));
    }
};

} // namespace stafftest
