#pragma once
// A notification-area icon for tests: records what is set on it, can be
// made to fail, and lets a test click it or choose a menu item.
#include "platform/tray.h"

#include <QStringList>

namespace platform {

class FakeTray final : public Tray {
public:
    bool isAvailable() const override { return available; }
    void setListener(TrayListener* listener) override { m_listener = listener; }
    Status setImage(const QString& assetPath) override;
    Status setToolTip(const QString& text) override;
    Status setMenu(const std::vector<TrayMenuItem>& items) override;
    Status popUpMenu() override;
    Status remove() override;

    void press(TrayButton button);
    void release(TrayButton button);
    void choose(int id);

    bool available = true;
    bool shown = false;  // an image was set and the icon not removed since
    QString image;       // asset path last set
    QString toolTip;
    std::vector<TrayMenuItem> menu;
    int menuPopUps = 0;
    int imageSets = 0;
    int toolTipSets = 0;
    int menuSets = 0;
    // Operations by name ("image", "tooltip", "menu", "popup", "remove") that fail while listed.
    QStringList failing;

private:
    Status check(const QString& name) const;
    TrayListener* m_listener = nullptr;
};

} // namespace platform
