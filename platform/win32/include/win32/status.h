#pragma once
// The outcome of a sequence of system calls: success, or the code the system
// answered (a Win32 error or an HRESULT) with what was being done. Nothing
// here throws; callers decide what to log.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace platform::win32 {

class Status {
public:
    Status() = default;
    // A code of 0 still counts as a failure: some calls fail without setting one.
    static Status failure(std::uint32_t code, std::string what);

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    std::uint32_t code() const { return m_code; }
    const std::string& what() const { return m_what; }
    // "<what>: <the system's text> (<code>)", UTF-8, for the debug log.
    std::string message() const;

private:
    bool m_failed = false;
    std::uint32_t m_code = 0;
    std::string m_what;
};

// A value, or the failure that kept it from being had.
template <class T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status failure) : m_status(std::move(failure)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const Status& status() const { return m_status; }

private:
    std::optional<T> m_value;
    Status m_status;
};

} // namespace platform::win32
