/*
 * Builds the services and the three parts of a session, and passes most calls straight to the part
 * that owns the matter. Handled here are the window's focus and visibility, the return to the
 * foreground, and the order of the shutdown. Resuming or gaining focus retries a start that still
 * waits for the user's record. Once dispose() has run, window and lifecycle reports are ignored.
 */
#include "state/app_state.h"

#include "base/async.h"
#include "core/app_settings.h"
#include "core/local_notifier.h"
#include "core/realtime.h"
#include "state/hotel_prefs.h"
#include "state/live_data.h"

AppState* AppState::I = nullptr;

AppState::AppState(AppSettings& settings, TokenStore& tokenStore, QString serviceOrigin, QObject* parent)
    : AppState(settings, tokenStore, std::move(serviceOrigin), std::make_unique<NoPushService>(), parent)
{
}

// Members are built in the order the header declares them, services before parts. AuthSession's
// constructor already calls api() and realtime() on this object, so moving those fields below it
// would break it. A null push is replaced, so push() has an object to refer to.
AppState::AppState(AppSettings& settings, TokenStore& tokenStore, QString serviceOrigin,
                   std::unique_ptr<PushService> push, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_tokenStore(tokenStore),
      m_serviceOrigin(std::move(serviceOrigin)),
      m_api(new Api(m_serviceOrigin, this)),
      m_realtime(new Realtime(m_serviceOrigin, this)),
      m_push(push ? std::move(push) : std::make_unique<NoPushService>()),
      m_notifier(new LocalNotifier(this)),
      m_live(std::make_unique<LiveData>(*this)),
      m_hotel(std::make_unique<HotelPrefs>(*this)),
      m_session(std::make_unique<AuthSession>(*this))
{
    connect(&m_settings, &AppSettings::languageChanged, this, &AppState::changed);
}

AppState::~AppState()
{
    // Has to run in this body, while the parts still exist; they are destroyed right after it, and
    // the QObject children later still.
    dispose();
    // Cleared only when it points here, so ending another session object leaves the running one
    // reachable.
    if (I == this)
        I = nullptr;
}

QString AppState::language() const { return m_hotel->language(); }

ChatsController* AppState::chats() const { return m_live->chats(); }

// --- The session, the hotel and the preferences ------------------------------------

QCoro::Task<> AppState::boot() { return m_session->boot(); }

QCoro::Task<> AppState::login(QString email, QString password)
{
    // The task is returned, not awaited: the part's coroutine starts within this call, and its
    // exceptions reach whoever awaits the task.
    return m_session->login(std::move(email), std::move(password));
}

QCoro::Task<> AppState::logout() { return m_session->logout(); }

QCoro::Task<> AppState::retryStartNow() { return m_session->retryStartNow(); }

QCoro::Task<> AppState::reloadMe() { return m_session->reloadMe(); }

QCoro::Task<> AppState::switchObject(qint64 companyId) { return m_hotel->switchObject(companyId); }

QCoro::Task<> AppState::acceptTerms() { return m_hotel->acceptTerms(); }

QCoro::Task<> AppState::setLanguage(QString code) { return m_hotel->setLanguage(std::move(code)); }

QCoro::Task<> AppState::setPushPref(QString key, bool on) { return m_hotel->setPushPref(std::move(key), on); }

// --- Window and lifecycle ------------------------------------------------------------

void AppState::setLifecycle(AppLifecycle state)
{
    if (state != AppLifecycle::resumed || m_disposed)
        return;
    m_live->refreshPushToken();
    // retryStartNow() returns at once when a start request is already in flight, so repeated
    // resumes do not double it.
    if (starting())
        async::spawn(retryStartNow(), QStringLiteral("session start"));
}

void AppState::setWindowFocused(bool focused, bool hidden)
{
    if (m_disposed)
        return;
    // Taken before m_windowFocused is overwritten, so a repeated focus report does not spawn
    // another retry.
    const bool gained = focused && !m_windowFocused;
    if (gained && starting())
        async::spawn(retryStartNow(), QStringLiteral("session start"));
    // Compared across both writes, so only a real change is signalled: an unfocused window
    // reported as focused but hidden stays at false and emits nothing.
    const bool before = lookingAtApp();
    m_windowFocused = focused;
    m_windowHidden = hidden;
    if (before != lookingAtApp())
        emit lookingAtAppChanged(lookingAtApp());
    if (focused)
        m_realtime->kick();
}

void AppState::dispose()
{
    if (m_disposed)
        return;
    // Set before the steps below, so that a callback they set off finds isDisposed() true;
    // AuthSession's handlers then return without ending the session or planning a re-check.
    m_disposed = true;
    // Stops the retry timers and cuts LiveData off from the hub's events before either of them is
    // shut down.
    m_session->dispose();
    m_live->stop();
    m_realtime->dispose();
    m_live->disposeChatList();
    m_api->close();
    // Switches waiting for their turn end now.
    m_hotel->dispose();
}

// --- Live data ----------------------------------------------------------------------

const models::Counts& AppState::counts() const { return m_live->counts(); }

int AppState::requestsTick() const { return m_live->requestsTick(); }

int AppState::ordersTick() const { return m_live->ordersTick(); }

int AppState::roomsTick() const { return m_live->roomsTick(); }

void AppState::raiseRoomsTick() { m_live->raiseRoomsTick(); }

const std::optional<ChatKey>& AppState::openChat() const { return m_live->openChat(); }

std::optional<qint64> AppState::openChatRoom() const
{
    const std::optional<ChatKey>& chat = m_live->openChat();
    if (!chat)
        return std::nullopt;
    return chat->roomId;
}

void AppState::setOpenChat(std::optional<ChatKey> chat) { m_live->setOpenChat(std::move(chat)); }

// value() gives an empty text for a conversation without a draft and adds no entry.
QString AppState::composerDraft(const ChatKey& chat) const { return m_live->composerDrafts().value(chat); }

void AppState::setComposerDraft(const ChatKey& chat, const QString& text) { m_live->setComposerDraft(chat, text); }

const std::optional<PushOpen>& AppState::pendingOpen() const { return m_live->pendingOpen(); }

void AppState::openHandled() { m_live->openHandled(); }

void AppState::requestOpen(PushOpen open) { m_live->requestOpen(std::move(open)); }

QCoro::Task<> AppState::refreshCounts() { return m_live->refreshCounts(); }

void AppState::scheduleCounts() { m_live->scheduleCounts(); }

void AppState::setEmbeddedSessionsClearer(std::function<QCoro::Task<>()> clear)
{
    m_live->setEmbeddedSessionsClearer(std::move(clear));
}
