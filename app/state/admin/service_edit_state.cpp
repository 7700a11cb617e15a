/*
 * Holds the form values of one hotel service, checks them and sends them to the server with the
 * chosen photos. An existing service fills the form and makes the save an edit; without one the
 * form keeps its defaults and the save adds a service. save() runs check(), has request() turn the
 * values into an operation and its fields, then uploads. The saving flag blocks a second save and
 * is lowered only by a failure.
 */
#include "state/admin/service_edit_state.h"

#include "core/cabinet.h"
#include "models/amounts.h"
#include "state/app_state.h"

#include <QPointer>

using models::HotelService;
using models::Json;

ServiceEditState::ServiceEditState(AppState& app, std::optional<HotelService> service, QStringList rooms,
                                   QString currency, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_service(std::move(service)),
      m_rooms(std::move(rooms)),
      m_currency(std::move(currency))
{
    if (m_service) {
        m_values.name = m_service->name;
        m_values.description = m_service->description;
        m_values.price = models::priceText(m_service->price);
        m_values.max = QString::number(m_service->maxQty);
        m_values.withDate = m_service->withDate;
        // The switch follows from the stored number: a maximum of 3 shows "3" with the limit on, 0
        // shows "0" with it off.
        m_values.limit = m_service->maxQty > 0;
        m_values.exclude = m_service->excludeRooms;
        m_values.maxRooms = m_service->maxQtyRooms;
    }
}

void ServiceEditState::setPhotos(QList<UploadFile> photos)
{
    m_photos = std::move(photos);
    emit changed();
}

void ServiceEditState::setLimit(bool on)
{
    if (m_values.limit == on)
        return;
    m_values.limit = on;
    emit changed();
}

Json ServiceEditState::snapshot() const
{
    auto texts = [](const QStringList& list) {
        Json out = Json::array();
        for (const QString& t : list)
            out.push_back(t.toStdString());
        return out;
    };
    // The texts go in as typed, so even an added blank changes the snapshot, although request()
    // trims it from the name. Photos count by their number alone.
    return Json::array({m_values.name.toStdString(), m_values.description.toStdString(),
                        m_values.price.toStdString(), m_values.max.toStdString(), m_values.withDate, m_values.limit,
                        texts(m_values.exclude), texts(m_values.maxRooms), qint64(m_photos.size())});
}

QString ServiceEditState::check(const Values& values)
{
    // The first failure wins: with both name and price wrong, only the name is reported. An empty
    // result means the form passed.
    if (values.name.trimmed().isEmpty())
        return QStringLiteral("name_required");
    if (!models::parsePrice(values.price))
        return QStringLiteral("price_invalid");
    return {};
}

std::optional<std::pair<QString, Json>> ServiceEditState::request(const std::optional<HotelService>& service,
                                                                  const Values& v)
{
    const std::optional<double> price = models::parsePrice(v.price);
    if (!price)
        return std::nullopt;
    // A maximum that is not a whole number counts as no limit.
    bool whole = false;
    const qint64 typed = v.max.trimmed().toLongLong(&whole);
    Json params = Json::object();
    if (service)
        params["edit-service"] = service->id;
    params["service"] = v.name.trimmed().toStdString();
    params["description"] = v.description.trimmed().toStdString();
    params["price"] = models::priceText(*price).toStdString();
    params["from_time"] = v.withDate;
    // With the limit on, "5" sends 5 and "2.5" sends 0; with it off, 0 goes out whatever the text
    // says.
    params["max_quantity"] = v.limit && whole ? typed : qint64(0);
    params["max_qty_rooms"] = v.limit ? v.maxRooms.join(u',').toStdString() : std::string();
    params["room_ids"] = v.exclude.join(u',').toStdString();
    return std::make_pair(service ? QStringLiteral("edit-service") : QStringLiteral("add-service"), params);
}

QCoro::Task<bool> ServiceEditState::save()
{
    if (m_saving)
        co_return false;
    const QString failedCheck = check(m_values);
    if (!failedCheck.isEmpty()) {
        emit checkFailed(failedCheck);
        co_return false;
    }
    // check() has already put this price through the same parsePrice(), so a request is expected
    // here.
    auto req = request(m_service, m_values);
    if (!req)
        co_return false;
    // The object may be destroyed while the upload is suspended; after the wait, members are
    // touched only if this pointer is still set.
    QPointer<ServiceEditState> self(this);
    m_saving = true;
    emit changed();
    FileParts files;
    // The photos are not moved out, so the form still has them for another try after a failure.
    files.emplace_back(QStringLiteral("service-images[]"), m_photos);
    try {
        Cabinet cabinet(m_app.api());
        co_await cabinet.run(req->first, std::move(req->second), std::move(files));
    } catch (...) {
        if (self) {
            // Lowered before the signals, so that a listener already sees the form ready to save
            // again.
            m_saving = false;
            emit changed();
            emit failed(std::current_exception());
        }
        co_return false;
    }
    co_return bool(self);
}
