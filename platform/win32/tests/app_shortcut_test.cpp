/*
 * Tests writing the Start menu shortcut, first against fake COM objects and then through the
 * system's own shell link. The fakes share one Script, which logs each call in order, keeps the
 * values passed in, counts open references and can make one named step fail. Code that touches COM
 * runs on a fresh thread, so no test inherits another's COM state. The later tests write real
 * files into a temporary folder, read them back with readLink, and check how the paths follow from
 * APPDATA.
 */
#include "support.h"

#include "win32/app_shortcut.h"
#include "win32/startup_entries.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <propidl.h>
#include <propsys.h>

#include <memory>
#include <thread>

using namespace platform::win32;

namespace {

// What the fake shell link saw, in order, and which step fails.
struct Script {
    std::vector<std::string> calls;
    // Compared by exact name, so it has to match the text passed to step, such as "set 5".
    std::string failAt; // the step answering kInjected
    std::wstring path, folder, savedTo;
    BOOL remember = FALSE;
    std::wstring appId;
    std::optional<GUID> activator;
    VARTYPE appIdType = VT_EMPTY, activatorType = VT_EMPTY;
    // AddRef raises it and Release lowers it, so 0 at the end means that nothing leaked.
    int alive = 0; // references not released yet, over all three objects
};

constexpr HRESULT kInjected = static_cast<HRESULT>(0x80070057); // E_INVALIDARG

// One COM object per interface, so the order of their releases shows.
template <class Interface>
class Counted : public Interface {
public:
    Counted(std::shared_ptr<Script> script, std::string name) : m_script(std::move(script)), m_name(std::move(name)) {}
    virtual ~Counted() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        ++m_script->alive;
        return ++m_refs;
    }
    // The release is logged before the delete, because m_name dies with the object. The script
    // outlives it through the test's own shared pointer.
    ULONG STDMETHODCALLTYPE Release() override
    {
        --m_script->alive;
        const ULONG left = --m_refs;
        if (left == 0) {
            m_script->calls.push_back("release " + m_name);
            delete this;
        }
        return left;
    }

protected:
    // The name is logged before the failure check, so a failing step still appears in calls as the
    // last one tried.
    HRESULT step(const std::string& name)
    {
        m_script->calls.push_back(name);
        return m_script->failAt == name ? kInjected : S_OK;
    }
    std::shared_ptr<Script> m_script;

private:
    std::string m_name;
    // Starts at 0, not 1: whoever creates a fake has to call AddRef before handing it out, which
    // also keeps alive correct.
    ULONG m_refs = 0;
};

class FakeStore final : public Counted<IPropertyStore> {
public:
    using Counted::Counted;
    HRESULT STDMETHODCALLTYPE GetCount(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY, PROPVARIANT*) override { return E_NOTIMPL; }
    // Keeps the variant type apart from the value, so a property written with the wrong type shows
    // up as such in the test.
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override
    {
        const bool inSet = IsEqualGUID(key.fmtid, kAppUserModelPropertySet);
        if (inSet && key.pid == 5) {
            m_script->appIdType = value.vt;
            // The string member of the union is valid for this type alone; reading it for another
            // would follow a stray pointer.
            if (value.vt == VT_LPWSTR)
                m_script->appId = value.pwszVal;
            return step("set 5");
        }
        if (inSet && key.pid == 26) {
            m_script->activatorType = value.vt;
            if (value.vt == VT_CLSID)
                m_script->activator = *value.puuid;
            return step("set 26");
        }
        // A property outside the two expected ones is logged too, and so breaks the exact call
        // list in the first test.
        return step("set other");
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return step("commit"); }
};

class FakeFile final : public Counted<IPersistFile> {
public:
    using Counted::Counted;
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR file, BOOL remember) override
    {
        m_script->savedTo = file;
        m_script->remember = remember;
        return step("save");
    }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }
};

class FakeLink final : public Counted<IShellLinkW> {
public:
    using Counted::Counted;
    // Hands out a separate object for each interface, not another view of this one, so each has
    // its own count and its own release entry.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (IsEqualIID(iid, IID_IPropertyStore))
            return handOut<FakeStore, IPropertyStore>("query store", "store", out);
        if (IsEqualIID(iid, IID_IPersistFile))
            return handOut<FakeFile, IPersistFile>("query file", "file", out);
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetPath(LPWSTR, int, WIN32_FIND_DATAW*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE*) override { return E_NOTIMPL; }
    // The setters without a field in the script still log their step, so an unexpected call
    // changes the recorded order and fails the test.
    HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE) override { return step("set id list"); }
    HRESULT STDMETHODCALLTYPE GetDescription(LPWSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR) override { return step("set description"); }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPWSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCWSTR folder) override
    {
        m_script->folder = folder;
        return step("set folder");
    }
    HRESULT STDMETHODCALLTYPE GetArguments(LPWSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCWSTR) override { return step("set arguments"); }
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD) override { return step("set hotkey"); }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int) override { return step("set show"); }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPWSTR, int, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCWSTR, int) override { return step("set icon"); }
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCWSTR, DWORD) override { return step("set relative path"); }
    HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR path) override
    {
        m_script->path = path;
        return step("set path");
    }

