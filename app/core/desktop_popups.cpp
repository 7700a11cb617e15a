/*
 * Connects the application with the program that draws the popups, over one method channel used in
 * both directions. Outgoing commands show, remove, style and configure cards, or ask for a store
 * check or installation; incoming calls report taps and installation progress. m_pending ties the
 * two together: show() files what a card opens under its identifier, and a tap takes it out again
 * and emits it. Card commands log their failures and carry on, while the store requests raise
 * theirs to the caller.
 */
#include "core/desktop_popups.h"

#include "base/async.h"
#include "core/time_limit.h"

#include <QDebug>
#include <QVariantList>

#include <algorithm>
#include <exception>

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// Outside the coroutines: GCC 12 cannot build string literals of Qt inside a
// coroutine's handler.
void logFailure(const std::string& method, const char* error)
{
    qDebug().noquote() << QStringLiteral("popups %1 failed: %2")
                              .arg(QString::fromStdString(method), QString::fromUtf8(error));
}

// Converts by the value's own type and calls itself for the entries of lists and, through
// toVariantMap(), of maps. Null becomes an invalid QVariant.
QVariant toVariant(const chan::Value& value)
{
    switch (value.type()) {
    case chan::Type::Null: return {};
    case chan::Type::Bool: return *value.asBool();
    case chan::Type::Int32: return *value.asInt32();
    case chan::Type::Int64: return qlonglong(*value.asInt64());
    case chan::Type::Double: return *value.asDouble();
    case chan::Type::String: return QString::fromStdString(*value.asString());
    case chan::Type::Bytes: {
        const auto& data = value.asBytes()->data;
        // This constructor copies the bytes, so the result does not depend on the channel value
        // staying alive.
        return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    }
    case chan::Type::List: {
        QVariantList list;
        for (const chan::Value& entry : *value.asList())
            list.append(toVariant(entry));
        return list;
    }
    case chan::Type::Map: return DesktopPopups::toVariantMap(value);
    }
    return {};
}

} // namespace

DesktopPopups* DesktopPopups::I = nullptr;

DesktopPopups::DesktopPopups(engine::Messenger& toProgram, engine::Messenger& fromProgram, QObject* parent)
    : QObject(parent), m_channel(toProgram, fromProgram, QString::fromLatin1(kChannelName))
{
    // The handler captures this, so it must not run once the object is gone.
    m_channel.setMethodCallHandler(
        [this](const chan::MethodCall& call, engine::MethodResult result) { onCall(call, std::move(result)); });
}

DesktopPopups::~DesktopPopups()
{
    // Another instance may have taken the pointer over; only the one it names clears it.
    if (I == this)
        I = nullptr;
}

// --- Calls to the program ---------------------------------------------------------

QCoro::Task<> DesktopPopups::invoke(std::string method, chan::Value arguments)
{
    // Failures reach whoever awaits this task; call() is the variant that logs them instead.
    QCoro::Task<chan::Value> sent = m_channel.invoke(std::move(method), std::move(arguments));
    co_await std::move(sent);
}

QCoro::Task<> DesktopPopups::call(std::string method, chan::Value arguments)
{
    // The channel's task does not need this object once started.
    QCoro::Task<chan::Value> sent = m_channel.invoke(method, std::move(arguments));
    // A failed command ends here as a log line, so show(), remove() and hideAll() finish normally
    // even when the program does not answer as hoped.
    try {
        co_await std::move(sent);
    } catch (const std::exception& e) {
        logFailure(method, e.what());
    }
}

void DesktopPopups::forget(const QString& id)
{
    std::erase_if(m_pending, [&](const auto& entry) { return entry.first == id; });
}

QCoro::Task<> DesktopPopups::show(QString body, QString id, QString title, std::optional<PushOpen> open, bool sound)
{
    if (open) {
        // A card shown again under its identifier keeps only the newest open,
        // which becomes the newest entry.
        forget(id);
        // Filed before the command is sent, so that a tap arriving while the reply is awaited
        // already finds it. New entries go to the back, which makes the front the oldest: once the
        // list exceeds kMaxPending, the loop drops from there, and a later tap on such a card
        // opens nothing.
        m_pending.emplace_back(id, *open);
        while (m_pending.size() > std::size_t(kMaxPending))
            m_pending.erase(m_pending.begin());
    }
    // Arguments are named: GCC 12 mishandles temporaries that live across a co_await.
    chan::Map arguments{{"id", utf8(id)}, {"title", utf8(title)}, {"body", utf8(body)}, {"sound", sound}};
    QCoro::Task<> sent = call("show", std::move(arguments));
    co_await std::move(sent);
}

QCoro::Task<> DesktopPopups::remove(QString id)
{
    // Forgotten before the command goes out: a tap that is already on its way then finds no entry
    // and is ignored.
    forget(id);
    chan::Map arguments{{"id", utf8(id)}};
    QCoro::Task<> sent = call("remove", std::move(arguments));
    co_await std::move(sent);
}

QCoro::Task<> DesktopPopups::hideAll()
{
    // Cleared first for the same reason as in remove().
    m_pending.clear();
    QCoro::Task<> sent = call("hideAll", chan::Value());
    co_await std::move(sent);
}

