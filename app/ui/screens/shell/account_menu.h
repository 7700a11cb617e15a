#pragma once
// The account button at the foot of the navigation rail (the user's avatar
// with the hotel's logo) and its menu: who is signed in, then settings, the
// switch to another hotel (for accounts with more than one), the plan (for
// users who may open it) and signing out, after a confirmation.
#include "models/account.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QMenu>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class AppState;
class Avatar;
class L10n;

namespace shell {

class MeButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 38; // the avatar
    static constexpr int kRing = 3;  // around it, for the focus ring
    // How far the menu opens from the button: toward the content (mirrored
    // in right-to-left languages), and up.
    static constexpr int kMenuShift = 70;
    static constexpr int kMenuRise = 10;

    // selectSettings selects the shell's settings section.
    MeButton(AppState& state, std::function<void()> selectSettings, QWidget* parent = nullptr);

    // The menu's entries for a record, in order, after its header and divider:
    // "settings", "object", "plan", "logout".
    static QStringList entries(const std::optional<models::Me>& me);
    // The header's second line: the role's name, " · ", the hotel's name.
    static QString roleLine(const L10n& texts, const std::optional<models::Me>& me);
    // Where a menu of size menu opens for a button at button (both in screen
    // coordinates), kept inside bounds.
    static QPoint menuPosition(const QRect& button, const QSize& menu, const QRect& bounds, bool rightToLeft);

    // Builds the menu from the current record and opens it.
    void openMenu();
    // The menu last opened (tests, screenshots); null before the first.
    QMenu* menu() const { return m_menu; }
    // What choosing an entry does.
    QCoro::Task<> choose(QString value);

    Avatar* avatar() const { return m_avatar; }
    void refresh();

    QSize sizeHint() const override { return {kSize + 2 * kRing, kSize + 2 * kRing}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildMenu();

    AppState& m_state;
    std::function<void()> m_selectSettings;
    Avatar* m_avatar;
    QPointer<QMenu> m_menu;
};

} // namespace shell
