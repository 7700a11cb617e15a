// The hotel's paid guest services, as the services page lists, switches,
// edits and deletes them.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace sample {

namespace {

// Used by saveService for a value that arrived but is refused; a field that is missing altogether
// gets a 400 bad_request instead.
test::Answer serviceRefused(const QString& message)
{
    return test::Answer::json({{"status", "error"}, {"message", str(message)}});
}

// A photo of a service: a soft two-colour gradient with a circle, as PNG.
QByteArray samplePhoto(QColor from, QColor to)
{
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 320, 240);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The alpha of 90 out of 255 lets the gradient show through the circle, which spans x 130 to
    // 270 and y 40 to 180 and so stays inside the picture.
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(QPointF(200, 110), 70, 70);
    // Painting has to be finished before the image is encoded below.
    p.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

} // namespace

// Fills m_services and registers the handlers that work on it. The handlers capture this, so the
// hotel object must outlive the server's use of them.
void SampleHotel::serveServices()
{
    // The first hotel's services: the airport transfer (translated, see the
    // constructor) with a photo and a limit for two rooms, a spa treatment
    // booked for a time, a late check-out that is off, a laundry without a
    // description; the second hotel has one of its own.
    m_services = {
        {1, 12, "Airport transfer", "Pick-up at the airport, up to three suitcases.", 45.0, true, true, 2,
         {"101", "102"}, {}, {}},
        {2, 12, "Massage, 60 minutes", "Relaxing full-body massage in the spa on the second floor.", 70.0, true, true},
        {3, 12, "Late check-out until 16:00", "", 25.5, false, false, 1, {}, {"305"}},
        {4, 12, "Laundry", "", 12.0, true},
        {5, 14, "Boat trip", "Two hours along the coast.", 120.0, true, true},
    };
    const QString photo = QStringLiteral("/storage/services/12/transfer.png");
    m_server.putFile(photo, samplePhoto(QColor(0x3b, 0x82, 0xf6), QColor(0x14, 0xb8, 0xa6)), "image/png");
    // The photos go to rows by position, so a service inserted before these two in the list above
    // would shift them to the wrong rows.
    m_services[0].images = {photo, QStringLiteral("/storage/services/12/transfer-2.png")};
    const QString spa = QStringLiteral("/storage/services/12/spa.png");
    m_server.putFile(spa, samplePhoto(QColor(0xf5, 0x9e, 0x0b), QColor(0xec, 0x48, 0x99)), "image/png");
    m_services[1].images = {spa};

    onSignedIn("services", [this](const Session& session, const test::Request&) {
        const Company* c = company(session.companyId);
        test::Json list = test::Json::array();
        for (const ServiceRow& r : m_services)
            if (r.companyId == session.companyId)
                list.push_back(serviceJson(r));
        // Demo rooms are left out of the offered room list, though they stay in m_rooms.
        test::Json rooms = test::Json::array();
        for (const RoomRow& r : m_rooms)
            if (r.companyId == session.companyId && !r.demo)
                rooms.push_back(str(r.room));
        return test::Answer::json(
            {{"services", list}, {"rooms", rooms}, {"currency", str(c ? c->currency : QString())}});
    });
    onCabinet("updateService", [this](const Session& s, const test::Json& p, const auto&) {
        const auto id = paramInt(p, "id");
        const auto status = paramInt(p, "statusId");
        // The status is 1 for on and 2 for off; a missing id or another number, such as 0, is a
        // bad request and changes nothing.
        if (!id || !status || (*status != 1 && *status != 2))
            return test::Answer::error(400, QStringLiteral("bad_request"));
        // The lookup is bound to the caller's hotel: id 5 belongs to hotel 14, so a session of
        // hotel 12 gets not_found for it.
        ServiceRow* row = serviceOf(s.companyId, *id);
        if (!row)
            return test::Answer::json({{"status", "not_found"}});
        row->on = *status == 1;
        return test::Answer::json({{"success", true}});
    });
    onCabinet("delService", [this](const Session& s, const test::Json& p, const auto&) {
        const auto id = paramInt(p, "id");
        if (!id)
            return test::Answer::error(400, QStringLiteral("bad_request"));
        // Checked first because erase_if below accepts a filter that matches nothing, and a wrong
        // id would then be answered as a success.
        if (!serviceOf(s.companyId, *id))
            return test::Answer::json({{"status", "not_found"}});
        std::erase_if(m_services, [&](const ServiceRow& r) { return r.companyId == s.companyId && r.id == *id; });
        return test::Answer::json({{"success", true}});
    });
    // Adding and editing share saveService; the flag decides between a new row and a lookup of the
    // stored one.
    onCabinet("add-service", [this](const Session& s, const test::Json& p, const auto& files) {
        return saveService(s, false, p, files);
    });
    onCabinet("edit-service", [this](const Session& s, const test::Json& p, const auto& files) {
        return saveService(s, true, p, files);
    });
}

