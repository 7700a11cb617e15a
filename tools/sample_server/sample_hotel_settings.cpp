// The hotel's settings of its guest page and account: what "settings_get"
// shows, "updateSettings" one setting or picture at a time, the stored
// files, the owner's password and web sessions, and the theme preview.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>

namespace sample {

namespace {

// This text is itself the status of a saved text setting, where number settings answer "ok". A
// client has to accept both as success.
const QString kSavedRu = QString::fromUtf8("Данные успешно обновлены");

// The settings the service keeps as texts (answered with its Russian
// success text); every other known setting is a number or a choice.
const QStringList& textSettings()
{
    // Being in this list decides how updateSettings stores a value: as the text it received,
    // without the number check. The list is built on the first call and shared afterwards.
    static const QStringList names{"name", "law_company_number", "law_company_adress", "wifi_ssid", "wifi",
                                   "trp_logo_val", "instagram", "whatsapp", "website", "telegram",
                                   "remote_service_text", "booking", "google_review", "tripadvisor",
                                   "ai_chat_delay", "ai_chat_description", "background_color",
                                   "guest_theme", "guest_theme_vars"};
    return names;
}

// Names whose value has to pass the number check at the end of updateSettings. A new setting must
// be added here or to textSettings, or it is refused as an invalid value.
const QStringList& choiceSettings()
{
    static const QStringList names{"city", "currency", "lang", "company_logo", "logo_style", "logo_size", "trp_logo",
                                   "show_room_name", "background", "m_style", "menu_order", "social_status",
                                   "wp_status", "auth_status", "location_status", "remote_service", "chat_ttl_hours",
                                   "room_update_limit", "request_interval", "reviews_status", "ai_chat_enabled",
                                   "ai_chat_mode", "daily_report", "reception_copy"};
    return names;
}

// The 36 languages of the guest page.
const QStringList& guestLanguages()
{
    // Codes are compared exactly, so "DE" or " de" is not found.
    static const QStringList codes{"en", "ru", "ar", "bn", "ca", "cs", "da", "de", "el", "es", "fa", "fi",
                                   "fr", "he", "hi", "hu", "id", "it", "ja", "kk", "ko", "ms", "nl", "pl",
                                   "pt", "ro", "sv", "tg", "th", "tl", "tr", "uk", "ur", "uz", "vi", "zh"};
    return codes;
}

// One fixed page for every hotel and theme, with its styles inside, so it needs no further
// requests. The adjacent literals join into a single string at compile time.
QByteArray previewPage()
{
    return QByteArrayLiteral(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Guest page</title>"
        "<style>body{font-family:sans-serif;margin:0;background:#1a1a2e;color:#fff}"
        "header{padding:24px;font-size:22px}div.b{margin:12px 24px;padding:18px;border-radius:14px;"
        "background:#26263f}a{color:#8fd3b6}</style></head><body><header>Seaside Inn</header>"
        "<div class=\"b\">Room service</div><div class=\"b\">Housekeeping</div><div class=\"b\">Taxi</div>"
        "</body></html>");
}

} // namespace

// Finds the hotel's row or creates it with starting values on first use, so even a plain read may
// add a row. Callers get a reference to the stored row and write their changes straight through
// it.
HotelSettingsRow& SampleHotel::hotelSettings(int companyId)
{
    auto it = m_hotelSettings.find(companyId);
    if (it != m_hotelSettings.end())
        return it->second;
    HotelSettingsRow row;
    // The hotel's name is copied from Company when the row is created; from then on the two are
    // separate, and updateSettings has to write both. Values written as text here, such as
    // chat_ttl_hours "24", keep the type updateSettings stores, so a client sees the same type
    // before and after a save.
    row.values = {{"name", str(company(companyId) ? company(companyId)->name : QString())},
                  {"law_company_number", "+351 21 000 1234"},
                  {"city", 2},
                  {"law_company_adress", "Rua do Mar 12, Lisbon"},
                  {"currency", 1},
                  {"lang", str(company(companyId) ? company(companyId)->lang : QStringLiteral("en"))},
                  {"wifi_ssid", "Seaside-Guests"},
                  {"wifi", "sunny-days"},
                  {"company_logo", 1},
                  {"logo_style", 1},
                  {"background", 2},
                  {"background_color", "#0E2621"},
                  {"m_style", 1},
                  {"menu_order", 1},
                  {"social_status", 1},
                  {"instagram", "seaside.inn"},
                  {"wp_status", 1},
                  {"whatsapp", "351210001234"},
                  {"remote_service", 1},
                  {"chat_ttl_hours", "24"},
                  {"reviews_status", 1},
                  {"ai_chat_enabled", 1},
                  {"ai_chat_mode", 1},
                  {"ai_chat_delay", "30"},
                  {"guest_theme", "classic"},
                  {"guest_theme_vars", "{}"},
                  {"daily_report", 1},
                  {"reception_copy", 1}};
    row.guestLangs = {QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("pt")};
    // Storage use is kept as plain counters, not measured from the stored files: uploads in
    // updateSettings raise them and clearCompanyStorage sets them to zero.
    row.usedMb = 186.4;
    row.files = 42;
    // emplace answers a pair of iterator and flag; the reference is taken from the stored entry,
    // since the local row has been moved from.
    return m_hotelSettings.emplace(companyId, std::move(row)).first->second;
}

// Each theme's group and font must match a key of theme_groups and fonts in settingsPayload, so a
// theme with a new font needs an entry there as well. Colours come in several notations,
// "#1B1E23", "rgb(38, 38, 63)" and "rgba(255, 255, 255, 0.9)", and a reader has to cope with all
// three.
test::Json SampleHotel::guestThemes()
{
    return test::Json::array({
        {{"id", "classic"}, {"name", "Classic"}, {"group", "light"}, {"bg", "#F3F6FA"}, {"surface", "#FFFFFF"},
         {"accent", "#1D4ED8"}, {"text", "#0F172A"}, {"radius", 14}, {"font", "inter"}, {"layout", "grid"},
         {"photos", true}},
        {{"id", "sand"}, {"name", "Sand"}, {"group", "light"}, {"bg", "#F5F2EA"}, {"surface", "#FFFFFF"},
         {"accent", "#B45309"}, {"text", "#3B2A1A"}, {"radius", 20}, {"font", "lora"}, {"layout", "list"},
         {"photos", false}},
        {{"id", "night"}, {"name", "Night"}, {"group", "dark"}, {"bg", "#1A1A2E"}, {"surface", "rgb(38, 38, 63)"},
         {"accent", "#C9A54C"}, {"text", "#FFFFFF"}, {"radius", 8}, {"font", "manrope"}, {"layout", "grid"},
         {"photos", true}},
        {{"id", "forest"}, {"name", "Forest"}, {"group", "dark"}, {"bg", "#0E2621"}, {"surface", "#1B1E23"},
         {"accent", "#1E7755"}, {"text", "rgba(255, 255, 255, 0.9)"}, {"radius", 28}, {"font", "inter"},
         {"layout", "list"}, {"photos", true}},
    });
}

// Registers the settings calls. Reading, changing and clearing are limited to role 1, while
// password and sessions_end do not check the role. As the handlers hold this, the object must
// outlive their use.
void SampleHotel::serveSettings()
{
    onSignedIn("settings_get", [this](const Session& session, const test::Request&) {
        // The staff row is looked up at every request, so a changed role counts at once, without a
        // new sign-in.
        const Staff* me = staff(session.staffId);
        if (!me || me->roleId != 1)
            return test::Answer::error(403, QStringLiteral("forbidden"));
        return test::Answer::json(settingsPayload(session));
    });
    // bind_front fixes the object and leaves session, params and files to be passed by the caller,
    // so the signature of updateSettings must keep fitting what onCabinet hands over.
    onCabinet("updateSettings", std::bind_front(&SampleHotel::updateSettings, this));
    onCabinet("clearCompanyStorage", [this](const Session& session, const test::Json&,
                                            const std::vector<test::MultipartPart>&) {
        // The same role check as in settings_get, but refused in the form that updateSettings uses
        // too, rather than with a 403 error.
        const Staff* me = staff(session.staffId);
        if (!me || me->roleId != 1)
            return refusedAs(QStringLiteral("Forbidden"));
        HotelSettingsRow& row = hotelSettings(session.companyId);
        // The count is taken before it is reset, as the answer reports how many files went: 42 for
        // an untouched hotel. The cleared picture paths make settingsPayload answer null for both
        // pictures.
        const int deleted = row.files;
        row.files = 0;
        row.usedMb = 0;
        row.logo.clear();
        row.backgroundImage.clear();
        return test::Answer::json({{"status", "success"}, {"deleted", deleted}, {"message", ""}});
    });
    onSignedIn("password", std::bind_front(&SampleHotel::changePassword, this));
    onSignedIn("sessions_end", [this](const Session& session, const test::Request& request) {
        // The body must be a JSON object, but its content is not looked at, so {} is enough.
        if (request.method != "POST" || !request.json().is_object())
            return test::Answer::error(400, QStringLiteral("bad_request"));
        HotelSettingsRow& row = hotelSettings(session.companyId);
        // Read before the reset for the answer; a second call straight afterwards reports 0. The
        // web sessions are a mere number in the row, and no Session is touched here.
        const int ended = row.webSessions;
        row.webSessions = 0;
        return test::Answer::json({{"ok", true}, {"ended", ended}});
    });
    // A fixed answer put directly on the server, outside the signed-in handlers. The path must
    // stay equal to theme_shot in settingsPayload.
    m_server.route(QStringLiteral("/guest-theme-shot"), test::Answer::raw(previewPage(), 200, "text/html; charset=utf-8"));
}

// Gathers the answer of settings_get from the stored row, the company, the staff member and fixed
// lists. It is not const because hotelSettings may have to create the row first.
test::Json SampleHotel::settingsPayload(const Session& session)
{
    HotelSettingsRow& row = hotelSettings(session.companyId);
    const Company* hotel = company(session.companyId);
    const Staff* me = staff(session.staffId);
    test::Json langs = test::Json::array();
    for (const QString& code : row.guestLangs)
        langs.push_back(str(code));
    // The theme variables are stored as text but sent as an object. Parsing runs with exceptions
    // off, so broken text gives a discarded value that is not an object, and the empty object
    // stays in place; a valid "[1]" ends the same way.
    test::Json vars = test::Json::object();
    if (row.values.contains("guest_theme_vars") && row.values["guest_theme_vars"].is_string()) {
        const test::Json parsed =
            test::Json::parse(row.values["guest_theme_vars"].get<std::string>(), nullptr, false);
        if (parsed.is_object())
            vars = parsed;
    }
    // Choices in values are ids into the lists beside them: the starting city 2 is Lisbon and
    // currency 1 is EUR. The theme is read with a text default, which works because guest_theme is
    // stored as text; a number there would make value() throw.
    test::Json answer = {
        {"values", row.values},
        {"cities", test::Json::array({{{"id", 1}, {"name", "Porto"}}, {{"id", 2}, {"name", "Lisbon"}},
                                      {{"id", 3}, {"name", "Faro"}}})},
        {"currencies", test::Json::array({{{"id", 1}, {"name", "EUR"}}, {{"id", 2}, {"name", "USD"}},
                                          {{"id", 3}, {"name", "GBP"}}})},
        {"ai_in_plan", row.aiInPlan},
        {"hotel_lang", str(hotel ? hotel->lang : QStringLiteral("en"))},
        {"guest_langs", langs},
        {"guest_langs_max", row.guestLangsMax},
        {"storage", {{"used_mb", row.usedMb}, {"max_mb", row.maxMb}, {"unlimited", row.unlimited}}},
        {"email", str(me ? me->email : QString())},
        {"themes", guestThemes()},
        {"theme_groups", {{"light", "Light"}, {"dark", "Dark"}}},
        {"fonts", {{"inter", "Inter"}, {"lora", "Lora"}, {"manrope", "Manrope"}}},
        {"theme", row.values.value("guest_theme", std::string("classic"))},
        {"theme_vars", vars},
        {"theme_shot", "/guest-theme-shot"},
    };
    // A picture that is not set is sent as null, not as an empty path, so a client can tell the
    // two cases apart without looking at the text.
    answer["logo"] = row.logo.isEmpty() ? test::Json() : test::Json(str(row.logo));
    answer["background_img"] = row.backgroundImage.isEmpty() ? test::Json() : test::Json(str(row.backgroundImage));
    return answer;
}

// Handles one setting per call. A request with files is taken as a picture upload and ends in that
// branch; otherwise the value goes through the language list, the check for known names, and then
// storage as text or as a number. The order matters, because the picture names and guest_langs are
// in neither list of known settings.
test::Answer SampleHotel::updateSettings(const Session& session, const test::Json& params,
                                         const std::vector<test::MultipartPart>& files)
{
    const Staff* me = staff(session.staffId);
    if (!me || me->roleId != 1)
        return refusedAs(QStringLiteral("Forbidden"));
    const std::optional<QString> name = textField(params, "name");
    if (!name || name->isEmpty())
        return refusedAs(QStringLiteral("error"), QStringLiteral("No setting was named."));
    HotelSettingsRow& row = hotelSettings(session.companyId);

    if (!files.empty()) {
        // These two names work only together with a file; sent with a plain value they reach the
        // check for known names and are refused there.
        if (*name != u"company_img" && *name != u"background_img")
            return refusedAs(QStringLiteral("Invalid value"));
        // The part has to carry the same name as the setting, so an upload under another field
        // name counts as no picture. If several parts match, the last one is used.
        const test::MultipartPart* file = nullptr;
        for (const test::MultipartPart& part : files)
            if (part.name == name->toUtf8())
                file = &part;
        if (!file || file->data.isEmpty())
            return refusedAs(QStringLiteral("error"), QStringLiteral("No picture came with the request."));
        // The ending is what follows the last dot, in lower case: "Beach.View.JPG" gives "jpg". A
        // part without a file name counts as png, and so does a name that ends in a dot.
        const QString extension = QString::fromUtf8(file->filename.value_or("image.png")).section(u'.', -1).toLower();
        // The running number gives each upload a path of its own, so a replaced picture does not
        // appear under the old address. For hotel 12 with the counter at 3, a png logo becomes
        // /storage/hotel/12/company_img-3.png.
        const QString path = QStringLiteral("/storage/hotel/%1/%2-%3.%4")
                                 .arg(session.companyId)
                                 .arg(*name)
                                 .arg(m_nextSettingsFile++)
                                 .arg(extension.isEmpty() ? QStringLiteral("png") : extension);
        m_server.putFile(path, file->data,
                         file->contentType.isEmpty() ? QByteArray("application/octet-stream") : file->contentType);
        (*name == u"company_img" ? row.logo : row.backgroundImage) = path;
        // Each upload adds to the counters, also when it takes the place of an earlier picture,
        // whose file is not removed here.
        row.files += 1;
        // Bytes are turned into megabytes of 1024 x 1024, so a file of 524288 bytes adds 0.5.
        row.usedMb += double(file->data.size()) / (1024.0 * 1024.0);
        return test::Answer::json({{"status", "ok"}});
    }

    // A switch's value may come as the integer itself.
    std::optional<QString> value = textField(params, "value");
    // An integer is turned into its text, 1 into "1", so that the steps below deal with one kind
    // of value.
    if (const std::optional<qint64> number = intField(params, "value"))
        value = QString::number(*number);
    if (!value)
        return refusedAs(QStringLiteral("error"), QStringLiteral("The setting needs a value."));
    // Handled before the check for known names, which would refuse guest_langs.
    if (*name == u"guest_langs") {
        std::vector<QString> chosen;
        const QString hotelLang = company(session.companyId) ? company(session.companyId)->lang : QString();
        // Empty parts are dropped, so "de,,fr" gives two codes and an empty value clears the
        // choice. Blanks are not trimmed, so "de, fr" is refused. One unknown code, or the hotel's
        // own language, refuses the whole list.
        for (const QString& code : value->split(u',', Qt::SkipEmptyParts)) {
            if (!guestLanguages().contains(code) || code == hotelLang)
                return refusedAs(QStringLiteral("Invalid value"));
            chosen.push_back(code);
        }
        // The row is written only after the complete list has passed, so a list that is too long
        // leaves the earlier choice as it was.
        if (int(chosen.size()) > row.guestLangsMax)
            return refusedAs(QStringLiteral("error"),
                           QStringLiteral("At most %1 guest languages can be chosen.").arg(row.guestLangsMax));
        row.guestLangs = chosen;
        test::Json langs = test::Json::array();
        for (const QString& code : chosen)
            langs.push_back(str(code));
        return test::Answer::json({{"status", "ok"}, {"langs", langs}});
    }
    // An unknown name is turned away here, before anything is written.
    const bool text = textSettings().contains(*name);
    if (!text && !choiceSettings().contains(*name))
        return refusedAs(QStringLiteral("Invalid value"));
    // The name is held in Company as well as in the settings row. Company is updated here, and the
    // text step below then stores the row's value; without this loop the other parts that read
    // Company would go on showing the old name.
    if (*name == u"name") {
        if (value->trimmed().isEmpty())
            return refusedAs(QStringLiteral("error"), QStringLiteral("The hotel needs a name."));
        for (Company& c : m_companies)
            if (c.id == session.companyId)
                c.name = value->trimmed();
    }
    if (*name == u"lang") {
        if (!guestLanguages().contains(*value))
            return refusedAs(QStringLiteral("Invalid value"));
        for (Company& c : m_companies)
            if (c.id == session.companyId)
                c.lang = *value;
    }
    if (text) {
        row.values[name->toStdString()] = str(*value);
        return test::Answer::json({{"status", str(kSavedRu)}});
    }
    bool number = false;
    const double n = value->toDouble(&number);
    if (!number)
        return refusedAs(QStringLiteral("Invalid value"));
    // This one has to be a number but is kept as text, like its starting value "24". For the
    // others a whole number is stored as an integer, so "2" becomes 2 and not 2.0, while "1.5"
    // stays a fraction.
    if (*name == u"chat_ttl_hours")
        row.values["chat_ttl_hours"] = str(*value);
    else
        row.values[name->toStdString()] = n == double(qint64(n)) ? test::Json(qint64(n)) : test::Json(n);
    return test::Answer::json({{"status", "ok"}});
}

// Changes the password of the signed-in staff member. The checks run from the form of the request,
// through the staff row and the current password, to the rule for the new one, and nothing is
// written until all have passed.
test::Answer SampleHotel::changePassword(const Session& session, const test::Request& request)
{
    const test::Json body = request.json();
    const std::optional<QString> current = textField(body, "current");
    const std::optional<QString> fresh = textField(body, "new");
    if (request.method != "POST" || !current || !fresh)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    Staff* me = staffOf(session);
    if (!me)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    // A wrong current password and a weak new one share the code password_refused, so the message
    // is what tells them apart.
    if (*current != me->password)
        return test::Answer::error(400, QStringLiteral("password_refused"),
                                   QStringLiteral("The current password is not right."));
    // At least five characters from "!" to "~", which means printable ASCII without the space:
    // "abcde" passes, while "abcd", "abc de" and a word with an accented letter do not. Being
    // static, the pattern is built once.
    static const QRegularExpression rule(QStringLiteral("^[\\x21-\\x7E]{5,}$"));
    if (!rule.match(*fresh).hasMatch())
        return test::Answer::error(400, QStringLiteral("password_refused"),
                                   QStringLiteral("The new password is too weak."));
    // Written through the pointer from staffOf into the staff row itself, so the next change has
    // to give this password as the current one. The count of web sessions is left alone; ending
    // them is a separate call.
    me->password = *fresh;
    return test::Answer::json({{"ok", true}});
}

} // namespace sample
