/*
 * Shows notifications as cards through DesktopPopups and passes clicks on as taps(). Before init()
 * the card methods return without doing anything; init() wires the cards first and the
 * notification service second, each behind its own flag, so a repeated call retries a service that
 * failed to start. Clicks on cards and payloads from the service both end in the same signal.
 */
#include "core/local_notifier.h"

#include "core/desktop_popups.h"

#include <QDebug>
#include <QMetaObject>

namespace {

void logNoChannel(const char* method)
{
    qDebug().noquote() << QStringLiteral("popups %1 failed: no channel to the program").arg(QLatin1String(method));
}

} // namespace

LocalNotifier::LocalNotifier(QObject* parent) : QObject(parent) {}

void LocalNotifier::setSystemToasts(platform::SystemToasts* toasts) { m_toasts = toasts ? toasts : &m_standIn; }

int LocalNotifier::toastId(const QString& id)
{
    // FNV-1a: the same number on every run and every build.
    std::uint32_t hash = 2166136261u;
    // Each byte is mixed in by xor, then multiply; "a" hashes to 0xE40C292C, and clearing the top
    // bit below gives 0x640C292C, which is never negative as an int.
    for (const char c : id.toUtf8()) {
        // Without the cast a byte above 127 would be sign-extended where char is signed, and the
        // number would differ between platforms.
        hash ^= std::uint8_t(c);
        hash *= 16777619u;
    }
    return int(hash & 0x7FFFFFFFu);
}

QCoro::Task<> LocalNotifier::init()
{
    // The flag is set even when no channel is found, so later calls log that instead of staying
    // silent. It also keeps a second init() from connecting again, which would publish each click
    // twice.
    if (!m_usePopups) {
        m_usePopups = true;
        if (!m_popups)
            m_popups = DesktopPopups::I;
        if (m_popups) {
            connect(m_popups, &DesktopPopups::taps, this, [this](const PushOpen& open) {
                if (m_showWindow)
                    m_showWindow();
                emit taps(open);
            });
        }
    }
    if (!m_toastsReady) {
        const platform::ToastIdentity identity{QString::fromLatin1(kAppName), QString::fromLatin1(kAppUserModelId),
                                               QString::fromLatin1(kActivatorClsid)};
        // The service keeps this callback and may call it after the notifier is gone; the guarded
        // pointer turns such a call into nothing.
        QPointer<LocalNotifier> self = this;
        const platform::Status started = m_toasts->init(identity, [self](const QString& payload) {
            if (self)
                self->onResponse(payload);
        });
        if (!started) {
            qDebug().noquote() << QStringLiteral("notifications init failed: %1").arg(started.error());
            co_return;
        }
        m_toastsReady = true;
        if (const std::optional<QString> launch = m_toasts->launchPayload()) {
            // In a task of its own, after the one that initialised: the
            // session listens to taps before it calls init().
            QMetaObject::invokeMethod(
                this, [this, payload = *launch] { onResponse(payload); }, Qt::QueuedConnection);
        }
    }
    co_return;
}

void LocalNotifier::onResponse(const QString& payload)
{
    // A payload that does not decode to an open is dropped silently.
    if (const std::optional<PushOpen> open = PushOpen::decode(payload))
        emit taps(*open);
}

QCoro::Task<> LocalNotifier::show(QString body, QString channel, std::optional<PushOpen> open, bool sound,
                                  QString id, QString title)
{
    Q_UNUSED(channel)
    if (!m_usePopups)
        co_return;
    // Checked on every call, since the guarded pointer becomes null when the channel object is
    // destroyed.
    if (!m_popups) {
        logNoChannel("show");
        co_return;
    }
    co_await m_popups->show(body, id, title, open, sound);
}

QCoro::Task<> LocalNotifier::showInfo(QString text)
{
    if (!m_usePopups)
        co_return;
    if (!m_popups) {
        logNoChannel("show");
        co_return;
    }
    const QString id = QString::fromLatin1(kInfoId);
    const QString title = QString::fromLatin1(kAppName);
    co_await m_popups->show(text, id, title);
}

QCoro::Task<> LocalNotifier::cancel(QString id)
{
    if (!m_usePopups)
        co_return;
    // The notifier can be destroyed while the removal is awaited, so no member may be touched
    // afterwards until this pointer has been checked.
    QPointer<LocalNotifier> self = this;
    if (m_popups)
        co_await m_popups->remove(id);
    if (!self || !m_toastsReady)
        co_return;
    // The service never showed anything of ours; clearing is best effort.
    m_toasts->cancel(toastId(id));
}

QCoro::Task<> LocalNotifier::cancelAll()
{
    if (!m_usePopups)
        co_return;
    QPointer<LocalNotifier> self = this;
    if (m_popups)
        co_await m_popups->hideAll();
    if (!self || !m_toastsReady)
        co_return;
    m_toasts->cancelAll();
}

QCoro::Task<> LocalNotifier::requestPermission()
{
    if (!m_toastsReady)
        co_return;
    const platform::Status asked = m_toasts->requestPermission();
    if (!asked)
        qDebug().noquote() << QStringLiteral("notification permission failed: %1").arg(asked.error());
}
