/*
 * Turns the server's tips answer into a column of widgets once, in the constructor: a title,
 * figure cards in a wrapping grid, advice cards, an optional all-good card and information blocks.
 * The free functions build a card from its JSON object and read it through text and listOf, which
 * turn missing fields into empty ones. The panel's static methods hold the rules the cards share:
 * how a trend is worded, how numbers and shares are read, and where a link leads. A click on an
 * advice button runs TipsPanel::open with the link stored at build time.
 */
#include "ui/screens/admin/tips_panel.h"

#include "l10n/l10n.h"
#include "models/coerce.h"
#include "ui/screens/admin/rooms_manage_screen.h"
#include "ui/screens/admin/services_screen.h"
#include "ui/screens/admin/stats_parts.h"
#include "ui/screens/rooms/reviews_screen.h"
#include "ui/screens/shell/shell_scope.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/text_view.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using models::Json;

namespace {

// A missing key gives an empty string, which is what the optional parts of the cards test for
// before they add a widget.
QString text(const Json& object, const char* key) { return models::asStr(models::member(object, key)).value_or(QString()); }

// A list where one is expected: anything else is empty.
const Json& listOf(const Json& object, const char* key) { return models::asList(models::member(object, key)); }

QColor colorOf(const Json& object, const char* key) { return common::hexColor(text(object, key)); }

// A server's text on a button: an "&" shows as itself, never as a shortcut.
QString buttonText(QString s) { return s.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// A server's text in a colour it chose: fixed, it does not follow the
// brightness.
TextView* coloredText(const QString& s, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* view = new TextView(s, parent);
    view->setTextFont(font);
    view->setColor(color);
    return view;
}

// The counterpart of coloredText for text whose look is the app's own: it names a theme role
// instead of carrying a fixed colour.
TextView* roleText(const QString& s, const QFont& font, const QString& role, QWidget* parent)
{
    auto* view = new TextView(s, parent);
    view->setTextFont(font);
    view->setRole(role);
    return view;
}

// The value of a figure in the primary colour with its trend after it on
// the same baseline.
class FigureValue final : public QWidget {
public:
    FigureValue(QString value, std::optional<TipsPanel::Trend> trend, QWidget* parent)
        : QWidget(parent), m_value(std::move(value)), m_trend(std::move(trend))
    {
        // The width comes from the card, not from the text: a long value is elided in paintEvent
        // instead of widening its column. The fonts are default member initializers, so they are
        // ready before this body measures them.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(m_big).height());
        setObjectName(QStringLiteral("tipsValue"));
        // The text is painted, not held by a child label, so a screen reader has only this name to
        // read.
        setAccessibleName(m_trend ? m_value + QLatin1Char(' ') + m_trend->text : m_value);
    }
    QSize sizeHint() const override { return {200, QFontMetrics(m_big).height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Each text runs its own way ("120 EUR" stays so in Arabic).
        p.setLayoutDirection(Qt::LayoutDirectionAuto);
        const QFontMetricsF big(m_big);
        const QFontMetricsF small(m_small);
        // The trend keeps its full width plus a gap of 8 and the value gets what is left: in 200
        // pixels with a trend 40 wide, the value is elided at 152. The clamp to 0 covers a card
        // narrower than the trend.
        const double trendWidth = m_trend ? small.horizontalAdvance(m_trend->text) + 8 : 0.0;
        const QString value = big.elidedText(m_value, Qt::ElideRight, std::max(0.0, width() - trendWidth));
        const double valueWidth = big.horizontalAdvance(value);
        const double baseline = big.ascent();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        p.setFont(m_big);
        p.setPen(ThemeX::cs().primary);
        p.drawText(QPointF(rtl ? width() - valueWidth : 0.0, baseline), value);
        if (!m_trend)
            return;
        p.setFont(m_small);
        p.setPen(theme::roleColor(m_trend->role));
        const double tw = small.horizontalAdvance(m_trend->text);
        // With a width of 200, a value of 80 and a trend of 40, left-to-right puts the value at 0
        // and the trend at 88. Right-to-left puts the value at 120 and the trend at 72, ending at
        // 112, so the gap of 8 is kept on the other side.
        p.drawText(QPointF(rtl ? width() - valueWidth - 8 - tw : valueWidth + 8, baseline), m_trend->text);
    }

private:
    QFont m_big = theme::font(26, 700);
    QFont m_small = theme::font(14, 600);
    QString m_value;
    std::optional<TipsPanel::Trend> m_trend;
};

// Builds one figure card: the label as a pill, the value with its trend, and a hint if there is
// one. The text shown and the number compared are worked out separately, so a value such as "120
// EUR" is shown as sent but gets no trend.
QWidget* figure(const Json& card)
{
    auto* box = new stats::Box();
    box->setObjectName(QStringLiteral("tipsFigure"));
    auto* col = new QVBoxLayout(box);
    // Moves the box's inset into the layout. The margins have to be read before they are zeroed,
    // and zeroed because Qt would otherwise add the widget's margins to the layout's. advice and
    // block do the same.
    col->setContentsMargins(box->contentsMargins());
    box->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(new Pill(text(card, "label")), 0, Qt::AlignLeading);
    const Json& valueJson = models::member(card, "value");
    // A figure without a value is a value of 0, compared as any other.
    const std::optional<double> value = valueJson.is_null() ? 0.0 : TipsPanel::numberOf(valueJson);
    QString shown = valueJson.is_null() ? QStringLiteral("0") : models::asStr(valueJson).value_or(QString());
    if (value && valueJson.is_number())
        shown = models::asStr(valueJson).value_or(QStringLiteral("0"));
    const Json& prevJson = models::member(card, "prev");
    // A previous value that is missing or not numeric arrives in trend as nullopt, which yields no
    // trend.
    col->addWidget(new FigureValue(shown, value ? TipsPanel::trend(*value, TipsPanel::numberOf(prevJson)) : std::nullopt,
                                   box));
    const QString hint = text(card, "hint");
    if (!hint.isEmpty())
        col->addWidget(roleText(hint, theme::font(12.5), QStringLiteral("textMuted"), box));
    // Takes up spare height, so the content stays at the top when the box is taller than it needs.
    col->addStretch(1);
    return box;
}

// Builds an advice card, or the all-good card from the same fields. One colour serves both the
// pill and the button, and each empty field leaves its widget out, so a card without a "button"
// has no action.
QWidget* advice(AppState& app, const Json& card, bool allGood)
{
    const QColor color = TipsPanel::adviceColor(card, allGood);
    auto* box = new stats::Box();
    box->setObjectName(allGood ? QStringLiteral("tipsAllGood") : QStringLiteral("tipsAdvice"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(box->contentsMargins());
    box->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    const QString kind = text(card, "kind");
    if (!kind.isEmpty())
        col->addWidget(new Pill(kind, color), 0, Qt::AlignLeading);
    const QString title = text(card, "title");
    if (!title.isEmpty())
        col->addWidget(roleText(title, theme::font(15, 600), QStringLiteral("textStrong"), box));
    const QString body = text(card, "text");
    if (!body.isEmpty())
        col->addWidget(roleText(body, theme::font(13.5), QStringLiteral("textMuted"), box));
    const QString label = text(card, "button");
    if (!label.isEmpty()) {
        auto* button = new QPushButton(buttonText(label), box);
        button->setObjectName(QStringLiteral("tipsAdviceButton"));
        button->setCursor(Qt::PointingHandCursor);
        // The colour is written without its alpha, and the hover shade is derived from it, so the
        // server sends a single colour for both states.
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #ffffff; border: none;"
                                             " border-radius: 10px; min-height: 36px; padding: 0px 16px;"
                                             " font-weight: 600; }"
                                             "QPushButton:hover { background: %2; }")
                                  .arg(color.name(QColor::HexRgb), color.darker(110).name(QColor::HexRgb)));
        // Copied into the handler because card may be a temporary that is gone after this call.
        // app is captured by reference and must outlive the button.
        const QString link = text(card, "link");
        QPointer<QPushButton> guard(button);
        QObject::connect(button, &QPushButton::clicked, button,
                         [&app, guard, link] { TipsPanel::open(app, guard, link); });
        col->addSpacing(4);
        col->addWidget(button, 0, Qt::AlignLeading);
    }
    return box;
}

// A thin line in the hairline colour.
class Hairline final : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ThemeX::cc().hairline); }
};

