#pragma once
// The root view: chooses the page by the session's status and carries the
// theme, the language and the reading direction for every page below it.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "models/account.h"
#include "platform/clock.h"

#include <optional>

class AppState;
class QStackedLayout;

namespace tavio {

class TavioApp final : public QWidget {
    Q_OBJECT
public:
    explicit TavioApp(AppState& state, QWidget* parent = nullptr);
    ~TavioApp() override;

    // The page on show, and the identity of the home shell it was built for
    // ("home-<company id>-<session>", "null" for parts not known yet).
    QWidget* page() const { return m_page; }
    QString pageKey() const { return m_pageKey; }

    // How long the splash of a saved session's start stays while the first
    // request for the user's record is on its way; after that the home
    // shell shows without the record.
    static constexpr int kRecordWaitMs = 1500;

    // The identity of the home shell for the session's current state.
    static QString homeKey(const AppState& state);
    static QString homeKey(const std::optional<models::Me>& me);

signals:
    // After every build: the theme and language in effect were handed on.
    void built();

private:
    void rebuild();
    void applyTheme();
    QString keyFor() const;
    bool waitsForRecord() const;
    QWidget* buildPage(const QString& key);

    AppState& m_state;
    QStackedLayout* m_layout;
    QPointer<QWidget> m_page;
    QString m_pageKey;
    platform::SingleTimer m_recordWait;
    bool m_recordWaitOver = false;
};

} // namespace tavio
