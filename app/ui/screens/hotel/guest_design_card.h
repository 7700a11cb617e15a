#pragma once
// The guest design card of the hotel settings: the view of GuestDesignState
// (app/state). Theme tiles by group, the applied theme's overrides (four
// colours, the corner radius, the font, the buttons' layout, photos), a
// reset, and the preview of a theme inside the program.
#include "models/json.h"
#include "state/hotel/guest_design_state.h"
#include "ui/widgets/asking_button.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QList>
#include <QWidget>

class AppState;
class ChoiceField;
class ChoiceSlot;
class QLabel;
class QPushButton;
class QSlider;
class FlowLayout;
namespace ui {
class Switch;
}

// One theme drawn small: its page colours, cards, accent bar and name. The
// applied theme's tile is the current choice: drawn with a tick, read as
// selected.
class ThemeTile final : public ui::AskingButton {
    Q_OBJECT
public:
    ThemeTile(models::Json theme, bool selected, QWidget* parent = nullptr);
    const models::Json& theme() const { return m_theme; }
    bool selected() const { return isChecked(); }
    QSize sizeHint() const override { return {112, 170}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    models::Json m_theme;
};

class GuestDesignCard final : public QWidget {
    Q_OBJECT
public:
    GuestDesignCard(AppState& app, const models::Json& data, GuestDesignState::ApplyFn applyTheme,
                    GuestDesignState::VarsFn saveVars, QWidget* parent = nullptr);
    // Sends a pending save before any of the card's widgets go.
    ~GuestDesignCard() override;

    GuestDesignState* state() const { return m_state; }
    void setData(const models::Json& data) { m_state->setData(data); }

    // A tap on a theme's tile: the preview of the applied theme, else the
    // sheet that offers its preview and applying it.
    QCoro::Task<> choose(models::Json theme);
    // Opens the preview page of a theme.
    void preview(const QString& id);
    // Opens the colour picker for a variable ("accent", "bg", "surface", "text").
    QCoro::Task<> pickVar(QString key, QString label);

    QList<ThemeTile*> tiles() const;
    QList<QAbstractButton*> groupChips() const;
    QList<QAbstractButton*> swatches() const { return m_swatches; }
    QSlider* radiusSlider() const { return m_radius; }
    QLabel* radiusText() const { return m_radiusText; }
    ChoiceField* fontChoice() const;
    ChoiceField* layoutChoice() const { return m_layout; }
    ui::Switch* photosSwitch() const { return m_photos; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* previewButton() const { return m_preview; }
    QLabel* customTitle() const { return m_customTitle; }

private:
    void buildUi();
    void redraw();
    void rebuildTiles();

    AppState& m_app;
    GuestDesignState* m_state;
    QWidget* m_chipsBox = nullptr;
    FlowLayout* m_chips = nullptr;
    QWidget* m_tilesBox = nullptr;
    FlowLayout* m_tiles = nullptr;
    QString m_tilesKey;
    QLabel* m_customTitle = nullptr;
    QPushButton* m_preview = nullptr;
    QList<QAbstractButton*> m_swatches;
    QSlider* m_radius = nullptr;
    QLabel* m_radiusValue = nullptr;
    QLabel* m_radiusText = nullptr;
    ChoiceSlot* m_font = nullptr;
    ChoiceField* m_layout = nullptr;
    ui::Switch* m_photos = nullptr;
    QPushButton* m_reset = nullptr;
};
