#pragma once
// The hotel's subscription page, pushed over the shell without arguments:
// the view of PlanScreenState (app/state). The plan in force and its state,
// the periods to pay, automatic renewal, a promo code, the account's hotels
// for a group payment, an individual plan, the other plans, the assistant's
// balance and extra storage. Its blocks are built anew from the state after
// each change.
#include "models/json.h"
#include "ui/widgets/navigator.h"

#include <QCoroTask>
#include <QPointer>

#include <exception>

class AppState;
class PlanScreenState;
class SectionPage;
class SectionTitle;
namespace ui {
class Tween;
}

class PlanScreen final : public ui::Page {
    Q_OBJECT
public:
    explicit PlanScreen(AppState& state, QWidget* parent = nullptr);
    ~PlanScreen() override;

    PlanScreenState* state() const { return m_state; }
    SectionPage* sectionPage() const { return m_page; }

    // The page's actions, as their rows and buttons run them.
    QCoro::Task<> pay(models::Json request);
    QCoro::Task<> renew(bool on);
    QCoro::Task<> promo();
    QCoro::Task<> exclusive();
    QCoro::Task<> grace();
    QCoro::Task<> groupPay();
    // Scrolls the list to the assistant's section, when it is there.
    void showAi();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void wire();
    void redraw();
    QList<QWidget*> content();
    QWidget* aiCard();

    AppState& m_app;
    PlanScreenState* m_state;
    SectionPage* m_page = nullptr;
    QPointer<SectionTitle> m_aiTitle;
    std::unique_ptr<ui::Tween> m_scroll;
    std::exception_ptr m_shownError;
    bool m_started = false;
};
