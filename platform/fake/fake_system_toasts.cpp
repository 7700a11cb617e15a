/*
 * Records toast calls and returns a preset error text where one is set; respond() plays the user's
 * reaction through the handler given to init().
 */
#include "platform/fake_system_toasts.h"

namespace platform {

Status FakeSystemToasts::init(const ToastIdentity& id, ResponseHandler onResponse)
{
    ++inits;
    // A failed attempt is counted but leaves the earlier identity and handler in place.
    if (failInit)
        return Status::failure(*failInit);
    identity = id;
    m_onResponse = std::move(onResponse);
    return {};
}

Status FakeSystemToasts::cancel(int id)
{
    // Shared with cancelAll(); a refused cancellation is not recorded.
    if (failCancel)
        return Status::failure(*failCancel);
    cancelled.push_back(id);
    return {};
}

Status FakeSystemToasts::cancelAll()
{
    if (failCancel)
        return Status::failure(*failCancel);
    ++cancelledAll;
    return {};
}

Status FakeSystemToasts::requestPermission()
{
    ++permissionRequests;
    return {};
}

void FakeSystemToasts::respond(const QString& payload)
{
    if (m_onResponse)
        m_onResponse(payload);
}

} // namespace platform
