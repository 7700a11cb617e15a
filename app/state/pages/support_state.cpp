/*
 * Backs three support screens: the list of tickets, the form for a new one, and a single ticket
 * that refreshes itself. Reads go through Api::act and writes through Cabinet::run, and a reply or
 * a rating is followed by a fresh load instead of a local change to the ticket. Each coroutine
 * that resumes after an await checks a QPointer to its state before it touches a member, because
 * the page may have closed meanwhile. Loads of one ticket may overlap, so each takes a sequence
 * number, and an answer older than the one on screen is dropped.
 */
#include "state/pages/support_state.h"

#include "base/async.h"
#include "core/api.h"
#include "core/cabinet.h"
#include "state/app_state.h"

#include <QPointer>

#include <algorithm>

using models::Json;

namespace {

// Built outside the coroutines: GCC 12 cannot keep brace-initialised JSON
// with literal keys in a coroutine frame.
Json ticketQuery(qint64 id)
{
    Json q = Json::object();
    q["id"] = id;
    return q;
}

Json newTicketParams(const QString& subject, const QString& type, const QString& message)
{
    Json p = Json::object();
    p["subject"] = subject.toStdString();
    p["type"] = type.toStdString();
    p["message"] = message.toStdString();
    return p;
}

Json replyParams(qint64 id, const QString& message)
{
    Json p = Json::object();
    p["ticket_id"] = id;
    p["message"] = message.toStdString();
    return p;
}

Json rateParams(qint64 id, int rating)
{
    Json p = Json::object();
    p["ticket_id"] = id;
    p["rating"] = rating;
    return p;
}

} // namespace

SupportTicket SupportTicket::fromJson(const Json& json)
{
    SupportTicket t;
    t.id = models::intOr(models::member(json, "id"));
    // Clamped while still 64 bits wide, so the narrowing to int cannot overflow: 3000000000
    // becomes 1000000, and -4 becomes 0.
    t.unread = int(std::clamp<qint64>(models::intOr(models::member(json, "unread")), 0, 1'000'000));
    t.subject = models::strOr(models::member(json, "subject"));
    t.type = models::strOr(models::member(json, "type"), QStringLiteral("general"));
    t.status = models::strOr(models::member(json, "status"), QStringLiteral("open"));
    t.updated = models::asTime(models::member(json, "updated"));
    return t;
}

namespace support {

const QStringList& ticketTypes()
{
    static const QStringList types = {
        QStringLiteral("general"),     QStringLiteral("bug"),         QStringLiteral("feature"),
        QStringLiteral("billing"),     QStringLiteral("setup"),       QStringLiteral("integration"),
        QStringLiteral("rooms"),       QStringLiteral("chat"),        QStringLiteral("qr"),
        QStringLiteral("menu"),        QStringLiteral("guests"),      QStringLiteral("notifications"),
        QStringLiteral("design"),      QStringLiteral("translation"), QStringLiteral("security"),
        QStringLiteral("exclusive"),
    };
    return types;
}

QString typeKey(const QString& type)
{
    // The key is derived from the type, "billing" giving "sup_billing", so a type added to
    // ticketTypes() also needs a text under its own key.
    return ticketTypes().contains(type) ? QStringLiteral("sup_") + type : QStringLiteral("sup_general");
}

QString statusKey(const QString& status)
{
    if (status == QLatin1String("in_progress"))
        return QStringLiteral("sup_st_progress");
    if (status == QLatin1String("resolved"))
        return QStringLiteral("sup_st_resolved");
    if (status == QLatin1String("closed"))
        return QStringLiteral("sup_st_closed");
    return QStringLiteral("sup_st_open");
}

QString statusRole(const QString& status)
{
    if (status == QLatin1String("open"))
        return QStringLiteral("positive");
    if (status == QLatin1String("in_progress"))
        return QStringLiteral("warning");
    if (status == QLatin1String("resolved"))
        return QStringLiteral("primary");
    // An unknown status ends here as muted, although statusKey() gives it the text of an open one.
    return QStringLiteral("textMuted");
}

bool isHotelMessage(const Json& message)
{
    return models::strOr(models::member(message, "from")) == QLatin1String("hotel");
}

} // namespace support

