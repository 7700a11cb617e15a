#pragma once
// Title-bar colours on this desktop: the window manager draws the frame and
// takes no colours from the program, so the colours asked for are recorded
// on the main window (as the properties below) for whatever draws or checks
// them, and kept here.
#include "platform/title_bar.h"

#include <optional>

namespace platform {

inline constexpr const char* kDarkTitleBarProperty = "tavio_title_bar_dark";
inline constexpr const char* kCaptionColorProperty = "tavio_caption_color";
inline constexpr const char* kCaptionTextColorProperty = "tavio_caption_text_color";

class RecordedTitleBar final : public TitleBar {
public:
    Status setDarkMode(bool dark) override;
    Status setCaptionColor(std::uint32_t colorRef) override;
    Status setCaptionTextColor(std::uint32_t colorRef) override;

    std::optional<bool> dark() const { return m_dark; }
    std::optional<std::uint32_t> captionColor() const { return m_caption; }
    std::optional<std::uint32_t> captionTextColor() const { return m_text; }

private:
    std::optional<bool> m_dark;
    std::optional<std::uint32_t> m_caption;
    std::optional<std::uint32_t> m_text;
};

} // namespace platform
