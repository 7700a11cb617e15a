/*
 * Keeps one conversation in step with the server: it loads message pages over the API, takes live
 * frames from a socket link and sends what the user writes. A composed message is listed at once
 * under a local id, goes out on the link or waits for it, and turns sent when a frame or a
 * catch-up answer matches it, or failed when its timer runs out. Changes to the list go through
 * notify, which tells the view and lets a retired controller check whether it can end. Coroutines
 * hold a QPointer to the controller, because it may be deleted while they wait. After dispose the
 * entry points return without doing anything.
 */
#include "state/chats/chat_controller.h"

#include "base/async.h"
#include "core/api.h"
#include "models/coerce.h"
#include "state/app_state.h"

#include <QRandomGenerator>

#include <algorithm>

using models::ChatMessage;
using models::Json;
using models::SendState;

namespace {

// One answer of "messages" as records; a large answer is read off the window thread.
struct MessagesPage {
    QList<ChatMessage> messages;
    // Whether the server has messages older than these; loadOlder asks no further once it is
    // false.
    bool more = false;
    // Null when the answer names no language, and load then keeps the one already known.
    std::optional<QString> lang;
};

// Touches nothing but the answer it is given, so it can run on another thread than the
// controller's.
MessagesPage readMessagesPage(Json&& answer)
{
    return {models::recordList<ChatMessage>(models::member(answer, "messages")),
            models::asBool(models::member(answer, "more")), models::asStr(models::member(answer, "chat", "lang"))};
}

// "chat_read", then fresh counters; a failure is left for the next read mark.
QCoro::Task<> postRead(QCoro::Task<Json> call, QPointer<AppState> app)
{
    // The call is a parameter held by value, so the request lives in this coroutine's frame and
    // goes on even when the controller that started it is gone.
    try {
        co_await std::move(call);
    } catch (...) {
        co_return;
    }
    // The session object may have been destroyed during the request, hence the check after the
    // wait.
    if (app)
        co_await app->refreshCounts();
}

} // namespace

ChatController::ChatController(AppState& app, models::Chat chat, QObject* parent)
    : QObject(parent), m_app(&app), m_clock(platform::Clock::current()), m_chat(std::move(chat))
{
    // A read mark owed while the user was away goes when the user is back.
    connect(&app, &AppState::lookingAtAppChanged, this, [this](bool looking) {
        // Stopping the timer leaves m_readWanted set, which is how the branch below knows on
        // return that a mark is still owed.
        if (!looking)
            m_readTimer.stop();
        else if (m_readWanted && m_opened)
            markRead();
    });
}

ChatController::~ChatController() { dispose(); }

// Joins the clock's microseconds and a draw from 0 to 998: at 5000 microseconds with a draw of 42
// the id is "l500042". The id alone is not guaranteed unique; unusedLocalId checks it against the
// ones in use.
QString ChatController::newLocalId(platform::Micros now)
{
    const qint64 micros = now.time_since_epoch().count();
    return QStringLiteral("l%1%2").arg(micros).arg(QRandomGenerator::global()->bounded(999));
}

QString ChatController::unusedLocalId(platform::Micros now) const
{
    // Messages composed within one tick of the clock (a coarse system clock,
    // a virtual one standing still) draw from the same 999 numbers, and one
    // id for two messages would give one the other's echo, retry, discard and
    // row. A draw already taken is drawn again a microsecond on.
    for (;;) {
        QString id = newLocalId(now);
        // Both places count: the list holds the composed rows, the timer map the messages whose
        // confirmation is still awaited.
        if (indexOfLocal(id) < 0 && !m_sendTimers.contains(id))
            return id;
        now += std::chrono::microseconds(1);
    }
}

// Dereferences m_app without a check, so callers test it first.
Api& ChatController::api() const { return m_app->api(); }

// There is no link before open has finished loading nor after dispose, and both read as offline.
RtStatus ChatController::linkStatus() const { return m_link ? m_link->status() : RtStatus::offline; }

void ChatController::notify(Touched touched)
{
    if (m_disposed)
        return;
    // The revision goes up before the signal, so a handler of changed already reads the new
    // number. Changes to flags alone leave it as it was, and a view can then keep its rows.
    if (touched == Touched::messages)
        ++m_revision;
    emit changed();
    settleLater();
}