// --- The ticket list --------------------------------------------------------

SupportScreenState::SupportScreenState(AppState& app, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_load(this,
             {.request = [&app]() -> QCoro::Task<QList<SupportTicket>> {
                  // After the await only the local answer is read and nothing captured, so the
                  // rest of this lambda does not depend on the screen's state.
                  const QString action = QStringLiteral("support");
                  const Json answer = co_await app.api().act(action);
                  co_return models::recordList<SupportTicket>(models::member(answer, "tickets"));
              },
              .apply = [this](QList<SupportTicket>&& tickets) { m_tickets = std::move(tickets); },
              .changed = [this] { emit changed(); }})
{
}

QCoro::Task<> SupportScreenState::load() { return m_load.load(); }

// --- A new ticket -----------------------------------------------------------

NewTicketPageState::NewTicketPageState(AppState& app, QObject* parent) : QObject(parent), m_app(app) {}

void NewTicketPageState::setType(const QString& type)
{
    if (type == m_type)
        return;
    m_type = type;
    emit changed();
}

QCoro::Task<NewTicketPageState::Outcome> NewTicketPageState::send(QString subject, QString message)
{
    using Kind = Outcome::Kind;
    const QString text = message.trimmed();
    // Tested after trimming, so a message of spaces or line breaks counts as missing. The subject
    // is not tested and may go out blank.
    if (text.isEmpty())
        co_return Outcome{Kind::MessageMissing, std::nullopt};
    // Only a failure clears m_sending, so a call made during a send or after a successful one
    // sends nothing and gets Gone.
    if (m_sending)
        co_return Outcome{Kind::Gone, std::nullopt};
    QPointer<NewTicketPageState> self(this);
    m_sending = true;
    emit changed();
    Cabinet cabinet(m_app.api());
    try {
        const QString op = QStringLiteral("create-support-ticket");
        Json params = newTicketParams(subject.trimmed(), m_type, text);
        const Json answer = co_await cabinet.run(op, std::move(params));
        if (!self)
            co_return Outcome{Kind::Gone, std::nullopt};
        // A created ticket counts as Sent even when its id cannot be read from the answer;
        // ticketId is then empty.
        co_return Outcome{Kind::Sent, models::asInt(models::member(answer, "ticket_id"))};
    } catch (...) {
        if (!self)
            co_return Outcome{Kind::Gone, std::nullopt};
        // Cleared before the signals, so a slot that reacts to them already sees sending() as
        // false and may send again.
        m_sending = false;
        emit changed();
        emit failed(std::current_exception());
    }
    // Reached only from the catch block, since each path through the try block returns by itself.
    co_return Outcome{Kind::Failed, std::nullopt};
}

// --- One ticket -------------------------------------------------------------

TicketPageState::TicketPageState(AppState& app, qint64 ticketId, QObject* parent)
    : QObject(parent), m_app(app), m_api(app.api()), m_ticketId(ticketId)
{
}

// The timer's callback holds a bare this, so no tick may come once the state is being destroyed.
TicketPageState::~TicketPageState() { m_poll.stop(); }

QString TicketPageState::status() const
{
    // Before the first answer this is "open", so canReply() is already true while the ticket is
    // still loading.
    return m_ticket ? models::strOr(models::member(*m_ticket, "status"), QStringLiteral("open"))
                    : QStringLiteral("open");
}

QString TicketPageState::subject() const
{
    return m_ticket ? models::strOr(models::member(*m_ticket, "subject")) : QString();
}

std::optional<int> TicketPageState::rating() const
{
    if (!m_ticket)
        return std::nullopt;
    const Json& value = models::member(*m_ticket, "rating");
    if (value.is_null())
        return std::nullopt;
    const std::optional<qint64> stars = models::asInt(value);
    // Zero and negative values mean unrated, while too high a value is cut: 0 gives none, 7 gives
    // 5. canRate() relies on none to offer the rating.
    if (!stars || *stars < 1)
        return std::nullopt;
    return int(std::min<qint64>(*stars, 5));
}

void TicketPageState::start()
{
    // A second call would send another first load and put off the pending poll.
    if (m_started)
        return;
    m_started = true;
    async::spawn(load(), QStringLiteral("support ticket load"));
    schedulePoll();
}

void TicketPageState::schedulePoll()
{
    // Each tick arms the next, whether or not poll() sent a request, so refreshing resumes by
    // itself once the user looks at the window again. The interval runs from tick to tick and not
    // from the answer, so a slow load can overlap the next one.
    m_poll.start(kPollMs, [this] {
        poll();
        schedulePoll();
    });
}

void TicketPageState::poll()
{
    // Only while the user looks at the window. A load still running does
    // not hold the poll back: one that hangs would stop the refreshes, and
    // an answer older than one shown is dropped anyway.
    if (!m_app.lookingAtApp())
        return;
    async::spawn(load(true), QStringLiteral("support ticket poll"));
}

QCoro::Task<> TicketPageState::load(bool quiet)
{
    QPointer<TicketPageState> self(this);
    // Numbers follow the order of sending, not of answering. Say a poll is 4 and the load after a
    // reply is 5: if 5 answers first, m_shown becomes 5 and the late 4 is dropped; if 4 answers
    // first, both are shown in turn.
    const quint64 sequence = ++m_sequence;
    // A count and not a flag, because loads overlap: loadRunning() must stay true until the last
    // of them ends.
    ++m_running;
    Json answer;
    std::exception_ptr failure;
    try {
        const QString action = QStringLiteral("support_ticket");
        Json query = ticketQuery(m_ticketId);
        answer = co_await m_api.act(action, std::nullopt, std::move(query));
    } catch (...) {
        // Kept for later, so that success and failure both pass the check of self and the
        // decrement of m_running below.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --m_running;
    if (failure) {
        // A failure of a load older than what is shown is left out too, since newer content is
        // already on screen. The ticket and messages listed stay as they are.
        if (!quiet && sequence > m_shown) {
            m_error = failure;
            emit changed();
        }
        co_return;
    }
    // An answer to an older request than the one on screen would take back
    // what a later one showed (a reply just sent, a rating).
    if (sequence < m_shown)
        co_return;
    m_shown = sequence;
    QList<Json> messages;
    // An entry that is not an object keeps its place, so the count compared below is that of the
    // answer.
    for (const Json& entry : models::asList(models::member(answer, "messages")))
        messages.append(entry.is_object() ? entry : Json::object());
    // Must be taken before m_messages is replaced. Only the sizes are compared, so a message whose
    // text changed leads to changed() alone.
    const bool countChanged = messages.size() != m_messages.size();
    m_ticket = models::asMap(models::member(answer, "ticket"));
    m_messages = std::move(messages);
    m_error = nullptr;
    emit changed();
    if (countChanged)
        emit messageCountChanged();
}

QCoro::Task<bool> TicketPageState::reply(QString text)
{
    const QString message = text.trimmed();
    if (message.isEmpty() || m_sending)
        co_return false;
    QPointer<TicketPageState> self(this);
    // Stays set until the reload below has ended, so a second reply is refused until then.
    m_sending = true;
    emit changed();
    Cabinet cabinet(m_api);
    bool sent = false;
    try {
        const QString op = QStringLiteral("reply-support-ticket");
        Json params = replyParams(m_ticketId, message);
        co_await cabinet.run(op, std::move(params));
        sent = true;
        if (self)
            emit replySent();
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
    }
    // Outside the try block, and load() keeps its own failures in m_error, so a failed reload does
    // not turn a sent reply into a false result.
    if (self && sent)
        co_await load();
    // The caller still learns whether the reply went out, even when the state is gone.
    if (!self)
        co_return sent;
    m_sending = false;
    emit changed();
    co_return sent;
}

QCoro::Task<> TicketPageState::rate(int stars)
{
    if (stars < 1 || stars > 5)
        co_return;
    QPointer<TicketPageState> self(this);
    Cabinet cabinet(m_api);
    try {
        const QString op = QStringLiteral("rate-support-ticket");
        Json params = rateParams(m_ticketId, stars);
        co_await cabinet.run(op, std::move(params));
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
        // Nothing was stored, so there is nothing to reload.
        co_return;
    }
    // The new rating reaches rating() and canRate() only through this load; no member is set here.
    if (self)
        co_await load();
}
