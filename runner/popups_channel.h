#pragma once
// The "tavio/popups" channel: the only message link between the application
// and the program's own code. The application asks the program to show,
// remove and hide toast cards, to give them its colours, its label for hiding
// all cards and its display time, to keep the display awake, and to check for
// and install store updates; the program reports a click on a card ("tap")
// and the progress of a store install ("storeProgress").
//
// Arguments are read leniently: a call without a map reads every key from an
// empty map; a key matches only a text key with the same bytes; a value of
// the wrong type takes the key's default. No call is ever refused for its
// arguments.
#include "channel/value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace platform {
class KeepAwake;
}

namespace runner {

class HostMessenger;
class ToastStack;
namespace store_update {
class StoreUpdater;
}

inline constexpr const char* kPopupsChannelName = "tavio/popups";

// The call's argument map, or one empty map (made once per process) when the
// call carries anything else.
const chan::Map& argumentMap(const chan::Value& arguments);
// The value of a text key, or null when no text key has these bytes (the
// first of duplicate keys wins).
const chan::Value* findArgument(const chan::Map& arguments, std::string_view key);
// Only the boolean true counts; anything else, or nothing, is false.
bool boolArgument(const chan::Map& arguments, std::string_view key);
// The text, or the empty text for anything else.
std::string textArgument(const chan::Map& arguments, std::string_view key);
// A 32-bit integer as it is, a 64-bit one cut to its low 32 bits (colour
// words above 0x7FFFFFFF arrive that way); anything else gives the default.
std::int32_t intArgument(const chan::Map& arguments, std::string_view key, std::int32_t fallback);

// The encoded success replies of the store methods.
QByteArray replyStoreCheck(std::int32_t count, const QString& version, const QString& error);
QByteArray replyStoreInstall(const QString& state, const QString& error);

class PopupsChannel final {
public:
    // Sends an encoded method call to the application, expecting no answer.
    using SendFn = std::function<void(QByteArray message)>;
    // Answers one call with an encoded reply envelope; empty means not implemented.
    using RespondFn = std::function<void(QByteArray envelope)>;

    // mainWindow owns the store's dialogs.
    PopupsChannel(ToastStack& toasts, std::unique_ptr<platform::KeepAwake> keepAwake,
                  std::unique_ptr<store_update::StoreUpdater> store, QWidget* mainWindow);
    // Closes the channel: calls that arrive later are not received.
    ~PopupsChannel();
    PopupsChannel(const PopupsChannel&) = delete;
    PopupsChannel& operator=(const PopupsChannel&) = delete;

    // Opens the channel on the engine's messenger: its calls come here, and
    // "tap" and "storeProgress" go there.
    void attach(HostMessenger& messenger);
    // Sends through this function instead (tests without an engine).
    void setSender(SendFn send) { m_send = std::move(send); }

    // Handles one encoded method call. Every call is answered through respond
    // exactly once: at once, or for the store methods when the store answers.
    void handleCall(const QByteArray& message, RespondFn respond);

    // Reports a click on the card with this id to the application.
    void sendTap(const QByteArray& id);

private:
    void send(const std::string& method, chan::Value argument);

    ToastStack& m_toasts;
    std::unique_ptr<platform::KeepAwake> m_keepAwake;
    std::unique_ptr<store_update::StoreUpdater> m_store;
    QWidget* m_mainWindow;
    HostMessenger* m_messenger = nullptr;
    SendFn m_send;
};

} // namespace runner