// The keys sent here differ from the ones saveService reads: max_qty comes back as max_quantity,
// with_date as from_time and exclude_rooms as room_ids. A new field needs a place in both methods.
test::Json SampleHotel::serviceJson(const ServiceRow& r) const
{
    return {{"id", r.id},
            {"name", str(r.name)},
            {"description", str(r.description)},
            {"price", r.price},
            {"on", r.on},
            {"with_date", r.withDate},
            {"max_qty", r.maxQty},
            {"max_qty_rooms", textArray(r.maxQtyRooms)},
            {"exclude_rooms", textArray(r.excludeRooms)},
            {"images", textArray(r.images)}};
}

// Returns a pointer into m_services, or null when the hotel has no such service. Use it before a
// row is added or erased, since either can move the rows.
ServiceRow* SampleHotel::serviceOf(int companyId, qint64 id)
{
    for (ServiceRow& r : m_services)
        if (r.companyId == companyId && r.id == id)
            return &r;
    return nullptr;
}

// Checks the shared fields before touching m_services, so a refused add leaves no half-filled row
// and uses up no id. An edit rewrites the row from the request, except for its id, hotel and on
// state, and its photos when none are sent.
test::Answer SampleHotel::saveService(const Session& session, bool edit, const test::Json& params,
                                      const std::vector<test::MultipartPart>& files)
{
    const std::optional<QString> name = textField(params, "service");
    const std::optional<double> price = paramNumber(params, "price");
    const std::optional<qint64> max = paramInt(params, "max_quantity");
    if (!name || !price || !max)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // A name of blanks only trims to nothing and is refused too. Zero passes the price and
    // quantity checks below.
    if (name->trimmed().isEmpty())
        return serviceRefused(QStringLiteral("The name is required"));
    if (*price < 0)
        return serviceRefused(QStringLiteral("The price is not valid"));
    if (*max < 0)
        return serviceRefused(QStringLiteral("The quantity is not valid"));
    ServiceRow* row = nullptr;
    if (edit) {
        // The id of an edit travels in the field named edit-service, not in id as with
        // updateService and delService.
        const auto id = paramInt(params, "edit-service");
        if (!id)
            return test::Answer::error(400, QStringLiteral("bad_request"));
        row = serviceOf(session.companyId, *id);
        if (!row)
            return test::Answer::json({{"status", "not_found"}});
    } else {
        // Only the id and the hotel are set here; the on state keeps the default of ServiceRow, as
        // nothing below assigns it.
        m_services.push_back(ServiceRow{m_nextService++, session.companyId});
        row = &m_services.back();
    }
    row->name = name->trimmed();
    // A missing description counts as empty, so an edit that leaves it out clears the stored one.
    // The two room lists below behave the same way.
    row->description = textField(params, "description").value_or(QString()).trimmed();
    row->price = *price;
    row->withDate = paramFlag(params, "from_time");
    row->maxQty = int(*max);
    row->maxQtyRooms = splitList(textField(params, "max_qty_rooms").value_or(QString()));
    row->excludeRooms = splitList(textField(params, "room_ids").value_or(QString()));
    // New photos replace the stored ones.
    std::vector<QString> photos;
    for (const test::MultipartPart& f : files) {
        if (f.name != "service-images[]")
            continue;
        // The counter is shared by all hotels and services, so a new upload does not reuse an
        // earlier number. Hotel 12 with the counter at 7 gets /storage/services/12/photo-7.img;
        // the type is given by the content type, not by the ending.
        const QString path =
            QStringLiteral("/storage/services/%1/photo-%2.img").arg(session.companyId).arg(m_nextServiceImage++);
        m_server.putFile(path, f.data, f.contentType.isEmpty() ? QByteArray("image/jpeg") : f.contentType);
        photos.push_back(path);
    }
    // A save without photos keeps the present ones, while a single new photo replaces the whole
    // list.
    if (!photos.empty())
        row->images = std::move(photos);
    // The id tells the caller of an add which number its new service received.
    return test::Answer::json({{"success", true}, {"id", row->id}});
}

} // namespace sample
