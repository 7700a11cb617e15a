#include "platform/desktop_open.h"

namespace platform {
namespace {

DesktopOpen* g_installed = nullptr;

} // namespace

DesktopOpen& DesktopOpen::current()
{
    static NoDesktopOpen none;
    return g_installed ? *g_installed : none;
}

void DesktopOpen::install(DesktopOpen* open) { g_installed = open; }

} // namespace platform
