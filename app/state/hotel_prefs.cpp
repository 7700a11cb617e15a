#include "state/hotel_prefs.h"

#include "base/async.h"
#include "core/api.h"
#include "core/app_settings.h"
#include "l10n/l10n.h"
#include "models/coerce.h"
#include "state/app_state.h"
#include "state/auth_session.h"
#include "state/live_data.h"

#include <QCoroSignal>
#include <QDebug>
#include <QPointer>

#include <exception>

using models::Json;
using models::Me;

// Lets a hotel switch wait for the one before it: each is sent only once the
// previous answer has been applied, so the hotel on screen is always the one
// the server switched to last.
class SwitchGate final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void opened();
};

namespace {

// The switches of the server action "push".
bool isPushKey(const QString& key)
{
    return key == QLatin1String("on") || key == QLatin1String("chat") || key == QLatin1String("requests") ||
           key == QLatin1String("orders");
}

bool pushValue(const models::PushPrefs& push, const QString& key)
{
    if (key == QLatin1String("on"))
        return push.on;
    if (key == QLatin1String("chat"))
        return push.chat;
    if (key == QLatin1String("requests"))
        return push.requests;
    return push.orders;
}

QCoro::Task<> discardAnswer(QCoro::Task<Json> call)
{
    co_await std::move(call);
}

} // namespace

HotelPrefs::HotelPrefs(AppState& app) : m_app(app), m_switchGate(new SwitchGate(this)) {}

QString HotelPrefs::language() const
{
    const QString chosen = m_app.settings().language();
    if (!chosen.isEmpty())
        return chosen;
    return L10n::systemLanguage();
}

QCoro::Task<> HotelPrefs::switchObject(qint64 companyId)
{
    QPointer<HotelPrefs> self = this;
    while (m_switching) {
        co_await qCoro(m_switchGate, &SwitchGate::opened);
        if (!self || m_app.isDisposed())
            co_return;
    }
    if (m_app.isDisposed())
        co_return;
    m_switching = true;
    AuthSession& session = m_app.session();
    const quint64 generation = session.generation();

    std::optional<Me> me;
    std::exception_ptr failure;
    try {
        Json body = Json::object();
        body["company_id"] = companyId;
        const QString action = QStringLiteral("switch");
        const Json answer = co_await m_app.api().act(action, body);
        if (!self)
            co_return;
        me = AuthSession::recordOf(answer);
    } catch (...) {
        if (!self)
            co_return;
        failure = std::current_exception();
    }
    // An answer for a session that ended meanwhile changes nothing.
    if (!failure && generation == session.generation() && session.status() == AuthStatus::loggedIn &&
        !m_app.isDisposed()) {
        session.switchHotel(std::move(*me));
        LiveData& live = m_app.live();
        live.reset();
        session.connectRealtime();
        live.start();
        live.cancelAllNotifications();
        emit m_app.popToRootRequested();
        emit m_app.changed();
    }
    // The next switch is sent only now, under the generation just raised.
    m_switching = false;
    emit m_switchGate->opened();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> HotelPrefs::acceptTerms()
{
    QPointer<HotelPrefs> self = this;
    AuthSession& session = m_app.session();
    const quint64 generation = session.generation();
    const QString action = QStringLiteral("terms_accept");
    Json body = Json::object();
    const Json answer = co_await m_app.api().act(action, std::move(body));
    if (!self || generation != session.generation() || !session.me() || m_app.isDisposed())
        co_return;
    if (models::asBool(models::member(answer, "ok"))) {
        session.setRecord(session.me()->copyWith({.termsAccepted = true}));
        emit m_app.changed();
    }
    try {
        co_await session.reloadMe();
    } catch (...) {
        // The terms are accepted; the fresh record can come later.
    }
}

QCoro::Task<> HotelPrefs::setLanguage(QString code)
{
    // Tells the listeners itself: the application rebuilds in the new language.
    m_app.settings().setLanguage(code);
    if (m_app.status() == AuthStatus::loggedIn)
        sendLanguage();
    co_return;
}

void HotelPrefs::sendLanguage()
{
    Json body = Json::object();
    body["lang"] = language().toStdString();
    async::spawn(discardAnswer(m_app.api().act(QStringLiteral("push"), body)), QStringLiteral("push language"));
}

QCoro::Task<> HotelPrefs::setPushPref(QString key, bool on)
{
    AuthSession& session = m_app.session();
    if (!session.me() || m_app.isDisposed())
        co_return;
    if (!isPushKey(key)) {
        qWarning().noquote() << "push switch" << key << "does not exist";
        co_return;
    }
    QPointer<HotelPrefs> self = this;
    const quint64 generation = session.generation();
    const bool previous = pushValue(session.me()->push, key);
    session.setRecord(session.me()->copyWith({.push = session.me()->push.with(key, on)}));
    emit m_app.changed();
    try {
        Json body = Json::object();
        body[key.toStdString()] = on;
        const QString action = QStringLiteral("push");
        co_await m_app.api().act(action, body);
    } catch (...) {
        // Only this switch goes back, and only while it still shows this
        // change: a later toggle of it, another switch changed meanwhile or
        // another session's record are left as they are.
        if (self && !m_app.isDisposed() && generation == session.generation() && session.me() &&
            pushValue(session.me()->push, key) == on) {
            session.setRecord(session.me()->copyWith({.push = session.me()->push.with(key, previous)}));
            emit m_app.changed();
        }
        throw;
    }
}

void HotelPrefs::dispose()
{
    m_switching = false;
    emit m_switchGate->opened();
}

#include "hotel_prefs.moc"
