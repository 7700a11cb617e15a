#pragma once
// The hotel's conversations with the platform's support staff, without a
// widget: the list of its tickets, the form of a new ticket, and one ticket
// with its messages, its replies and its rating. The screens of
// app/ui/screens/pages/support_screen.* show them.
#include "models/coerce.h"
#include "platform/clock.h"
#include "state/one_shot_load.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class AppState;
class Api;

// One entry of the ticket list.
struct SupportTicket {
    qint64 id = 0;
    int unread = 0; // unread messages, shown as a badge
    QString subject;
    QString type = QStringLiteral("general");
    QString status = QStringLiteral("open");
    std::optional<models::Time> updated;

    static SupportTicket fromJson(const models::Json& json);
};

namespace support {

// The ticket types, in the order of the choice list.
const QStringList& ticketTypes();
// The text key of a type ("sup_general" for one not listed).
QString typeKey(const QString& type);
// The text key of a status ("sup_st_open" for one not listed).
QString statusKey(const QString& status);
// The colour role of a status: "positive", "warning", "primary", or
// "textMuted" (closed, and any status not listed).
QString statusRole(const QString& status);
// Whether a message of a ticket is the hotel's own.
bool isHotelMessage(const models::Json& message);

} // namespace support

// The ticket list. Loads at set-up, on a pull, on retry and whenever a page
// opened from it closes.
class SupportScreenState final : public QObject {
    Q_OBJECT
public:
    explicit SupportScreenState(AppState& app, QObject* parent = nullptr);

    const QList<SupportTicket>& tickets() const { return m_tickets; }
    // True until the first answer or failure; never set again.
    bool loading() const { return m_load.loading(); }
    std::exception_ptr error() const { return m_load.error(); }

    // Never raises; a failure is kept in error().
    QCoro::Task<> load();

signals:
    void changed();

private:
    AppState& m_app;
    QList<SupportTicket> m_tickets;
    OneShotLoad<QList<SupportTicket>> m_load;
};

// The form of a new ticket.
class NewTicketPageState final : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        enum class Kind {
            MessageMissing, // nothing sent: the message is blank
            Sent,           // created; ticketId when the answer named it
            Failed,         // told through failed(); the form stays as it was
            Gone,           // the state went away meanwhile
        };
        Kind kind = Kind::Gone;
        std::optional<qint64> ticketId;
    };

    explicit NewTicketPageState(AppState& app, QObject* parent = nullptr);

    const QString& type() const { return m_type; }
    void setType(const QString& type);
    bool sending() const { return m_sending; }

    // Creates the ticket from the texts as typed (trimmed here). Sending is
    // not cleared after a success: the form closes with it.
    QCoro::Task<Outcome> send(QString subject, QString message);

signals:
    void changed();
    void failed(std::exception_ptr error);

private:
    AppState& m_app;
    QString m_type = QStringLiteral("general");
    bool m_sending = false;
};

// One ticket and its messages; refreshes itself while the user looks at
// the window.
class TicketPageState final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 6000;

    TicketPageState(AppState& app, qint64 ticketId, QObject* parent = nullptr);
    ~TicketPageState() override;

    qint64 ticketId() const { return m_ticketId; }
    // The ticket object of the last answer; none before the first.
    const std::optional<models::Json>& ticket() const { return m_ticket; }
    // The messages, each an object (an entry that was not is an empty object).
    const QList<models::Json>& messages() const { return m_messages; }
    std::exception_ptr error() const { return m_error; }
    bool sending() const { return m_sending; }
    bool loadRunning() const { return m_running > 0; }

    // From the ticket: its status ("open" when it has none), its subject,
    // and its rating (none when unrated; clamped to 1..5).
    QString status() const;
    QString subject() const;
    std::optional<int> rating() const;
    bool canReply() const { return status() != QLatin1String("closed"); }
    bool canRate() const { return m_ticket && status() == QLatin1String("resolved") && !rating(); }

    // Starts the first load and the polling.
    void start();
    // Loads the ticket. A quiet load keeps its failure to itself. An answer
    // older than one already shown is dropped, so that a poll sent before a
    // reply cannot erase it. Never raises.
    QCoro::Task<> load(bool quiet = false);
    // Sends a reply (trimmed; a blank one sends nothing), then reloads and
    // waits for it. True when it was sent.
    QCoro::Task<bool> reply(QString text);
    // Rates the ticket (1 to 5) and reloads.
    QCoro::Task<> rate(int stars);

signals:
    void changed();
    // The number of messages changed with the last answer: the view jumps
    // to the end of its list.
    void messageCountChanged();
    // The reply went out: the view clears its input (before the reload).
    void replySent();
    void failed(std::exception_ptr error);

private:
    void schedulePoll();
    void poll();

    AppState& m_app;
    Api& m_api;
    qint64 m_ticketId;
    std::optional<models::Json> m_ticket;
    QList<models::Json> m_messages;
    std::exception_ptr m_error;
    bool m_sending = false;
    bool m_started = false;
    int m_running = 0;
    quint64 m_sequence = 0;
    quint64 m_shown = 0;
    platform::SingleTimer m_poll;
};
