/*
 * Imitates a tray icon whose operations can be made to fail by name. State and counters change
 * only on success, while presses, releases and menu choices go straight to the listener, if there
 * is one.
 */
#include "platform/fake_tray.h"

namespace platform {

Status FakeTray::check(const QString& name) const
{
    // With "menu" in the set, setMenu() fails and the previous menu stays.
    if (failing.contains(name))
        return Status::failure(QStringLiteral("tray %1 failed").arg(name));
    return {};
}

Status FakeTray::setImage(const QString& assetPath)
{
    Status s = check(QStringLiteral("image"));
    if (s) {
        image = assetPath;
        // Setting an image is also what makes the icon appear.
        shown = true;
        ++imageSets;
    }
    return s;
}

Status FakeTray::setToolTip(const QString& text)
{
    Status s = check(QStringLiteral("tooltip"));
    if (s) {
        toolTip = text;
        ++toolTipSets;
    }
    return s;
}

Status FakeTray::setMenu(const std::vector<TrayMenuItem>& items)
{
    Status s = check(QStringLiteral("menu"));
    if (s) {
        menu = items;
        ++menuSets;
    }
    return s;
}

Status FakeTray::popUpMenu()
{
    Status s = check(QStringLiteral("popup"));
    if (s)
        ++menuPopUps;
    return s;
}

Status FakeTray::remove()
{
    Status s = check(QStringLiteral("remove"));
    // Only visibility is reset; image, tooltip and menu remain readable.
    if (s)
        shown = false;
    return s;
}

void FakeTray::press(TrayButton button)
{
    if (m_listener)
        m_listener->onTrayButton(button, true);
}

void FakeTray::release(TrayButton button)
{
    if (m_listener)
        m_listener->onTrayButton(button, false);
}

void FakeTray::choose(int id)
{
    // The id is passed on without checking that the menu contains it.
    if (m_listener)
        m_listener->onTrayMenuItem(id);
}

} // namespace platform
