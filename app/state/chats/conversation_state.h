#pragma once
// What one open conversation shows and does, without a widget: its
// controller (the messages, the link, sending, read marks), the items of
// the message list, the composer's draft and its one file upload at a time.
//
// The view reads it and redraws on changed(); failures the user must hear
// of come as failed(), and a picked file over the limit as fileTooLarge().
// When the view goes while a file is being uploaded, the controller lives
// on until the file's message is settled (ChatController::retire).
#include "base/files.h"
#include "models/work.h"
#include "state/chats/chat_entries.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <exception>

class AppState;
class ChatController;

class ConversationState final : public QObject {
    Q_OBJECT
public:
    ConversationState(AppState& app, models::Chat chat, QObject* parent = nullptr);
    ~ConversationState() override;

    ChatController* controller() const { return m_controller; }
    const models::Chat& chat() const;
    // The list's items for the controller's messages as they are now.
    const QList<ChatEntry>& entries() const { return m_entries; }
    // What the last changed() did to the items and to what bubbles show, so
    // that a view redraws only that.
    struct Update {
        enum class Kind {
            // Items and bubbles are as they were (a flag changed: loading, the
            // link, a file on its way, the user's record).
            Flags,
            // An older page went in front: the first item (a day) shows the
            // new oldest day, `inserted` items follow it, then the items
            // that were there from the second on, the first of those
            // perhaps now inside a group.
            Prepended,
            // Anything else.
            Changed,
        };
        Kind kind = Kind::Changed;
        int inserted = 0;
        // One more with each changed(): a view that missed one redraws all.
        quint64 serial = 0;
    };
    const Update& lastUpdate() const { return m_update; }
    // The user asked to see guests' own words beside their translations.
    bool showOriginal() const;
    // The plan translates for this guest.
    bool translated() const;
    // The plan includes file messages.
    bool filesAllowed() const;

    // The first load, the link and the read mark.
    void open();

    // --- The composer -------------------------------------------------------
    // The conversation's unsent text, as the session keeps it.
    QString draft() const;
    // Keeps the text as the conversation's draft (blank: none); nothing when
    // the session or the hotel changed since the conversation opened, so a
    // thrown-away view never writes into another hotel's drafts.
    void storeDraft(const QString& text);
    // A file is being read, uploaded and sent.
    bool sending() const { return m_sending; }
    // Sends the text through the controller (which ignores a blank one).
    void send(const QString& text);
    // Reads a picked file (at most 10 MiB) and sends it; one at a time.
    QCoro::Task<> sendFile(files::PickedFile file);

signals:
    void changed();
    void failed(std::exception_ptr error);
    void fileTooLarge();

private:
    void rebuildEntries();
    void onControllerChanged();
    void announce(Update::Kind kind, int inserted = 0);

    QPointer<AppState> m_app;
    quint64 m_generation;
    ChatController* m_controller;
    QList<ChatEntry> m_entries;
    // The controller's revision and guest language the items were made for.
    quint64 m_builtRevision = 0;
    QString m_builtLang;
    Update m_update;
    bool m_sending = false;
};
