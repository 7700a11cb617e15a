#pragma once
// The program's icon in the desktop's notification area: its image, its
// tooltip, its context menu, and what the user does with it. The tray only
// reports; the application decides what a click means.
#include "platform/status.h"

#include <QString>

#include <vector>

namespace platform {

struct TrayMenuItem {
    QString key;
    QString type = QStringLiteral("normal"); // "normal" or "separator"
    QString label;
    bool enabled = true;

    friend bool operator==(const TrayMenuItem&, const TrayMenuItem&) = default;
};

enum class TrayButton { Left, Right, Middle };

class TrayListener {
public:
    virtual ~TrayListener() = default;
    virtual void onTrayButton(TrayButton button, bool pressed) = 0;
    // id: the item's position in the menu last set.
    virtual void onTrayMenuItem(int id) = 0;
};

class Tray {
public:
    virtual ~Tray() = default;

    // Whether the desktop shows a notification area at all. Without one, an
    // icon is never seen, so nothing may rely on it to bring the window back.
    virtual bool isAvailable() const = 0;
    virtual void setListener(TrayListener* listener) = 0;

    // An image of the application's assets ("assets/icon/tray.ico"); shows the
    // icon when it is not shown yet.
    virtual Status setImage(const QString& assetPath) = 0;
    // Plain text.
    virtual Status setToolTip(const QString& text) = 0;
    virtual Status setMenu(const std::vector<TrayMenuItem>& items) = 0;
    virtual Status popUpMenu() = 0;
    // Takes the icon off the notification area.
    virtual Status remove() = 0;
};

} // namespace platform
