// The buttons of each hotel's guest page: the platform's standard buttons
// and the hotel's own, in rows of one, two or three.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <set>

namespace sample {

namespace {

// Keeps the guest-page buttons of the sample hotels and serves the actions that list and edit
// them. serveButtons fills m_buttons and then registers the handlers, which work only on the
// buttons of the session's company. A row with a key is a standard button built from kStandards,
// and an empty key marks one of the hotel's own. Parameters are read through number, text and
// jsonText, and an edit is checked in full before the first write, so a refusal leaves the list as
// it was. Lookups give pointers into m_buttons, which hold only until the vector grows or shrinks.
struct Standard {
    const char* key;
    const char* label;
    const char* actionType;
    // Kept as text for both kinds of action: a number such as "2" for a popup, a path for a link.
    // The {slug} and {room} marks go out as they stand; nothing here fills them in.
    const char* actionValue;
    // Also sets the row width in defaultButtons: a full-width button gets one column, any other
    // gets two.
    bool fullWidth;
};

// The platform's standard buttons and the labels they are stored under.
const Standard kStandards[] = {
    {"chat", "Чат с ресепшеном", "popup", "2", true},
    {"room_service", "Обслуживание", "popup", "9", false},
    {"services", "Услуги", "popup", "12", false},
    {"menu", "Меню", "href", "/get-menu/{slug}/{room}", false},
    {"reception", "Ресепшен", "popup", "1", false},
    {"problem", "Сообщить о неполадке", "popup", "3", false},
    {"wifi", "Wi-Fi", "popup", "8", false},
    {"review", "Оставить отзыв", "popup", "5", true},
    {"dnd", "Не беспокоить", "popup", "10", false},
    {"alarm", "Разбудить", "popup", "6", false},
    {"taxi", "Вызвать такси", "popup", "4", false},
};

test::Answer ok() { return test::Answer::json({{"status", "ok"}}); }

// A number sent as JSON or as a form's text.
std::optional<qint64> number(const test::Json& params, const char* key)
{
    // The JSON number is tried first and the text form second. " 7 " gives 7, while "", "7px" and
    // a missing key all give nullopt, so a caller can't tell a bad value from an absent one.
    if (const std::optional<qint64> n = intField(params, key))
        return n;
    if (const std::optional<QString> text = textField(params, key)) {
        bool okay = false;
        const qint64 n = text->trimmed().toLongLong(&okay);
        if (okay)
            return n;
    }
    return std::nullopt;
}

// The mirror of number: an action value sent as the number 12 comes back as "12". A missing key
// gives an empty string, the same as a field sent empty.
QString text(const test::Json& params, const char* key)
{
    if (const std::optional<QString> t = textField(params, key))
        return *t;
    if (const std::optional<qint64> n = intField(params, key))
        return QString::number(*n);
    return {};
}

// A JSON text inside a parameter ("items", "ids").
std::optional<test::Json> jsonText(const test::Json& params, const char* key)
{
    const std::optional<QString> t = textField(params, key);
    if (!t)
        return std::nullopt;
    // The last argument turns exceptions off, so malformed text gives a discarded value instead of
    // throwing out of the handler. An object or a bare number parses but is turned away too, since
    // the callers loop over a list.
    test::Json parsed = test::Json::parse(t->toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return std::nullopt;
    return parsed;
}

// Gives the client's view of a row. Yes/no values go out as 1 or 0, not as JSON booleans, and an
// absent key, image, default image or height goes out as null, while the other texts stay empty
// strings.
test::Json buttonJson(const ButtonRow& b)
{
    test::Json o = test::Json::object();
    o["id"] = b.id;
    o["company_id"] = b.companyId;
    o["button_key"] = b.key.isEmpty() ? test::Json() : test::Json(str(b.key));
    o["label"] = str(b.label);
    o["image"] = b.image.isEmpty() ? test::Json() : test::Json(str(b.image));
    o["default_image"] = b.defaultImage.isEmpty() ? test::Json() : test::Json(str(b.defaultImage));
    o["action_type"] = str(b.actionType);
    o["action_value"] = str(b.actionValue);
    o["receipt_type"] = str(b.receiptType);
    o["receipt_text"] = str(b.receiptText);
    o["show_datetime"] = b.dateTimeMode;
    o["submit_text"] = str(b.submitText);
    o["position"] = b.position;
    o["column_group"] = b.row;
    o["full_width"] = b.fullWidth ? 1 : 0;
    o["row_cols"] = b.cols;
    o["btn_height"] = b.height ? test::Json(*b.height) : test::Json();
    o["icon_key"] = str(b.iconKey);
    // There is no stored flag for this: having a key is what makes a button standard, and the
    // delete handler uses the same test.
    o["is_default"] = b.key.isEmpty() ? 0 : 1;
    o["is_enabled"] = b.shown ? 1 : 0;
    return o;
}

// A picture for the sample's own button: a soft gradient with a circle.
QByteArray samplePicture()
{
    // A new QImage holds undefined pixels; the gradient fill over the whole rectangle is what
    // initialises them.
    QImage image(240, 240, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 240, 240);
    g.setColorAt(0, QColor(0x3d, 0x8b, 0xd9));
    g.setColorAt(1, QColor(0x57, 0xc4, 0xb8));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QPointF(150, 90), 48, 48);
    // The painter must let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Only builds the rows; the caller adds them to m_buttons. Each call uses up six ids from
// m_nextButton, so two hotels, or one hotel before and after a reset, never share ids from here.
std::vector<ButtonRow> SampleHotel::defaultButtons(int companyId)
{
    // The platform's default page: the chat on its own row, then pairs.
    const std::vector<std::pair<const char*, qint64>> layout = {
        {"chat", 0}, {"room_service", 1}, {"menu", 1}, {"reception", 2}, {"wifi", 2}, {"review", 3}};
    std::vector<ButtonRow> out;
    qint64 position = 0;
    for (const auto& [key, row] : layout) {
        // The layout gives order and row, the table gives the rest. So "menu" becomes position 2
        // in row 1 with two columns, and "review" position 5 in row 3 with one. A layout key
        // missing from the table would be skipped without using a position.
        for (const Standard& s : kStandards) {
            if (QLatin1String(s.key) != QLatin1String(key))
                continue;
            ButtonRow b;
            b.id = m_nextButton++;
            b.companyId = companyId;
            b.key = QString::fromLatin1(s.key);
            b.label = QString::fromUtf8(s.label);
            b.actionType = QString::fromLatin1(s.actionType);
            b.actionValue = QString::fromUtf8(s.actionValue);
            b.row = row;
            b.position = position++;
            b.fullWidth = s.fullWidth;
            b.cols = s.fullWidth ? 1 : 2;
            out.push_back(b);
        }
    }
    return out;
}

// Seeds the data before the handlers are registered. The rows are filled by member order, so a new
// ButtonRow member belongs at the end or these lists shift; members left out keep their defaults.
// The row numbers 0, 3, 7 and 9 have gaps on purpose of grouping only: buttons with the same
// number share a row.
void SampleHotel::serveButtons()
{
    // The first hotel rearranged its page: the chat alone, service and the
    // menu side by side, three in a row with two of its own (one with a
    // picture, one hidden), and a hidden review button at the end.
    m_buttons = {
        {101, 12, "chat", QString::fromUtf8("Чат с ресепшеном"), "popup", "2", 0, 0, true, 1, true},
        {102, 12, "room_service", QString::fromUtf8("Обслуживание"), "popup", "9", 3, 1, false, 2, true, "bell"},
        {103, 12, "menu", QString::fromUtf8("Меню"), "href", "/get-menu/{slug}/{room}", 3, 2, false, 2, true},
        {1, 12, "", "Extra pillows", "receipt", "", 7, 3, false, 3, true, "gift", "", "", "pillows",
         "Which pillows would you like?", 1, "Request"},
        {2, 12, "", "Pool & spa", "popup", "12", 7, 4, false, 3, true, "", "pool.png"},
        {104, 12, "wifi", "Wi-Fi", "popup", "8", 7, 5, false, 3, false, "key"},
        {105, 12, "review", QString::fromUtf8("Оставить отзыв"), "popup", "5", 9, 6, true, 1, false, "star"},
    };
    // The path must match the company and image name of button 2, and it follows the same pattern
    // that saveButton uses for uploads.
    m_server.putFile(QStringLiteral("/storage/buttons/12/pool.png"), samplePicture(), "image/png");
    for (ButtonRow& b : defaultButtons(14))
        m_buttons.push_back(b);

    onCabinet("getButtons", [this](const Session& s, const test::Json&, const auto&) {
        std::vector<const ButtonRow*> mine;
        for (const ButtonRow& b : m_buttons)
            if (b.companyId == s.companyId)
                mine.push_back(&b);
        // Storage order isn't page order once reorderButtons has run. The stable sort keeps
        // buttons with equal positions in storage order, so repeated requests list them alike.
        std::stable_sort(mine.begin(), mine.end(),
                         [](const ButtonRow* a, const ButtonRow* b) { return a->position < b->position; });
        test::Json out = test::Json::array();
        for (const ButtonRow* b : mine)
            out.push_back(buttonJson(*b));
        return test::Answer::json(out);
    });
    onCabinet("saveButton", [this](const Session& s, const test::Json& p, const auto& files) {
        return saveButton(s, p, files);
    });
    // Only checks that the button belongs to the hotel; no label is changed or stored.
    onCabinet("translateButton", [this](const Session& s, const test::Json& p, const auto&) {
        const std::optional<qint64> id = number(p, "id");
        if (!id || !buttonOf(s.companyId, *id))
            return refused(QStringLiteral("Button not found"));
        return ok();
    });
    onCabinet("toggleButton", [this](const Session& s, const test::Json& p, const auto&) {
        const std::optional<qint64> id = number(p, "id");
        ButtonRow* b = id ? buttonOf(s.companyId, *id) : nullptr;
        if (!b)
            return refused(QStringLiteral("Button not found"));
        // Flips the state rather than setting it, so sending the same request twice brings the
        // button back to where it began. Standard buttons can be hidden this way, though not
        // deleted.
        b->shown = !b->shown;
        return ok();
    });
    onCabinet("deleteButton", [this](const Session& s, const test::Json& p, const auto&) {
        const std::optional<qint64> id = number(p, "id");
        ButtonRow* b = id ? buttonOf(s.companyId, *id) : nullptr;
        if (!b)
            return refused(QStringLiteral("Button not found"));
        if (!b->key.isEmpty())
            return refused(QStringLiteral("Standard buttons cannot be deleted"));
        // From here on b no longer points at the button, so what follows uses the id alone.
        m_buttons.erase(std::remove_if(m_buttons.begin(), m_buttons.end(),
                                       [&](const ButtonRow& x) { return x.companyId == s.companyId && x.id == *id; }),
                        m_buttons.end());
        m_buttonLabels.erase({s.companyId, *id});
        return ok();
    });
    onCabinet("reorderButtons",
              [this](const Session& s, const test::Json& p, const auto&) { return reorderButtons(s, p); });
    onCabinet("updateRowLayout",
              [this](const Session& s, const test::Json& p, const auto&) { return updateRowLayout(s, p); });
    // Drops the hotel's own buttons along with the standard ones, then adds the default page with
    // new ids. An id the client kept from before the reset is no longer found.
    onCabinet("resetButtons", [this](const Session& s, const test::Json&, const auto&) {
        m_buttons.erase(std::remove_if(m_buttons.begin(), m_buttons.end(),
                                       [&](const ButtonRow& x) { return x.companyId == s.companyId; }),
                        m_buttons.end());
        for (ButtonRow& b : defaultButtons(s.companyId))
            m_buttons.push_back(b);
        return ok();
    });
}

// Another hotel's button id gives null just like an unknown one. Don't keep the pointer across a
// push_back or erase on m_buttons.
ButtonRow* SampleHotel::buttonOf(int companyId, qint64 id)
{
    for (ButtonRow& b : m_buttons)
        if (b.companyId == companyId && b.id == id)
            return &b;
    return nullptr;
}

test::Answer SampleHotel::saveButton(const Session& session, const test::Json& params,
                                     const std::vector<test::MultipartPart>& files)
{
    // Zero asks for a new button and a positive id edits an existing one. A missing, unreadable or
    // negative id is a bad request.
    const std::optional<qint64> id = number(params, "button_id");
    const QString label = text(params, "label").trimmed();
    const QString type = text(params, "action_type");
    if (!id || *id < 0)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    if (label.isEmpty())
        return refused(QStringLiteral("The label is required"));
    // Counted after trimming, in UTF-16 units: 100 pass and 101 are refused.
    if (label.size() > 100)
        return refused(QStringLiteral("The label is too long"));
    if (type != QLatin1String("popup") && type != QLatin1String("receipt") && type != QLatin1String("href"))
        return refused(QStringLiteral("Unknown action type"));
    const QString height = text(params, "btn_height").trimmed();
    std::optional<qint64> heightValue;
    // An empty height is valid and leaves heightValue unset, which clears a height saved earlier.
    // "40" and "200" pass; "39" and "tall" are refused.
    if (!height.isEmpty()) {
        bool okay = false;
        heightValue = height.toLongLong(&okay);
        if (!okay || *heightValue < 40 || *heightValue > 200)
            return refused(QStringLiteral("The height must be 40 to 200 px"));
    }
    // A part counts only if it carries a file name. If several match, the last one is used; if
    // none does, the button keeps its present image.
    const test::MultipartPart* picture = nullptr;
    for (const test::MultipartPart& part : files)
        if (part.name == "button_image" && part.filename)
            picture = &part;

    ButtonRow* b = nullptr;
    // Edits and new buttons share the assignments below through b. A new one stays in this local
    // until the end, so m_buttons isn't touched before it is complete.
    ButtonRow fresh;
    if (*id > 0) {
        b = buttonOf(session.companyId, *id);
        if (!b)
            return refused(QStringLiteral("Button not found"));
    } else {
        fresh.companyId = session.companyId;
        // A new button with a standard button's label and action is that
        // standard button, which a page holds once.
        for (const Standard& s : kStandards) {
            // All three must match: "Wi-Fi", "popup" and "8" make the standard Wi-Fi button, while
            // another label makes one of the hotel's own. Hidden buttons count as on the page, so
            // the first hotel's hidden Wi-Fi button blocks a second.
            if (label == QString::fromUtf8(s.label) && type == QLatin1String(s.actionType)
                && text(params, "action_value") == QString::fromUtf8(s.actionValue)) {
                for (const ButtonRow& other : m_buttons)
                    if (other.companyId == session.companyId && other.key == QLatin1String(s.key))
                        return refused(QStringLiteral("This button is already on the page"));
                fresh.key = QString::fromLatin1(s.key);
            }
        }
        fresh.shown = true;
        // Starting at -1 puts the first button of an empty page at position 0. With the first
        // hotel's seeded positions 0 to 6, the next is 7.
        qint64 last = -1;
        for (const ButtonRow& other : m_buttons)
            if (other.companyId == session.companyId)
                last = std::max(last, other.position);
        fresh.position = last + 1;
        b = &fresh;
    }
    b->label = label;
    b->actionType = type;
    // A save replaces the whole set of texts: a field left out of the request becomes empty rather
    // than keeping its old value.
    b->actionValue = text(params, "action_value");
    b->receiptType = text(params, "receipt_type");
    b->receiptText = text(params, "receipt_text");
    b->dateTimeMode = number(params, "show_datetime").value_or(0);
    b->submitText = text(params, "submit_text");
    // Unlike the texts, the row and the column count keep their present values when the request
    // leaves them out.
    b->row = number(params, "column_group").value_or(b->row);
    b->fullWidth = number(params, "full_width").value_or(0) == 1;
    b->cols = number(params, "row_cols").value_or(b->cols);
    b->height = heightValue;
    b->iconKey = text(params, "icon_key");
    if (picture) {
        // The counter keeps two uploads with the same file name apart, so a new picture doesn't
        // replace one that another button still shows.
        const QString name = QStringLiteral("%1_%2").arg(m_nextButtonImage++).arg(safeFileName(*picture->filename));
        m_server.putFile(QStringLiteral("/storage/buttons/%1/%2").arg(session.companyId).arg(name), picture->data,
                         picture->contentType.isEmpty() ? QByteArray("application/octet-stream") : picture->contentType);
        b->image = name;
    }
    // The id is taken only now, so refused requests use none up. The push copies fresh, and the
    // answer reads the id from the local.
    if (b == &fresh) {
        fresh.id = m_nextButton++;
        m_buttons.push_back(fresh);
        return test::Answer::json({{"status", "ok"}, {"id", fresh.id}});
    }
    return test::Answer::json({{"status", "ok"}, {"id", b->id}});
}

// Sets position and row for the listed buttons only; the others stay where they are. An empty list
// succeeds and changes nothing, and if an id is listed twice its last entry counts.
test::Answer SampleHotel::reorderButtons(const Session& session, const test::Json& params)
{
    const std::optional<test::Json> items = jsonText(params, "items");
    if (!items)
        return refused(QStringLiteral("Invalid order"));
    // Checked whole before anything moves.
    for (const test::Json& item : *items) {
        const std::optional<qint64> id = intField(item, "id");
        if (!id || !intField(item, "position") || !intField(item, "column_group") || !buttonOf(session.companyId, *id))
            return refused(QStringLiteral("Invalid order"));
    }
    for (const test::Json& item : *items) {
        // The dereferences rely on the first pass, which found each of these fields and each
        // button.
        ButtonRow* b = buttonOf(session.companyId, *intField(item, "id"));
        b->position = *intField(item, "position");
        b->row = *intField(item, "column_group");
    }
    return ok();
}

// Gives all listed buttons one width and one column count, from 1 to 3. Their row numbers and
// positions are left to reorderButtons.
test::Answer SampleHotel::updateRowLayout(const Session& session, const test::Json& params)
{
    const std::optional<test::Json> ids = jsonText(params, "ids");
    const std::optional<qint64> cols = number(params, "row_cols");
    const std::optional<qint64> full = number(params, "full_width");
    if (!ids || !cols || !full || *cols < 1 || *cols > 3)
        return refused(QStringLiteral("Invalid layout"));
    // Pointers are gathered first so that one unknown id refuses the request before any button
    // changes. They stay valid because m_buttons isn't resized in between.
    std::vector<ButtonRow*> rows;
    for (const test::Json& id : *ids) {
        ButtonRow* b = id.is_number_integer() ? buttonOf(session.companyId, id.get<qint64>()) : nullptr;
        if (!b)
            return refused(QStringLiteral("Button not found"));
        rows.push_back(b);
    }
    for (ButtonRow* b : rows) {
        b->fullWidth = *full == 1;
        b->cols = *cols;
    }
    return ok();
}

} // namespace sample