// --- Loading ---------------------------------------------------------------------------

QCoro::Task<> ChatController::load()
{
    if (m_disposed || !m_app)
        co_return;
    QPointer<ChatController> self = this;
    // A reload with rows already on show does not count as loading, so they stay visible while the
    // answer is awaited.
    m_loading = m_messages.isEmpty();
    m_error = nullptr;
    notify(Touched::flags);
    try {
        Json query = Json::object();
        query["room_id"] = m_chat.roomId;
        query["limit"] = kPageSize;
        const QString action = QStringLiteral("messages");
        MessagesPage answer = co_await api().actRead(action, readMessagesPage, std::nullopt, query);
        // self lives in the coroutine's frame, so it can be read even when the controller no
        // longer exists; no member may be touched before this check.
        if (!self)
            co_return;
        QList<ChatMessage> page = std::move(answer.messages);
        QSet<qint64> ids;
        ids.reserve(page.size());
        for (const ChatMessage& m : std::as_const(page)) {
            // Rows without a server id carry 0, which would make unrelated messages look like
            // repeats of one another.
            if (m.id > 0)
                ids.insert(m.id);
        }
        // Messages composed here that are still on their way stay listed:
        // their frames and timers run on, and their echo finds them.
        for (const ChatMessage& m : std::as_const(m_messages)) {
            // Failed rows are kept along with those still sending, so the user can still retry or
            // discard them. They land after the server's page, at the newest end.
            if (m.localId && m.state != SendState::sent)
                page.append(m);
        }
        m_messages = std::move(page);
        m_ids = std::move(ids);
        m_more = answer.more;
        if (answer.lang && !answer.lang->isEmpty())
            m_chat = m_chat.copyWith({.lang = *answer.lang});
    } catch (...) {
        if (!self)
            co_return;
        // The list is left untouched on failure; the exception is kept for the view instead of
        // being thrown to the caller.
        m_error = std::current_exception();
    }
    m_loading = false;
    notify();
}

QCoro::Task<> ChatController::reload() { co_await load(); }

QCoro::Task<> ChatController::open()
{
    if (m_disposed || m_opened || !m_app)
        co_return;
    // Set before the first wait, so a second call during the load returns at once and no second
    // link is made.
    m_opened = true;
    QPointer<ChatController> self = this;
    co_await load();
    if (!self || m_disposed || !m_app)
        co_return;

    Realtime& hub = m_app->realtime();
    // m_link has to be set before the link is opened, because the status handler writes waiting
    // messages through it.
    m_link = new WsLink(
        [this] {
            // Built anew for every attempt.
            return m_app ? m_app->realtime().chatUri(m_chat.guestId, m_chat.monitorId, m_chat.room) : QUrl();
        },
        [this](const Json& frame) { onFrame(frame); }, [this](RtStatus status) { onLinkStatus(status); },
        [this] {
            // The wait runs on a timer of the controller, so dispose can stop it and no attempt
            // follows the end of the conversation.
            m_reopenTimer.start(kReopenMs, [this] {
                if (!m_disposed && m_link)
                    m_link->open();
            });
        },
        [this] { return m_app ? m_app->realtime().token() : QString(); }, this);
    hub.attach(m_link);
    m_link->open();
    markRead();
    async::spawn(m_app->notifier().cancel(key().notificationId()), QStringLiteral("chat notification clear"));
}

