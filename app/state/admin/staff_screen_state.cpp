/*
 * Loads the staff page's data and sends its changes as named operations. Account operations pass
 * through run(), which turns an exception into failed() and an empty optional; runAndReload() adds
 * a fresh load() for those whose result shows in the list. The two settings take another path:
 * m_switches changes the fields at once and sendSwitch() sends them. Passwords and linking keys
 * are read from the answer and returned without being stored in a member.
 */
#include "state/admin/staff_screen_state.h"

#include "models/coerce.h"
#include "state/app_state.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

using models::Json;
using models::StaffMember;

namespace {

// A password or key of an answer; a missing one is shown as an empty text.
QString secretOf(const Json& answer, std::string_view key) { return models::strOr(models::member(answer, key)); }

// Sends one setting as the page's switches do: the integer 1 or 0.
QCoro::Task<void> sendSwitch(Api* api, QString name, bool on)
{
    // The parameters are copies in the coroutine's own frame, and the Cabinet is a local one, so
    // sending needs neither the lambda that started it nor the page's state.
    Json params = Json::object();
    params["name"] = name.toStdString();
    params["value"] = on ? 1 : 0;
    const QString op = QStringLiteral("updateSettings");
    Cabinet cabinet(*api);
    co_await cabinet.run(op, std::move(params));
}

} // namespace

StaffScreenState::StaffScreenState(AppState& app, QObject* parent)
    : QObject(parent), m_app(app),
      m_switches(
          changes::WhileBusy::KeepNewest,
          [this](const QString& name) -> std::optional<bool> {
              if (name == QLatin1String(kDailyReport))
                  return m_dailyReport;
              if (name == QLatin1String(kReceptionCopy))
                  return m_receptionCopy;
              return std::nullopt;
          },
          [this](const QString& name, const bool& on) {
              (name == QLatin1String(kDailyReport) ? m_dailyReport : m_receptionCopy) = on;
              emit changed();
          })
{
}

Cabinet& StaffScreenState::cabinet()
{
    // Made at the first operation and reused by later ones.
    if (!m_cabinet)
        m_cabinet.emplace(m_app.api());
    return *m_cabinet;
}

QString StaffScreenState::hotelLanguage() const
{
    const models::Company* company = m_app.company();
    // A missing company and an empty language both give "en".
    return company && !company->lang.isEmpty() ? company->lang : QStringLiteral("en");
}

bool StaffScreenState::isBotName(const QString& name)
{
    // Compiled once and shared by later calls. "desk" fails with 4 characters, "desk_1" passes
    // with 6.
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_]{5,32}$"));
    return rule.match(name).hasMatch();
}

QString StaffScreenState::messengerBase() { return QStringLiteral(TAVIO_MESSENGER_LINK_BASE); }

QString StaffScreenState::botLink(const QString& bot)
{
    return messengerBase() + (isBotName(bot) ? bot : QString::fromLatin1(kDefaultBot));
}

QString StaffScreenState::deepLink(const QString& bot, const QString& key)
{
    // A key "a&b" becomes "a%26b"; left as it is, the "&" would end the value and begin another
    // parameter.
    return botLink(bot) + QStringLiteral("?start=") + QString::fromLatin1(QUrl::toPercentEncoding(key));
}

QCoro::Task<> StaffScreenState::load()
{
    QPointer<StaffScreenState> self(this);
    // Makes this the newest load. An older one still waiting finds another number when it resumes
    // and leaves without touching the fields, be it with an answer or a failure.
    const int g = ++m_generation;
    Json answer;
    try {
        const QString action = QStringLiteral("staff");
        answer = models::asMap(co_await m_app.api().act(action));
    } catch (...) {
        // What was shown stays; the view hides it behind the failure.
        if (!self || m_generation != g)
            co_return;
        m_error = std::current_exception();
        m_loading = false;
        emit changed();
        co_return;
    }
    if (!self || m_generation != g)
        co_return;
    m_staff = models::recordList<StaffMember>(models::member(answer, "staff"));
    m_email = models::strOr(models::member(answer, "email"));
    const Json& bot = models::member(answer, "bot");
    // A name that is not one the messenger allows never goes into a link.
    if (!bot.is_null()) {
        // A null bot keeps the name held so far, while a name that breaks the rule resets it to
        // the default bot.
        const QString name = models::strOr(bot);
        m_bot = isBotName(name) ? name : QString::fromLatin1(kDefaultBot);
    }
    m_dailyReport = models::asBool(models::member(answer, kDailyReport));
    const Json& copy = models::member(answer, kReceptionCopy);
    // A missing setting counts as on; only a value that reads as false turns the copy off.
    m_receptionCopy = copy.is_null() || models::asBool(copy);
    m_loading = false;
    m_error = nullptr;
    emit changed();
}

