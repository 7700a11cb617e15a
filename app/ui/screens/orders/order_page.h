#pragma once
// One room-service order over the current screen: a dialog in wide windows,
// a page on the navigator in narrow ones. OrderView is the view of
// OrderViewState (app/state): the order's lines, each with a status menu,
// the time the guest asked for, the note and the total, and while the order
// is open a footer that accepts it, marks it ready or cancels it.
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class AppState;
class OrderViewState;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TextView;

namespace order_page {

// From this window width on the order opens as a dialog.
inline constexpr int kDialogFromWidth = 840;

// Opens the order over context's window; the task ends when the dialog or
// page is closed (by the user, or once the server took "ready").
QCoro::Task<> openOrder(QWidget* context, AppState& app, QString orderId);

// A line's quantity: whole digits for a whole number, else the shortest
// decimal that reads back as the number (1.5).
QString quantityText(double qty);

} // namespace order_page

class OrderView final : public QWidget {
    Q_OBJECT
public:
    OrderView(AppState& app, QString orderId, bool dialog, QWidget* parent = nullptr);

    OrderViewState* state() const { return m_state; }
    bool isDialog() const { return m_dialog; }
    QString titleText() const;
    // The footer's controls; nullptr while they are not on show.
    QPushButton* acceptButton() const;
    QPushButton* readyButton() const;
    QToolButton* moreButton() const;
    // A line's status menu button, and the texts of its row; nullptr / empty
    // for a line not on show.
    QToolButton* lineMenu(qint64 lineId) const;
    QString lineText(qint64 lineId) const;
    bool lineStruck(qint64 lineId) const;
    // The view's natural height at a width: what a dialog makes room for.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Asks the user first when the status refunds or cancels the line.
    QCoro::Task<> chooseLineStatus(qint64 lineId, qint64 status);
    // Asks the user first, then cancels the whole order.
    QCoro::Task<> cancelOrder();

private:
    void buildUi();
    void wire();
    void redraw();
    void renderHeader();
    void renderBody();
    void renderFooter();
    void close();
    // The confirmation's button label or title for refunding or cancelling a line.
    QString lineQuestion(bool refund, bool title, const QString& name) const;

    AppState& m_app;
    OrderViewState* m_state;
    bool m_dialog;

    struct Ui {
        QWidget* header = nullptr;
        TextView* title = nullptr;
        TextView* date = nullptr;
        QWidget* bodyHost = nullptr;
        QVBoxLayout* bodyLayout = nullptr;
        QWidget* body = nullptr; // the spinner, the error state or the scrolling list
        QScrollArea* scroll = nullptr;
        QWidget* list = nullptr;
        QVBoxLayout* listLayout = nullptr;
        QList<QWidget*> rows; // a box per line, in the order's order
        QWidget* footer = nullptr;
        QPushButton* accept = nullptr;
        QPushButton* ready = nullptr;
        QToolButton* more = nullptr;
    } ui_;
    // The line ids and notes the list was built for; the list is built again
    // only when they change, else its rows are bound to the new values.
    QString m_listShape;
};