QCoro::Task<> ChatController::loadOlder()
{
    if (m_disposed || m_loadingOlder || !m_more || m_messages.isEmpty() || !m_app)
        co_return;
    QPointer<ChatController> self = this;
    m_loadingOlder = true;
    notify(Touched::flags);
    // The server counts back from an id of its own, so local rows with id 0 are passed over: rows
    // 0, 120, 121 give 120. With local rows alone the value stays 0.
    const auto withId = std::find_if(m_messages.cbegin(), m_messages.cend(), [](const ChatMessage& m) { return m.id > 0; });
    const qint64 before = withId != m_messages.cend() ? withId->id : m_messages.first().id;
    int added = 0;
    try {
        Json query = Json::object();
        query["room_id"] = m_chat.roomId;
        query["before_id"] = before;
        query["limit"] = kPageSize;
        const QString action = QStringLiteral("messages");
        MessagesPage answer = co_await api().actRead(action, readMessagesPage, std::nullopt, query);
        if (!self)
            co_return;
        QList<ChatMessage> older;
        for (ChatMessage& m : answer.messages) {
            // A message that is already listed, or that came twice in this page, is skipped;
            // otherwise it would show as two rows.
            if (m.id > 0 && m_ids.contains(m.id))
                continue;
            if (m.id > 0)
                m_ids.insert(m.id);
            older.append(std::move(m));
        }
        // One at a time at the front, where the list keeps room: a page
        // costs its own messages, not the whole conversation's.
        for (qsizetype i = older.size() - 1; i >= 0; --i)
            m_messages.prepend(std::move(older[i]));
        added = int(older.size());
        m_more = answer.more;
    } catch (...) {
        // m_more keeps its value on failure, so a later call can ask for the same page again.
        if (!self)
            co_return;
    }
    m_loadingOlder = false;
    // Tells the view that one revision step consists solely of rows added at the front: at
    // revision 7 with 30 new rows it holds 7, 8 and 30. It is set before notify, which raises the
    // revision to 8 and emits the signal.
    if (added > 0)
        m_olderPage = {m_revision, m_revision + 1, added};
    notify(added > 0 ? Touched::messages : Touched::flags);
}

QCoro::Task<> ChatController::catchUp()
{
    if (m_disposed || !m_app)
        co_return;
    qint64 highest = 0;
    for (const ChatMessage& m : std::as_const(m_messages))
        highest = std::max(highest, m.id);
    // Without a single server id there is no point to continue from.
    if (highest <= 0)
        co_return;
    QPointer<ChatController> self = this;
    try {
        Json query = Json::object();
        query["room_id"] = m_chat.roomId;
        query["after_id"] = highest;
        const QString action = QStringLiteral("messages");
        MessagesPage answer = co_await api().actRead(action, readMessagesPage, std::nullopt, query);
        if (!self || m_disposed)
            co_return;
        bool added = false;
        for (ChatMessage& m : answer.messages) {
            if (m.id > 0 && m_ids.contains(m.id))
                continue;
            // One of ours whose echo went with the link that dropped (or is
            // still on its way): the row composed here is that message, not
            // one more beside it left to fail.
            if (m.id > 0 && m.mine() && confirmOwn(m)) {
                added = true;
                continue;
            }
            append(std::move(m));
            added = true;
        }
        // An answer with nothing new causes no redraw and no read mark.
        if (added) {
            notify();
            markRead();
        }
    } catch (...) {
        // The next time the link comes back tries again.
    }
}

void ChatController::append(ChatMessage message)
{
    if (message.id > 0)
        m_ids.insert(message.id);
    m_messages.append(std::move(message));
}

// Finds the composed row that a server message stands for by sender, text and file, as no local id
// is compared. The first match wins: with two waiting rows "ok", the first echo confirms the upper
// one and the second echo the lower. Failed rows match too, so a late echo still turns them into
// sent.
bool ChatController::confirmOwn(const ChatMessage& held)
{
    for (ChatMessage& listed : m_messages) {
        if (listed.state == SendState::sent || !listed.mine() || listed.text != held.text || listed.file != held.file)
            continue;
        // The timer must go, and so must a waiting frame, or the next connection would write the
        // message a second time.
        if (listed.localId) {
            cancelConfirm(*listed.localId);
            forgetUnsent(*listed.localId);
        }
        listed = listed.copyWith({.at = held.at ? held.at : std::optional(m_clock.now()),
                                  .id = held.id,
                                  .state = SendState::sent,
                                  .translation = held.translation});
        // With the id recorded, a later frame for this message counts as a repeat and adds no row.
        m_ids.insert(held.id);
        return true;
    }
    return false;
}

// --- The link ---------------------------------------------------------------------------