QCoro::Task<std::optional<Json>> StaffScreenState::run(QString op, Json params)
{
    QPointer<StaffScreenState> self(this);
    try {
        QCoro::Task<Json> call = cabinet().run(std::move(op), std::move(params));
        // The answer is returned without testing self, so a caller gets it even after this state
        // has gone.
        co_return co_await std::move(call);
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<bool> StaffScreenState::runAndReload(QString op, Json params)
{
    QPointer<StaffScreenState> self(this);
    QCoro::Task<std::optional<Json>> call = run(std::move(op), std::move(params));
    const std::optional<Json> answer = co_await std::move(call);
    // Tests whether there is an answer, not what it holds: a null JSON answer is still a success.
    // self is needed because load() works on the members.
    if (!answer || !self)
        co_return false;
    co_await load();
    // True means that the operation succeeded. A failed reload does not change that; it shows in
    // error().
    co_return true;
}

QCoro::Task<std::optional<StaffScreenState::NewMember>> StaffScreenState::add(QString name, qint64 role, QString lang)
{
    Json params = Json::object();
    params["name"] = name.trimmed().toStdString();
    params["rec_role"] = role;
    params["rec_lang"] = lang.toStdString();
    QCoro::Task<std::optional<Json>> call = run(QStringLiteral("add-receptionist"), std::move(params));
    const std::optional<Json> answer = co_await std::move(call);
    // From here on no member is touched, so the password and key reach the caller even if this
    // state is gone. The list is not reloaded here: staff() shows the new member only after a
    // later load().
    if (!answer)
        co_return std::nullopt;
    co_return NewMember{secretOf(*answer, "password"), secretOf(*answer, "tg_key")};
}

QCoro::Task<bool> StaffScreenState::update(qint64 id, QString name, QString lang)
{
    Json params = Json::object();
    params["id"] = id;
    params["name"] = name.trimmed().toStdString();
    params["rec_lang"] = lang.toStdString();
    QCoro::Task<bool> call = runAndReload(QStringLiteral("update-receptionist"), std::move(params));
    co_return co_await std::move(call);
}

QCoro::Task<bool> StaffScreenState::toggle(StaffMember member)
{
    Json params = Json::object();
    params["id"] = member.id;
    // Derived from the member passed in, not from the current list: one that came in as on sends
    // 2, whatever a load has changed since.
    params["status"] = toggleStatus(member);
    QCoro::Task<bool> call = runAndReload(QStringLiteral("toggle-receptionist"), std::move(params));
    co_return co_await std::move(call);
}

QCoro::Task<bool> StaffScreenState::remove(qint64 id)
{
    Json params = Json::object();
    params["id"] = id;
    QCoro::Task<bool> call = runAndReload(QStringLiteral("delete-receptionist"), std::move(params));
    co_return co_await std::move(call);
}

QCoro::Task<std::optional<QString>> StaffScreenState::newPassword(std::optional<qint64> id)
{
    Json params = Json::object();
    // Without an id the parameter is left out altogether, and the operation chosen below is the
    // owner's.
    if (id)
        params["id"] = *id;
    QCoro::Task<std::optional<Json>> call =
        run(id ? QStringLiteral("regen-receptionist-pw") : QStringLiteral("regen-owner-pw"), std::move(params));
    const std::optional<Json> answer = co_await std::move(call);
    if (!answer)
        co_return std::nullopt;
    co_return secretOf(*answer, "password");
}

QCoro::Task<std::optional<QString>> StaffScreenState::linkingKey(std::optional<qint64> id)
{
    Json params = Json::object();
    if (id)
        params["id"] = *id;
    // The same test picks the operation and the parameter, so a member's operation does not go out
    // without its id.
    QCoro::Task<std::optional<Json>> call =
        run(id ? QStringLiteral("show-receptionist-tg") : QStringLiteral("show-owner-tg"), std::move(params));
    const std::optional<Json> answer = co_await std::move(call);
    if (!answer)
        co_return std::nullopt;
    co_return secretOf(*answer, "tg_key");
}

QCoro::Task<> StaffScreenState::setSwitch(QString name, bool on)
{
    // Needed because the setter given to m_switches treats any name other than kDailyReport as the
    // reception copy; an unknown name would flip that one.
    if (name != QLatin1String(kDailyReport) && name != QLatin1String(kReceptionCopy))
        co_return;
    QPointer<StaffScreenState> self(this);
    OptimisticChanges<QString, bool>::Send send = [api = &m_app.api(), name, on] { return sendSwitch(api, name, on); };
    QCoro::Task<changes::Result> change = m_switches.change(name, on, std::move(send));
    const changes::Result result = co_await std::move(change);
    // The fields were already put back by m_switches; only the message to the user is left, and it
    // needs a living object.
    if (self && result.failed())
        emit failed(result.error);
}
