#include "state/chats/chats_controller.h"

#include "base/async.h"
#include "models/coerce.h"

#include <QCoroSignal>
#include <QSet>

#include <utility>

using models::Chat;
using models::Json;
using models::LastMessage;

QString ChatKey::notificationId() const
{
    QString id = QStringLiteral("c") + QString::number(roomId);
    if (!guestId.isEmpty())
        id += QLatin1Char('-') + guestId;
    return id;
}

size_t qHash(const ChatKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.roomId, key.monitorId, key.guestId);
}

namespace {

// One page of "chats" as records; a large answer is read off the window thread.
struct ChatsPage {
    QList<Chat> chats;
    bool more = false;
};

ChatsPage readChatsPage(Json&& answer)
{
    return {models::recordList<Chat>(models::member(answer, "chats")), models::asBool(models::member(answer, "more"))};
}

} // namespace

// The one completion that every refresh of a debounce window waits for.
class ChatsController::Completion final : public QObject {
    Q_OBJECT
public:
    bool isDone() const { return m_done; }
    void complete()
    {
        if (m_done)
            return;
        m_done = true;
        emit completed();
    }
signals:
    void completed();

private:
    bool m_done = false;
};

ChatsController::ChatsController(Api& api, QObject* parent)
    : QObject(parent), m_api(api), m_clock(platform::Clock::current())
{
}

ChatsController::~ChatsController() { dispose(); }

void ChatsController::notify()
{
    if (!m_disposed)
        emit changed();
}

// --- Loading -------------------------------------------------------------------------

QCoro::Task<> ChatsController::load()
{
    if (m_disposed)
        co_return;
    QPointer<ChatsController> self = this;
    const int sequence = ++m_sequence;
    const QString query = m_query;
    // A load over a filled list shows no busy state.
    m_loading = m_chats.isEmpty();
    m_error = nullptr;
    notify();

    std::optional<ChatsPage> answer;
    std::exception_ptr failure;
    try {
        Json params = Json::object();
        params["limit"] = kPageSize;
        params["q"] = query.toStdString();
        const QString action = QStringLiteral("chats");
        answer = co_await m_api.actRead(action, readChatsPage, std::nullopt, params);
    } catch (...) {
        failure = std::current_exception();
    }
    // Overtaken by a newer load: that one applies its answer, its error and
    // the end of its busy state.
    if (!self || sequence != m_sequence)
        co_return;

    if (answer) {
        const QList<Chat> page = std::move(answer->chats);
        const bool more = answer->more;
        const qint64 lastId = page.isEmpty() ? 0 : page.last().last.id;
        QList<Chat> kept;
        // A refresh of the first page keeps the older pages already loaded;
        // a new search starts over.
        if (query == m_lastQuery && more && lastId > 0) {
            QSet<ChatKey> inPage;
            inPage.reserve(page.size());
            for (const Chat& chat : page)
                inPage.insert(ChatKey::of(chat));
            for (const Chat& chat : std::as_const(m_chats)) {
                if (chat.last.id > 0 && chat.last.id < lastId && !inPage.contains(ChatKey::of(chat)))
                    kept.append(chat);
            }
        }
        if (kept.isEmpty())
            m_more = more;
        m_chats = page + kept;
        m_lastQuery = query;
        m_loadMoreFailed = false;
    } else {
        m_error = failure;
    }
    m_loading = false;
    notify();
}

QCoro::Task<> ChatsController::loadMore()
{
    if (m_disposed || m_loadingMore || !m_more || m_chats.isEmpty())
        co_return;
    QPointer<ChatsController> self = this;
    m_loadingMore = true;
    m_loadMoreFailed = false;
    notify();
    const int sequence = m_sequence;

    const LastMessage last = m_chats.last().last;
    Json params = Json::object();
    params["limit"] = kPageSize;
    params["q"] = m_query.toStdString();
    if (last.id > 0)
        params["before_id"] = last.id;
    if (last.at)
        params["before"] = models::toIsoUtc(*last.at);

    std::optional<ChatsPage> answer;
    try {
        const QString action = QStringLiteral("chats");
        answer = co_await m_api.actRead(action, readChatsPage, std::nullopt, params);
    } catch (...) {
        answer.reset();
    }
    if (!self)
        co_return;
    // A first-page load started meanwhile: this older page is not wanted.
    if (sequence == m_sequence) {
        if (answer) {
            QSet<ChatKey> listed;
            listed.reserve(m_chats.size());
            for (const Chat& chat : std::as_const(m_chats))
                listed.insert(ChatKey::of(chat));
            for (const Chat& chat : std::as_const(answer->chats)) {
                const ChatKey key = ChatKey::of(chat);
                if (listed.contains(key))
                    continue;
                listed.insert(key);
                m_chats.append(chat);
            }
            m_more = answer->more;
        } else {
            m_loadMoreFailed = true;
        }
    }
    m_loadingMore = false;
    notify();
}

