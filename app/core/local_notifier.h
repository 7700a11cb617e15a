#pragma once
// The application's desktop notifications: new guest requests, new orders,
// chat messages and short information pop-ups. Every one is a card of the
// program, shown through the pop-ups channel; the desktop's own notification
// service is only told who the program is, asked to clear, and asked whether
// one of its notifications started the program. A click on a card (or that
// starting notification) comes back on taps() as a PushOpen.
#include "core/desktop_popups.h"
#include "core/push.h"
#include "platform/system_toasts.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class LocalNotifier final : public QObject {
    Q_OBJECT
public:
    // How the program is known to the desktop's notification service (also
    // written into the launcher entry).
    static constexpr const char* kAppName = "Tavio";
    static constexpr const char* kAppUserModelId = "Tavio.App";
    static constexpr const char* kActivatorClsid = "3d1f6a52-8c47-4b0e-9a1e-5c2b7f4d9e61";
    // Information pop-ups share one card: a new one replaces one on screen.
    static constexpr const char* kInfoId = "info";

    explicit LocalNotifier(QObject* parent = nullptr);

    // Services, set before init(). The program's cards: none takes
    // DesktopPopups::I at init(). The desktop's notification service: none
    // is this desktop's stand-in, which has nothing to register.
    void setPopups(DesktopPopups* popups) { m_popups = popups; }
    void setSystemToasts(platform::SystemToasts* toasts);
    // What a click does before its open is published (the start-up has the
    // desktop shell bring the main window forward); none: nothing.
    void setShowWindow(std::function<void()> show) { m_showWindow = std::move(show); }

    // Wires the clicks on cards, then starts the notification service. A
    // second call repeats only what has not succeeded. Never raises.
    QCoro::Task<> init();
    // A card, once init() ran (before, nothing). channel: "messages",
    // "requests" or "orders"; it does not change the card. Never raises.
    QCoro::Task<> show(QString body, QString channel, std::optional<PushOpen> open, bool sound, QString id,
                       QString title);
    // An information card under kInfoId, titled "Tavio", no open, no sound.
    QCoro::Task<> showInfo(QString text);
    QCoro::Task<> cancel(QString id);
    QCoro::Task<> cancelAll();
    // Nothing to ask on this desktop; its failure is logged.
    QCoro::Task<> requestPermission();

    bool toastsReady() const { return m_toastsReady; }
    bool usePopups() const { return m_usePopups; }

    // The notification service's number for an identifier: a stable 31-bit
    // hash of its UTF-8 text.
    static int toastId(const QString& id);

signals:
    // Opens of clicked cards and of the notification that started the program.
    void taps(const PushOpen& open);

private:
    void onResponse(const QString& payload);

    QPointer<DesktopPopups> m_popups;
    platform::NoSystemToasts m_standIn;
    platform::SystemToasts* m_toasts = &m_standIn;
    std::function<void()> m_showWindow;
    bool m_toastsReady = false;
    bool m_usePopups = false;
};
