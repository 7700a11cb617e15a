#pragma once
// The notification-area icon through QSystemTrayIcon. Its context menu is a
// QMenu given to the icon, so desktops that show the menu themselves (a
// status-notifier host) have it too; popUpMenu() opens it at the pointer.
#include "platform/tray.h"

#include <QObject>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace platform {

class QtTray final : public QObject, public Tray {
    Q_OBJECT
public:
    // assetsRoot: the folder that holds "assets/...".
    explicit QtTray(QString assetsRoot, QObject* parent = nullptr);
    ~QtTray() override;

    bool isAvailable() const override;
    void setListener(TrayListener* listener) override { m_listener = listener; }
    Status setImage(const QString& assetPath) override;
    Status setToolTip(const QString& text) override;
    Status setMenu(const std::vector<TrayMenuItem>& items) override;
    Status popUpMenu() override;
    Status remove() override;

    // For tests: the icon and its menu.
    QSystemTrayIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu.get(); }

private:
    QString m_root;
    QSystemTrayIcon* m_icon;
    std::unique_ptr<QMenu> m_menu;
    TrayListener* m_listener = nullptr;
};

} // namespace platform