// Lays out a head row, a hairline and the data rows in one grid, so the columns line up across all
// of them.
QWidget* table(const Json& block)
{
    auto* host = new QWidget();
    host->setObjectName(QStringLiteral("tipsTable"));
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    const Json& head = listOf(block, "head");
    const Json& rows = listOf(block, "rows");
    int columns = int(head.size());
    // The widest row decides: a head of 3 cells with rows of 2 and 4 gives 4 columns, and addRow
    // fills the missing cells with empty text. An entry that is no list counts as a row without
    // cells.
    for (const Json& row : rows)
        columns = std::max(columns, int(models::asList(row).size()));
    // An empty table still gets one column, so the hairline below spans at least one cell.
    columns = std::max(columns, 1);
    auto addRow = [&](const Json& cells, int at, bool isHead) {
        for (int c = 0; c < columns; ++c) {
            // The two branches meet in a temporary Json, which the const reference keeps alive
            // until the end of this pass.
            const Json& cell = c < int(cells.size()) ? cells[size_t(c)] : Json();
            TextView* label = roleText(models::asStr(cell).value_or(QString()),
                                       isHead ? theme::font(12, 600) : theme::font(13.5),
                                       isHead ? QStringLiteral("textMuted") : QStringLiteral("textStrong"), host);
            label->setObjectName(QStringLiteral("tipsCell"));
            label->setAlignment((c == 0 ? Qt::AlignLeading : Qt::AlignTrailing) | Qt::AlignTop);
            label->setMinimumWidth(0);
            grid->addWidget(label, at, c);
        }
    };
    // The head row stands even when the answer has none.
    addRow(head, 0, true);
    // The line takes grid row 1 across the columns, which is why the data starts at row 2.
    grid->addWidget(new Hairline(host), 1, 0, 1, columns);
    int at = 2;
    for (const Json& row : rows)
        addRow(models::asList(row), at++, false);
    for (int c = 0; c < columns; ++c) {
        // The first column gets 3 parts and the others 2: with three columns and 700 pixels to
        // share, that aims at 300, 200 and 200. The minimum width of 0 here and on the cells lets
        // a narrow panel squeeze them.
        grid->setColumnStretch(c, c == 0 ? 3 : 2);
        grid->setColumnMinimumWidth(c, 0);
    }
    return host;
}

