#pragma once
// The chat list of the current hotel: the chats in display order (newest
// activity first), paging towards older chats, a search, debounced
// refreshes, and in-place updates from live notifications and from the open
// conversation. Views re-read it on changed(), which comes after each whole
// update, never half-way.
//
// A room can have a shared chat (no guest) and one chat per guest. They are
// different conversations, so the list keys its chats by room, monitored
// room and guest together (ChatKey): moving one chat to the top, updating
// its badge or appending an older page never replaces or drops another chat
// of the same room.
#include "core/api.h"
#include "models/work.h"
#include "platform/clock.h"

#include <QCoroTask>
#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

// Which conversation a chat is.
struct ChatKey {
    qint64 roomId = 0;
    qint64 monitorId = 0;
    QString guestId; // empty: the room's shared chat

    static ChatKey of(const models::Chat& chat) { return {chat.roomId, chat.monitorId, chat.guestId}; }
    bool matches(const models::Chat& chat) const { return *this == of(chat); }
    // The identifier of this conversation's desktop notification: "c" and
    // the room id for a shared chat, followed by "-" and the guest id for a
    // guest's own chat, so that the cards of one room's conversations never
    // replace or remove one another.
    QString notificationId() const;

    friend bool operator==(const ChatKey&, const ChatKey&) = default;
};
size_t qHash(const ChatKey& key, size_t seed = 0) noexcept;

class ChatsController final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 40;
    static constexpr int kRefreshDelayMs = 300;
    static constexpr int kSearchDelayMs = 350;

    explicit ChatsController(Api& api, QObject* parent = nullptr);
    ~ChatsController() override;

    const QList<models::Chat>& chats() const { return m_chats; }
    // A first-page load runs while the list is empty.
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    // The server has older chats after the last listed one.
    bool more() const { return m_more; }
    bool loadMoreFailed() const { return m_loadMoreFailed; }
    // The failure of the last first-page load, or null.
    std::exception_ptr error() const { return m_error; }
    const QString& query() const { return m_query; }
    const QString& lastQuery() const { return m_lastQuery; }
    bool isDisposed() const { return m_disposed; }

    // Loads the first page. Never raises: a failure ends in error().
    QCoro::Task<> load();
    // Appends the next older page. Never raises: a failure sets loadMoreFailed().
    QCoro::Task<> loadMore();
    // Completes when the load it triggers (300 ms after the last call of a
    // burst; every call of the burst shares it) has ended, or on dispose().
    QCoro::Task<> refresh();
    // The search text (trimmed); loads 350 ms after the last keystroke.
    void setQuery(const QString& text);

    // The first chat with this monitor id and exactly this guest id; none
    // for a none monitor id.
    std::optional<models::Chat> find(std::optional<qint64> monitorId, const QString& guestId) const;
    // The first chat of a room (its shared chat when listed first).
    std::optional<models::Chat> byRoom(qint64 roomId) const;
    std::optional<models::Chat> byKey(const ChatKey& key) const;

    // A "notification" of the notify link: a higher count with a text moves
    // the chat to the top with that text; a lower or equal count updates its
    // badge in place; a chat not listed with a count above 0 refreshes.
    void onNotification(std::optional<qint64> monitorId, const QString& guestId, qint64 count,
                        std::optional<QString> lastMsg);
    // A message sent or received in the open conversation: the chat moves to
    // the top with it as its last message.
    void touch(const ChatKey& key, const models::LastMessage& last);
    // The conversation was read: its badge goes.
    void markRead(const ChatKey& key);

    // Idempotent: timers stop, a waiting refresh completes, and nobody is
    // told anything any more; loads still running end quietly.
    void dispose();

signals:
    void changed();

private:
    class Completion;

    void notify();
    void runRefresh();
    static QCoro::Task<> loadThenComplete(QPointer<ChatsController> controller, std::shared_ptr<Completion> completion);
    qsizetype indexOf(const ChatKey& key) const;
    // The chat at index moves to the top as `chat`.
    void moveToTop(qsizetype index, models::Chat chat);

    Api& m_api;
    platform::Clock& m_clock;
    QList<models::Chat> m_chats;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_more = false;
    bool m_loadMoreFailed = false;
    std::exception_ptr m_error;
    QString m_query;
    QString m_lastQuery;
    platform::SingleTimer m_refreshTimer{m_clock};
    platform::SingleTimer m_searchTimer{m_clock};
    int m_sequence = 0;
    std::shared_ptr<Completion> m_pendingRefresh;
    bool m_disposed = false;
};
