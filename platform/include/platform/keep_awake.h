#pragma once
// Keeps the system and the display from going to sleep while the user wants
// the program always at hand. Turning it on twice or off twice is harmless;
// failures are written to the debug log and never stop the program.
namespace platform {

class KeepAwake {
public:
    virtual ~KeepAwake() = default;
    // true: keep the system and the display awake until setOn(false) or the
    // end of the process; false: lift that request.
    virtual void setOn(bool on) = 0;
};

// Does nothing: the fallback where the desktop offers no way to stay awake.
class NoKeepAwake final : public KeepAwake {
public:
    void setOn(bool) override {}
};

} // namespace platform
