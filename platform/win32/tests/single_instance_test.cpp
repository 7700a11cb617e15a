/*
 * Checks that a second start raises the first one's window and ends, using real processes and
 * windows. The test process plays the first instance: it holds the InstanceLock and owns a
 * MainWindow, while startAgain runs the probe as the second and returns its exit code. The probe
 * ends with 0 when it found another instance and 3 when it was first itself. The last tests look
 * at how the main window is found and who receives the title bar colours.
 */
#include "support.h"

#include "win32/main_window.h"
#include "win32/process.h"
#include "win32/single_instance.h"
#include "win32/title_bar.h"

#include <gtest/gtest.h>

using namespace platform::win32;

namespace {

// The first instance's main window, made hidden as the program makes it.
class MainWindow {
public:
    // The title can be changed to make a window of the same class that is not the main one.
    // Without WS_VISIBLE in the style the window starts hidden.
    explicit MainWindow(const wchar_t* title = kMainWindowTitle)
    {
        WNDCLASSW cls{};
        cls.lpfnWndProc = DefWindowProcW;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = kMainWindowClass;
        cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&cls);
        m_window = CreateWindowExW(0, kMainWindowClass, title, WS_OVERLAPPEDWINDOW, 10, 10, 400, 300, nullptr,
                                   nullptr, cls.hInstance, nullptr);
        EXPECT_NE(m_window, nullptr) << "no window: " << GetLastError();
    }
    ~MainWindow()
    {
        // The window must go before its class, since a class with open windows cannot be
        // unregistered. Unregistering lets the next MainWindow register the name again.
        if (m_window)
            DestroyWindow(m_window);
        UnregisterClassW(kMainWindowClass, GetModuleHandleW(nullptr));
    }
    HWND get() const { return m_window; }

private:
    HWND m_window = nullptr;
};

// Runs the probe as a second start while this thread answers its window's
// messages, as the first instance's window thread does.
std::optional<DWORD> startAgain()
{
    Result<Process> probe = Process::start(win32test::probeProgram(), {L"claim"});
    if (!probe) {
        ADD_FAILURE() << probe.status().message();
        return std::nullopt;
    }
    const HANDLE process = probe.value().handle();
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (GetTickCount64() < deadline) {
        // Returns WAIT_OBJECT_0 when the probe has ended and WAIT_OBJECT_0 + 1 when messages are
        // waiting. The 100 ms limit lets the loop look at the deadline even if neither happens.
        const DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0)
            break;
        MSG msg;
        // The queue is emptied completely, because the wait above wakes only for new messages and
        // not for those already seen. PeekMessageW also delivers messages sent from other
        // processes, without which the probe could hang on a call to this window.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The probe has ended or the time is up, so there is nothing more to wait for.
    const std::optional<DWORD> code = probe.value().wait(0);
    // Messages the raise posted after it was sent.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    return code;
}

} // namespace

TEST(SingleInstance, ASecondStartRaisesTheFirstsHiddenWindowAndEndsWithZero)
{
    // The lock lives to the end of the test, so the probe finds the name taken for as long as it
    // runs.
    const InstanceLock lock = InstanceLock::claim();
    ASSERT_TRUE(lock.held());
    ASSERT_FALSE(lock.second());
    MainWindow window;
    // Makes sure that it is the probe that shows the window, and not its creation.
    ASSERT_FALSE(IsWindowVisible(window.get()));

    EXPECT_EQ(startAgain(), 0u);
    EXPECT_TRUE(IsWindowVisible(window.get()));
    EXPECT_FALSE(IsIconic(window.get()));
    EXPECT_EQ(GetForegroundWindow(), window.get());
}

TEST(SingleInstance, AMinimisedWindowIsRestoredToItsPlacement)
{
    const InstanceLock lock = InstanceLock::claim();
    const struct {
        const char* name;
        int before;
        bool zoomedAfter;
    } cases[] = {
        {"normal", SW_SHOWNORMAL, false},
        {"maximised", SW_SHOWMAXIMIZED, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow window;
        // Shown in its first state before it is minimised, so that Windows remembers that state as
        // the one to restore; a maximised window must come back maximised, not at normal size.
        ShowWindow(window.get(), c.before);
        ShowWindow(window.get(), SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(window.get()));

        EXPECT_EQ(startAgain(), 0u);
        EXPECT_FALSE(IsIconic(window.get()));
        EXPECT_TRUE(IsWindowVisible(window.get()));
        EXPECT_EQ(static_cast<bool>(IsZoomed(window.get())), c.zoomedAfter);
    }
}

TEST(SingleInstance, ASecondStartWithoutAWindowStillEnds)
{
    const InstanceLock lock = InstanceLock::claim();
    // Rules out a leftover window from another test, which would turn this into the ordinary case.
    ASSERT_EQ(findMainWindow(), nullptr);
    EXPECT_EQ(startAgain(), 0u);
}

TEST(SingleInstance, TheFirstStartGoesOnAndReleasesTheNameWhenItEnds)
{
    // The probe finds itself first and ends with 3; after that the name is free again.
    EXPECT_EQ(startAgain(), 3u);
    // An engaged optional means this process is the first and goes on; a second start gets an
    // empty one, which the probe turns into 0.
    std::optional<InstanceLock> lock = claimSingleInstance();
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->held());
    EXPECT_EQ(startAgain(), 0u);
}

TEST(SingleInstance, WithoutAMutexTheProgramGoesOnAsTheFirst)
{
    // A name in a namespace that does not exist cannot be created.
    const wchar_t* broken = L"NoSuchNamespace\\Tavio.App.SingleInstance";
    const InstanceLock lock = InstanceLock::claim(broken);
    // Neither held nor second: a failed claim must not be taken for another running instance, or
    // the program would never start.
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(lock.second());
    EXPECT_TRUE(claimSingleInstance(broken).has_value());
}

TEST(MainWindow, FoundByItsClassAndTitle)
{
    EXPECT_EQ(findMainWindow(), nullptr);
    {
        // Same class, different title: the class alone must not be enough for a match.
        MainWindow other(L"Tavio \u2013 a pop-up");
        EXPECT_EQ(findMainWindow(), nullptr);
    }
    MainWindow window;
    EXPECT_EQ(findMainWindow(), window.get());
}

TEST(MainWindow, TitleBarColoursGoToTheMainWindowOnly)
{
    std::vector<HWND> windows;
    const SetWindowAttribute record = [&](HWND window, DWORD, const void*, DWORD) -> HRESULT {
        windows.push_back(window);
        return S_OK;
    };
    // Without a main window no attribute may be set at all, not even on some other window.
    applyTitleBar(true, 0xFF000000, 0xFFFFFFFF, record, {});
    EXPECT_TRUE(windows.empty());

    MainWindow window;
    applyTitleBar(true, 0xFF000000, 0xFFFFFFFF, record, {});
    // Three attributes are set in one call, and each goes to the same window.
    EXPECT_EQ(windows, std::vector<HWND>(3, window.get()));
}
