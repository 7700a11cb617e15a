#pragma once
// The preference "keep_awake" applied through the program: while it is on,
// the program keeps the system and the display from sleeping. Only changes
// are sent; a failed send is written to the debug log as
// "keep awake: <error>" and sent again at the next settings change.
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

class AppSettings;
class DesktopPopups;

class KeepAwake final : public QObject {
    Q_OBJECT
public:
    explicit KeepAwake(DesktopPopups& popups, QObject* parent = nullptr);

    // Applies the preference now and after every change notification of the
    // settings, each time reading it anew (default on). Once at start-up.
    void bind(AppSettings& settings);
    // Sends "keepAwake" {"on"} unless it is the value last sent.
    QCoro::Task<> apply(bool on);

    // The value last sent, none before the first and after a failure.
    std::optional<bool> lastSent() const { return m_lastSent; }

private:
    QPointer<DesktopPopups> m_popups;
    QPointer<AppSettings> m_settings;
    std::optional<bool> m_lastSent;
};
