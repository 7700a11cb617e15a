#pragma once
// Title-bar colours for tests: every request recorded, each kind can fail.
#include "platform/title_bar.h"

#include <QStringList>

namespace platform {

class FakeTitleBar final : public TitleBar {
public:
    Status setDarkMode(bool dark) override;
    Status setCaptionColor(std::uint32_t colorRef) override;
    Status setCaptionTextColor(std::uint32_t colorRef) override;

    // "dark 1", "caption 0x00bbggrr", "text 0x00bbggrr", in order (failed ones too).
    QStringList calls;
    bool failDark = false;
    bool failCaption = false;
    bool failText = false;
};

} // namespace platform
