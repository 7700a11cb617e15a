/*
 * Shows a tray icon with a menu and passes clicks and menu choices to one listener. The handlers
 * look the listener up when they fire, so it may be set late or cleared with null. A successful
 * setImage makes the icon visible, and it stays so until it is removed or destroyed.
 */
#include "qt_tray.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace platform {

QtTray::QtTray(QString assetsRoot, QObject* parent)
    : QObject(parent), m_root(std::move(assetsRoot)), m_icon(new QSystemTrayIcon(this)), m_menu(std::make_unique<QMenu>())
{
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (!m_listener)
            return;
        // The icon reports clicks, not presses and releases apart; a click
        // counts as the press it began with.
        switch (reason) {
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick: m_listener->onTrayButton(TrayButton::Left, true); break;
        case QSystemTrayIcon::Context: m_listener->onTrayButton(TrayButton::Right, true); break;
        case QSystemTrayIcon::MiddleClick: m_listener->onTrayButton(TrayButton::Middle, true); break;
        case QSystemTrayIcon::Unknown: break;
        }
    });
}

QtTray::~QtTray()
{
    // The icon does not own the menu. m_menu is destroyed before the QObject base deletes the
    // icon, so the icon has to let go of it first.
    m_icon->hide();
    m_icon->setContextMenu(nullptr);
}

bool QtTray::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

Status QtTray::setImage(const QString& assetPath)
{
    const QString path = QDir(m_root).filePath(assetPath);
    if (!QFileInfo(path).isFile())
        return Status::failure(QStringLiteral("no image %1").arg(assetPath));
    // QIcon accepts a file it cannot decode; the empty size list reveals that. On failure the
    // previous icon stays.
    const QIcon icon(path);
    if (icon.availableSizes().isEmpty())
        return Status::failure(QStringLiteral("unreadable image %1").arg(assetPath));
    m_icon->setIcon(icon);
    m_icon->show();
    return {};
}

Status QtTray::setToolTip(const QString& text)
{
    m_icon->setToolTip(text);
    return {};
}

Status QtTray::setMenu(const std::vector<TrayMenuItem>& items)
{
    m_menu->clear();
    // The id is the position in items, and separators count too: for Open, separator, Quit the
    // listener gets 0 or 2.
    for (int id = 0; id < int(items.size()); ++id) {
        const TrayMenuItem& item = items[std::size_t(id)];
        if (item.type == QLatin1String("separator")) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(item.label);
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_listener)
                m_listener->onTrayMenuItem(id);
        });
    }
    return {};
}

Status QtTray::popUpMenu()
{
    // popup() returns at once, unlike exec(). A menu already open is not moved to the pointer.
    if (!m_menu->isVisible())
        m_menu->popup(QCursor::pos());
    return {};
}

Status QtTray::remove()
{
    m_icon->hide();
    return {};
}

} // namespace platform
