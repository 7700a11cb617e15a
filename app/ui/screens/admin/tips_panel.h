#pragma once
// The server's advice under the statistics: figure cards that compare a
// value with its previous one, advice cards whose buttons lead where the
// advice can be acted on, and information blocks (a table, share bars or one
// big number). It shows the "tips" answer as it is given and keeps nothing:
// a new answer means a new panel. Every text but the title is the server's,
// shown as plain text.
#include "models/json.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class AppState;

class TipsPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kAllGood = 0xFF16A34A;

    // A figure's change against its previous value: the text and the
    // colour role it is drawn in ("positive", "danger", "textMuted").
    struct Trend {
        QString text;
        QString role;

        bool operator==(const Trend&) const = default;
    };
    enum class Link { None, Services, Reviews, Rooms, Menu };

    TipsPanel(AppState& app, const models::Json& tips, QWidget* parent = nullptr);

    const models::Json& tips() const { return m_tips; }

    // No previous value, both 0, or a value that is no finite number: none.
    static std::optional<Trend> trend(double value, std::optional<double> previous);
    // A number sent as a number or a numeric text; anything else is none.
    static std::optional<double> numberOf(const models::Json& value);
    // A bar's filled part: its "share", 0 when missing, held to 0..1.
    static double shareOf(const models::Json& bar);
    // The colour of an advice card: its "color" through the common colour
    // reading, the all-good card always green.
    static QColor adviceColor(const models::Json& card, bool allGood);
    static int figuresPerRow(int width) { return width >= 640 ? 3 : 1; }
    // Where an advice button leads; links are compared exactly.
    static Link linkOf(const QString& link);
    // What an advice button does: pushes the page the link names on the
    // navigator around context, or selects the home shell's menu section
    // (nothing outside the shell); any other link does nothing.
    static void open(AppState& app, QWidget* context, const QString& link);

private:
    void build();

    AppState& m_app;
    models::Json m_tips;
};