chan::Map DesktopPopups::themeArguments(const PopupTheme& theme)
{
    // Colours above 0x7FFFFFFF travel as 64-bit integers; the program takes
    // the low 32 bits.
    const auto color = [](std::uint32_t argb) { return chan::Value::integer(std::int64_t(argb)); };
    // For example 0xFF112233 goes out as 4279312947; squeezed into a signed 32-bit integer it
    // would be -15654349.
    return chan::Map{{"dark", theme.dark},
                     {"card", color(theme.card)},
                     {"border", color(theme.border)},
                     {"title", color(theme.title)},
                     {"body", color(theme.body)},
                     {"muted", color(theme.muted)},
                     {"pill", color(theme.pill)},
                     {"pillText", color(theme.pillText)}};
}

void DesktopPopups::setTheme(const PopupTheme& theme)
{
    if (m_lastTheme == theme)
        return;
    // Taken before the call: a failed "theme" waits for the next change.
    m_lastTheme = theme;
    // Not awaited: the caller goes on at once, and call() logs a failure.
    async::spawn(call("theme", themeArguments(theme)), QStringLiteral("popups theme"));
}

void DesktopPopups::configure(QString label)
{
    // The key joins all that the command carries, the label and the display time in whole seconds,
    // so an unchanged configuration is not sent twice.
    const QString key = label + QStringLiteral("|") + QString::number(kDisplayMs / 1000);
    if (m_lastConfig == key)
        return;
    // Remembered before sending, as in setTheme(): after a failure the same label is not sent
    // again until another one has been.
    m_lastConfig = key;
    async::spawn(call("config", chan::Map{{"hideAll", utf8(label)}, {"ms", kDisplayMs}}),
                 QStringLiteral("popups config"));
}

QCoro::Task<QVariantMap> DesktopPopups::storeCheck(QString log)
{
    QCoro::Task<chan::Value> sent = m_channel.invoke("storeCheck", chan::Map{{"log", utf8(log)}});
    // When the limit passes first, the caller gets a ChannelError "timeout" in place of a reply.
    QCoro::Task<chan::Value> limited = time_limit::within(std::move(sent), kStoreCheckTimeoutMs, [] {
        return std::make_exception_ptr(engine::ChannelError("timeout", "no answer within 60 s"));
    });
    const chan::Value reply = co_await std::move(limited);
    co_return toVariantMap(reply);
}

// Unlike storeCheck() this has no time limit and waits for as long as the program takes; meanwhile
// "storeProgress" calls may arrive in onCall().
QCoro::Task<QVariantMap> DesktopPopups::storeInstall(QString log)
{
    QCoro::Task<chan::Value> sent = m_channel.invoke("storeInstall", chan::Map{{"log", utf8(log)}});
    const chan::Value reply = co_await std::move(sent);
    // A reply that is not a map gives an empty one, not an error.
    co_return toVariantMap(reply);
}

QCoro::Task<QVariantMap> DesktopPopups::storeCheck() { return storeCheck(QString()); }

QCoro::Task<QVariantMap> DesktopPopups::storeInstall() { return storeInstall(QString()); }

// Replaces the callback set before; an empty function turns the reports off, since onCall() tests
// it.
void DesktopPopups::setOnStoreProgress(std::function<void(double)> callback)
{
    m_onStoreProgress = std::move(callback);
}

// Entries whose key is not a text are left out: {"a": 1, 2: "x", "a": 3} gives {"a": 1}.
QVariantMap DesktopPopups::toVariantMap(const chan::Value& value)
{
    QVariantMap out;
    const chan::Map* map = value.asMap();
    if (!map)
        return out;
    for (const auto& [key, entry] : *map) {
        const std::string* text = key.asString();
        // Received maps keep duplicate keys; the first one counts.
        if (text && !out.contains(QString::fromStdString(*text)))
            out.insert(QString::fromStdString(*text), toVariant(entry));
    }
    return out;
}

// --- Calls from the program ----------------------------------------------------------

void DesktopPopups::onCall(const chan::MethodCall& call, engine::MethodResult result)
{
    if (call.method == "tap") {
        const std::string* text = call.arguments.asString();
        const QString id = text ? QString::fromStdString(*text) : QString();
        const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                     [&](const auto& entry) { return entry.first == id; });
        if (it != m_pending.end()) {
            // Copied and erased before the signal: a slot may call show() or hideAll(), which
            // change m_pending and would invalidate the iterator. It also means that a second tap
            // on the same card emits nothing.
            const PushOpen open = it->second;
            m_pending.erase(it);
            emit taps(open);
        }
    } else if (call.method == "storeProgress") {
        // The number may come as a double or as an integer, so a whole 50 is accepted as 50.0; any
        // other kind is dropped.
        std::optional<double> progress = call.arguments.asDouble();
        if (!progress) {
            if (const auto n = call.arguments.asInteger())
                progress = double(*n);
        }
        if (progress && m_onStoreProgress)
            m_onStoreProgress(*progress);
    }
    // Nothing is expected back; any other method is ignored.
    result.success();
}