// One share: the label and its text above a bar with rounded ends.
class Bar final : public QWidget {
public:
    Bar(const Json& bar, QWidget* parent)
        : QWidget(parent),
          m_label(text(bar, "label")),
          m_text(text(bar, "text")),
          m_share(TipsPanel::shareOf(bar)),
          m_color(colorOf(bar, "color"))
    {
        setObjectName(QStringLiteral("tipsBar"));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // One line of text, a gap of 6 and the bar of 7; paintEvent places the track 7 above the
        // bottom to match.
        setFixedHeight(QFontMetrics(m_font).height() + 6 + 7);
        setAccessibleName(m_label + QLatin1Char(' ') + m_text);
    }
    double share() const { return m_share; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setLayoutDirection(Qt::LayoutDirectionAuto);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QFontMetricsF fm(m_font);
        const QFontMetricsF bold(m_bold);
        const double textWidth = bold.horizontalAdvance(m_text);
        // The share's text is never shortened; the label gives way. In 300 pixels with a text 40
        // wide, the label is elided at 248, which leaves a gap of 12.
        const QString label = fm.elidedText(m_label, Qt::ElideRight, std::max(0.0, width() - textWidth - 12));
        const double baseline = fm.ascent();
        p.setFont(m_font);
        p.setPen(ThemeX::cc().textStrong);
        p.drawText(QPointF(rtl ? width() - fm.horizontalAdvance(label) : 0.0, baseline), label);
        p.setFont(m_bold);
        p.setPen(m_color);
        p.drawText(QPointF(rtl ? 0.0 : width() - textWidth, baseline), m_text);
        const QRectF track(0, height() - 7, width(), 7);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeX::cc().hairline);
        p.drawRoundedRect(track, 3.5, 3.5);
        // A share of 0 shows the bare track.
        if (m_share <= 0)
            return;
        const double w = track.width() * m_share;
        // The fill grows from the start side: a share of 0.25 in 200 pixels covers 0 to 50, or 150
        // to 200 in right-to-left.
        QRectF fill(rtl ? track.right() - w : 0.0, track.top(), w, track.height());
        p.setBrush(m_color);
        // The radius is held to half the fill's width: a fill 4 pixels wide is rounded by 2
        // instead of 3.5.
        p.drawRoundedRect(fill, std::min(3.5, w / 2), 3.5);
    }

