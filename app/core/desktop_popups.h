#pragma once
// The application's end of "tavio/popups", the one message link to the
// program's own code. Over it the application asks the program to show and
// remove toast cards, to hide them all, to draw them in the application's
// colours with its "hide all" label and display time, to keep the display
// awake, and to check for and install store updates; the program reports
// clicks on cards ("tap") and the progress of a store installation
// ("storeProgress").
//
// A card shown with something to open remembers that PushOpen under the
// card's identifier (the 50 newest), and a click on the card hands it out on
// taps(). Values cross the channel as copies: nothing here points into the
// program, and a click on a card whose open was forgotten is a lookup miss.
//
// The cards are optional: a failed call is written to the debug log as
// "popups <method> failed: <error>" and the caller goes on as if it had
// succeeded. Only the store methods, which the updater must judge, fail
// towards their caller.
#include "channel/value.h"
#include "core/push.h"
#include "core/updater.h"
#include "engine/method_channel.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The look of the program's cards: whether the theme is dark, and the colours
// of the application's palette as ARGB words.
struct PopupTheme {
    bool dark = false;
    std::uint32_t card = 0;     // the palette's card background
    std::uint32_t border = 0;   // hairline
    std::uint32_t title = 0;    // strong text
    std::uint32_t body = 0;     // body text
    std::uint32_t muted = 0;    // muted text
    std::uint32_t pill = 0;     // strong text
    std::uint32_t pillText = 0; // card background

    friend bool operator==(const PopupTheme&, const PopupTheme&) = default;
};

class DesktopPopups final : public QObject, public StoreChannel {
    Q_OBJECT
public:
    // The channel of the running application (set by the start-up).
    static DesktopPopups* I;

    static constexpr const char* kChannelName = "tavio/popups";
    static constexpr int kMaxPending = 50;
    static constexpr int kDisplayMs = 6000;
    static constexpr int kStoreCheckTimeoutMs = 60'000;

    // Calls go out on toProgram; the program's calls arrive on fromProgram,
    // where this installs its handler at once.
    DesktopPopups(engine::Messenger& toProgram, engine::Messenger& fromProgram, QObject* parent = nullptr);
    ~DesktopPopups() override;

    // Shows a card; with an open, a click on it gives that open on taps().
    // Completes when the program answered or the call failed.
    QCoro::Task<> show(QString body, QString id, QString title, std::optional<PushOpen> open = std::nullopt,
                       bool sound = false);
    // Forgets the card's open, then removes the card.
    QCoro::Task<> remove(QString id);
    // Forgets every open, then hides every card.
    QCoro::Task<> hideAll();
    // The cards' colours; sent only when they differ from the last ones sent.
    void setTheme(const PopupTheme& theme);
    // The label of the program's "hide all" button (and the display time);
    // sent only when it differs from the last one sent.
    void configure(QString label);

    // "storeCheck" {"log"}: the program's answer ("count", "version",
    // "error"); an empty map when the answer has no map. Fails after 60
    // seconds without an answer, and with the program's error reply.
    QCoro::Task<QVariantMap> storeCheck(QString log);
    // "storeInstall" {"log"}: the answer ("state", "error"). No time limit:
    // an installation can take minutes; the answer always comes (the
    // messenger answers for a program that dropped the call or went away).
    QCoro::Task<QVariantMap> storeInstall(QString log);
    // The updater's view of the store methods (no log file).
    QCoro::Task<QVariantMap> storeCheck() override;
    QCoro::Task<QVariantMap> storeInstall() override;
    void setOnStoreProgress(std::function<void(double)> callback) override;

    // One call expecting no value, raising what the channel raises (the
    // keep-awake setting must know whether it arrived).
    QCoro::Task<> invoke(std::string method, chan::Value arguments);

    // The remembered opens, oldest first.
    const std::vector<std::pair<QString, PushOpen>>& pending() const { return m_pending; }
    const std::optional<PopupTheme>& lastTheme() const { return m_lastTheme; }
    const std::optional<QString>& lastConfig() const { return m_lastConfig; }

    // The argument map of "theme" for a theme, keys in the program's order.
    static chan::Map themeArguments(const PopupTheme& theme);
    // A reply value as a map of Qt values (text keys only).
    static QVariantMap toVariantMap(const chan::Value& value);

signals:
    // The opens of clicked cards.
    void taps(const PushOpen& open);

private:
    // One call whose failure is only logged.
    QCoro::Task<> call(std::string method, chan::Value arguments);
    void onCall(const chan::MethodCall& call, engine::MethodResult result);
    void forget(const QString& id);

    engine::MethodChannel m_channel;
    std::vector<std::pair<QString, PushOpen>> m_pending;
    std::optional<PopupTheme> m_lastTheme;
    std::optional<QString> m_lastConfig;
    std::function<void(double)> m_onStoreProgress;
};
