/*
 * Decodes each call from the application, reads its arguments by key, passes it to the toast
 * stack, the display keeper or the store updater, and encodes the answer. Toast, theme and
 * keep-awake calls are answered before handleCall returns; a store call leaves its respond
 * function in the updater's callback. Messages the other way go through send(), which uses the
 * function installed by attach() or setSender() and drops them while there is none.
 */
#include "popups_channel.h"

#include "app_host.h"
#include "channel/envelope.h"
#include "platform/keep_awake.h"
#include "store_update.h"
#include "toast_stack.h"
#include "toast_theme.h"

#include <QDebug>

namespace runner {
namespace {

QByteArray toBytes(const chan::Buffer& buffer)
{
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(buffer.size()));
}

QByteArray successReply(chan::Value value = {})
{
    return toBytes(chan::encodeReply(chan::MethodReply::success(std::move(value))));
}

QString textFrom(const std::string& utf8)
{
    // Bytes that are not UTF-8 become replacement characters.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

quint32 colourArgument(const chan::Map& arguments, std::string_view key, quint32 fallback)
{
    // The fallback goes through a signed 32-bit value and back without losing bits: 0xFF202020 is
    // negative on the way and comes out as 0xFF202020.
    return static_cast<quint32>(intArgument(arguments, key, static_cast<std::int32_t>(fallback)));
}

ToastTheme themeFrom(const chan::Map& arguments)
{
    // Built from this call alone: a missing key goes back to its default.
    const ToastTheme defaults;
    ToastTheme theme;
    // Unlike the colours, a missing "dark" becomes false whatever ToastTheme starts with.
    theme.dark = boolArgument(arguments, "dark");
    theme.card = colourArgument(arguments, "card", defaults.card);
    theme.border = colourArgument(arguments, "border", defaults.border);
    theme.title = colourArgument(arguments, "title", defaults.title);
    theme.body = colourArgument(arguments, "body", defaults.body);
    theme.muted = colourArgument(arguments, "muted", defaults.muted);
    theme.pill = colourArgument(arguments, "pill", defaults.pill);
    theme.pillText = colourArgument(arguments, "pillText", defaults.pillText);
    return theme;
}

} // namespace

// The result refers into the argument value or to the static map, so the caller must keep the
// decoded call alive while it reads from it.
const chan::Map& argumentMap(const chan::Value& arguments)
{
    if (const chan::Map* map = arguments.asMap())
        return *map;
    static const chan::Map empty; // thread-safe one-time initialisation
    return empty;
}

const chan::Value* findArgument(const chan::Map& arguments, std::string_view key) { return arguments.find(key); }

bool boolArgument(const chan::Map& arguments, std::string_view key)
{
    const chan::Value* value = findArgument(arguments, key);
    return value && value->asBool() == true;
}

std::string textArgument(const chan::Map& arguments, std::string_view key)
{
    const chan::Value* value = findArgument(arguments, key);
    if (!value)
        return {};
    const std::string* text = value->asString();
    return text ? *text : std::string();
}

std::int32_t intArgument(const chan::Map& arguments, std::string_view key, std::int32_t fallback)
{
    const chan::Value* value = findArgument(arguments, key);
    if (!value)
        return fallback;
    if (const auto v = value->asInt32())
        return *v;
    // The colour 0xFF336699 arrives as 4281558681; its low 32 bits are kept as a negative number,
    // which colourArgument turns back into 0xFF336699. Going through unsigned types makes the cut
    // a plain bit mask.
    if (const auto v = value->asInt64())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v) & 0xFFFFFFFFu));
    return fallback;
}

// All three keys are set on success and failure alike, with empty text for what does not apply, so
// an error still travels in a success envelope.
QByteArray replyStoreCheck(std::int32_t count, const QString& version, const QString& error)
{
    chan::Map map;
    map.set("count", chan::Value(count));
    map.set("version", chan::Value(utf8(version)));
    map.set("error", chan::Value(utf8(error)));
    return successReply(chan::Value(std::move(map)));
}

QByteArray replyStoreInstall(const QString& state, const QString& error)
{
    chan::Map map;
    map.set("state", chan::Value(utf8(state)));
    map.set("error", chan::Value(utf8(error)));
    return successReply(chan::Value(std::move(map)));
}

PopupsChannel::PopupsChannel(ToastStack& toasts, std::unique_ptr<platform::KeepAwake> keepAwake,
                             std::unique_ptr<store_update::StoreUpdater> store, QWidget* mainWindow)
    : m_toasts(toasts), m_keepAwake(std::move(keepAwake)), m_store(std::move(store)), m_mainWindow(mainWindow)
{
}

