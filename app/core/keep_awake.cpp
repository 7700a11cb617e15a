#include "core/keep_awake.h"

#include "core/app_settings.h"
#include "base/async.h"
#include "core/desktop_popups.h"

#include <QDebug>

#include <exception>

namespace {

// Outside the coroutine: GCC 12 cannot build string literals of Qt inside a
// coroutine's handler.
void logFailure(const char* error) { qDebug().noquote() << QStringLiteral("keep awake: %1").arg(QString::fromUtf8(error)); }

} // namespace

KeepAwake::KeepAwake(DesktopPopups& popups, QObject* parent) : QObject(parent), m_popups(&popups) {}

void KeepAwake::bind(AppSettings& settings)
{
    if (m_settings)
        return;
    m_settings = &settings;
    const auto follow = [this] {
        if (m_settings)
            async::spawn(apply(m_settings->keepAwake()), QStringLiteral("keep awake"));
    };
    connect(&settings, &AppSettings::changed, this, follow);
    follow();
}

QCoro::Task<> KeepAwake::apply(bool on)
{
    if (m_lastSent == on || !m_popups)
        co_return;
    QPointer<KeepAwake> self = this;
    m_lastSent = on;
    try {
        // Both of the parameters' own types: a conversion in the call would
        // make a temporary of the co_await expression.
        std::string method = "keepAwake";
        chan::Value arguments = chan::Map{{"on", on}};
        co_await m_popups->invoke(std::move(method), std::move(arguments));
    } catch (const std::exception& e) {
        logFailure(e.what());
        // The next change sends again, even with the same value (unless
        // another value was asked for meanwhile).
        if (self && m_lastSent == on)
            m_lastSent.reset();
    }
}
