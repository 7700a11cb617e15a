/*
 * Turns a chat controller's messages into the items of one conversation and tells the view, with
 * each changed(), how much of the list to redraw. Controller changes arrive in
 * onControllerChanged(), which compares revisions to choose between keeping the items, putting an
 * older page in front and rebuilding; announce() records the choice and emits. The app is held
 * weakly, so what reads it falls back to false or an empty text once it is gone.
 */
#include "state/chats/conversation_state.h"

#include "base/async.h"
#include "base/upload_file.h"
#include "state/app_state.h"
#include "state/chats/chat_controller.h"

ConversationState::ConversationState(AppState& app, models::Chat chat, QObject* parent)
    : QObject(parent),
      m_app(&app),
      m_generation(app.generation()),
      m_controller(new ChatController(app, std::move(chat), this))
{
    connect(m_controller, &ChatController::changed, this, &ConversationState::onControllerChanged);
    // Whether guests' own words show changes what bubbles show.
    connect(&app.settings(), &AppSettings::changed, this, [this] { announce(Update::Kind::Changed); });
    // The user's record holds the plan's "translate" and "files" and the
    // hotel's language: the translation hints and the attach button follow it.
    connect(&app, &AppState::changed, this, [this] { announce(Update::Kind::Flags); });
    // The first build announces nothing: nobody can be connected yet to an object under
    // construction.
    rebuildEntries();
}

void ConversationState::announce(Update::Kind kind, int inserted)
{
    // Filled in before the signal, so a slot on changed() reads the update that belongs to it. A
    // view that last saw serial 4 and now reads 6 has missed one.
    m_update.kind = kind;
    m_update.inserted = inserted;
    ++m_update.serial;
    emit changed();
}

void ConversationState::onControllerChanged()
{
    const quint64 revision = m_controller->revision();
    const bool sameLang = m_controller->chat().lang == m_builtLang;
    // Same revision: the items still match the messages and stay. A new guest language alters what
    // bubbles show, hence Changed and not Flags.
    if (revision == m_builtRevision) {
        m_builtLang = m_controller->chat().lang;
        announce(sameLang ? Update::Kind::Flags : Update::Kind::Changed);
        return;
    }
    const ChatController::OlderPage& page = m_controller->lastOlderPage();
    // Prepending is right only if the older page is the whole difference since the last build.
    // Items built at revision 7 with a page from 7 to 8 qualify while the controller is at 8; at 9
    // something else changed too, so the items are rebuilt.
    if (page.from == m_builtRevision && page.to == revision && sameLang) {
        const int inserted = chat_entries::prepend(m_entries, m_controller->messages(), page.count,
                                                   platform::Clock::current().now());
        m_builtRevision = revision;
        // No rebuild follows a negative result, so m_entries must be complete after prepend()
        // either way.
        if (inserted >= 0) {
            announce(Update::Kind::Prepended, inserted);
            return;
        }
        announce(Update::Kind::Changed);
        return;
    }
    rebuildEntries();
    announce(Update::Kind::Changed);
}

ConversationState::~ConversationState()
{
    // A file on its way is still delivered; anything else ends with the view.
    if (m_controller->uploading())
        m_controller->retire();
    else
        m_controller->dispose();
}

const models::Chat& ConversationState::chat() const { return m_controller->chat(); }

bool ConversationState::showOriginal() const { return m_app && m_app->settings().showOriginal(); }

bool ConversationState::translated() const
{
    return m_app && chat_entries::translated(m_app->me(), m_controller->chat());
}

bool ConversationState::filesAllowed() const { return m_app && m_app->me() && m_app->me()->plan.files; }

void ConversationState::open() { async::spawn(m_controller->open(), QStringLiteral("conversation open")); }

void ConversationState::rebuildEntries()
{
    m_entries = chat_entries::build(m_controller->messages(), platform::Clock::current().now());
    m_builtRevision = m_controller->revision();
    m_builtLang = m_controller->chat().lang;
}

QString ConversationState::draft() const
{
    return m_app ? m_app->composerDraft(m_controller->key()) : QString();
}

void ConversationState::storeDraft(const QString& text)
{
    if (!m_app || m_app->generation() != m_generation)
        return;
    // Blank text clears the draft; other text is kept untrimmed, with the spaces typed at its end.
    m_app->setComposerDraft(m_controller->key(), text.trimmed().isEmpty() ? QString() : text);
}

void ConversationState::send(const QString& text) { m_controller->send(text); }

QCoro::Task<> ConversationState::sendFile(files::PickedFile file)
{
    // Nothing suspends between this check and setting the flag, so two quick picks cannot both
    // pass.
    if (m_sending)
        co_return;
    QPointer<ConversationState> self(this);
    m_sending = true;
    announce(Update::Kind::Flags);
    // The outcome waits in locals until the flag is down, so a slot on failed() or fileTooLarge()
    // can start the next file at once.
    std::exception_ptr failure;
    bool tooLarge = false;
    try {
        std::optional<QByteArray> bytes = co_await files::readPickedFile(file, files::kMaxAttachmentBytes);
        if (!bytes) {
            tooLarge = true;
        } else if (self) {
            // The controller, not this state: it outlives a closed view while the file is on its way.
            QPointer<ChatController> controller = m_controller;
            // A named value, not a temporary in the awaited call: the
            // compiler destroys such temporaries once too often.
            UploadFile upload{file.name, std::move(*bytes)};
            co_await controller->sendFile(std::move(upload));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_sending = false;
    announce(Update::Kind::Flags);
    if (tooLarge)
        emit fileTooLarge();
    else if (failure)
        emit failed(failure);
}
