// The rooms of the hotel as the administration keeps them ("rooms_manage"
// and the configuration operations that add, change and delete rooms), the
// QR code of each room's guest page, and the printable QR cards, drawn per
// template and handed out as a ZIP archive.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTime>

#include <qrencode.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace sample {

namespace {

// A range of numbers spans at most this many after its first.
constexpr qint64 kMaxRangeSpan = 500;
// Counted in UTF-16 units, as QString does; it bounds the label, the building, and the name and
// password of a wireless network.
constexpr int kMaxText = 100;

struct CardTemplate {
    // The value clients send back as template for a preview and as qr_mode for a set of cards.
    const char* id;
    const char* name;
    bool theme; // drawn in the colours of the hotel's guest page
    bool photo; // with the hotel's photo
    // Both colours are written 0xAARRGGBB. The ink colours the header strip, the code and its
    // frame, the paper the background.
    QRgb ink;
    QRgb paper;
};

// The catalogue lists the templates in this order. The answer in qr names "classic" as the
// preferred one in its own text, so a change of that id has to be made there too.
const CardTemplate kTemplates[] = {
    {"classic", "Classic", false, false, 0xFF1B2A4A, 0xFFFFFFFF},
    {"guest", "Guest page", true, false, 0xFF2F5BEA, 0xFFF3F6FF},
    {"photo", "Photo", false, true, 0xFF0F5132, 0xFFFFFFFF},
    {"minimal", "Minimal", false, false, 0xFF222222, 0xFFFAFAF7},
};

// The first text is the code that requests carry, the second the label shown for it. The catalogue
// sends them as one object keyed by code, so the codes have to differ.
const std::pair<const char*, const char*> kCardLanguages[] = {
    {"en", "English"}, {"de", "Deutsch"}, {"fr", "Fran\u00E7ais"}, {"ru", "\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
    {"ar", "\u0627\u0644\u0639\u0631\u0628\u064A\u0629"},
};

// The previews change when the templates do.
constexpr const char* kCatalogVersion = "3";

// The pointer leads into the constant table and stays valid for the whole run. An unknown id gives
// null; so does "raw", which qr uses to tell plain codes from cards.
const CardTemplate* findTemplate(const QString& id)
{
    for (const CardTemplate& t : kTemplates)
        if (id == QLatin1String(t.id))
            return &t;
    return nullptr;
}

// The comparison is exact, so "EN" is not known although "en" is.
bool knownCardLanguage(const QString& code)
{
    return std::any_of(std::begin(kCardLanguages), std::end(kCardLanguages),
                       [&](const auto& l) { return code == QLatin1String(l.first); });
}

QByteArray pngOf(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// The modules of a QR code (true: dark), row by row; empty when the text
// does not fit a code.
struct QrModules {
    // Zero means that there is no code, which paintQr and qrPng test for. The module in column x
    // of row y is dark[y * width + x].
    int width = 0;
    std::vector<bool> dark;
};

QrModules qrModules(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The library allocates the code, so the pointer carries QRcode_free as its deleter and the
    // early return frees correctly as well. The 0 lets the library choose the smallest version
    // that holds the bytes at error correction level M.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        QRcode_free);
    QrModules out;
    // The encoder gives null for an empty text as well as for one that is too long.
    if (!code)
        return out;
    out.width = code->width;
    out.dark.resize(std::size_t(code->width) * std::size_t(code->width));
    // Only the lowest bit of a module's byte says whether it is dark; the others tell what part of
    // the code it belongs to and have to be masked off.
    for (std::size_t i = 0; i < out.dark.size(); ++i)
        out.dark[i] = (code->data[i] & 1) != 0;
    return out;
}

// Draws the code with its quiet zone of two modules into a square of side `side`.
void paintQr(QPainter& p, const QrModules& code, const QRect& square, QColor ink)
{
    // The white ground is laid first, so the code keeps its contrast on tinted paper. Without a
    // code the square simply stays white.
    p.fillRect(square, Qt::white);
    if (code.width == 0)
        return;
    const int modules = code.width + 4;
    // A module takes a whole number of pixels, so its edges stay sharp, and what is left over is
    // shared between the sides. For a code 25 modules wide in a square of 260: 29 modules with the
    // quiet zone, 8 pixels each, 232 in all, 14 left on each side, so the first module starts 14 +
    // 16 = 30 pixels in.
    const int unit = std::max(1, square.width() / modules);
    const int x0 = square.x() + (square.width() - unit * modules) / 2 + 2 * unit;
    const int y0 = square.y() + (square.height() - unit * modules) / 2 + 2 * unit;
    for (int y = 0; y < code.width; ++y)
        for (int x = 0; x < code.width; ++x)
            if (code.dark[std::size_t(y) * std::size_t(code.width) + std::size_t(x)])
                p.fillRect(x0 + x * unit, y0 + y * unit, unit, unit, ink);
}

// A printable card: no text (the sample server has no fonts to draw with),
// the template's colours, a band per card language and the room's code.
QImage drawCard(const CardTemplate& t, const QString& lang, const QString& link)
{
    QImage card(424, 698, QImage::Format_RGB32);
    card.fill(t.paper);
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QColor::fromRgb(t.ink);
    // The photo is a painted scene: a gradient over the top 260 pixels and a darker band across
    // its last 60. The other templates get a plain strip of ink, taller when they follow the guest
    // page's theme.
    if (t.photo) {
        QLinearGradient sky(0, 0, 0, 260);
        sky.setColorAt(0, QColor(0x7F, 0xB8, 0xE0));
        sky.setColorAt(1, QColor(0xF4, 0xD9, 0xA8));
        p.fillRect(QRect(0, 0, card.width(), 260), sky);
        p.setBrush(QColor(0x2E, 0x6B, 0x8F));
        p.setPen(Qt::NoPen);
        p.drawRect(QRect(0, 200, card.width(), 60));
    } else {
        p.fillRect(QRect(0, 0, card.width(), t.theme ? 150 : 96), ink);
    }
    // The card language as a hue, so that each language's preview differs.
    const int hue = int(qHash(lang) % 360);
    p.fillRect(QRect(0, card.height() - 18, card.width(), 18), QColor::fromHsv(hue, 120, 220));
    // Centred across the card: 82 + 260 + 82 = 424. It ends at 560, well above the language band,
    // which starts at 680.
    const QRect square(82, 300, 260, 260);
    paintQr(p, qrModules(link), square, ink);
    p.setPen(QPen(ink, 3));
    // The photo branch leaves a solid brush set; without this line the rounded frame would be
    // filled and cover the code just drawn.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(square.adjusted(-8, -8, 8, 8), 10, 10);
    return card;
}

// CRC-32 of the ZIP format (IEEE 802.3, reflected).
quint32 crc32(const QByteArray& data)
{
    // Built on the first call and kept from then on. An entry is the result of running one byte
    // value through eight shift steps, so the loop below needs a single lookup per byte.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The register starts with all bits set and is inverted at the end, as the format asks; empty
    // data therefore gives 0.
    quint32 c = 0xFFFFFFFFu;
    for (const char b : data)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Writes the low byte first, as ZIP wants on any machine: 0x0800 becomes 00 08. Bits above the
// sixteenth are dropped.
void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// The low half goes first, so the signature 0x04034b50 comes out as the bytes 50 4B 03 04, which
// begin with the letters PK.
void put32(QByteArray& out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A ZIP archive of stored (uncompressed) files: PNGs do not shrink anyway.
QByteArray zipOf(const std::vector<std::pair<QString, QByteArray>>& files)
{
    // The archive is built in two strands: out takes a header and the data for each file, central
    // collects the directory entries, which may follow only after the last file. The counts are
    // 16-bit and the sizes and offsets 32-bit, so the archive has to stay within those limits.
    QByteArray out;
    QByteArray central;
    // 1 January 2026, 12:00, in the archive's DOS form.
    const quint32 dosTime = 12u << 11;
    // The year counts from 1980 in the top seven bits, then four bits of month and five of day:
    // 46, 1 and 1 give 0x5C21. As date and time are fixed, the same files give the same bytes.
    const quint32 dosDate = ((2026u - 1980u) << 9) | (1u << 5) | 1u;
    for (const auto& [name, data] : files) {
        const QByteArray fileName = name.toUtf8();
        const quint32 crc = crc32(data);
        // Taken before the header is written, because the directory entry has to point at the
        // start of that header.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800); // names in UTF-8
        put16(out, 0);      // stored
        put16(out, dosTime);
        put16(out, dosDate);
        put32(out, crc);
        // The compressed and the full size, in this order; they are equal because the data is
        // stored as it is.
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        put16(out, quint32(fileName.size()));
        // No extra field, so the name follows at once and the data directly after it.
        put16(out, 0);
        out.append(fileName);
        out.append(data);

        // The directory entry repeats the values of the local header, and readers expect the two
        // to agree; a field changed above has to be changed here too.
        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, 0);
        put16(central, dosTime);
        put16(central, dosDate);
        put32(central, crc);
        put32(central, quint32(data.size()));
        put32(central, quint32(data.size()));
        put16(central, quint32(fileName.size()));
        // From here the lengths of the extra field and the comment, the disk number and the
        // attributes, none of them used.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central.append(fileName);
    }
    // Has to be read before the directory is appended, since the end record gives the place where
    // the directory begins.
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The number of entries on this disk and in the whole archive, the same because there is one
    // disk. With no files the result is just this end record of 22 bytes, which is a valid empty
    // archive.
    put16(out, quint32(files.size()));
    put16(out, quint32(files.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

// "" or a time of day written "HH:MM".
bool timeOrEmpty(const test::Json& params, const char* key)
{
    // A missing key is accepted like an empty text; a value that is present but is not text is
    // refused.
    if (!params.contains(key))
        return true;
    const std::optional<QString> text = textField(params, key);
    if (!text)
        return false;
    // The pattern demands two digits on each side, which refuses "9:30"; QTime then checks the
    // ranges, which refuses "24:00" and "12:60".
    static const QRegularExpression hhmm(QStringLiteral("^\\d\\d:\\d\\d$"));
    return text->isEmpty() || (hhmm.match(*text).hasMatch() && QTime::fromString(*text, u"HH:mm").isValid());
}

// The texts of a list parameter; nullopt when it is no list of texts.
std::optional<std::vector<QString>> textList(const test::Json& params, const char* key)
{
    // A missing key gives an empty list, not nullopt, so a form without networks is valid.
    std::vector<QString> out;
    if (!params.contains(key))
        return out;
    const test::Json& list = params[key];
    if (!list.is_array())
        return std::nullopt;
    for (const test::Json& e : list) {
        if (!e.is_string())
            return std::nullopt;
        out.push_back(QString::fromStdString(e.get<std::string>()));
    }
    return out;
}

// What the form sends besides the numbers, checked as a whole.
struct RoomForm {
    QString label;
    QString building;
    QString checkin;
    QString checkout;
    // Breakfast, lunch and dinner in this order, each as from and to. roomsManage names the meals
    // by their index, so the order is fixed.
    std::array<std::array<QString, 2>, 3> meals;
    std::vector<std::pair<QString, QString>> wifi;
};

// Checks the types first and reads afterwards, so value_or below stands in just for missing keys
// and does not hide a wrong type. The result is a whole form or nothing; a caller never gets part
// of one.
std::optional<RoomForm> readForm(const test::Json& params)
{
    static const char* const kTimes[] = {"checkin_time", "checkout_time", "breakfast_from", "breakfast_to",
                                         "lunch_from",   "lunch_to",      "dinner_from",    "dinner_to"};
    for (const char* key : kTimes)
        if (!timeOrEmpty(params, key))
            return std::nullopt;
    for (const char* key : {"room_label", "building"})
        if (params.contains(key) && !textField(params, key))
            return std::nullopt;
    // Names and passwords belong together by position, so lists of different length are refused.
    const auto ssids = textList(params, "wifi_ssid");
    const auto passes = textList(params, "wifi_pass");
    if (!ssids || !passes || ssids->size() != passes->size())
        return std::nullopt;
    RoomForm f;
    // Trimmed before the length is checked, so blanks around the text do not count towards the
    // limit.
    f.label = textField(params, "room_label").value_or(QString()).trimmed();
    f.building = textField(params, "building").value_or(QString()).trimmed();
    if (f.label.size() > kMaxText || f.building.size() > kMaxText)
        return std::nullopt;
    const auto time = [&](const char* key) { return textField(params, key).value_or(QString()); };
    f.checkin = time("checkin_time");
    f.checkout = time("checkout_time");
    f.meals = {{{time("breakfast_from"), time("breakfast_to")},
                {time("lunch_from"), time("lunch_to")},
                {time("dinner_from"), time("dinner_to")}}};
    for (std::size_t i = 0; i < ssids->size(); ++i) {
        const QString ssid = (*ssids)[i].trimmed();
        // A blank network name refuses the whole form, while an empty password is accepted. The
        // name is measured after trimming, the password before it.
        if (ssid.isEmpty() || ssid.size() > kMaxText || (*passes)[i].size() > kMaxText)
            return std::nullopt;
        f.wifi.emplace_back(ssid, (*passes)[i].trimmed());
    }
    return f;
}

// Overwrites each field the form covers, so a key left out of the request empties that field of
// the room. The number, the path and the guest's details are not touched.
void applyForm(RoomRow& room, const RoomForm& form)
{
    room.label = form.label;
    room.building = form.building;
    room.checkin = form.checkin;
    room.checkout = form.checkout;
    room.meals = form.meals;
    room.wifi = form.wifi;
}

// A room number as the service takes it: up to 20 letters, digits, "-", "_" or ".".
bool plainNumber(const QString& number)
{
    // Letters and digits of any script count. Blanks are not allowed, so callers trim the text
    // first, and an empty number does not match.
    static const QRegularExpression plain(QStringLiteral("^[\\p{L}\\p{N}._-]{1,20}$"));
    return plain.match(number).hasMatch();
}

} // namespace

// Room 101 with the label Sea view gives "101 · Sea view"; without a label the title is the number
// alone.
QString SampleHotel::roomTitle(const RoomRow& room)
{
    return room.label.isEmpty() ? room.room : room.room + QString::fromUtf8(" \u00B7 ") + room.label;
}

QByteArray SampleHotel::qrPng(const QString& text)
{
    const QrModules code = qrModules(text);
    // Tested before the size is worked out: an empty result tells the caller that there is no
    // code, where an image would show just a blank square.
    if (code.width == 0)
        return {};
    // Six pixels a module and a quiet zone of two modules: sharp at any
    // whole-number scale.
    const int side = (code.width + 4) * 6;
    // One bit a pixel, with 0 as white and 1 as black in the colour table. The fill with 0 makes
    // the quiet zone as well, so the loops below set just the dark modules. A code 25 modules wide
    // gives 29 * 6 = 174 pixels a side.
    QImage image(side, side, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < code.width; ++y)
        for (int x = 0; x < code.width; ++x)
            if (code.dark[std::size_t(y) * std::size_t(code.width) + std::size_t(x)])
                for (int dy = 0; dy < 6; ++dy)
                    for (int dx = 0; dx < 6; ++dx)
                        image.setPixel((x + 2) * 6 + dx, (y + 2) * 6 + dy, 1);
    return pngOf(image);
}

QString SampleHotel::guestPath(int roomId) const
{
    // A token per room that does not give the room's number away.
    const quint32 token = quint32(roomId) * 2654435761u;
    return QStringLiteral("/g/%1").arg(token, 8, 16, QLatin1Char('0'));
}

// The two plain requests take the whole request, while the three configuration operations receive
// their parameters already parsed. The bound methods and the lambdas hold this, so the hotel has
// to outlive them.
void SampleHotel::serveRooms()
{
    onSignedIn("rooms_manage", std::bind_front(&SampleHotel::roomsManage, this));
    onSignedIn("qr", std::bind_front(&SampleHotel::qr, this));
    onCabinet("add-monitoring", [this](const Session& s, const test::Json& p, const auto&) { return addRooms(s, p); });
    onCabinet("edit-monitoring", [this](const Session& s, const test::Json& p, const auto&) { return editRoom(s, p); });
    onCabinet("delMonitoring", [this](const Session& s, const test::Json& p, const auto&) { return deleteRoom(s, p); });
}

// Null when the id is unknown or belongs to another hotel. The pointer leads into m_rooms, so it
// must not be kept across adding or erasing rooms.
RoomRow* SampleHotel::roomOf(int companyId, qint64 id)
{
    for (RoomRow& r : m_rooms)
        if (r.companyId == companyId && r.id == id)
            return &r;
    return nullptr;
}

// Role 1 alone may delete. The role is read from the staff list on each call, so a session whose
// staff record is gone may not.
bool SampleHotel::mayDeleteRooms(const Session& session) const
{
    const Staff* s = staff(session.staffId);
    return s && s->roleId == 1;
}

// Lists the demo room as well, marked by its demo field, although qr leaves it out of the cards.
test::Answer SampleHotel::roomsManage(const Session& session, const test::Request&) const
{
    test::Json list = test::Json::array();
    for (const RoomRow& r : m_rooms) {
        if (r.companyId != session.companyId)
            continue;
        test::Json wifi = test::Json::array();
        for (const auto& [ssid, pass] : r.wifi)
            wifi.push_back({{"ssid", str(ssid)}, {"pass", str(pass)}});
        test::Json row = {{"id", r.id},
                          {"room", str(r.room)},
                          {"label", str(r.label)},
                          {"building", str(r.building)},
                          {"title", str(roomTitle(r))},
                          {"checkin", str(r.checkin)},
                          {"checkout", str(r.checkout)},
                          {"url", str(r.path)},
                          {"demo", r.demo}};
        // In the order of RoomRow's meals; each name gets an array of two texts, from and to.
        const char* meals[] = {"breakfast", "lunch", "dinner"};
        for (std::size_t i = 0; i < 3; ++i)
            row[meals[i]] = {str(r.meals[i][0]), str(r.meals[i][1])};
        row["wifi"] = wifi;
        list.push_back(row);
    }
    // can_delete comes from the same test that deleteRoom makes, so the page and the operation
    // agree.
    return test::Answer::json({{"rooms", list}, {"can_delete", mayDeleteRooms(session)}});
}

// Answers by action: code, catalog and preview draw or list at once, while the cards go through a
// job. "prepare" creates it, repeated "status" calls move it on, and "download" hands out the
// archive once it is done.
test::Answer SampleHotel::qr(const Session& session, const test::Request& request)
{
    const QString action = request.queryValue(u"action").value_or(QString());
    const bool post = request.method == "POST";
    // "prepare" changes state and must be a POST; for the other actions a POST is refused.
    if (action == QLatin1String("prepare") ? !post : post)
        return test::Answer::error(405, QStringLiteral("method_not_allowed"));
    const Company* hotel = company(session.companyId);
    // The demo room is not counted, just as it is left out of the archive.
    int hotelRooms = 0;
    for (const RoomRow& r : m_rooms)
        hotelRooms += r.companyId == session.companyId && !r.demo ? 1 : 0;

    if (action == QLatin1String("code")) {
        const QString path = request.queryValue(u"path").value_or(QString());
        for (const RoomRow& r : m_rooms) {
            // The path has to be that of a room of this hotel, so no codes are made for other
            // links. The test for an empty path keeps a room without one from matching a request
            // without the parameter.
            if (r.companyId == session.companyId && r.path == path && !path.isEmpty())
                return test::Answer::raw(qrPng(m_server.origin() + r.path), 200, "image/png");
        }
        return test::Answer::error(404, QStringLiteral("not_found"));
    }
    if (action == QLatin1String("catalog")) {
        test::Json templates = test::Json::array();
        for (const CardTemplate& t : kTemplates)
            templates.push_back({{"id", t.id}, {"name", t.name}, {"theme", t.theme}, {"photo", t.photo}});
        test::Json languages = test::Json::object();
        for (const auto& [code, label] : kCardLanguages)
            languages[code] = label;
        // The hotel's own language is suggested when there are cards in it, otherwise English.
        return test::Answer::json({{"ok", true},
                                   {"preferred", "classic"},
                                   {"language", str(hotel && knownCardLanguage(hotel->lang) ? hotel->lang : "en")},
                                   {"templates", templates},
                                   {"languages", languages},
                                   {"rooms", hotelRooms},
                                   {"version", kCatalogVersion}});
    }
    if (action == QLatin1String("preview")) {
        const CardTemplate* t = findTemplate(request.queryValue(u"template").value_or(QString()));
        const QString lang = request.queryValue(u"lang").value_or(QString());
        if (!t)
            return test::Answer::error(404, QStringLiteral("not_found"));
        if (!knownCardLanguage(lang))
            return test::Answer::error(400, QStringLiteral("bad_request"));
        // The preview carries a fixed sample link, so it works for a hotel that has no rooms yet.
        return test::Answer::raw(pngOf(drawCard(*t, lang, m_server.origin() + QStringLiteral("/g/sample"))), 200,
                                 "image/png");
    }
    if (action == QLatin1String("prepare")) {
        const test::Json body = request.json();
        const std::optional<QString> mode = textField(body, "qr_mode");
        const std::optional<QString> lang = textField(body, "qr_lang");
        if (!mode || !lang)
            return test::Answer::error(400, QStringLiteral("bad_request"));
        // "raw" is no template but stands for the plain codes without a card, so it is let through
        // by name.
        if (*mode != QLatin1String("raw") && !findTemplate(*mode))
            return test::Answer::json({{"ok", false}, {"error", "unknown_template"}});
        if (!knownCardLanguage(*lang))
            return test::Answer::json({{"ok", false}, {"error", "unknown_language"}});
        // Refused here, so that a job always has a total of at least 1.
        if (hotelRooms == 0)
            return test::Answer::json({{"ok", false}, {"error", "no_rooms"}});
        // Nothing is drawn yet: the job keeps the choices and the number of rooms at this moment,
        // and the pictures are made at the download.
        QrCardJob job{QStringLiteral("cards-%1").arg(m_nextQrJob++), session.companyId, *mode, *lang, hotelRooms, 0};
        m_qrJobs.push_back(job);
        return test::Answer::json({{"ok", true}, {"id", str(job.id)}, {"state", "building"}});
    }
    if (action == QLatin1String("status") || action == QLatin1String("download")) {
        const QString id = request.queryValue(u"id").value_or(QString());
        // A job of another hotel is treated like an unknown one.
        const auto job = std::find_if(m_qrJobs.begin(), m_qrJobs.end(), [&](const QrCardJob& j) {
            return j.id == id && j.companyId == session.companyId;
        });
        if (job == m_qrJobs.end())
            return test::Answer::error(404, QStringLiteral("not_found"));
        if (action == QLatin1String("status")) {
            // The progress is simulated: a status call adds a third of the total, rounded up, and
            // stops at the total. Ten rooms go 4, 8, 10; a single room is ready at the first call.
            job->done = std::min(job->total, job->done + std::max(1, (job->total + 2) / 3));
            return test::Answer::json(
                {{"state", job->done >= job->total ? "ready" : "building"}, {"total", job->total}, {"done", job->done}});
        }
        // The counter moves on "status" calls alone, so a client has to ask for the status before
        // a download can succeed.
        if (job->done < job->total)
            return test::Answer::error(409, QStringLiteral("not_ready"));
        std::vector<std::pair<QString, QByteArray>> files;
        const CardTemplate* t = findTemplate(job->mode);
        // Goes through the rooms as they are now, so the archive follows rooms added, renamed or
        // deleted since the job was prepared.
        for (const RoomRow& r : m_rooms) {
            if (r.companyId != session.companyId || r.demo)
                continue;
            const QString link = m_server.origin() + r.path;
            const QString name = QStringLiteral("room-%1.png").arg(r.room);
            // t is null for "raw", which gives the plain code in place of a card.
            files.emplace_back(name, t ? pngOf(drawCard(*t, job->lang, link)) : qrPng(link));
        }
        return test::Answer::raw(zipOf(files), 200, "application/zip");
    }
    return test::Answer::error(400, QStringLiteral("bad_request"));
}

test::Answer SampleHotel::addRooms(const Session& session, const test::Json& params)
{
    const std::optional<QString> numbers = textField(params, "monitoring");
    const std::optional<RoomForm> form = readForm(params);
    if (!numbers || !form)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // The whole list is read before a room is made: one bad item refuses all.
    static const QRegularExpression range(QStringLiteral("^([0-9]+)\\s*-\\s*([0-9]+)$"));
    std::vector<QString> wanted;
    // The set drops repeats while wanted keeps the order of entry: "101, 101-103" gives 101, 102
    // and 103.
    std::set<QString> seen;
    const auto want = [&](const QString& number) {
        if (seen.insert(number).second)
            wanted.push_back(number);
    };
    // Empty items are skipped, so a doubled or trailing comma does no harm.
    for (const QString& raw : numbers->split(u',')) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        // Tried before plainNumber, because "101-105" is also a valid single number and would
        // otherwise become one room of that name.
        if (const QRegularExpressionMatch m = range.match(item); m.hasMatch()) {
            bool okA = false;
            bool okB = false;
            const qint64 a = m.captured(1).toLongLong(&okA);
            const qint64 b = m.captured(2).toLongLong(&okB);
            // Numbers too large for 64 bits fail the conversion, and a range must not run
            // backwards. The span is measured after the first number, so 1-501 passes with 501
            // rooms and 1-502 is refused.
            if (!okA || !okB || b < a || b - a > kMaxRangeSpan)
                return refused(QStringLiteral("Invalid range: %1").arg(item));
            for (qint64 i = 0; i <= b - a; ++i)
                want(QString::number(a + i));
        } else if (plainNumber(item)) {
            want(item);
        } else {
            return refused(QStringLiteral("Invalid room number: %1").arg(item));
        }
    }
    // Reached with nothing wanted when the text held just blanks and commas.
    if (wanted.empty())
        return refused(QStringLiteral("Room number required"));
    test::Json skipped = test::Json::array();
    for (const QString& number : wanted) {
        const bool exists = std::any_of(m_rooms.begin(), m_rooms.end(), [&](const RoomRow& r) {
            return r.companyId == session.companyId && r.room == number;
        });
        // A number the hotel already has is reported back and does not stop the others; the
        // existing room is left as it is.
        if (exists) {
            skipped.push_back(str(number));
            continue;
        }
        RoomRow room;
        // The id is given first because the guest path is worked out from it.
        room.id = m_nextRoom++;
        room.companyId = session.companyId;
        room.room = number;
        // All the new rooms get the same label, building, times and networks.
        applyForm(room, *form);
        room.path = guestPath(room.id);
        m_rooms.push_back(room);
    }
    return test::Answer::json({{"success", true}, {"skipped", skipped}});
}

test::Answer SampleHotel::editRoom(const Session& session, const test::Json& params)
{
    const std::optional<qint64> id = intField(params, "edit-monitoring");
    const std::optional<QString> number = textField(params, "monitoring");
    const std::optional<RoomForm> form = readForm(params);
    if (!id || !number || !form)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    RoomRow* room = roomOf(session.companyId, *id);
    // An unknown room is answered in the JSON body here, unlike the 404 of roomDetail.
    if (!room)
        return test::Answer::json({{"status", "not_found"}});
    const QString trimmed = number->trimmed();
    if (!plainNumber(trimmed))
        return refused(QStringLiteral("Invalid room number: %1").arg(trimmed));
    // The room itself is left out of the comparison, so a form saved with an unchanged number is
    // accepted.
    const bool taken = std::any_of(m_rooms.begin(), m_rooms.end(), [&](const RoomRow& r) {
        return r.companyId == session.companyId && r.id != *id && r.room == trimmed;
    });
    if (taken)
        return refused(QStringLiteral("Room %1 already exists").arg(trimmed));
    // The path stays as it was, so codes made before a renaming still carry this room's link.
    room->room = trimmed;
    applyForm(*room, *form);
    return test::Answer::json({{"success", true}});
}

test::Answer SampleHotel::deleteRoom(const Session& session, const test::Json& params)
{
    const std::optional<qint64> id = intField(params, "id");
    if (!id)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // Tested before the room is looked up, so other roles get the same answer whether or not the
    // id exists.
    if (!mayDeleteRooms(session))
        return test::Answer::json({{"status", "Forbidden"}, {"message", "Only the owner can delete rooms"}});
    const RoomRow* room = roomOf(session.companyId, *id);
    if (!room)
        return test::Answer::json({{"status", "not_found"}});
    if (room->demo)
        return refused(QStringLiteral("The demo room cannot be deleted"));
    // The pointer room must not be used after this line, as its row is gone. Reviews of the room
    // are not removed here; reviewList then shows them without a title.
    std::erase_if(m_rooms, [&](const RoomRow& r) { return r.companyId == session.companyId && r.id == *id; });
    return test::Answer::json({{"success", true}});
}

} // namespace sample