private:
    // On an injected failure the out pointer stays null, as QueryInterface cleared it beforehand.
    // On success the cast to Interface matters, because the caller gets the address back through a
    // void pointer.
    template <class Fake, class Interface>
    HRESULT handOut(const char* stepName, const char* name, void** out)
    {
        if (step(stepName) != S_OK)
            return kInjected;
        auto* fake = new Fake(m_script, name);
        fake->AddRef();
        *out = static_cast<Interface*>(fake);
        return S_OK;
    }
};

// The lambda holds its own share of the script, so the factory stays usable for as long as it is
// kept.
ShellLinkFactory fakeFactory(const std::shared_ptr<Script>& script)
{
    return [script](IShellLinkW** link) -> HRESULT {
        script->calls.push_back("create");
        // "create" is already logged here, as with step, so a failed creation still counts as
        // tried.
        if (script->failAt == "create")
            return kInjected;
        auto* fake = new FakeLink(script, "link");
        fake->AddRef();
        *link = fake;
        return S_OK;
    };
}

const std::wstring kLnk = L"C:\\users\\u\\Start Menu\\Programs\\Tavio.lnk";
// The accented letters would expose a lossy narrowing of the path on its way to the link.
const std::wstring kTarget = L"C:\\Program Files\\Tavio \u00E9t\u00E9\\Tavio.exe";
const std::wstring kFolder = L"C:\\Program Files\\Tavio \u00E9t\u00E9";

// Runs f on a thread of its own, where COM starts uninitialised.
template <class F>
void onFreshThread(F f)
{
    // Joining at once keeps the caller's locals alive while f uses them by reference, and makes
    // its results ready on return.
    std::thread(f).join();
}

// The results start as E_FAIL, so a step that was not reached reads as failed and not as an empty
// success.
struct LinkRead {
    HRESULT loaded = E_FAIL;
    std::wstring path, folder;
    HRESULT appIdRead = E_FAIL, activatorRead = E_FAIL;
    std::wstring appId;
    std::optional<GUID> activator;
};

// Reads a shortcut back through the system's shell link.
LinkRead readLink(const std::wstring& lnk)
{
    LinkRead read;
    onFreshThread([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IShellLinkW* link = nullptr;
        if (SUCCEEDED(createShellLink(&link))) {
            // Both start as null, so a refused interface can be told from a granted one below.
            IPersistFile* file = nullptr;
            IPropertyStore* store = nullptr;
            link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
            link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store));
            // The assignment sits last in the condition: if either interface is missing, Load is
            // not called and loaded keeps E_FAIL.
            if (file && store && SUCCEEDED(read.loaded = file->Load(lnk.c_str(), STGM_READ))) {
                wchar_t buffer[1024] = {};
                // The raw path is the one stored in the link, with environment variables left
                // unexpanded.
                if (SUCCEEDED(link->GetPath(buffer, 1024, nullptr, SLGP_RAWPATH)))
                    read.path = buffer;
                if (SUCCEEDED(link->GetWorkingDirectory(buffer, 1024)))
                    read.folder = buffer;
                PROPVARIANT value;
                PropVariantInit(&value);
                // The result is kept apart from the value, so a test can tell a system that cannot
                // read properties from one that read a wrong value.
                if (SUCCEEDED(read.appIdRead = store->GetValue(kAppUserModelIdKey, &value)) && value.vt == VT_LPWSTR)
                    read.appId = value.pwszVal;
                // Frees the string, which has been copied by now, and resets the variant to empty
                // for the next read.
                PropVariantClear(&value);
                if (SUCCEEDED(read.activatorRead = store->GetValue(kToastActivatorKey, &value)) && value.vt == VT_CLSID)
                    read.activator = *value.puuid;
                PropVariantClear(&value);
            }
            // The interfaces have to go before CoUninitialize, which ends COM on this thread.
            if (store)
                store->Release();
            if (file)
                file->Release();
            link->Release();
        }
        CoUninitialize();
    });
    return read;
}

} // namespace

