/*
 * Holds the hotel's settings as the server's last answer plus a map of texts by name, and sends
 * edits back one name and value at a time. An edit made through set passes through m_changes,
 * which queues it while another is busy; uploads and storage clearing go straight to the server
 * and then load everything again. An answer that arrives is not yet a success: for cabinet
 * operations its status is checked, and a refusal is thrown so that it reaches failed() like a
 * network error. Requests can outlast the page, so the coroutines guard it with a QPointer and
 * check that before using members after a wait.
 */
#include "state/hotel/hotel_settings_state.h"

#include "base/api_exception.h"
#include "base/async.h"
#include "core/cabinet.h"
#include "l10n/l10n.h"
#include "models/coerce.h"
#include "models/saturating.h"
#include "state/app_state.h"
#include "state/page_requests.h"

#include <QPointer>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using models::Json;

// The server's success text for a saved setting, besides "ok".
const QString kSavedRu = QString::fromUtf8("Данные успешно обновлены");

// A missing status reads as empty text, which matches none of the success words, so it counts as a
// refusal.
QString statusText(const Json& answer) { return models::asStr(models::member(answer, "status")).value_or(QString()); }

// One setting to the server; raises when it is refused. By value: the page
// may be gone before the answer comes, the session's Api is not.
QCoro::Task<void> sendSetting(Api* api, QString name, QString value, std::shared_ptr<Json> answer)
{
    // The shared answer is written only after acceptance; when this throws, the caller still has
    // the empty object it made.
    Cabinet cabinet(*api);
    Json params = Json::object();
    params["name"] = name.toStdString();
    params["value"] = value.toStdString();
    const QString op = QStringLiteral("updateSettings");
    Json got = co_await cabinet.run(op, std::move(params));
    if (!HotelSettingsState::statusAccepted(got))
        throw ApiException(400, QStringLiteral("cabinet"), statusText(got));
    *answer = std::move(got);
}

// Deletes the hotel's stored files; raises unless the server says it did.
QCoro::Task<Json> clearFiles(Api* api)
{
    // This operation answers "success", which statusAccepted would refuse, so it has its own
    // check. Its exception carries the answer's "message" rather than the status.
    Cabinet cabinet(*api);
    const QString op = QStringLiteral("clearCompanyStorage");
    Json answer = co_await cabinet.run(op);
    if (statusText(answer) != u"success")
        throw ApiException(400, QStringLiteral("cabinet"),
                           models::asStr(models::member(answer, "message")).value_or(QString()));
    co_return answer;
}

void reloadMeLater(AppState& app)
{
    // The pointer is a parameter and not a capture on purpose: parameters are copied into the
    // coroutine's frame, while captures live in the lambda object, which is gone once this
    // function returns.
    auto quietly = [](AppState* app) -> QCoro::Task<> {
        try {
            co_await app->reloadMe();
        } catch (...) {
            // The user's record follows at its next load.
        }
    };
    async::spawn(quietly(&app), QStringLiteral("reload me after a setting"));
}

} // namespace

