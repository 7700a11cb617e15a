#pragma once
// The account's hotels: a summary, one card per hotel with its plan and
// price, switching to another hotel, adding one, and the way into the group
// payment (GroupPayPage), where several hotels are paid for one period. The
// views of ObjectsScreenState and GroupPayState (app/state).
#include "models/subscription.h"
#include "ui/widgets/navigator.h"

#include <QCoroTask>

#include <exception>

class AppState;
class GroupPayState;
class ObjectsScreenState;
class QPushButton;
class SectionPage;

class ObjectsScreen final : public ui::Page {
    Q_OBJECT
public:
    explicit ObjectsScreen(AppState& app, QWidget* parent = nullptr);

    ObjectsScreenState* state() const { return m_state; }
    SectionPage* page() const { return m_page; }

    QCoro::Task<> add();
    QCoro::Task<> groupPay();

private:
    void buildUi();
    void wire();
    void redraw();
    QList<QWidget*> content();

    AppState& m_app;
    ObjectsScreenState* m_state;
    SectionPage* m_page = nullptr;
    QWidget* m_fab = nullptr;
};

// Its result is true when a payment was made.
class GroupPayPage final : public ui::Page {
    Q_OBJECT
public:
    GroupPayPage(AppState& app, QList<models::HotelObject> objects, QList<models::PayPeriod> periods,
                 QString currency, QWidget* parent = nullptr);

    GroupPayState* state() const { return m_state; }
    QPushButton* payButton() const { return m_pay; }

    QCoro::Task<> pay();

private:
    void buildUi();
    void redraw();

    AppState& m_app;
    GroupPayState* m_state;
    SectionPage* m_page = nullptr;
    QPushButton* m_pay = nullptr;
};
