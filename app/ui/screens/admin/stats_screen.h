#pragma once
// The home shell's "stats" section: the hotel's figures for a period with a
// period picker, and under them, for users granted tips, the tips panel.
// Built the first time the section is shown and kept while hidden; it loads
// on creation and again each time the shell shows the section anew (it
// follows ShellScope::section; without a shell around it, it loads on
// creation only).
#include <QPointer>
#include <QWidget>

#include <optional>

#include "models/json.h"

class AppState;
class EmptyState;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class ScreenHeader;
class ShellScope;
class Spinner;
class StatsScreenState;
class TextView;
class TipsPanel;
namespace stats {
class WrapGrid;
}
namespace ui {
class RefreshArea;
}

class StatsScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 1320;

    explicit StatsScreen(AppState& state, QWidget* parent = nullptr);

    StatsScreenState* state() const { return m_state; }
    // How many loads have started.
    int loadCount() const { return m_loads; }

    // What the view shows (tests): the spinner, the failure or the figures.
    enum class Body { Loading, Failed, Figures };
    Body body() const;
    stats::WrapGrid* tileGrid() const { return m_ui.tiles; }
    TipsPanel* tipsPanel() const { return m_ui.tips; }
    EmptyState* failureView() const { return m_ui.failure; }
    ui::RefreshArea* refreshArea() const { return m_ui.refresh; }
    QPushButton* fromButton() const { return m_ui.from; }
    QPushButton* toButton() const { return m_ui.to; }
    QPushButton* showButton() const { return m_ui.show; }
    QScrollArea* scrollArea() const { return m_ui.scroll; }
    TextView* periodLine() const { return m_ui.period; }

signals:
    // A load starts (on creation and on every re-show of the section).
    void loadStarted();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Ui {
        ScreenHeader* header = nullptr;
        QStackedLayout* stack = nullptr;
        QWidget* loading = nullptr;
        Spinner* spinner = nullptr;
        EmptyState* failure = nullptr;
        ui::RefreshArea* refresh = nullptr;
        QScrollArea* scroll = nullptr;
        QWidget* column = nullptr;
        QPushButton* from = nullptr;
        QPushButton* to = nullptr;
        QPushButton* show = nullptr;
        TextView* period = nullptr;
        stats::WrapGrid* tiles = nullptr;
        TipsPanel* tips = nullptr;
    };

    void buildUi();
    void wire();
    void redraw();
    void renderTiles();
    void renderTips();
    void load();
    void pick(bool first);
    void onSection(const QString& key);

    AppState& m_app;
    StatsScreenState* m_state;
    Ui m_ui;
    QPointer<ShellScope> m_scope;
    // The tips answer the panel on show was built from.
    std::optional<models::Json> m_shownTips;
    int m_loads = 0;
    // The shell announces the section one frame after building this screen;
    // that first announcement is the creation's own show, already loaded.
    bool m_creationShowPending = false;
};