HotelSettingsState::HotelSettingsState(AppState& app, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_load(this, answerLoad(this, app, QStringLiteral("settings_get"),
                              [this](Json&& answer) {
                                  // The map is rebuilt from nothing, so a setting the new answer
                                  // lacks disappears. One whose value gives no text stays listed
                                  // with an empty one.
                                  m_data = std::move(answer);
                                  m_values.clear();
                                  const Json& values = models::member(m_data, "values");
                                  if (values.is_object())
                                      for (auto it = values.begin(); it != values.end(); ++it)
                                          m_values.insert(QString::fromStdString(it.key()),
                                                          models::asStr(it.value()).value_or(QString()));
                              })),
      m_changes(
          changes::WhileBusy::Queue,
          [this](const QString& name) -> std::optional<Value> {
              // The outer optional is filled in either case. An empty inner one means the name has
              // no value, which the setter below turns into a removal rather than an empty text.
              const auto it = m_values.constFind(name);
              return std::optional<Value>(std::in_place, it == m_values.cend() ? Value() : Value(*it));
          },
          [this](const QString& name, const Value& value) {
              if (value)
                  m_values.insert(name, *value);
              else
                  m_values.remove(name);
              emit changed();
          })
{
}

HotelSettingsState::~HotelSettingsState() = default;

int HotelSettingsState::intOf(const QString& text, int def)
{
    // Whole numbers are tried first, then decimals cut toward zero: "12" gives 12, "12.9" gives
    // 12, "-2.7" gives -2, "1e3" gives 1000. Empty text, "abc" and "inf" give the default.
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return models::clampToInt(whole);
    const double real = text.toDouble(&ok);
    // Clamped while still a double, because converting one outside the range of int is undefined
    // behaviour.
    if (ok && std::isfinite(real))
        return int(std::clamp<double>(std::trunc(real), std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
    return def;
}

QCoro::Task<> HotelSettingsState::load() { return m_load.load(); }

QCoro::Task<bool> HotelSettingsState::set(QString name, QString value, bool quiet)
{
    QPointer<HotelSettingsState> self(this);
    AppState* app = &m_app; // outlives the page
    // Shared between this coroutine and the request, since the send may wait in the queue and run
    // later. For the same reason the lambda copies the name and value and does not capture this.
    auto answer = std::make_shared<Json>(Json::object());
    OptimisticChanges<QString, Value>::Send send = [api = &app->api(), name, value, answer] {
        return sendSetting(api, name, value, answer);
    };
    QCoro::Task<changes::Result> change = m_changes.change(name, Value(value), std::move(send));
    const changes::Result result = co_await std::move(change);
    if (result.failed()) {
        if (self)
            emit failed(result.error);
        co_return false;
    }
    // Every save is sent in its turn: anything else is a page gone first.
    if (!result.ok())
        co_return false;
    // Comes before the check of self: the server has taken the value, so the user's record must
    // follow even when the page is gone.
    if (name == u"name" || name == u"currency" || name == u"lang")
        reloadMeLater(*app);
    if (!self)
        co_return true;
    // The server's own list replaces the one sent, since it may differ; without an array in the
    // answer the selection becomes empty.
    if (name == u"guest_langs") {
        const Json& langs = models::member(*answer, "langs");
        m_data["guest_langs"] = langs.is_array() ? langs : Json::array();
        emit changed();
    }
    // Quiet holds back this notice only; a failure is still told.
    if (!quiet)
        emit notice(QStringLiteral("saved"));
    co_return true;
}

QCoro::Task<> HotelSettingsState::upload(QString name, UploadFile file)
{
    QPointer<HotelSettingsState> self(this);
    // Stays set through the reload below, so the page counts as busy until load has finished, not
    // just until the file is sent.
    m_uploading = true;
    emit changed();
    try {
        Cabinet cabinet(m_app.api());
        Json params = Json::object();
        params["name"] = name.toStdString();
        FileParts files;
        // The file part bears the same name as the setting in the parameters.
        files.emplace_back(name, QList<UploadFile>{std::move(file)});
        const QString op = QStringLiteral("updateSettings");
        const Json answer = co_await cabinet.run(op, std::move(params), std::move(files));
        if (!statusAccepted(answer))
            throw ApiException(400, QStringLiteral("cabinet"), statusText(answer));
    } catch (...) {
        if (!self)
            co_return;
        // Cleared before failed() goes out, so a listener that looks at the state then already
        // finds the upload over.
        m_uploading = false;
        emit failed(std::current_exception());
        emit changed();
        co_return;
    }
    if (!self)
        co_return;
    co_await load();
    // Each wait needs its own check: the page can also go during the reload.
    if (!self)
        co_return;
    reloadMeLater(m_app);
    m_uploading = false;
    emit notice(QStringLiteral("saved"));
    emit changed();
}

QCoro::Task<> HotelSettingsState::clearStorage()
{
    QPointer<HotelSettingsState> self(this);
    QCoro::Task<std::optional<Json>> request = answerOrTell(this, clearFiles(&m_app.api()));
    const std::optional<Json> answer = co_await std::move(request);
    if (!answer)
        co_return;
    // Told before the reload, so the count appears without waiting for it; an answer without
    // "deleted" counts as 0.
    emit notice(QStringLiteral("storage_cleared"),
                models::clampToInt(models::asInt(models::member(*answer, "deleted")).value_or(0)));
    co_await load();
    if (self)
        reloadMeLater(m_app);
}

QCoro::Task<> HotelSettingsState::changePassword(QString current, QString fresh)
{
    QPointer<HotelSettingsState> self(this);
    try {
        Json body = Json::object();
        body["current"] = current.toStdString();
        body["new"] = fresh.toStdString();
        const QString action = QStringLiteral("password");
        // No status is looked at here, unlike with settings: only an exception means the password
        // was refused.
        co_await m_app.api().act(action, std::move(body));
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
        co_return;
    }
    if (self)
        emit notice(QStringLiteral("password_changed"));
}

QCoro::Task<> HotelSettingsState::endWebSessions()
{
    QPointer<HotelSettingsState> self(this);
    try {
        const QString action = QStringLiteral("sessions_end");
        Json body = Json::object();
        // Same pattern as changePassword, with an empty body.
        co_await m_app.api().act(action, std::move(body));
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
        co_return;
    }
    if (self)
        emit notice(QStringLiteral("web_sessions_ended"));
}

QString HotelSettingsState::hotelLang() const
{
    return models::asStr(models::member(m_data, "hotel_lang")).value_or(QString());
}

QStringList HotelSettingsState::guestLangs() const
{
    QStringList out;
    // An entry that is not text becomes an empty string instead of being skipped, and so counts
    // toward the limit in langTappable.
    for (const Json& code : models::asList(models::member(m_data, "guest_langs")))
        out << models::asStr(code).value_or(QString());
    return out;
}

int HotelSettingsState::guestLangsMax() const
{
    return models::clampToInt(models::asInt(models::member(m_data, "guest_langs_max")).value_or(6));
}

bool HotelSettingsState::langTappable(const QString& code) const
{
    const QStringList selection = guestLangs();
    // A selected language can be tapped even at the limit, or a full selection could never be
    // reduced.
    if (selection.contains(code))
        return true;
    QStringList distinct = selection;
    // Repeats count once: "en", "en", "ru" take two places, so with a limit of 3 one more can be
    // added.
    distinct.removeDuplicates();
    return distinct.size() < guestLangsMax();
}

QStringList HotelSettingsState::langsAfterTap(const QStringList& selection, const QString& tapped)
{
    QStringList out;
    // Walking the known codes and not the selection gives their order, drops repeats and leaves
    // out unknown codes. With known codes a, b, c and the selection c, a, tapping b gives a, b, c
    // and tapping c gives a.
    for (const QString& code : L10n::codes()) {
        const bool selected = code == tapped ? !selection.contains(code) : selection.contains(code);
        if (selected)
            out << code;
    }
    return out;
}

QCoro::Task<> HotelSettingsState::tapGuestLang(QString code)
{
    QPointer<HotelSettingsState> self(this);
    // A copy, because the entry is overwritten below and this is what a refusal restores.
    const Json before = models::member(m_data, "guest_langs");
    const QStringList after = langsAfterTap(guestLangs(), code);
    Json list = Json::array();
    for (const QString& c : after)
        list.push_back(c.toStdString());
    m_data["guest_langs"] = list;
    emit changed();
    // Sent as one comma-separated text, such as "en,ru", and quietly, so that the user gets the
    // one notice below and not "saved" as well.
    QCoro::Task<bool> save = set(QStringLiteral("guest_langs"), after.join(u','), true);
    const bool ok = co_await std::move(save);
    if (!self)
        co_return;
    if (ok) {
        emit notice(QStringLiteral("guest_langs_saved"));
    } else if (models::member(m_data, "guest_langs") == list) {
        // A later tap or load that replaced this list stays.
        m_data["guest_langs"] = before;
        emit changed();
    }
}

bool HotelSettingsState::statusAccepted(const Json& answer)
{
    const QString status = statusText(answer);
    return status == u"ok" || status == kSavedRu;
}

const QStringList& HotelSettingsState::ttlOptions()
{
    // ttlKey returns one of these texts exactly as spelled, so a chooser can find its entry by
    // comparing strings.
    static const QStringList options{QStringLiteral("0.08"), QStringLiteral("0.17"), QStringLiteral("0.5"),
                                     QStringLiteral("1"),    QStringLiteral("6"),    QStringLiteral("12"),
                                     QStringLiteral("24"),   QStringLiteral("48"),   QStringLiteral("72"),
                                     QStringLiteral("168")};
    return options;
}

QString HotelSettingsState::ttlKey(const QString& stored)
{
    bool ok = false;
    double hours = stored.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(hours))
        hours = 24;
    // Compared as numbers, so " 6 " gives "6" and "0.170" gives "0.17". The tolerance is narrow:
    // "0.0833" is 0.0033 away from "0.08" and falls to "24", as does "5".
    for (const QString& option : ttlOptions())
        if (std::abs(option.toDouble() - hours) < 0.001)
            return option;
    return QStringLiteral("24");
}

std::optional<QString> HotelSettingsState::langKey(const QString& stored)
{
    if (stored.isEmpty())
        return QStringLiteral("en");
    // Only the part before the first dash or underscore counts, so "pt-BR" is looked up as "pt".
    // An unsupported code gives none, unlike an empty text, which means English.
    static const QRegularExpression cut(QStringLiteral("[-_]"));
    const QString code = stored.section(cut, 0, 0);
    if (L10n::isSupported(code))
        return code;
    return std::nullopt;
}

std::optional<QString> HotelSettingsState::passwordProblem(const QString& current, const QString& fresh,
                                                           const QString& repeat)
{
    // Visible ASCII characters, at least five of them: "abcd" is too short and "ab cd" fails on
    // its space.
    static const QRegularExpression rule(QStringLiteral("^[\\x21-\\x7E]{5,}$"));
    // The repeat is not asked for here; left empty, it is reported as differing. The first problem
    // found wins, so the rule is applied only once both entries agree.
    if (current.isEmpty() || fresh.isEmpty())
        return QStringLiteral("fill_all_fields");
    if (fresh != repeat)
        return QStringLiteral("passwords_differ");
    if (!rule.match(fresh).hasMatch())
        return QStringLiteral("password_rule");
    return std::nullopt;
}

HotelSettingsState::Storage HotelSettingsState::storageOf(const Json& data)
{
    const Json& storage = models::member(data, "storage");
    Storage s;
    s.usedMb = models::asDouble(models::member(storage, "used_mb"));
    s.maxMb = models::asInt(models::member(storage, "max_mb")).value_or(0);
    s.unlimited = models::asBool(models::member(storage, "unlimited"));
    // With no limit, or one below 1, the fill keeps its initial value and nothing is divided by
    // zero. Use above the limit is held at 1.
    if (!s.unlimited && s.maxMb >= 1)
        s.fill = std::clamp(s.usedMb / double(s.maxMb), 0.0, 1.0);
    // With a maximum of 500, 300 used is 0.6 and Success, 400 is 0.8 and Warning, 460 is 0.92 and
    // Danger. The higher bound must be tested first, since it also meets the lower one.
    s.level = s.fill >= 0.9 ? Storage::Level::Danger : s.fill >= 0.7 ? Storage::Level::Warning : Storage::Level::Success;
    return s;
}
