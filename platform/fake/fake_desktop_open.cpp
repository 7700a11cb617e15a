/*
 * Logs each request and returns the preset answer; clear() empties both logs but keeps that
 * answer.
 */
#include "platform/fake_desktop_open.h"

namespace platform {

bool FakeDesktopOpen::openUrl(const QUrl& url)
{
    m_opened.append(url);
    return m_accepts;
}

bool FakeDesktopOpen::revealFile(const QString& path)
{
    m_revealed.append(path);
    return m_accepts;
}

void FakeDesktopOpen::clear()
{
    m_opened.clear();
    m_revealed.clear();
}

} // namespace platform