// Pins the whole sequence. The properties are committed before the save, or the file would be
// written without them, and the three objects are released in the reverse order of their creation.
TEST(AppShortcut, SetsPathFolderAndBothIdentityPropertiesThenSaves)
{
    auto script = std::make_shared<Script>();
    Status written;
    onFreshThread([&] { written = writeAppShortcut(kLnk, kTarget, kFolder, fakeFactory(script)); });

    ASSERT_TRUE(written.ok()) << written.message();
    EXPECT_EQ(script->calls, (std::vector<std::string>{"create", "query store", "query file", "set path", "set folder",
                                                       "set 5", "set 26", "commit", "save", "release file",
                                                       "release store", "release link"}));
    EXPECT_EQ(script->path, kTarget);
    EXPECT_EQ(script->folder, kFolder);
    EXPECT_EQ(script->appIdType, VT_LPWSTR);
    EXPECT_EQ(script->appId, L"Tavio.App");
    EXPECT_EQ(script->activatorType, VT_CLSID);
    ASSERT_TRUE(script->activator);
    EXPECT_TRUE(IsEqualGUID(*script->activator, kToastActivatorClsid));
    EXPECT_EQ(script->savedTo, kLnk);
    EXPECT_EQ(script->remember, TRUE);
    // The three release entries show that each object was destroyed; this shows that the
    // references balance as well.
    EXPECT_EQ(script->alive, 0);
}

// Fails each step in turn and expects the write to stop there, pass the error code on unchanged
// and still release what it had acquired.
TEST(AppShortcut, TheFirstFailingStepEndsItAndEverythingIsReleased)
{
    const std::vector<std::string> steps = {"create", "query store", "query file", "set path", "set folder",
                                            "set 5",  "set 26",      "commit",     "save"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i]);
        auto script = std::make_shared<Script>();
        script->failAt = steps[i];
        Status written;
        // The write goes through the same fakes as in the successful case; the script's failAt is
        // the sole difference.
        onFreshThread([&] { written = writeAppShortcut(kLnk, kTarget, kFolder, fakeFactory(script)); });

        EXPECT_FALSE(written.ok());
        EXPECT_EQ(written.code(), static_cast<std::uint32_t>(kInjected));
        std::vector<std::string> tried(script->calls.begin(), script->calls.end());
        // Which objects need releasing depends on how far the write got, so those entries are
        // dropped before comparing.
        std::erase_if(tried, [](const std::string& c) { return c.rfind("release ", 0) == 0; });
        // The failing step itself counts as tried, hence the + 1: for "set path", i is 3 and the
        // first four names are expected.
        EXPECT_EQ(tried, std::vector<std::string>(steps.begin(), steps.begin() + static_cast<long>(i) + 1));
        EXPECT_EQ(script->alive, 0);
    }
}

// Uses the result of CoInitializeEx as a probe: S_OK means COM was not set up on the thread,
// S_FALSE that it already was in the same model.
TEST(AppShortcut, ComIsLeftAsTheThreadHadIt)
{
    auto script = std::make_shared<Script>();
    // An ASSERT that fails in here leaves the lambda alone, not the test, so the thread still ends
    // and is joined.
    onFreshThread([&] {
        // Not set up before: not set up after.
        EXPECT_TRUE(writeAppShortcut(kLnk, kTarget, kFolder, fakeFactory(script)).ok());
        const HRESULT fresh = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Had the write left COM set up, this would be S_FALSE or RPC_E_CHANGED_MODE, depending on
        // the model.
        EXPECT_EQ(fresh, S_OK);
        CoUninitialize();

        // Set up by the caller (the window thread is): balanced, so the
        // caller's own CoUninitialize ends COM on the thread.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        EXPECT_TRUE(writeAppShortcut(kLnk, kTarget, kFolder, fakeFactory(script)).ok());
        CoUninitialize();
        const HRESULT after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // S_OK proves that the write added no initialisation that the caller's single
        // CoUninitialize failed to undo.
        EXPECT_EQ(after, S_OK);
        CoUninitialize();

        // A thread of the other model keeps it, and the write still works.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_TRUE(writeAppShortcut(kLnk, kTarget, kFolder, fakeFactory(script)).ok());
        // S_FALSE shows that the caller's initialisation survived; one CoUninitialize too many in
        // the write would give S_OK here.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        // S_FALSE counts as a successful initialisation too, so two calls are needed to balance
        // the two above.
        CoUninitialize();
        CoUninitialize();
    });
}

