#pragma once
// What the chat list shows and does, without a widget: the session's chat
// list controller (replaced with every hotel; none without the chats
// section), the refresh that also brings the counters, when a new search
// result should start at its top, and the one-line preview of a chat.
//
// The view redraws on changed(), which comes after each whole change of the
// controller or when the controller is replaced.
#include "l10n/l10n.h"
#include "models/work.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class AppState;
class ChatsController;

class ChatsPaneState final : public QObject {
    Q_OBJECT
public:
    explicit ChatsPaneState(AppState& app, QObject* parent = nullptr);

    // The session's chat list; nullptr without the chats section.
    ChatsController* chats() const;

    // A pull to refresh: the first page again, then the unread counters.
    QCoro::Task<> refresh();
    void load();
    void loadMore();
    void setQuery(const QString& text);

    // The last successful search the view has been told of.
    const QString& shownQuery() const { return m_shownQuery; }

    // "you: " or "AI assistant: " for the hotel's side, then the text on one
    // line, else "📎 file" for a file, else nothing.
    static QString preview(const L10n& texts, const models::LastMessage& last);

signals:
    void changed();
    // A load with another search text succeeded: its result starts at the top.
    void scrollToTopRequested();

private:
    void follow();
    void onChanged();

    AppState& m_app;
    QPointer<ChatsController> m_chats;
    QString m_shownQuery;
};
