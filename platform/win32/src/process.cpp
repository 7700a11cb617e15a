#include "win32/process.h"

namespace platform::win32 {

std::wstring quoteArgument(std::wstring_view argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(argument);
    // Backslashes are literal unless they precede a quote, so only those
    // runs (and a run at the end, which precedes the closing quote) double.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
            quoted += L'"';
        } else {
            quoted.append(backslashes, L'\\');
            quoted += c;
        }
        backslashes = 0;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring commandLine(std::wstring_view program, const std::vector<std::wstring>& arguments)
{
    std::wstring line = quoteArgument(program);
    for (const std::wstring& argument : arguments) {
        line += L' ';
        line += quoteArgument(argument);
    }
    return line;
}

Result<Process> Process::start(const std::wstring& program, const std::vector<std::wstring>& arguments)
{
    std::wstring line = commandLine(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // The application name is given, so nothing is looked up through the
    // search path or the current folder; no handles are inherited.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info))
        return Status::failure(GetLastError(), "start process");
    CloseHandle(info.hThread);
    return Process(info.hProcess);
}

std::optional<DWORD> Process::wait(DWORD timeoutMs) const
{
    if (!m_process.valid() || WaitForSingleObject(m_process.get(), timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(m_process.get(), &code))
        return std::nullopt;
    return code;
}

} // namespace platform::win32
