#include "win32/single_instance.h"

#include "win32/main_window.h"

namespace platform::win32 {

InstanceLock InstanceLock::claim(const wchar_t* name)
{
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
    const bool existed = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
    return InstanceLock(mutex, existed);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : m_mutex(other.m_mutex), m_second(other.m_second)
{
    other.m_mutex = nullptr;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept
{
    if (this != &other) {
        if (m_mutex)
            CloseHandle(m_mutex);
        m_mutex = other.m_mutex;
        m_second = other.m_second;
        other.m_mutex = nullptr;
    }
    return *this;
}

InstanceLock::~InstanceLock()
{
    if (m_mutex)
        CloseHandle(m_mutex);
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
