#pragma once
// Records every keep-awake request, for tests.
#include "platform/keep_awake.h"

#include <vector>

namespace platform {

class FakeKeepAwake final : public KeepAwake {
public:
    void setOn(bool on) override;

    bool isOn() const { return m_on; }
    // Every request in order, repeated ones included.
    const std::vector<bool>& requests() const { return m_requests; }

private:
    bool m_on = false;
    std::vector<bool> m_requests;
};

} // namespace platform