void ChatController::onLinkStatus(RtStatus status)
{
    if (m_disposed)
        return;
    if (status == RtStatus::online) {
        // Also runs on the first connection, since messages may have been composed while the link
        // was still being set up.
        flushUnsent();
        if (!m_messages.isEmpty())
            async::spawn(catchUp(), QStringLiteral("chat catch-up"));
    }
    // The view shows that the conversation reconnects.
    notify(Touched::flags);
}

void ChatController::onFrame(const Json& frame)
{
    if (m_disposed)
        return;
    const QString type = models::asStr(models::member(frame, "type")).value_or(QString());
    if (type == QLatin1String("lang_changed")) {
        const std::optional<QString> lang = models::asStr(models::memberOr(frame, "lang", "language"));
        const QString guest = models::asStr(models::member(frame, "guest_id")).value_or(QString());
        // A frame that names no language changes nothing.
        if (!lang)
            return;
        // Another guest of the room speaks another language.
        if (!guest.isEmpty() && guest != m_chat.guestId)
            return;
        m_chat = m_chat.copyWith({.lang = *lang});
        notify(Touched::flags);
    } else if (type == QLatin1String("message")) {
        onMessageFrame(models::asMap(models::member(frame, "data")));
    }
}

void ChatController::onMessageFrame(const Json& data)
{
    ChatMessage message = ChatMessage::fromJson(data);
    // Without an id the message could not be told from a repeat later on.
    if (message.id == 0)
        return;
    if (m_ids.contains(message.id)) {
        // A repeat changes nothing, except a new translation of an update.
        if (!models::asBool(models::member(data, "is_update")) || !message.translation)
            return;
        for (ChatMessage& listed : m_messages) {
            if (listed.id != message.id)
                continue;
            // An unchanged translation ends here without a signal, so the view is not redrawn for
            // nothing.
            if (listed.translation == message.translation)
                return;
            listed = listed.copyWith({.translation = message.translation});
            notify();
            return;
        }
        return;
    }
    // Tried before appending, so the echo of a message composed here updates its row and does not
    // add another.
    if (message.mine() && confirmOwn(message)) {
        notify();
        return;
    }
    // Read now, like the fields of the list entry below, because append moves the message away.
    const bool fromGuest = !message.mine();
    models::LastMessage last;
    if (fromGuest) {
        last.id = message.id;
        last.from = message.from;
        // The list of conversations shows the translation when there is one, else the guest's own
        // words.
        last.text = message.translation.value_or(message.text);
        last.image = message.file;
        last.at = message.at;
    }
    append(std::move(message));
    notify();
    if (fromGuest) {
        if (m_app && m_app->chats())
            m_app->chats()->touch(key(), last);
        markRead();
    }
}

// --- Sending -------------------------------------------------------------------------------

void ChatController::send(QString text, QString file)
{
    // Text of nothing but spaces becomes empty and is dropped unless a file goes with it.
    text = text.trimmed();
    if ((text.isEmpty() && file.isEmpty()) || m_disposed)
        return;
    const platform::Micros now = m_clock.now();
    ChatMessage message;
    message.id = 0;
    message.from = QString::fromLatin1(models::Sender::Staff);
    message.text = text;
    message.file = file;
    message.at = now;
    message.state = SendState::sending;
    message.localId = unusedLocalId(now);
    // The row is listed before delivery, because the echo and the confirmation timer both look it
    // up in the list.
    append(message);
    notify();
    deliver(message);
    if (m_app && m_app->chats()) {
        models::LastMessage last;
        last.id = 0;
        last.from = QString::fromLatin1(models::Sender::Staff);
        last.text = text;
        last.image = file;
        last.at = now;
        m_app->chats()->touch(key(), last);
    }
}

