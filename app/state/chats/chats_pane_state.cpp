/*
 * Keeps a view in step with a chat list controller that the app can replace while the view is
 * open. The app's chatsChanged leads to follow(), which moves the signal connection to the current
 * controller; from then on its changes pass through onChanged() to the view. Loading, paging and
 * searching go straight to the controller and do nothing while there is none.
 */
#include "state/chats/chats_pane_state.h"

#include "base/async.h"
#include "state/app_state.h"
#include "state/chats/chats_controller.h"

ChatsPaneState::ChatsPaneState(AppState& app, QObject* parent) : QObject(parent), m_app(app)
{
    connect(&m_app, &AppState::chatsChanged, this, &ChatsPaneState::follow);
    follow();
}

ChatsController* ChatsPaneState::chats() const { return m_chats.data(); }

void ChatsPaneState::follow()
{
    if (m_chats == m_app.chats())
        return;
    if (m_chats)
        disconnect(m_chats, nullptr, this, nullptr);
    m_chats = m_app.chats();
    if (m_chats)
        connect(m_chats, &ChatsController::changed, this, &ChatsPaneState::onChanged);
    onChanged();
}

void ChatsPaneState::onChanged()
{
    // Compared with the query last announced, so another page or a reload under the same text
    // redraws without a jump: "spa" to "spa" keeps the place, "spa" to "pool" scrolls up. The
    // query is stored before the signal, so a slot that reads shownQuery() gets the new one.
    if (m_chats && m_chats->lastQuery() != m_shownQuery) {
        m_shownQuery = m_chats->lastQuery();
        emit scrollToTopRequested();
    }
    emit changed();
}

QCoro::Task<> ChatsPaneState::refresh()
{
    QPointer<ChatsController> chats = m_chats;
    if (!chats)
        co_return;
    // The session object outlives this state: the counters may come after
    // the view is gone.
    AppState* app = &m_app;
    QPointer<ChatsPaneState> self(this);
    co_await chats->load();
    if (!self)
        co_return;
    co_await app->refreshCounts();
}

void ChatsPaneState::load()
{
    if (m_chats)
        async::spawn(m_chats->load(), QStringLiteral("chats load"));
}

void ChatsPaneState::loadMore()
{
    if (m_chats)
        async::spawn(m_chats->loadMore(), QStringLiteral("chats page"));
}

void ChatsPaneState::setQuery(const QString& text)
{
    if (m_chats)
        m_chats->setQuery(text);
}

QString ChatsPaneState::preview(const L10n& texts, const models::LastMessage& last)
{
    QString body;
    // Text wins over an image. With neither, the body stays empty, yet a staff or AI message is
    // still wrapped in its prefix text.
    if (!last.text.isEmpty()) {
        body = last.text;
        body.replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else if (!last.image.isEmpty()) {
        body = QStringLiteral("\U0001F4CE ") + texts.t(QStringLiteral("file"));
    }
    // The sender's name and its punctuation belong to the language's text.
    if (last.from == QLatin1String(models::Sender::Staff))
        return texts.t(QStringLiteral("you"), {{QStringLiteral("text"), body}});
    if (last.from == QLatin1String(models::Sender::Ai))
        return texts.t(QStringLiteral("ai_assistant_said"), {{QStringLiteral("text"), body}});
    return body;
}
