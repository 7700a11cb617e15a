#pragma once
// The hotel's support tickets: SupportScreen (the list, and the button of a
// new ticket), NewTicketPage (the form of a new ticket) and TicketPage (one
// ticket as a conversation with the support staff, its replies and its
// rating). Settings pushes SupportScreen; the others are pushed from it.
// Their states live in app/state/pages/support_state.*.
#include "ui/widgets/navigator.h"

#include <QCoroTask>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>

class AppState;
class ChoiceField;
class DiscardGuard;
class GrowingTextEdit;
class LinearProgress;
class NewTicketPageState;
class Pill;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class AppBar;
class EmptyState;
class SectionPage;
class SupportScreenState;
class TicketPageState;

// The colour of a ticket status in the theme in force.
QColor supportStatusColor(const QString& status);

// Asks for a rating of one to five stars; none when the dialog is closed
// without one.
QCoro::Task<std::optional<int>> askTicketRating(QWidget* context);

class SupportScreen final : public ui::Page {
    Q_OBJECT
public:
    explicit SupportScreen(AppState& app, QWidget* parent = nullptr);

    SupportScreenState* state() const { return m_state; }
    SectionPage* sectionPage() const { return m_page; }
    QPushButton* newButton() const { return m_new; }
    // The card of each ticket, in the list's order.
    QList<QWidget*> ticketCards() const;

    // Opens a ticket's page, then loads the list again once it is closed.
    QCoro::Task<> openTicket(qint64 id);
    // The form of a new ticket; after it closes the list reloads, then the
    // new ticket opens.
    QCoro::Task<> newTicket();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void wire();
    void redraw();

    AppState& m_app;
    SupportScreenState* m_state;
    bool m_started = false;
    SectionPage* m_page = nullptr;
    QPushButton* m_new = nullptr;
    QList<QPointer<QWidget>> m_cards;
};

class NewTicketPage final : public ui::Page {
    Q_OBJECT
public:
    // Closes with the new ticket's id (a qint64), or no result.
    explicit NewTicketPage(AppState& app, QWidget* parent = nullptr);

    NewTicketPageState* state() const { return m_state; }
    QPushButton* sendButton() const { return m_send; }
    ChoiceField* typeField() const { return m_type; }
    QLineEdit* subjectField() const { return m_subject; }
    GrowingTextEdit* messageField() const { return m_message; }
    LinearProgress* progress() const { return m_progress; }
    DiscardGuard* discardGuard() const { return m_guard; }

    QCoro::Task<> send();

private:
    void buildUi();
    void redraw();

    NewTicketPageState* m_state;
    SectionPage* m_page = nullptr;
    QPushButton* m_send = nullptr;
    ChoiceField* m_type = nullptr;
    QLineEdit* m_subject = nullptr;
    GrowingTextEdit* m_message = nullptr;
    LinearProgress* m_progress = nullptr;
    DiscardGuard* m_guard = nullptr;
};

class TicketPage final : public ui::Page {
    Q_OBJECT
public:
    TicketPage(AppState& app, qint64 ticketId, QWidget* parent = nullptr);

    TicketPageState* state() const { return m_state; }
    AppBar* appBar() const { return m_bar; }
    Pill* statusPill() const { return m_status; }
    QScrollArea* messageList() const { return m_list; }
    // The text labels of the message bubbles, in order.
    QList<QLabel*> messageTexts() const;
    QPushButton* rateButton() const { return m_rate; }
    QWidget* ratingStars() const { return m_stars; }
    QLabel* closedNote() const { return m_closed; }
    QWidget* replyRow() const { return m_replyRow; }
    GrowingTextEdit* replyField() const { return m_reply; }
    QPushButton* sendButton() const { return m_send; }
    EmptyState* failureView() const { return m_failure; }
    DiscardGuard* discardGuard() const { return m_guard; }

    QCoro::Task<> sendReply();
    QCoro::Task<> rate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void wire();
    void redraw();
    void rebuildMessages();
    void jumpToEnd();

    TicketPageState* m_state;
    AppBar* m_bar = nullptr;
    Pill* m_status = nullptr;
    QStackedLayout* m_body = nullptr;
    QWidget* m_loadingView = nullptr;
    EmptyState* m_failure = nullptr;
    QWidget* m_content = nullptr;
    QScrollArea* m_list = nullptr;
    QVBoxLayout* m_bubbles = nullptr;
    QList<QLabel*> m_texts;
    QPushButton* m_rate = nullptr;
    QWidget* m_stars = nullptr;
    QLabel* m_closed = nullptr;
    QWidget* m_replyRow = nullptr;
    GrowingTextEdit* m_reply = nullptr;
    QPushButton* m_send = nullptr;
    DiscardGuard* m_guard = nullptr;
    std::string m_shownMessages; // the messages the bubbles show, as JSON
    int m_shownRating = -1;
};
