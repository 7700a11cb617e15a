/*
 * Records the title-bar settings as properties on the main window. Each setter writes there first
 * and keeps its own copy only on success, so a call made before the window exists changes nothing.
 */
#include "recorded_title_bar.h"

#include "widget_window_control.h"

#include <QVariant>
#include <QWidget>

namespace platform {
namespace {

Status record(const char* property, const QVariant& value)
{
    QWidget* w = findMainWindow();
    if (!w)
        return Status::failure(QStringLiteral("no main window"));
    // The result is ignored because setProperty returns false for dynamic properties even when it
    // stores them.
    w->setProperty(property, value);
    return {};
}

} // namespace

Status RecordedTitleBar::setDarkMode(bool dark)
{
    Status s = record(kDarkTitleBarProperty, dark);
    if (s)
        m_dark = dark;
    return s;
}

Status RecordedTitleBar::setCaptionColor(std::uint32_t colorRef)
{
    Status s = record(kCaptionColorProperty, uint(colorRef));
    if (s)
        m_caption = colorRef;
    return s;
}

Status RecordedTitleBar::setCaptionTextColor(std::uint32_t colorRef)
{
    Status s = record(kCaptionTextColorProperty, uint(colorRef));
    if (s)
        m_text = colorRef;
    return s;
}

} // namespace platform
