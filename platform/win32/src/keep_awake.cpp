/*
 * Maps the on/off wish to one call of a replaceable state setter, clearing the thread's error code
 * first so a failure reports no stale one.
 */
#include "win32/keep_awake.h"

namespace platform::win32 {

KeepAwake::KeepAwake() : m_setState([](EXECUTION_STATE state) { return SetThreadExecutionState(state); }) {}

KeepAwake::KeepAwake(SetState setState) : m_setState(std::move(setState)) {}

Status KeepAwake::setOn(bool on)
{
    SetLastError(ERROR_SUCCESS);
    if (m_setState(on ? kKeepAwakeOn : kKeepAwakeOff) == 0)
        return Status::failure(GetLastError(), on ? "keep awake on" : "keep awake off");
    return {};
}

} // namespace platform::win32
