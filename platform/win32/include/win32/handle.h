#pragma once
// Owns one kernel object handle and closes it when it ends. The system
// marks "no handle" with null or INVALID_HANDLE_VALUE, depending on the
// call; both count as empty here.
#include <windows.h>

#include <utility>

namespace platform::win32 {

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : m_h(h) {}
    Handle(Handle&& other) noexcept : m_h(std::exchange(other.m_h, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            close();
            m_h = std::exchange(other.m_h, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    bool valid() const { return m_h && m_h != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_h; }
    // false when the system could not close it (a write may have been lost).
    bool close()
    {
        const bool closed = !valid() || CloseHandle(m_h);
        m_h = nullptr;
        return closed;
    }

private:
    HANDLE m_h = nullptr;
};

} // namespace platform::win32