PopupsChannel::~PopupsChannel()
{
    // The handler captures this, so it has to be taken out before the channel is gone. The
    // messenger must therefore outlive the channel. A channel that was only given a sender has
    // nothing to close.
    if (m_messenger)
        m_messenger->setHandler(QString::fromLatin1(kPopupsChannelName), {});
}

void PopupsChannel::attach(HostMessenger& messenger)
{
    m_messenger = &messenger;
    // Replaces a sender set earlier. The messenger is held by reference, and a refused message is
    // logged and dropped, not tried again.
    m_send = [&messenger](QByteArray message) {
        if (!messenger.send(QString::fromLatin1(kPopupsChannelName), message))
            qDebug().noquote() << "popups send failed: the messenger refused the message";
    };
    messenger.setHandler(QString::fromLatin1(kPopupsChannelName), [this](QByteArray message, HostReply reply) {
        // The reply is one-shot and move-only; a store answer may come much
        // later, so it waits in a shared holder that the callback keeps.
        auto held = std::make_shared<HostReply>(std::move(reply));
        handleCall(message, [held](QByteArray envelope) { held->respond(envelope); });
    });
}

void PopupsChannel::handleCall(const QByteArray& message, RespondFn respond)
{
    const auto decoded = chan::decodeMethodCall(
        chan::ByteView(reinterpret_cast<const std::uint8_t*>(message.constData()), static_cast<std::size_t>(message.size())));
    if (!decoded) {
        qDebug().noquote() << "popups: a call that cannot be read:" << QString::fromStdString(decoded.error().reason);
        respond(toBytes(chan::encodeReply(chan::MethodReply::error("bad_call", "the call could not be read"))));
        return;
    }
    // Both references point into decoded and end with this function, so the store callbacks below
    // capture respond but neither method nor args.
    const std::string& method = decoded.value().method;
    const chan::Map& args = argumentMap(decoded.value().arguments);

    if (method == "show") {
        const std::string id = textArgument(args, "id");
        // The id is handed on as raw bytes, without the UTF-8 replacement that title and body go
        // through, so show and remove name a card by exactly the bytes the application sent.
        m_toasts.show(QByteArray(id.data(), static_cast<qsizetype>(id.size())), textFrom(textArgument(args, "title")),
                      textFrom(textArgument(args, "body")), boolArgument(args, "sound"));
        respond(successReply());
    } else if (method == "remove") {
        const std::string id = textArgument(args, "id");
        m_toasts.remove(QByteArray(id.data(), static_cast<qsizetype>(id.size())));
        respond(successReply());
    } else if (method == "hideAll") {
        m_toasts.hideAll();
        respond(successReply());
    } else if (method == "theme") {
        m_toasts.setTheme(themeFrom(args));
        respond(successReply());
    } else if (method == "keepAwake") {
        m_keepAwake->setOn(boolArgument(args, "on"));
        respond(successReply());
    } else if (method == "config") {
        // Each config call sets both values: without "hideAll" the label becomes empty, and
        // without "ms" the time goes back to 6000.
        m_toasts.setHideAllLabel(textFrom(textArgument(args, "hideAll")));
        m_toasts.setDuration(static_cast<quint32>(intArgument(args, "ms", 6000)));
        respond(successReply());
    } else if (method == "storeCheck") {
        // Set before the request, because the updater copies the path when check() or install()
        // begins. A call without "log" passes an empty path, which switches logging off for that
        // request.
        m_store->setLogPath(textFrom(textArgument(args, "log")));
        m_store->check(m_mainWindow, [respond](qint32 count, QString version, QString error) {
            respond(replyStoreCheck(count, version, error));
        });
    } else if (method == "storeInstall") {
        m_store->setLogPath(textFrom(textArgument(args, "log")));
        // The call gets a single reply, when the install ends or is turned down; progress travels
        // meanwhile as separate "storeProgress" messages.
        m_store->install(
            m_mainWindow,
            // The updater belongs to this channel, so its callbacks never outlive it.
            [this](double progress) { send("storeProgress", chan::Value(progress)); },
            [respond](QString state, QString error) { respond(replyStoreInstall(state, error)); });
    } else {
        respond(toBytes(chan::encodeReply(chan::MethodReply::notImplemented())));
    }
}

void PopupsChannel::sendTap(const QByteArray& id)
{
    // The argument is the bare id as text, not a map.
    send("tap", chan::Value(std::string(id.constData(), static_cast<std::size_t>(id.size()))));
}

void PopupsChannel::send(const std::string& method, chan::Value argument)
{
    if (!m_send)
        return;
    m_send(toBytes(chan::encodeMethodCall(chan::MethodCall{method, std::move(argument)})));
}

} // namespace runner
