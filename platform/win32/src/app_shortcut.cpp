#include "win32/app_shortcut.h"

#include "win32/process.h"
#include "win32/program.h"

#include <objbase.h>
#include <propidl.h>
#include <propsys.h>

#include <vector>

namespace platform::win32 {

namespace {

// Holds one interface reference and releases it when it ends.
template <class I>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef()
    {
        if (m_p)
            m_p->Release();
    }
    I* get() const { return m_p; }
    I** put() { return &m_p; }
    I* operator->() const { return m_p; }

private:
    I* m_p = nullptr;
};

Status failed(HRESULT hr, const char* step) { return Status::failure(static_cast<std::uint32_t>(hr), step); }

// Steps of the write, each ending it on a negative result. The references
// are declared so that they end in the order persist file, property store,
// shell link.
Status writeLink(const std::wstring& lnkPath, const std::wstring& target, const std::wstring& workingFolder,
                 const ShellLinkFactory& create)
{
    ComRef<IShellLinkW> link;
    HRESULT hr = create ? create(link.put()) : E_POINTER;
    if (FAILED(hr) || !link.get())
        return failed(FAILED(hr) ? hr : E_POINTER, "create shell link");
    ComRef<IPropertyStore> store;
    hr = link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(store.put()));
    if (FAILED(hr))
        return failed(hr, "shortcut property store");
    ComRef<IPersistFile> file;
    hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put()));
    if (FAILED(hr))
        return failed(hr, "shortcut persist file");

    if (FAILED(hr = link->SetPath(target.c_str())))
        return failed(hr, "shortcut target");
    if (FAILED(hr = link->SetWorkingDirectory(workingFolder.c_str())))
        return failed(hr, "shortcut working folder");

    // Both values point at data that outlives the calls; the store copies
    // them, so neither is cleared here.
    PROPVARIANT id;
    PropVariantInit(&id);
    id.vt = VT_LPWSTR;
    id.pwszVal = const_cast<LPWSTR>(kAppUserModelId);
    if (FAILED(hr = store->SetValue(kAppUserModelIdKey, id)))
        return failed(hr, "shortcut application id");
    CLSID activator = kToastActivatorClsid;
    PROPVARIANT clsid;
    PropVariantInit(&clsid);
    clsid.vt = VT_CLSID;
    clsid.puuid = &activator;
    if (FAILED(hr = store->SetValue(kToastActivatorKey, clsid)))
        return failed(hr, "shortcut activator");
    if (FAILED(hr = store->Commit()))
        return failed(hr, "shortcut properties");

    if (FAILED(hr = file->Save(lnkPath.c_str(), TRUE)))
        return failed(hr, "save shortcut");
    return {};
}

} // namespace

HRESULT createShellLink(IShellLinkW** link)
{
    return CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                            reinterpret_cast<void**>(link));
}

Status writeAppShortcut(const std::wstring& lnkPath, const std::wstring& target, const std::wstring& workingFolder,
                        const ShellLinkFactory& create)
{
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const Status status = writeLink(lnkPath, target, workingFolder, create);
    // Every successful initialisation is balanced, also S_FALSE (COM was
    // already set up on this thread): an unbalanced one would keep COM's
    // count for the thread raised for good. A thread already set up for
    // another model (RPC_E_CHANGED_MODE) was not initialised here.
    if (SUCCEEDED(init))
        CoUninitialize();
    return status;
}

std::wstring startMenuProgramsFolder()
{
    const std::optional<std::wstring> appData = environmentVariable(L"APPDATA");
    if (!appData || appData->empty())
        return {};
    std::wstring folder = *appData;
    if (folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    folder += L"Microsoft\\Windows\\Start Menu\\Programs";
    return folder;
}

std::wstring startMenuShortcutPath()
{
    const std::wstring folder = startMenuProgramsFolder();
    if (folder.empty())
        return {};
    return folder + L'\\' + kShortcutFileName;
}

std::wstring shellIconRefreshTool()
{
    const UINT size = GetSystemDirectoryW(nullptr, 0);
    if (size == 0)
        return {};
    std::wstring folder(size, L'\0');
    const UINT n = GetSystemDirectoryW(folder.data(), size);
    if (n == 0 || n >= size)
        return {};
    folder.resize(n);
    return folder + L"\\ie4uinit.exe";
}

void refreshShellIcons()
{
    const std::wstring tool = shellIconRefreshTool();
    if (tool.empty())
        return;
    // Only started: the shortcut is in place whatever the tool does.
    (void)Process::start(tool, {L"-show"});
}

} // namespace platform::win32
