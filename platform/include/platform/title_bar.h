#pragma once
// The main window's title bar follows the application's theme: a dark or
// light frame, and the caption and caption-text colours. Colours are colour
// references 0x00BBGGRR (red in the low byte), as the desktop takes them.
#include "platform/status.h"

#include <cstdint>

namespace platform {

class TitleBar {
public:
    virtual ~TitleBar() = default;
    virtual Status setDarkMode(bool dark) = 0;
    virtual Status setCaptionColor(std::uint32_t colorRef) = 0;
    virtual Status setCaptionTextColor(std::uint32_t colorRef) = 0;
};

} // namespace platform
