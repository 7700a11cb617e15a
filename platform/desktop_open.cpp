/*
 * Keeps an unowned, process-wide pointer to the installed opener and falls back to one that
 * refuses everything.
 */
#include "platform/desktop_open.h"

namespace platform {
namespace {

DesktopOpen* g_installedOpen = nullptr;

} // namespace

DesktopOpen& DesktopOpen::current()
{
    static NoDesktopOpen none;
    return g_installedOpen ? *g_installedOpen : none;
}

void DesktopOpen::install(DesktopOpen* open) { g_installedOpen = open; }

} // namespace platform
