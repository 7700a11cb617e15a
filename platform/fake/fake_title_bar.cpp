/*
 * Logs each title bar call as text, then refuses or accepts it by that call's own switch. Refused
 * calls are logged too, and no colour is kept outside the log.
 */
#include "platform/fake_title_bar.h"

namespace platform {
namespace {

// Pads to eight lowercase digits, so 0xFF is logged as 0x000000ff.
QString hex(std::uint32_t v) { return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0')); }

} // namespace

Status FakeTitleBar::setDarkMode(bool dark)
{
    calls << QStringLiteral("dark %1").arg(dark ? 1 : 0);
    return failDark ? Status::failure(QStringLiteral("dark mode refused")) : Status();
}

Status FakeTitleBar::setCaptionColor(std::uint32_t colorRef)
{
    calls << QStringLiteral("caption ") + hex(colorRef);
    return failCaption ? Status::failure(QStringLiteral("caption colour refused")) : Status();
}

Status FakeTitleBar::setCaptionTextColor(std::uint32_t colorRef)
{
    calls << QStringLiteral("text ") + hex(colorRef);
    return failText ? Status::failure(QStringLiteral("caption text colour refused")) : Status();
}

} // namespace platform
