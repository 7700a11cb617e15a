#pragma once
// The shell's fixture with a self-updater of the session (the program's
// updater while a test runs) over the sample release feed, and a snack host
// on the window.
#include "core/updater.h"
#include "platform/fake_process_runner.h"
#include "shell_fixture.h"
#include "ui/widgets/completion.h"
#include "ui/widgets/snack_host.h"

#include <QTemporaryDir>

namespace shelltest {

constexpr qint64 kHourMs = 3'600'000;

// The store's side of the pop-ups channel: an installation waits until the
// test answers it.
class HeldStore final : public StoreChannel {
public:
    QCoro::Task<QVariantMap> storeCheck() override;
    QCoro::Task<QVariantMap> storeInstall() override;
    void setOnStoreProgress(std::function<void(double)> callback) override { progress = std::move(callback); }

    QVariantMap checkReply{{"count", 0}, {"version", ""}, {"error", ""}};
    ui::Completion<QVariantMap> installReply;
    std::function<void(double)> progress;
};

// The height w takes in its layout: none while hidden.
inline int taken(const QWidget* w) { return w->isVisible() ? w->height() : 0; }

class BarTest : public ShellTest {
protected:
    QTemporaryDir dir;
    platform::FakeProcessRunner processes;
    HeldStore store;
    std::unique_ptr<Updater> updater;
    ui::SnackHost* snacks = nullptr;

    BarTest();
    ~BarTest() override;

    // A new updater of the session, the program's from now on; storePackage:
    // installed from the store.
    void makeUpdater(bool storePackage = false);
    // The owner's record from now on names another role, and the plan's
    // section or not.
    void ownerBecomes(int roleId, bool planSection);
    // The user's record fetched again, as after a change on the server.
    void reload();
    // The first link of the hotel on a platform, dropped by the server.
    void dropLink(const QString& platform);
};

} // namespace shelltest
