/*
 * Uses a named mutex to let one instance run; a later one raises the existing main window and gets
 * nullopt.
 */
#include "win32/single_instance.h"

#include "win32/main_window.h"

namespace platform::win32 {

InstanceLock InstanceLock::claim(const wchar_t* name)
{
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
    // The last error is read at once, before another call can replace it.
    const bool existed = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
    return InstanceLock(mutex, existed);
}

std::optional<InstanceLock> claimSingleInstance(const wchar_t* name)
{
    InstanceLock lock = InstanceLock::claim(name);
    if (!lock.second())
        return lock;
    raiseWindow(findMainWindow());
    return std::nullopt; // the lock's handle is closed here
}

} // namespace platform::win32
