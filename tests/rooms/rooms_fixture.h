/*
 * Starts a signed-in app session against an in-process server and shows it in a window, so that a
 * test can click real widgets and then look at both the requests sent and the hotel's data. Tests
 * change the hotel's rows or script single answers first, then open a page and wait for its state
 * to settle. The constructor signs in before it builds the window, and the destructor takes the
 * window down before the session.
 */
#pragma once
// The session object against the sample hotel on the fake server (real
// HTTP on 127.0.0.1), its timers on a virtual clock, and a window with a
// page stack: what the tests of the rooms section, the room page and the
// reviews page stand on.
#include "core/app_settings.h"
#include "core/prefs_store.h"
#include "core/token_store.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "platform/fake_clock.h"
#include "platform/fake_secret_store.h"
#include "sample_hotel.h"
#include "state/app_state.h"
#include "test_support.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace roomstest {

using models::Json;

// A room as the server lists it, with the flags off and no open requests unless given; "dnd" is
// sent as null.
inline Json roomRow(qint64 id, const char* number, const char* title, const char* building, bool occupied = false,
                    bool blocked = false, bool demo = false, int open = 0)
{
    return Json{{"id", id},       {"room", number},   {"title", title}, {"building", building}, {"occupied", occupied},
                {"blocked", blocked}, {"demo", demo}, {"dnd", nullptr}, {"open_requests", open}};
}

class RoomsTest : public ::testing::Test {
protected:
    // Declared first, so the fake clock is in place before the members below are built and
    // outlives them.
    platform::ScopedFakeClock clock;
    test::FakeServer server;
    sample::SampleHotel hotel{server};
    std::shared_ptr<PrefsStore> prefs = PrefsStore::inMemory();
    std::shared_ptr<platform::FakeSecretStore> secrets = std::make_shared<platform::FakeSecretStore>();
    AppSettings settings{prefs};
    TokenStore tokens{prefs, secrets};
    std::unique_ptr<AppState> state;
    std::unique_ptr<QWidget> window;
    ui::Navigator* navigator = nullptr;

    explicit RoomsTest(int staffId = 2)
    {
        L10n::loadCatalogFile(QStringLiteral(TAVIO_SOURCE_DIR "/assets/i18n/app.json"));
        state = std::make_unique<AppState>(settings, tokens, server.origin());
        // The session has to be stored before boot(), which reads it to sign the staff member in.
        secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(staffId));
        test::await(state->boot());
        window = std::make_unique<QWidget>();
        // Fixes the language, so the English texts in the tests do not depend on the machine.
        L10n::setScope(window.get(), QStringLiteral("en"));
        auto* col = new QVBoxLayout(window.get());
        col->setContentsMargins(0, 0, 0, 0);
        navigator = new ui::Navigator(new QWidget(), window.get());
        col->addWidget(navigator);
        ui::SnackHost::install(window.get());
        window->resize(1200, 860);
        window->show();
    }

    ~RoomsTest() override
    {
        // The widgets use the session, so they go first. Posted events are drained while the
        // server and the clock still exist.
        window.reset();
        state.reset();
        test::drainPosted();
    }

    // A text as the window's language has it.
    QString text(const char* key) const { return L10n::of(window.get()).t(QString::fromLatin1(key)); }
    int calls(const QString& action) const { return int(server.requestsFor(action).size()); }
    void advance(int ms)
    {
        clock.clock.advance(ms);
        test::drainPosted();
    }
    // Points into the hotel's own rows, so writing through it changes what the server answers
    // next.
    sample::RoomRow* room(int id)
    {
        for (sample::RoomRow& r : hotel.rooms())
            if (r.id == id)
                return &r;
        return nullptr;
    }
    // The confirmation on show, or nullptr.
    ui::ModalFrame* confirmation() const
    {
        const auto open = ui::ModalFrame::openOn(window.get());
        return open.empty() ? nullptr : open.front();
    }
    // Waits for the dialog to open and, after the click, to close. A failed ASSERT here leaves
    // this helper, not the calling test.
    void answerConfirmation(bool yes)
    {
        ASSERT_TRUE(test::waitUntil([&] { return confirmation() != nullptr; }));
        auto* button = confirmation()->content()->findChild<QPushButton*>(yes ? "confirmOk" : "confirmCancel");
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_TRUE(test::waitUntil([&] { return confirmation() == nullptr; }));
    }
};

} // namespace roomstest
