#pragma once
// Guards an editing page against being left with unsaved edits: the page's
// edits as JSON are taken when the guard is made; while they read the same,
// the page may be left freely; otherwise leaving by the back button, Escape
// or the mouse's back button asks first ("discard_changes_q"), and the page
// closes without a result only when the user confirms. Closing the page
// from code with a result (after a save) is never held.
#include "models/json.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace ui {
class Page;
}

class DiscardGuard final : public QObject {
    Q_OBJECT
public:
    using Snapshot = std::function<models::Json()>;

    // Attaches itself to the page as its leave guard and lives as its child.
    DiscardGuard(ui::Page* page, Snapshot snapshot);

    // Whether the edits read the same as when the guard was made.
    bool isClean() const;
    // Takes the current edits as the clean state (after the page filled its
    // fields from a load).
    void rebase();
    bool isAsking() const { return m_asking; }

private:
    bool allowLeave();

    QPointer<ui::Page> m_page;
    Snapshot m_snapshot;
    std::string m_initial;
    bool m_asking = false;
};
