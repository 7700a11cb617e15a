#pragma once
// What the banners above the home shell's sections (and the update banner of
// the sign-in screen) show, decided from the session, the hub and the
// self-updater alone, and the two things they run: accepting changed terms
// and the update check on request. The views only draw what is decided here.
#include "core/realtime.h"
#include "models/account.h"
#include "models/time.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

class AppState;
class L10n;
class Updater;

namespace shell_banners {

// The plan's access banner.
struct Access {
    bool expired = false;
    // "plan_expired_owner", "plan_expired_staff", "trial_ends" or "plan_ends".
    QString textKey;
    // The days left that the text names ("n"), 0 to 99.
    qint64 days = 0;
    // The button that opens the plan: only for a user who may see it.
    bool renew = false;
};

// None while there is no record, and for a plan that has not expired and
// has no end or more than 3 days left. A plan whose end has passed without
// the expired flag counts 0 days.
std::optional<Access> access(const std::optional<models::Me>& me, models::Time now);

// The lost-connection banner: while the hub connects, once the user's record
// is there (not while a session is still starting).
bool connectionShown(RtStatus status, bool hasRecord);

// What the update banner reads of the self-updater.
struct UpdateView {
    bool failed = false;     // the last installation failed
    bool installing = false; // an installation runs
    bool confirming = false; // the store asks the user to confirm
    std::optional<double> progress;
    std::optional<models::Release> release;
    bool visible = false; // the banner shows

    static UpdateView of(const Updater& updater);
};

// The update banner's message, the first that fits: a failure, the store's
// confirmation, an installation without a measure, a download, else the
// release on offer ("" without one).
QString updateText(const L10n& texts, const UpdateView& view);

} // namespace shell_banners

// Accepting the service's changed terms from the terms banner: busy while it
// runs; a refusal comes as failed() for the banner to tell. A successful
// acceptance removes the notice from the user's record, and with it the banner.
class TermsAcceptance final : public QObject {
    Q_OBJECT
public:
    explicit TermsAcceptance(AppState& app, QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    // Nothing while one runs. Never raises.
    QCoro::Task<> accept();

signals:
    void changed();
    void failed(std::exception_ptr error);

private:
    AppState& m_app;
    bool m_busy = false;
};

// The update check on request ("check for updates"): busy while it runs; a
// press offers a postponed release again and asks the service at once.
class UpdateCheck final : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Found, Latest, Failed };

    // Without an updater nothing can be checked.
    explicit UpdateCheck(Updater* updater, QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    bool available() const { return !m_updater.isNull(); }
    // Nothing while one runs. Never raises.
    QCoro::Task<> run();

signals:
    void changed();
    // After each check: a release came back (the banner shows it), none came
    // back, or the check failed.
    void finished(UpdateCheck::Outcome outcome);

private:
    QPointer<Updater> m_updater;
    bool m_busy = false;
};
