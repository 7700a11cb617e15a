// A second program for the tests, since some behaviour needs two processes:
//   probe claim        starts as the program does: ends 0 as a second
//                      instance (after raising the first's window), 3 when
//                      it found itself first
//   probe path <file>  writes its own program path (UTF-8) into file
//   probe desktop      makes a hidden window and ends 0 once it exists,
//                      which starts the prefix's desktop process
#include "win32/program.h"
#include "win32/single_instance.h"
#include "win32/text.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

int desktop()
{
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"TavioTestDesktop";
    RegisterClassW(&cls);
    const HWND window = CreateWindowExW(0, cls.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                        cls.hInstance, nullptr);
    return window ? 0 : 1;
}

} // namespace

int main()
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count < 2)
        return 2;
    const std::wstring mode = args[1];
    int code = 2;
    if (mode == L"claim") {
        code = platform::win32::claimSingleInstance() ? 3 : 0;
    } else if (mode == L"desktop") {
        code = desktop();
    } else if (mode == L"path" && count == 3) {
        const auto path = platform::win32::programPath();
        const std::string text = path ? platform::win32::utf8FromWide(path.value()).value_or("") : "";
        const HANDLE f = CreateFileW(args[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (f != INVALID_HANDLE_VALUE) {
            WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            CloseHandle(f);
            code = path && written == text.size() ? 0 : 1;
        }
    }
    LocalFree(args);
    return code;
}
