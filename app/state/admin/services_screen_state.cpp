/*
 * Holds the services, rooms and currency of one answer and replaces the three together when a load
 * succeeds. A switch goes through m_switches, which reads and writes the on flag inside m_services
 * by id, so the list and the switch share one copy of the position. Deleting does not edit the
 * list here; the load that follows brings the new one.
 */
#include "state/admin/services_screen_state.h"

#include "models/coerce.h"
#include "state/app_state.h"
#include "state/page_requests.h"

#include <QPointer>

using models::HotelService;
using models::Json;

ServicesScreenState::ServicesScreenState(AppState& app, QObject* parent)
    : QObject(parent),
      m_app(app),
      // The services held so far stay on a failure; the view hides them behind it.
      m_load(this, answerLoad(this, app, QStringLiteral("services"),
                              [this](Json&& answer) {
                                  m_services = models::recordList<HotelService>(models::member(answer, "services"));
                                  m_rooms = models::textList(models::member(answer, "rooms"));
                                  m_currency = models::strOr(models::member(answer, "currency"));
                              })),
      m_switches(
          changes::WhileBusy::Drop,
          [this](const qint64& id) -> std::optional<bool> {
              // No value for an id outside the list, which keeps an unknown service apart from one
              // that is off.
              const HotelService* s = service(id);
              return s ? std::optional<bool>(s->on) : std::nullopt;
          },
          [this](const qint64& id, const bool& on) {
              // Looked up at every write, since a load may have replaced the list while the change
              // was on its way; a service gone by then is skipped.
              if (HotelService* s = find(id))
                  s->on = on;
              emit changed();
          })
{
}

HotelService* ServicesScreenState::find(qint64 id)
{
    for (HotelService& s : m_services)
        if (s.id == id)
            return &s;
    return nullptr;
}

const HotelService* ServicesScreenState::service(qint64 id) const
{
    for (const HotelService& s : m_services)
        if (s.id == id)
            return &s;
    return nullptr;
}

QCoro::Task<> ServicesScreenState::load() { return m_load.load(); }

QCoro::Task<> ServicesScreenState::toggle(qint64 id, bool on)
{
    QPointer<ServicesScreenState> self(this);
    Json params = Json::object();
    params["id"] = id;
    // Off is sent as 2, not 0.
    params["statusId"] = on ? 1 : 2;
    // A Cabinet of the send's own: the closure may outlive this state, and
    // a Cabinet holds nothing but the client.
    Api* api = &m_app.api();
    OptimisticChanges<qint64, bool>::Send send = [api, params]() -> QCoro::Task<> {
        const QString op = QStringLiteral("updateService");
        Cabinet cabinet(*api);
        co_await cabinet.run(op, params);
    };
    QCoro::Task<changes::Result> change = m_switches.change(id, on, std::move(send));
    const changes::Result result = co_await std::move(change);
    if (self && result.failed())
        emit failed(result.error);
}

QCoro::Task<> ServicesScreenState::remove(qint64 id)
{
    return removeThenLoad(this, m_app.api(), QStringLiteral("delService"), id);
}
