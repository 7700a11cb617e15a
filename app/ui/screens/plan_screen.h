#pragma once
// The hotel's subscription page, pushed over the shell without arguments.
// It reads the plan afresh ("plan") each time it is opened. This version
// shows the plan in force and its state; paying, renewal and the other
// offers of the page join it with its own feature.
#include "models/account.h"

#include "ui/widgets/navigator.h"

#include <QCoroTask>

#include <optional>

class AppState;
class SectionPage;

class PlanScreen final : public ui::Page {
    Q_OBJECT
public:
    explicit PlanScreen(AppState& state, QWidget* parent = nullptr);

    SectionPage* sectionPage() const { return m_page; }
    const std::optional<models::PlanDetails>& details() const { return m_details; }
    QCoro::Task<> load();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    AppState& m_state;
    SectionPage* m_page;
    std::optional<models::PlanDetails> m_details;
    quint64 m_loadGen = 0;
    bool m_started = false;
};