// Passes no factory, so the default one is used, and checks the saved file instead of the calls
// made.
TEST(AppShortcut, WrittenAndReadBackThroughTheSystemShellLink)
{
    win32test::TempFolder temp;
    const std::wstring lnk = temp.file(L"Tavio.lnk");
    const std::wstring target = temp.file(L"Tavio \u00E9t\u00E9\\Tavio.exe");
    Status written;
    onFreshThread([&] { written = writeAppShortcut(lnk, target, temp.file(L"Tavio \u00E9t\u00E9")); });
    ASSERT_TRUE(written.ok()) << written.message();

    const LinkRead read = readLink(lnk);
    // Stops here if the file did not load, since the strings below would then just be the empty
    // defaults.
    ASSERT_EQ(read.loaded, S_OK);
    EXPECT_EQ(read.path, target);
    EXPECT_EQ(read.folder, temp.file(L"Tavio \u00E9t\u00E9"));
    // Wine keeps a shell link's properties in memory only and cannot read
    // them back (E_NOTIMPL); the values written are checked above through a
    // fake shell link. Where the system reads them, they must be ours.
    if (read.appIdRead != E_NOTIMPL) {
        EXPECT_EQ(read.appId, L"Tavio.App");
        ASSERT_TRUE(read.activator);
        EXPECT_TRUE(IsEqualGUID(*read.activator, kToastActivatorClsid));
    }
}

// The second write has to replace both path and folder; a leftover from the first would show in
// the comparison below.
TEST(AppShortcut, WrittenAgainOverAnOlderOne)
{
    win32test::TempFolder temp;
    const std::wstring lnk = temp.file(L"Tavio.lnk");
    onFreshThread([&] {
        ASSERT_TRUE(writeAppShortcut(lnk, L"C:\\Old Place\\Tavio.exe", L"C:\\Old Place").ok());
        ASSERT_TRUE(writeAppShortcut(lnk, temp.file(L"Tavio.exe"), temp.path()).ok());
    });
    const LinkRead read = readLink(lnk);
    EXPECT_EQ(read.path, temp.file(L"Tavio.exe"));
    EXPECT_EQ(read.folder, temp.path());
}

// Covers APPDATA without a trailing backslash, with one, and absent. The first two must join with
// a single separator, and the last must give an empty path.
TEST(AppShortcut, StartMenuFolderFromAppData)
{
    {
        win32test::ScopedEnvironment appData(L"APPDATA", L"C:\\users\\u\\AppData\\Roaming");
        EXPECT_EQ(startMenuShortcutPath(),
                  L"C:\\users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Tavio.lnk");
    }
    {
        win32test::ScopedEnvironment appData(L"APPDATA", L"C:\\users\\u\\AppData\\Roaming\\");
        EXPECT_EQ(startMenuProgramsFolder(), L"C:\\users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs");
    }
    win32test::ScopedEnvironment appData(L"APPDATA", nullptr);
    EXPECT_EQ(startMenuShortcutPath(), L"");
    // The false says that this is no store package. With true, writeShortcut would fail before it
    // looked at the folder, and the last check would prove nothing.
    StartupEntries entries(L"C:\\Tavio\\Tavio.exe", false);
    EXPECT_EQ(entries.shortcutPath(), "");
    EXPECT_FALSE(entries.writeShortcut().ok());
}

// Runs the route from StartupEntries to the file: the path comes from APPDATA, the working folder
// from the program's own path.
TEST(AppShortcut, TheEntriesWriteTheShortcutToTheProgramInItsFolder)
{
    win32test::TempFolder temp;
    win32test::ScopedEnvironment appData(L"APPDATA", temp.path().c_str());
    // Parents come before their children, so each folder has a place to be made in.
    for (const wchar_t* part : {L"\\Microsoft", L"\\Microsoft\\Windows", L"\\Microsoft\\Windows\\Start Menu",
                                L"\\Microsoft\\Windows\\Start Menu\\Programs"})
        win32test::makeFolder(temp.path() + part);
    // Wine reads a link's path back through the ANSI code page, so the
    // letters here are ones it holds.
    win32test::makeFolder(temp.file(L"Tavio H\u00F4tel"));
    const std::wstring program = temp.file(L"Tavio H\u00F4tel\\Tavio.exe");
    win32test::writeFile(program, "MZ");
    StartupEntries entries(program, false);

    Status written;
    onFreshThread([&] { written = entries.writeShortcut(); });
    ASSERT_TRUE(written.ok()) << written.message();
    EXPECT_EQ(entries.shortcutPath(),
              win32test::utf8(temp.path() + L"\\Microsoft\\Windows\\Start Menu\\Programs\\Tavio.lnk"));
    // shortcutPath gives UTF-8, so it is widened again before the link is loaded.
    const LinkRead read = readLink(win32test::wide(entries.shortcutPath()));
    EXPECT_EQ(read.path, program);
    EXPECT_EQ(read.folder, temp.file(L"Tavio H\u00F4tel"));
}

// A full path keeps the program search order from picking a tool of the same name elsewhere.
TEST(AppShortcut, TheIconRefreshToolIsNamedByItsSystemPath)
{
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(n, 0u);
    // The returned length leaves out the terminator, so n characters are exactly the folder.
    EXPECT_EQ(shellIconRefreshTool(), std::wstring(system, n) + L"\\ie4uinit.exe");
}
