#pragma once
// One open conversation: its messages (pages of 50, oldest first), its own
// web-socket link, sending with local identifiers and a confirmation timer,
// delivery of messages written while the link was down, catching up on what
// was missed while it was away, and read marks. The conversation view owns
// one for the chat it shows; views re-read it on changed().
//
// Read marks go out only while the user looks at the window: a guest's
// message that arrives while the window is hidden or in the background
// stays unread (and its desktop notification stands) until the user comes
// back to the conversation.
#include "base/upload_file.h"
#include "core/realtime.h"
#include "models/work.h"
#include "platform/clock.h"
#include "state/chats/chats_controller.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <exception>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class Api;
class AppState;

class ChatController final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kReadDelayMs = 500;
    static constexpr int kConfirmMs = 20'000;
    static constexpr int kReopenMs = 10'000;

    ChatController(AppState& app, models::Chat chat, QObject* parent = nullptr);
    ~ChatController() override;

    const models::Chat& chat() const { return m_chat; }
    ChatKey key() const { return ChatKey::of(m_chat); }
    // Oldest first.
    const QList<models::ChatMessage>& messages() const { return m_messages; }
    // A load runs while no message is listed.
    bool loading() const { return m_loading; }
    bool loadingOlder() const { return m_loadingOlder; }
    bool more() const { return m_more; }
    // The failure of the last load, or null.
    std::exception_ptr error() const { return m_error; }
    // The conversation's link: offline before open() and after dispose().
    RtStatus linkStatus() const;
    WsLink* link() const { return m_link; }
    // "message" frames not yet written to the link.
    int unsentCount() const { return int(m_unsent.size()); }
    bool isDisposed() const { return m_disposed; }
    // Grows with every change that may have touched the messages (a change
    // of flags only, such as loading or the link, leaves it), so that a view
    // can tell what it must work out again.
    quint64 revision() const { return m_revision; }
    // The last older page: it took the messages from revision `from` to
    // `to` by putting `count` messages in front.
    struct OlderPage {
        quint64 from = 0;
        quint64 to = 0;
        int count = 0;
    };
    const OlderPage& lastOlderPage() const { return m_olderPage; }

    // The first load, then the link, a read mark, and the conversation's
    // desktop notification goes.
    QCoro::Task<> open();
    // The newest page again. Messages composed here and not yet confirmed
    // stay listed after it (they are still on their way).
    QCoro::Task<> reload();
    // The page before the oldest listed message.
    QCoro::Task<> loadOlder();
    // Composes and sends a message: the text (trimmed) and the address of an
    // uploaded file; nothing when both are empty.
    void send(QString text, QString file = QString());
    // Uploads the file and sends its address. Raises the server client's
    // failure, or "upload_failed" when the answer names no address.
    QCoro::Task<> sendFile(UploadFile file);
    // A failed message is sent again, waiting anew for its echo.
    void retry(const models::ChatMessage& message);
    // A failed message leaves for good.
    void discard(const models::ChatMessage& message);
    // Idempotent; the destructor calls it: timers stop, the link closes and
    // nobody is told anything any more.
    void dispose();

    // A file is being uploaded (sendFile runs).
    bool uploading() const { return m_uploads > 0; }
    // The view of the conversation goes away. With no file on its way the
    // controller is disposed and deleted. Otherwise it lives on, owned by the
    // session object, until the file's message is settled (confirmed or
    // failed) or its upload failed, so that closing a conversation never
    // loses a file the user sent; it marks nothing read meanwhile, and ends
    // at once when the session ends or the hotel changes.
    void retire();
    bool isRetiring() const { return m_retiring; }

    // "l", the time in microseconds since 1970 and a random number 0 to 998.
    static QString newLocalId(platform::Micros now);

signals:
    void changed();

private:
    QCoro::Task<> load();
    QCoro::Task<> catchUp();
    void onLinkStatus(RtStatus status);
    void onFrame(const models::Json& frame);
    void onMessageFrame(const models::Json& data);
    void deliver(const models::ChatMessage& message);
    void flushUnsent();
    void markRead();
    void sendReadMark();
    // What a change touched: flags only, or (maybe) the messages.
    enum class Touched { flags, messages };
    void notify(Touched touched = Touched::messages);
    void append(models::ChatMessage message);
    // A message of ours the server now holds (its echo, or one a catch-up
    // found): the first one composed here and still unconfirmed with the same
    // text and file takes its id and is sent. False when none waits.
    bool confirmOwn(const models::ChatMessage& held);
    void forgetUnsent(const QString& localId);
    void cancelConfirm(const QString& localId);
    qsizetype indexOfLocal(const QString& localId) const;
    // A new local id that no message of this conversation carries.
    QString unusedLocalId(platform::Micros now) const;
    Api& api() const;
    // A retiring controller with nothing left on its way ends (in a later turn).
    void settleLater();

    QPointer<AppState> m_app;
    platform::Clock& m_clock;
    models::Chat m_chat;
    QList<models::ChatMessage> m_messages;
    quint64 m_revision = 0;
    OlderPage m_olderPage;
    // Server ids of the listed messages, for the frames and pages that repeat them.
    QSet<qint64> m_ids;
    bool m_loading = true;
    bool m_loadingOlder = false;
    bool m_more = false;
    std::exception_ptr m_error;
    QPointer<WsLink> m_link;
    bool m_disposed = false;
    bool m_opened = false;
    // A read mark is owed: it goes once the user looks at the window.
    bool m_readWanted = false;
    platform::SingleTimer m_readTimer{m_clock};
    platform::SingleTimer m_reopenTimer{m_clock};
    std::map<QString, std::unique_ptr<platform::SingleTimer>> m_sendTimers;
    std::vector<std::pair<QString, models::Json>> m_unsent;
    int m_uploads = 0;
    bool m_retiring = false;
    quint64 m_retiredGeneration = 0;
};
