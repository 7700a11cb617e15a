#pragma once
// Keeps the system and the display from sleeping while the user wants the
// program always at hand (SetThreadExecutionState on the calling thread,
// which must be the window thread: the state lasts until the next call or
// the end of the process). Setting the same state again is harmless.
#include "win32/status.h"

#include <windows.h>

#include <functional>

namespace platform::win32 {

// ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED, and ES_CONTINUOUS alone.
inline constexpr EXECUTION_STATE kKeepAwakeOn = 0x80000003;
inline constexpr EXECUTION_STATE kKeepAwakeOff = 0x80000000;

class KeepAwake {
public:
    // SetThreadExecutionState's shape: the previous state, 0 on failure.
    using SetState = std::function<EXECUTION_STATE(EXECUTION_STATE)>;

    KeepAwake();
    explicit KeepAwake(SetState setState);

    Status setOn(bool on);

private:
    SetState m_setState;
};

} // namespace platform::win32
