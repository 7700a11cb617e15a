#pragma once
// One running instance per user session: the first start owns a named
// mutex for as long as it runs; a second start finds the first one's main
// window, brings it to the user and ends with exit code 0. Nothing of the
// second start's command line reaches the first.
#include "win32/handle.h"

#include <windows.h>

#include <optional>

namespace platform::win32 {

inline constexpr wchar_t kInstanceMutexName[] = L"Tavio.App.SingleInstance";

// The mutex of the first instance, held until this ends (after the message loop).
class InstanceLock {
public:
    // Creates the mutex, its initial ownership requested. When the system
    // cannot create it, the program goes on as a first instance without one.
    static InstanceLock claim(const wchar_t* name = kInstanceMutexName);

    // Another instance created the mutex first.
    bool second() const { return m_second; }
    // false when the mutex could not be created.
    bool held() const { return m_mutex.valid(); }

private:
    InstanceLock(HANDLE mutex, bool second) : m_mutex(mutex), m_second(second) {}
    Handle m_mutex;
    bool m_second = false;
};

// The start of the program: the lock to hold while it runs, or nothing when
// another instance runs, whose main window has then been raised; the caller
// ends with exit code 0.
std::optional<InstanceLock> claimSingleInstance(const wchar_t* name = kInstanceMutexName);

} // namespace platform::win32