void ChatController::deliver(const ChatMessage& message)
{
    // The local id ties together the row, the waiting frame and the timer; a message without one
    // cannot be followed.
    if (!message.localId)
        return;
    const QString localId = *message.localId;
    Json frame = Json::object();
    frame["type"] = "message";
    frame["data"] = Json{{"message_text", message.text.toStdString()}, {"image_url", message.file.toStdString()}};
    if (!m_chat.guestId.isEmpty())
        frame["guest_id"] = m_chat.guestId.toStdString();
    frame["mode"] = m_chat.guestId.isEmpty() ? "room" : "guest";

    const bool written = m_link && m_link->send(frame, false);
    if (!written) {
        // A retry may find an earlier frame of the same message still waiting; dropping it first
        // leaves one frame per message.
        forgetUnsent(localId);
        m_unsent.emplace_back(localId, std::move(frame));
    }
    auto& timer = m_sendTimers[localId];
    if (!timer)
        timer = std::make_unique<platform::SingleTimer>(m_clock);
    timer->start(kConfirmMs, [this, localId] {
        // No echo in time: the frame is dropped, so it is never written later.
        m_sendTimers.erase(localId);
        forgetUnsent(localId);
        const qsizetype i = indexOfLocal(localId);
        // A row confirmed or discarded in the meantime is left alone.
        if (i >= 0 && m_messages[i].state == SendState::sending) {
            m_messages[i] = m_messages[i].copyWith({.state = SendState::failed});
            notify();
        }
    });
}

void ChatController::flushUnsent()
{
    // The confirmation timers run on: a frame written late still fails when
    // no echo comes within 20 seconds of the first try.
    for (auto it = m_unsent.begin(); it != m_unsent.end();) {
        // An entry leaves the queue once the link has taken it; the others wait for the next
        // connection.
        if (m_link && m_link->send(it->second, false))
            it = m_unsent.erase(it);
        else
            ++it;
    }
}

QCoro::Task<> ChatController::sendFile(UploadFile file)
{
    if (m_disposed || !m_app)
        co_return;
    QPointer<ChatController> self = this;
    Json query = Json::object();
    query["a"] = "upload";
    QList<UploadFile> files;
    files.append(std::move(file));
    // Counted before the wait, so a controller retired during the upload knows it must stay until
    // the file is through.
    ++m_uploads;
    Json answer;
    try {
        answer = co_await api().upload(std::move(files), query);
    } catch (...) {
        if (self) {
            --m_uploads;
            settleLater();
        }
        // The caller learns of the failure even when the controller is already gone.
        throw;
    }
    if (!self)
        co_return;
    // The count drops before send lists the file as a sending row. The check in settleLater is
    // queued, so it runs after both and finds that row still holding the conversation open.
    --m_uploads;
    const QString url = models::asStr(models::member(answer, "url")).value_or(QString());
    // An answer without an address has nothing to send, so it is reported like a failed upload.
    if (url.isEmpty()) {
        settleLater();
        throw ApiException(0, QStringLiteral("upload_failed"));
    }
    send(QString(), url);
    settleLater();
}

void ChatController::retry(const ChatMessage& message)
{
    if (m_disposed || !message.localId)
        return;
    const qsizetype i = indexOfLocal(*message.localId);
    if (i < 0)
        return;
    // The row keeps its place and its local id, so an echo of the earlier try can still confirm
    // it.
    m_messages[i] = m_messages[i].copyWith({.state = SendState::sending});
    // A copy, because handlers of the signal below may change the list and invalidate a reference
    // into it.
    const ChatMessage again = m_messages[i];
    notify();
    deliver(again);
}

void ChatController::discard(const ChatMessage& message)
{
    if (m_disposed || !message.localId)
        return;
    // Copied first, as the argument may refer to the very row that is removed below. A frame
    // already written is not recalled: its echo finds no row and is appended as a new message.
    const QString localId = *message.localId;
    cancelConfirm(localId);
    forgetUnsent(localId);
    m_messages.removeIf([&](const ChatMessage& m) { return m.localId == localId; });
    notify();
}

qsizetype ChatController::indexOfLocal(const QString& localId) const
{
    for (qsizetype i = 0; i < m_messages.size(); ++i) {
        // Rows loaded from the server without a local id never match, since an empty optional
        // differs from any string.
        if (m_messages[i].localId == localId)
            return i;
    }
    return -1;
}

void ChatController::forgetUnsent(const QString& localId)
{
    std::erase_if(m_unsent, [&](const auto& entry) { return entry.first == localId; });
}

void ChatController::cancelConfirm(const QString& localId) { m_sendTimers.erase(localId); }

