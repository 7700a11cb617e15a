#pragma once
// What the statistics section shows and does, without a widget: the figures
// of a period ("stats"), the server's tips ("tips", for users granted them)
// and the period the user picks.
//
// Figures and tips load together, each with its own counter: an answer is
// applied only when no newer request of its kind began since, and only while
// the state lives. A failed first load leaves nothing shown (the view offers
// a retry); a failed reload keeps the figures and is told through failed().
// Tips fail silently. The date picker is the view's: pick() gets it as a
// function, so the whole choice of the allowed range lives here.
#include "l10n/l10n.h"
#include "models/json.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class AppState;

class StatsScreenState final : public QObject {
    Q_OBJECT
public:
    enum class End { First, Last };

    // What the date picker offers: first <= initial <= last.
    struct PickRange {
        QDate first;
        QDate initial;
        QDate last;

        bool operator==(const PickRange&) const = default;
    };
    // Shows a date picker over [first, last] opened on initial; none when
    // cancelled.
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QDate first, QDate initial, QDate last)>;

    // One tile of the figures: a value under a label with an optional icon,
    // or (split) label and value pairs.
    struct Tile {
        QString value;
        QString label;
        QString icon;
        QList<std::pair<QString, QString>> split;

        bool operator==(const Tile&) const = default;
    };

    static constexpr int kGap = 12;
    static constexpr int kTileHeight = 112;

    explicit StatsScreenState(AppState& app, QObject* parent = nullptr);

    // The last applied "stats" answer, none before the first.
    const std::optional<models::Json>& stats() const { return m_stats; }
    // The last applied "tips" answer (an object), none before the first.
    const std::optional<models::Json>& tips() const { return m_tips; }
    // A figures request runs while nothing is shown yet.
    bool loading() const { return m_loading; }
    bool custom() const { return m_custom; }
    std::optional<QDate> from() const { return m_from; }
    std::optional<QDate> to() const { return m_to; }
    std::optional<QDate> today() const { return m_today; }

    // Figures and tips together; completes when both have. Never raises.
    QCoro::Task<> load();
    QCoro::Task<> loadStats();
    QCoro::Task<> loadTips();
    // The picked period: with both days set, the figures of those days (the
    // tips do not depend on the period); otherwise nothing.
    QCoro::Task<> show();
    // Lets the user pick one end of the period; a picked day is kept
    // without loading anything.
    QCoro::Task<> pick(End end, DatePicker picker);
    void setDay(End end, QDate day);

    // The range the picker offers for one end (now: the device's day, used
    // when the server named no today).
    PickRange pickRange(End end, QDate now) const;
    static PickRange pickRange(End end, std::optional<QDate> from, std::optional<QDate> to,
                               std::optional<QDate> today, QDate now);
    // "2026-03-07".
    static QString ymd(QDate day);
    // A date the server wrote: YYYY-MM-DD, or a full ISO-8601 time.
    static std::optional<QDate> parseDay(const models::Json& value);
    // The tiles of an answer, in order: 8, or 12 when the hotel sells.
    static QList<Tile> tiles(const models::Json& stats, const L10n& texts);
    // Tiles per row at an available width.
    static int columnsFor(int width);
    // A number under a numeric key as its plain text: digits for a whole
    // number, its decimals otherwise; anything that is no number reads 0.
    static double numberOf(const models::Json& value);
    static QString plainNumber(double value);

signals:
    void changed();
    // A reload failed while figures are on show.
    void failed(std::exception_ptr error);
    // The server refused the asked dates (its answer is applied all the same).
    void datesRefused();

private:
    AppState& m_app;
    std::optional<models::Json> m_stats;
    std::optional<models::Json> m_tips;
    bool m_loading = true;
    bool m_custom = false;
    std::optional<QDate> m_from;
    std::optional<QDate> m_to;
    std::optional<QDate> m_today;
    int m_statsSeq = 0;
    int m_tipsSeq = 0;
};
