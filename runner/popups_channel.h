#pragma once
// The program's side of "tavio/popups" (filled in with the channel handler).
namespace runner {
class PopupsChannel {
public:
    virtual ~PopupsChannel() = default;
};
} // namespace runner
