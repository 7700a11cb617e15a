#pragma once
// The desktop's own notification service, as far as the program uses it: it
// registers the program's identity, clears what it showed, and tells whether
// a notification started the program. The program never shows a card through
// it: every card is drawn by the program itself.
//
// This desktop has no equivalent of launching the program from a
// notification, so its stand-in registers nothing, never reports a launch and
// has nothing to clear.
#include "platform/status.h"

#include <QString>

#include <functional>
#include <optional>

namespace platform {

// How the program is known to the notification service.
struct ToastIdentity {
    QString appName;
    QString appUserModelId;
    QString activatorClsid;
};

class SystemToasts {
public:
    // The payload of a notification the user answered.
    using ResponseHandler = std::function<void(const QString& payload)>;

    virtual ~SystemToasts() = default;

    virtual Status init(const ToastIdentity& identity, ResponseHandler onResponse) = 0;
    // The payload of the notification that started the program; none when
    // it was started otherwise.
    virtual std::optional<QString> launchPayload() = 0;
    virtual Status cancel(int id) = 0;
    virtual Status cancelAll() = 0;
    // Asks for the right to notify where the desktop wants that asked.
    virtual Status requestPermission() = 0;
};

class NoSystemToasts final : public SystemToasts {
public:
    Status init(const ToastIdentity&, ResponseHandler) override { return {}; }
    std::optional<QString> launchPayload() override { return std::nullopt; }
    Status cancel(int) override { return {}; }
    Status cancelAll() override { return {}; }
    Status requestPermission() override { return {}; }
};

} // namespace platform
