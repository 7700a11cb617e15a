/*
 * Keeps the latest state and logs every request, repeats included.
 */
#include "platform/fake_keep_awake.h"

namespace platform {

void FakeKeepAwake::setOn(bool on)
{
    m_on = on;
    m_requests.push_back(on);
}

} // namespace platform
