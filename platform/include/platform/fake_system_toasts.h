#pragma once
// A notification service for tests: its start can be made to fail, it can
// pretend a notification started the program, and it records what it is asked.
#include "platform/system_toasts.h"

#include <vector>

namespace platform {

class FakeSystemToasts final : public SystemToasts {
public:
    Status init(const ToastIdentity& identity, ResponseHandler onResponse) override;
    std::optional<QString> launchPayload() override { return launch; }
    Status cancel(int id) override;
    Status cancelAll() override;
    Status requestPermission() override;

    // The user answers a notification with this payload.
    void respond(const QString& payload);

    // Scripted behaviour.
    std::optional<QString> failInit; // the error init() reports
    std::optional<QString> failCancel;
    std::optional<QString> launch;

    // What was asked.
    int inits = 0;
    std::optional<ToastIdentity> identity;
    std::vector<int> cancelled;
    int cancelledAll = 0;
    int permissionRequests = 0;

private:
    ResponseHandler m_onResponse;
};

} // namespace platform