// --- Read marks ---------------------------------------------------------------------------

void ChatController::markRead()
{
    // A conversation nobody shows any more has not been read.
    if (m_disposed || m_retiring)
        return;
    // Noted before checking whether the user is looking, so that the handler in the constructor
    // can make up for it later.
    m_readWanted = true;
    // Only a user who looks at the window has read anything.
    if (!m_app || !m_app->lookingAtApp())
        return;
    m_readTimer.start(kReadDelayMs, [this] { sendReadMark(); });
}

void ChatController::sendReadMark()
{
    // Checked again because the user may have looked away during the delay; the mark then stays
    // owed.
    if (m_disposed || !m_app || !m_app->lookingAtApp())
        return;
    m_readWanted = false;
    // The local list is marked first, without waiting for the server. The notice on the hub's link
    // and the stored mark follow.
    if (ChatsController* list = m_app->chats())
        list->markRead(key());
    Json mark = Json::object();
    mark["type"] = "mark_read";
    mark["mid"] = m_chat.monitorId;
    mark["room"] = m_chat.room.toStdString();
    if (!m_chat.guestId.isEmpty())
        mark["guest_id"] = m_chat.guestId.toStdString();
    m_app->realtime().sendNotify(mark);

    Json body = Json::object();
    body["room_id"] = m_chat.roomId;
    // The task is given the session object and not this controller, so the mark still goes through
    // when the view closes right after.
    async::spawn(postRead(api().act(QStringLiteral("chat_read"), body), m_app), QStringLiteral("chat read"));
}

// --- Disposal ------------------------------------------------------------------------------

void ChatController::retire()
{
    if (m_disposed || m_retiring)
        return;
    // Only a file on its way keeps the conversation open: a text message
    // was on the link (or waiting for it) before its view went, as ever.
    if (!uploading() || !m_app) {
        // Timers and link end at once, but the object itself is deleted from the event loop, as
        // the caller may still be using it.
        dispose();
        deleteLater();
        return;
    }
    m_retiring = true;
    // Clearing the wish keeps the handler in the constructor from marking the conversation read
    // when the user comes back.
    m_readWanted = false;
    m_readTimer.stop();
    m_retiredGeneration = m_app->generation();
    // Lives with the session object from now on (the view is going).
    setParent(m_app);
    // A sign-out or a hotel switch raises the generation, and an upload begun under the old one
    // must not end as a message in the new one.
    const auto endWithSession = [this] {
        if (!m_app || m_app->generation() != m_retiredGeneration) {
            dispose();
            deleteLater();
        }
    };
    connect(m_app, &AppState::changed, this, endWithSession);
    connect(m_app, &AppState::chatsChanged, this, endWithSession);
}

void ChatController::settleLater()
{
    if (!m_retiring || m_disposed)
        return;
    // Later: this may run inside a handler of the link or a timer, which the
    // disposal would end under its feet.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Several checks may be queued at once, and an earlier one may already have ended the
            // conversation.
            if (m_disposed)
                return;
            // Messages waiting for the link count as sending too. After an upload, the new row
            // holds the controller here until its echo or its timeout changes the state; that
            // change calls notify, which queues this check again. A failed row does not hold it.
            const bool sending = std::any_of(m_messages.cbegin(), m_messages.cend(),
                                             [](const ChatMessage& m) { return m.state == SendState::sending; });
            if (uploading() || sending)
                return;
            dispose();
            deleteLater();
        },
        Qt::QueuedConnection);
}

void ChatController::dispose()
{
    if (m_disposed)
        return;
    // Set before anything is torn down, so that a status or frame reported while the link closes
    // returns at once.
    m_disposed = true;
    m_readTimer.stop();
    m_reopenTimer.stop();
    m_sendTimers.clear();
    m_unsent.clear();
    if (WsLink* link = m_link.data()) {
        // Cleared before closing, so nothing called from the close can reach the link through the
        // member.
        m_link = nullptr;
        if (m_app)
            m_app->realtime().detach(link);
        link->close();
        // Deleted later, since dispose may be running inside one of the link's own callbacks.
        link->deleteLater();
    }
}