private:
    QFont m_font = theme::font(13.5);
    QFont m_bold = theme::font(13.5, 600);
    QString m_label;
    QString m_text;
    double m_share;
    QColor m_color;
};

// Builds an information block: title, big text, a body chosen by "type", then line and note. An
// unknown type adds no body but keeps the other parts.
QWidget* block(const Json& b)
{
    auto* box = new stats::Box();
    box->setObjectName(QStringLiteral("tipsBlock"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(box->contentsMargins());
    box->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(roleText(text(b, "title"), theme::font(15, 600), QStringLiteral("textStrong"), box));
    const QString big = text(b, "big");
    if (!big.isEmpty()) {
        TextView* label = coloredText(big, theme::font(26, 700), colorOf(b, "big_color"), box);
        label->setObjectName(QStringLiteral("tipsBig"));
        col->addWidget(label);
    }
    const QString type = text(b, "type");
    if (type == QLatin1String("table")) {
        col->addWidget(table(b));
    } else if (type == QLatin1String("bars")) {
        // An entry that is no object becomes an empty one and still takes a line: a bar without
        // texts and with a share of 0.
        for (const Json& bar : listOf(b, "rows"))
            col->addWidget(new Bar(bar.is_object() ? bar : Json::object(), box));
    } else if (type == QLatin1String("number")) {
        TextView* value = coloredText(text(b, "value"), theme::font(44, 800), colorOf(b, "color"), box);
        value->setObjectName(QStringLiteral("tipsNumber"));
        value->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        col->addWidget(value);
        TextView* unit = roleText(text(b, "unit"), theme::font(13.5), QStringLiteral("textMuted"), box);
        unit->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        col->addWidget(unit);
    }
    const QString line = text(b, "line");
    if (!line.isEmpty())
        col->addWidget(roleText(line, theme::font(12.5), QStringLiteral("textMuted"), box));
    const QString note = text(b, "note");
    if (!note.isEmpty()) {
        TextView* label = coloredText(note, theme::font(12.5), colorOf(b, "note_color"), box);
        label->setObjectName(QStringLiteral("tipsNote"));
        col->addWidget(label);
    }
    return box;
}

} // namespace

// m_tips is the panel's own copy and is filled before build reads it, so the caller's JSON may go
// away afterwards.
TipsPanel::TipsPanel(AppState& app, const Json& tips, QWidget* parent)
    : QWidget(parent), m_app(app), m_tips(models::asMap(tips))
{
    setObjectName(QStringLiteral("tipsPanel"));
    build();
}

// Words the change in whole per cent of the previous value's size: 120 against 100 gives an up
// arrow with 20%, and -50 against -100 gives an up arrow with 50%, since the difference of 50 is
// divided by 100 and not by -100.
std::optional<TipsPanel::Trend> TipsPanel::trend(double value, std::optional<double> previous)
{
    if (!previous || !std::isfinite(value) || !std::isfinite(*previous))
        return std::nullopt;
    if (*previous == 0.0) {
        if (value == 0.0)
            return std::nullopt;
        return Trend{QStringLiteral("\u2191"), QStringLiteral("positive")};
    }
    // Against the size of the previous value: a negative one that grew
    // toward zero went up, not down.
    const double p = std::round((value - *previous) / std::abs(*previous) * 100.0);
    // Two finite numbers can still overflow here, when a huge value is divided by a tiny previous
    // one.
    if (!std::isfinite(p))
        return std::nullopt;
    // The percentage is already rounded, so a small change counts as none: 1002 against 1000 is
    // 0.2 per cent and shows "= 0%".
    if (p == 0.0)
        return Trend{QStringLiteral("= 0%"), QStringLiteral("textMuted")};
    // The sign is dropped because the arrow carries the direction.
    const QString amount = QString::number(std::abs(p), 'f', 0) + QLatin1Char('%');
    if (p < 0)
        return Trend{QStringLiteral("\u2193 ") + amount, QStringLiteral("danger")};
    return Trend{QStringLiteral("\u2191 ") + amount, QStringLiteral("positive")};
}

std::optional<double> TipsPanel::numberOf(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        // Surrounding spaces are ignored, but the rest must be a number as a whole: " 12.5 " gives
        // 12.5, "12,5" and "120 EUR" give none. Qt also accepts "nan" and "inf", so trend and
        // shareOf have to cope with them.
        const double v = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

double TipsPanel::shareOf(const Json& bar)
{
    const double share = numberOf(models::member(bar, "share")).value_or(0.0);
    if (!(share > 0.0)) // NaN too
        return 0.0;
    // 1.4 becomes 1, so the fill never runs past its track.
    return std::min(share, 1.0);
}

QColor TipsPanel::adviceColor(const Json& card, bool allGood)
{
    if (allGood)
        return QColor::fromRgb(kAllGood);
    return colorOf(card, "color");
}

// The whole text has to match: "/services/" or "/services?x" leads nowhere. "/qr-gen" is the link
// that stands for the rooms page.
TipsPanel::Link TipsPanel::linkOf(const QString& link)
{
    if (link == QLatin1String("/services"))
        return Link::Services;
    if (link == QLatin1String("/reviews"))
        return Link::Reviews;
    if (link == QLatin1String("/qr-gen"))
        return Link::Rooms;
    if (link == QLatin1String("/menu"))
        return Link::Menu;
    return Link::None;
}

// Runs from a button's click with the button as context. The menu is handled first because it is a
// section of the shell and needs no navigator.
void TipsPanel::open(AppState& app, QWidget* context, const QString& link)
{
    if (!context)
        return;
    const Link target = linkOf(link);
    if (target == Link::Menu) {
        if (ShellScope* scope = ShellScope::of(context))
            scope->selectSection(QStringLiteral("menu"));
        return;
    }
    if (target == Link::None)
        return;
    // The navigator is found before a page is made, as it is the page's parent and the one that
    // opens it.
    ui::Navigator* nav = ui::Navigator::of(context);
    if (!nav)
        return;
    switch (target) {
    case Link::Services:
        nav->open(new ServicesScreen(app, nav));
        break;
    case Link::Reviews:
        nav->open(new ReviewsScreen(app, nav));
        break;
    case Link::Rooms:
        nav->open(new RoomsManageScreen(app, nav));
        break;
    // None and Menu have returned above.
    default:
        break;
    }
}

// Called once, from the constructor. It adds to a fresh layout and clears nothing, so a second
// call would not replace the widgets.
void TipsPanel::build()
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* title = roleText(L10n::of(this).t(QStringLiteral("nav_tips")), theme::font(18, 700),
                           QStringLiteral("textStrong"), this);
    title->setObjectName(QStringLiteral("tipsTitle"));
    col->addWidget(title);

    const Json& cards = listOf(m_tips, "cards");
    if (!cards.empty()) {
        // The grid is handed the function rather than a number, so the column count can follow the
        // width: 3 from 640 pixels on, 1 below.
        auto* grid = new stats::WrapGrid(&TipsPanel::figuresPerRow, 12, 0, this);
        grid->setObjectName(QStringLiteral("tipsFigures"));
        QList<QWidget*> cells;
        // A card that is no object becomes an empty one and keeps its cell, where figure shows the
        // value 0.
        for (const Json& card : cards)
            cells.append(figure(card.is_object() ? card : Json::object()));
        grid->setCells(cells);
        col->addWidget(grid);
    }
    for (const Json& card : listOf(m_tips, "recommendations"))
        col->addWidget(advice(m_app, card.is_object() ? card : Json::object(), false));
    const Json& allGood = models::member(m_tips, "all_good");
    // Null means there is no such card; any other value makes one, even an object without fields.
    if (!allGood.is_null())
        col->addWidget(advice(m_app, allGood.is_object() ? allGood : Json::object(), true));
    for (const Json& b : listOf(m_tips, "blocks"))
        col->addWidget(block(b.is_object() ? b : Json::object()));
}