QCoro::Task<> ChatsController::refresh()
{
    if (m_disposed)
        co_return;
    if (!m_pendingRefresh)
        m_pendingRefresh = std::make_shared<Completion>();
    // The coroutine keeps the completion alive while it waits.
    const std::shared_ptr<Completion> pending = m_pendingRefresh;
    m_refreshTimer.start(kRefreshDelayMs, [this] { runRefresh(); });
    if (!pending->isDone())
        co_await qCoro(pending.get(), &Completion::completed);
}

void ChatsController::runRefresh()
{
    // A call from now on starts a new window.
    std::shared_ptr<Completion> detached = std::exchange(m_pendingRefresh, nullptr);
    if (!detached)
        detached = std::make_shared<Completion>();
    async::spawn(loadThenComplete(this, std::move(detached)), QStringLiteral("chat list refresh"));
}

QCoro::Task<> ChatsController::loadThenComplete(QPointer<ChatsController> controller,
                                                std::shared_ptr<Completion> completion)
{
    // The waiters are released also when the controller went away meanwhile.
    if (controller)
        co_await controller->load();
    completion->complete();
}

void ChatsController::setQuery(const QString& text)
{
    if (m_disposed)
        return;
    m_query = text.trimmed();
    m_searchTimer.start(kSearchDelayMs, [this] { async::spawn(load(), QStringLiteral("chat search")); });
}

// --- Lookups --------------------------------------------------------------------------

qsizetype ChatsController::indexOf(const ChatKey& key) const
{
    for (qsizetype i = 0; i < m_chats.size(); ++i) {
        if (key.matches(m_chats[i]))
            return i;
    }
    return -1;
}

std::optional<Chat> ChatsController::find(std::optional<qint64> monitorId, const QString& guestId) const
{
    if (!monitorId)
        return std::nullopt;
    for (const Chat& chat : m_chats) {
        if (chat.monitorId == *monitorId && chat.guestId == guestId)
            return chat;
    }
    return std::nullopt;
}

std::optional<Chat> ChatsController::byRoom(qint64 roomId) const
{
    for (const Chat& chat : m_chats) {
        if (chat.roomId == roomId)
            return chat;
    }
    return std::nullopt;
}

std::optional<Chat> ChatsController::byKey(const ChatKey& key) const
{
    const qsizetype i = indexOf(key);
    if (i < 0)
        return std::nullopt;
    return m_chats[i];
}

// --- Live updates ---------------------------------------------------------------------

void ChatsController::moveToTop(qsizetype index, Chat chat)
{
    const ChatKey key = ChatKey::of(chat);
    m_chats.removeAt(index);
    m_chats.removeIf([&](const Chat& c) { return key.matches(c); });
    m_chats.prepend(std::move(chat));
}

void ChatsController::onNotification(std::optional<qint64> monitorId, const QString& guestId, qint64 count,
                                     std::optional<QString> lastMsg)
{
    if (m_disposed)
        return;
    qsizetype index = -1;
    if (monitorId) {
        for (qsizetype i = 0; i < m_chats.size() && index < 0; ++i) {
            if (m_chats[i].monitorId == *monitorId && m_chats[i].guestId == guestId)
                index = i;
        }
    }
    if (index < 0) {
        if (count > 0)
            async::spawn(refresh(), QStringLiteral("chat list refresh"));
        return;
    }
    const Chat& chat = m_chats[index];
    const bool news = chat.unread < count;
    LastMessage last = chat.last;
    if (news && lastMsg) {
        last = LastMessage{};
        last.id = 0;
        last.from = QString::fromLatin1(models::Sender::Guest);
        last.text = *lastMsg;
        last.at = m_clock.now();
    }
    Chat updated = chat.copyWith({.last = last, .unread = count});
    if (news) {
        moveToTop(index, std::move(updated));
    } else {
        // A lower or equal count updates the badge without reordering.
        const ChatKey key = ChatKey::of(updated);
        for (Chat& c : m_chats) {
            if (key.matches(c))
                c = updated;
        }
    }
    notify();
}

void ChatsController::touch(const ChatKey& key, const LastMessage& last)
{
    if (m_disposed)
        return;
    const qsizetype index = indexOf(key);
    if (index < 0)
        return;
    moveToTop(index, m_chats[index].copyWith({.last = last}));
    notify();
}

void ChatsController::markRead(const ChatKey& key)
{
    if (m_disposed)
        return;
    bool changedAny = false;
    for (Chat& chat : m_chats) {
        if (key.matches(chat) && chat.unread > 0) {
            chat = chat.copyWith({.unread = 0});
            changedAny = true;
        }
    }
    if (changedAny)
        notify();
}

void ChatsController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_refreshTimer.stop();
    m_searchTimer.stop();
    // Nobody waits for ever on a refresh that will not run.
    if (const std::shared_ptr<Completion> pending = std::exchange(m_pendingRefresh, nullptr))
        pending->complete();
}

#include "chats_controller.moc"
