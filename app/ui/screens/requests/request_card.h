#pragma once
// One guest request as a card: its type, title, room and status, the guest's
// text, the times, and the buttons that move it on.
#include "models/work.h"
#include "ui/widgets/tween.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class TextView;
class QPushButton;
class QToolButton;
class IconBadge;
class Pill;
class Spinner;

class RequestCard final : public QWidget {
    Q_OBJECT
public:
    using OnStatus = std::function<void(qint64 status)>;

    RequestCard(models::GuestRequest request, bool busy, bool highlighted, bool compact, OnStatus onStatus,
                QWidget* parent = nullptr);

    // Shows another request (or the same one changed) in this card.
    void bind(models::GuestRequest request, bool busy, bool highlighted, bool compact, OnStatus onStatus);

    const models::GuestRequest& request() const { return m_request; }
    bool isBusy() const { return m_busy; }
    bool isHighlighted() const { return m_highlighted; }
    // How far the card has gone into its highlighted look, 0..1: a change of
    // the highlight of the request it shows moves it over 300 ms.
    double highlightLook() const { return m_highlightLook; }
    // The buttons on show by their text keys ("accept", "done", "reopen").
    QPushButton* button(const QString& key) const;
    // The statuses the menu offers, in order.
    QList<qint64> menuStatuses() const { return m_menuStatuses; }
    // The menu of further statuses, nullptr when it is not on show.
    QToolButton* menuButton() const;
    // The keyboard comes to this request: its first control, or the card
    // itself (named by its request) when it offers none.
    void takeFocus();
    QString titleText() const;
    QString statusText() const;
    QString bodyText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildUi();
    void refreshTime();
    // Names the card and its buttons by the request it shows.
    void nameControls();

    models::GuestRequest m_request;
    bool m_busy = false;
    bool m_highlighted = false;
    double m_highlightLook = 0;
    ui::Tween m_highlightTween;
    bool m_bound = false;
    bool m_compact = false;
    OnStatus m_onStatus;
    QList<qint64> m_menuStatuses;
    IconBadge* m_badge = nullptr;
    QWidget* m_dot = nullptr;
    TextView* m_title = nullptr;
    TextView* m_room = nullptr;
    Pill* m_pill = nullptr;
    TextView* m_body = nullptr;
    QWidget* m_originalRow = nullptr;
    TextView* m_original = nullptr;
    TextView* m_ago = nullptr;
    QWidget* m_whenRow = nullptr;
    TextView* m_when = nullptr;
    Spinner* m_spinner = nullptr;
    QWidget* m_actions = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_done = nullptr;
    QWidget* m_gap = nullptr;
    QPushButton* m_reopen = nullptr;
    QToolButton* m_menu = nullptr;
    QString m_statusText;
    // The request whose change took the button with the keyboard away: the
    // card holds the keyboard until that request's next buttons show.
    std::optional<qint64> m_keyboardWaitsFor;
};
