#pragma once
// Starting other programs by their full path, without a shell: the command
// line is built here with the quoting that programs use to split it, so an
// argument stays one argument whatever it holds.
#include "win32/handle.h"
#include "win32/status.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::win32 {

// One argument as the standard command-line splitting reads it back.
std::wstring quoteArgument(std::wstring_view argument);
// The program's quoted path and each quoted argument, joined by blanks.
std::wstring commandLine(std::wstring_view program, const std::vector<std::wstring>& arguments);

// A started program; its handle is closed when this ends (the program keeps running).
class Process {
public:
    // program is run as it is named: a full path, never searched for.
    static Result<Process> start(const std::wstring& program, const std::vector<std::wstring>& arguments);

    HANDLE handle() const { return m_process.get(); }
    // The exit code once the program has ended within timeoutMs; nothing otherwise.
    std::optional<DWORD> wait(DWORD timeoutMs) const;

private:
    explicit Process(HANDLE process) : m_process(process) {}
    Handle m_process;
};

} // namespace platform::win32
