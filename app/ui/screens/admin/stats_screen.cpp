/*
 * Shows the hotel's figures for a period, with date buttons above and a tips panel below.
 * StatsScreenState holds the data: the screen starts its loads and date picks, and the state's
 * changed signal leads back to redraw(), which sets texts, page, tiles and tips from that state.
 * Theme and language changes take the same way, so nothing on show needs its own update path.
 * buildUi() must run before wire() and redraw(), as both use the widgets it makes. Loads run as
 * coroutines; a failure comes back as a signal and is shown as a snack.
 */
#include "ui/screens/admin/stats_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/admin/stats_screen_state.h"
#include "state/app_state.h"
#include "ui/icons.h"
#include "ui/screens/admin/stats_parts.h"
#include "ui/screens/admin/tips_panel.h"
#include "ui/screens/shell/shell_scope.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/refresh_area.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_view.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using End = StatsScreenState::End;

namespace {

// The page's column: centred, at most the content width, 16 from the edges.
class Column final : public QWidget {
public:
    explicit Column(QWidget* parent) : QWidget(parent) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // A width of 1400 gives margins of (1400 - 1320) / 2 = 40; at 1000 the result is negative
        // and 16 applies.
        const int side = std::max(16, (width() - StatsScreen::kMaxContentWidth) / 2);
        // Margins are set only when the side changes, since setting them asks for another layout
        // pass in the middle of a resize. The 12 and 24 repeat the values buildUi() starts with,
        // so a change there belongs here too.
        if (layout() && layout()->contentsMargins().left() != side)
            layout()->setContentsMargins(side, 12, side, 24);
        QWidget::resizeEvent(event);
    }
};

// Wraps the content in a card and puts the name on the card, not on the content. The card has no
// parent yet; WrapGrid::setCells() takes it over.
QWidget* boxed(QWidget* inner, const QString& name)
{
    auto* box = new stats::Box();
    box->setObjectName(name);
    auto* col = new QVBoxLayout(box);
    // The card's inner margin moves to the layout and is then cleared on the widget. A layout adds
    // both, so leaving it would pad the content by 28 instead of 14; clearing it first would copy
    // zeros.
    col->setContentsMargins(box->contentsMargins());
    box->setContentsMargins(0, 0, 0, 0);
    col->addWidget(inner);
    return box;
}

// A figure: the value, large, shrunk to fit; under it the label on at most
// two lines; the icon, muted, at the end.
QWidget* tile(const StatsScreenState::Tile& t)
{
    auto* inner = new QWidget();
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* value = new stats::FitText(theme::font(26, 700), QStringLiteral("textStrong"), inner);
    value->setObjectName(QStringLiteral("statValue"));
    value->setText(t.value);
    texts->addWidget(value);
    auto* label = new TextView(t.label, inner);
    label->setObjectName(QStringLiteral("statLabel"));
    label->setTextFont(theme::font(13));
    label->setRole(QStringLiteral("textMuted"));
    label->setMaxLines(2);
    texts->addWidget(label);
    // Keeps the value and label at the top when the tile is higher than they need.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    if (!t.icon.isEmpty())
        row->addWidget(new IconView(t.icon, 22, QStringLiteral("textMuted"), inner), 0, Qt::AlignTop);
    return boxed(inner, QStringLiteral("statTile"));
}

// A tile of label and value rows instead of one large figure, used when the tile's split list has
// entries. The equal stretches above and below centre the rows vertically, and the label takes the
// width that the value leaves.
QWidget* splitTile(const StatsScreenState::Tile& t)
{
    auto* inner = new QWidget();
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addStretch(1);
    for (const auto& [labelText, valueText] : t.split) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        TextView* label = TextView::line(labelText, inner);
        label->setTextFont(theme::font(13));
        label->setRole(QStringLiteral("textMuted"));
        row->addWidget(label, 1);
        TextView* value = TextView::line(valueText, inner);
        value->setObjectName(QStringLiteral("statSplitValue"));
        value->setTextFont(theme::font(14, 700));
        value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        row->addWidget(value, 0);
        col->addLayout(row);
    }
    col->addStretch(1);
    return boxed(inner, QStringLiteral("statSplit"));
}

// The month calendar in the theme's colours instead of the platform's.
void styleCalendar(QCalendarWidget* calendar)
{
    const ChatColors& cc = ThemeX::cc();
    const theme::ColorScheme& cs = ThemeX::cs();
    // The numbers, not the order in the string, pick the colours: %5 is the hover fill and %6 the
    // muted text of disabled days. The colours are read once, when the dialog is built.
    calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
                       "QCalendarWidget QToolButton { color: %2; background: transparent; border: none;"
                       " font-weight: 600; padding: 4px 8px; }"
                       "QCalendarWidget QToolButton:hover { background: %5; border-radius: 8px; }"
                       "QCalendarWidget QAbstractItemView { background: %1; color: %2; outline: none;"
                       " selection-background-color: %3; selection-color: %4; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %6; }")
            .arg(theme::css(cc.cardBg), theme::css(cc.textStrong), theme::css(cs.primary), theme::css(cs.onPrimary),
                 theme::css(cc.subtleFill), theme::css(cc.textMuted)));
    QTextCharFormat days;
    days.setForeground(cc.textStrong);
    // Qt paints weekend days red unless they get a format of their own.
    for (Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday})
        calendar->setWeekdayTextFormat(day, days);
    QTextCharFormat header;
    header.setForeground(cc.textMuted);
    header.setBackground(cc.cardBg);
    calendar->setHeaderTextFormat(header);
    const Qt::LayoutDirection direction = calendar->layoutDirection();
    // The arrows are found by the object names Qt gives them inside the calendar. If a name is not
    // found, that arrow simply keeps Qt's icon.
    if (auto* prev = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        prev->setIcon(icons::icon(icons::forDirection(QStringLiteral("chevron_left"), direction), cc.textBody, 20));
    if (auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(icons::icon(icons::forDirection(QStringLiteral("chevron_right"), direction), cc.textBody, 20));
}

// The platform's date picker: a month calendar between first and last,
// opened on initial; the day chosen, none when cancelled.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QString title, QDate first, QDate initial, QDate last)
{
    const L10n texts = L10n::of(context);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("statDatePicker"));
    QVBoxLayout* col = ui::dialogColumn(content, 12);
    col->addWidget(ui::dialogTitle(title, content));
    auto* calendar = new QCalendarWidget(content);
    calendar->setObjectName(QStringLiteral("statCalendar"));
    // The language first: it moves the first day of the week, and a
    // selection made before would stay on the cell it had.
    calendar->setLocale(QLocale(texts.lang()));
    calendar->setFirstDayOfWeek(QLocale(texts.lang()).firstDayOfWeek());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // One letter a day: the full names of some languages do not fit a dialog.
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    // Qt moves a selection outside the range to its nearest end: with 1 to 31 May allowed, an
    // initial 3 June opens on 31 May.
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    styleCalendar(calendar);
    // Qt's month arrows carry only an icon, its table of days no name.
    const std::pair<const char*, const char*> arrows[] = {{"qt_calendar_prevmonth", "prev_month"},
                                                          {"qt_calendar_nextmonth", "next_month"}};
    for (const auto& [part, key] : arrows)
        if (auto* arrow = calendar->findChild<QToolButton*>(QString::fromLatin1(part))) {
            arrow->setToolTip(texts.t(QString::fromLatin1(key)));
            arrow->setAccessibleName(arrow->toolTip());
        }
    if (auto* days = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview")))
        days->setAccessibleName(title);
    col->addWidget(calendar);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    auto* cancel = new QPushButton(texts.t(QStringLiteral("cancel")), content);
    theme::setKind(cancel, "text");
    auto* ok = new QPushButton(texts.t(QStringLiteral("done")), content);
    ok->setObjectName(QStringLiteral("statDateOk"));
    ok->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(ok);
    col->addLayout(actions);
    ui::ModalFrame* frame = ui::ModalFrame::open(context, content, ui::ModalFrame::Kind::Dialog, 400);
    ui::finishOnClick(cancel, frame);
    // The date is read when the button is clicked, not when the dialog is built, so it is the day
    // selected last.
    ui::finishOnClick(ok, frame, [calendar] { return QVariant(calendar->selectedDate()); });
    // A double click or Enter on a day answers at once, without a press on Done.
    QObject::connect(calendar, &QCalendarWidget::activated, frame,
                     [frame](QDate day) { frame->finish(QVariant(day)); });
    const QVariant answer = co_await frame->result();
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toDate();
}

} // namespace

// The signals are connected before load() starts, so a change reported early in the load is not
// missed. The redraw() before it fills in the texts, which buildUi() leaves empty.
StatsScreen::StatsScreen(AppState& state, QWidget* parent)
    : QWidget(parent), m_app(state), m_state(new StatsScreenState(state, this))
{
    buildUi();
    wire();
    // The shell builds its sections in place, so the scope is there now.
    m_scope = ShellScope::of(this);
    if (m_scope) {
        // If another section is still current, the shell's first "stats" announcement belongs to
        // this creation, and onSection() must skip it because load() below covers it. If "stats"
        // is already current, the next such announcement is a real return and has to load.
        m_creationShowPending = m_scope->section() != QLatin1String("stats");
        connect(m_scope, &ShellScope::sectionChanged, this, &StatsScreen::onSection);
    }
    redraw();
    load();
}

// Makes the widgets once, with no translated text. The body is a stack of three pages: spinner,
// failure, and the refresh area around the scrolled figures. redraw() picks the page and writes
// the texts.
void StatsScreen::buildUi()
{
    setObjectName(QStringLiteral("statsScreen"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_ui.header = new ScreenHeader(QString(), this);
    auto* refresh = new IconButton(QStringLiteral("refresh"), QString());
    refresh->setObjectName(QStringLiteral("statsRefresh"));
    connect(refresh, &QAbstractButton::clicked, this, &StatsScreen::load);
    m_ui.header->setActions({refresh});
    col->addWidget(m_ui.header);

    auto* bodyHost = new QWidget(this);
    m_ui.stack = new QStackedLayout(bodyHost);
    col->addWidget(bodyHost, 1);

    m_ui.loading = new QWidget(bodyHost);
    auto* center = new QVBoxLayout(m_ui.loading);
    m_ui.spinner = new Spinner(32, 3.0, m_ui.loading);
    center->addWidget(m_ui.spinner, 0, Qt::AlignCenter);
    m_ui.stack->addWidget(m_ui.loading);

    m_ui.failure = new EmptyState(loadFailedIcon(), QString(), std::nullopt,
                                  EmptyState::retryButton(this, [this] { load(); }), bodyHost);
    m_ui.failure->setObjectName(QStringLiteral("statsFailure"));
    m_ui.stack->addWidget(m_ui.failure);

    m_ui.scroll = new QScrollArea();
    m_ui.scroll->setObjectName(QStringLiteral("statsScroll"));
    m_ui.scroll->setWidgetResizable(true);
    m_ui.scroll->setFrameShape(QFrame::NoFrame);
    m_ui.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ui.column = new Column(m_ui.scroll);
    m_ui.column->setObjectName(QStringLiteral("statsColumn"));
    auto* content = new QVBoxLayout(m_ui.column);
    content->setContentsMargins(16, 12, 16, 24);
    content->setSpacing(12);

    auto* dates = new QWidget(m_ui.column);
    auto* flow = new FlowLayout(dates, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Makes an outlined button and adds it to the flow at once, so the order of the calls is the
    // order on screen.
    auto dateButton = [&](const char* name) {
        auto* b = new QPushButton(dates);
        b->setObjectName(QString::fromLatin1(name));
        theme::setKind(b, "outlined");
        b->setCursor(Qt::PointingHandCursor);
        flow->addWidget(b);
        return b;
    };
    m_ui.from = dateButton("statFrom");
    m_ui.to = dateButton("statTo");
    m_ui.show = new QPushButton(dates);
    m_ui.show->setObjectName(QStringLiteral("statShow"));
    m_ui.show->setCursor(Qt::PointingHandCursor);
    flow->addWidget(m_ui.show);
    content->addWidget(dates);

    m_ui.period = new TextView(QString(), m_ui.column);
    m_ui.period->setObjectName(QStringLiteral("statPeriod"));
    m_ui.period->setTextFont(theme::font(13));
    m_ui.period->setRole(QStringLiteral("textMuted"));
    content->addWidget(m_ui.period);

    // The column count comes from a function of the state class, called with the grid's width at
    // each arrangement; the row height is fixed by the same class.
    m_ui.tiles = new stats::WrapGrid(&StatsScreenState::columnsFor, StatsScreenState::kGap,
                                     StatsScreenState::kTileHeight, m_ui.column);
    m_ui.tiles->setObjectName(QStringLiteral("statTiles"));
    content->addWidget(m_ui.tiles);
    content->addSpacing(8);
    // This stretch must stay the last item: renderTips() puts the panel at count() - 1, just
    // before it. An item added after it would push the panel below the stretch.
    content->addStretch(1);
    m_ui.scroll->setWidget(m_ui.column);
    m_ui.refresh = new ui::RefreshArea(m_ui.scroll, bodyHost);
    // Awaits the state's load itself instead of calling load(), which spawns its work and returns
    // at once; so this task ends when the loading does. The counter and the signal are repeated
    // here to match load().
    m_ui.refresh->setOnRefresh([this]() -> QCoro::Task<> {
        ++m_loads;
        emit loadStarted();
        co_await m_state->load();
    });
    m_ui.stack->addWidget(m_ui.refresh);
}

void StatsScreen::wire()
{
    connect(m_state, &StatsScreenState::changed, this, &StatsScreen::redraw);
    // An error goes to a snack whatever page is on show, so a failed reload is still reported
    // while earlier figures remain visible.
    connect(m_state, &StatsScreenState::failed, this,
            [this](std::exception_ptr error) { common::showSnack(this, common::errorText(this, error), true); });
    connect(m_state, &StatsScreenState::datesRefused, this, [this] {
        common::showSnack(this, L10n::of(this).t(QStringLiteral("stat_bad_dates")), true);
    });
    connect(m_ui.from, &QAbstractButton::clicked, this, [this] { pick(true); });
    connect(m_ui.to, &QAbstractButton::clicked, this, [this] { pick(false); });
    connect(m_ui.show, &QAbstractButton::clicked, this,
            [this] { async::spawn(m_state->show(), QStringLiteral("stats period")); });
    // Icons and the calendar glyph are drawn in a theme colour when made, so a new theme needs a
    // full redraw.
    connect(&theme::Manager::I(), &theme::Manager::changed, this, &StatsScreen::redraw);
}

void StatsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) {
        // The panel's title is in the language it was built in.
        m_shownTips.reset();
        // The remembered answer and the pointer are both cleared before redraw(). renderTips()
        // compares the two, so it then builds a new panel if the state has tips, and none if it
        // has not.
        delete m_ui.tips;
        m_ui.tips = nullptr;
        redraw();
    }
}

// Figures come before loading: once there are some, a reload keeps them on show instead of the
// spinner. Failed is what remains, with no figures and no load under way.
StatsScreen::Body StatsScreen::body() const
{
    if (m_state->stats())
        return Body::Figures;
    return m_state->loading() ? Body::Loading : Body::Failed;
}

// Brings the whole view in line with the state and can be called any number of times. It handles
// language, theme and data together, as its callers do not say what changed.
void StatsScreen::redraw()
{
    const format::Context fc = format::contextOf(this);
    const StatsScreenState& s = *m_state;
    m_ui.header->setTitle(fc.t(QStringLiteral("nav_stats")));
    // The figures take the focus, to scroll and refresh by keys: a stop
    // named by the screen they make.
    m_ui.scroll->setAccessibleName(m_ui.header->title());
    // The button has no member in m_ui, so it is found by the object name buildUi() gave it; the
    // two names must match.
    if (auto* refresh = m_ui.header->findChild<IconButton*>(QStringLiteral("statsRefresh")))
        refresh->setTip(fc.t(QStringLiteral("refresh")));
    m_ui.failure->setTitle(fc.t(QStringLiteral("err_network")));
    switch (body()) {
    case Body::Loading:
        m_ui.stack->setCurrentWidget(m_ui.loading);
        break;
    case Body::Failed:
        m_ui.stack->setCurrentWidget(m_ui.failure);
        break;
    case Body::Figures:
        // The stack's page is the refresh area that wraps the scroll area, not the scroll area
        // itself.
        m_ui.stack->setCurrentWidget(m_ui.refresh);
        break;
    }
    const QIcon calendar = icons::icon(QStringLiteral("calendar_month"), ThemeX::cc().textBody, 18);
    // A missing day shows as a dash on the button, but the spoken description below is left empty
    // instead.
    auto dayText = [&](const std::optional<QDate>& d) {
        return d ? format::fullDay(fc, *d) : QStringLiteral("\u2014");
    };
    m_ui.from->setIcon(calendar);
    m_ui.to->setIcon(calendar);
    m_ui.from->setText(dayText(s.from()));
    m_ui.to->setText(dayText(s.to()));
    // Each day is a field whose value comes from a picker: to a screen
    // reader a button named by its end of the period (as its picker is
    // titled), the day told as its description.
    m_ui.from->setAccessibleName(fc.t(QStringLiteral("stat_from")));
    m_ui.from->setAccessibleDescription(s.from() ? format::fullDay(fc, *s.from()) : QString());
    m_ui.to->setAccessibleName(fc.t(QStringLiteral("stat_to")));
    m_ui.to->setAccessibleDescription(s.to() ? format::fullDay(fc, *s.to()) : QString());
    m_ui.show->setText(fc.t(QStringLiteral("stat_show")));
    m_ui.period->setText(fc.t(QStringLiteral("stat_period"),
                              {{QStringLiteral("from"), s.from() ? format::fullDay(fc, *s.from()) : QString()},
                               {QStringLiteral("to"), s.to() ? format::fullDay(fc, *s.to()) : QString()}}));
    renderTiles();
    renderTips();
    // The screen paints the page colour itself. setPalette() sends a PaletteChange to
    // changeEvent(), which does not react to it, so this does not call redraw() again.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ThemeX::cc().pageBg);
    setPalette(pal);
    m_ui.scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns the column's background filling on; with it off here and on
    // the viewport, the page colour shows through.
    m_ui.column->setAutoFillBackground(false);
}

// Each redraw makes new tiles, and setCells() deletes the previous ones, as none of them is in the
// new list. Pointers to tiles therefore do not outlast a redraw. Without figures the grid is
// emptied.
void StatsScreen::renderTiles()
{
    if (!m_state->stats()) {
        m_ui.tiles->setCells({});
        return;
    }
    QList<QWidget*> cells;
    for (const StatsScreenState::Tile& t : StatsScreenState::tiles(*m_state->stats(), L10n::of(this)))
        cells.append(t.split.isEmpty() ? tile(t) : splitTile(t));
    m_ui.tiles->setCells(cells);
}

// Both halves of the test must hold to keep the panel: the answer is unchanged, and a panel exists
// exactly when there is an answer. With no answer and no panel it also returns early. Keeping the
// panel matters because redraw() runs for many reasons, and a new one would drop whatever state
// the old one holds.
void StatsScreen::renderTips()
{
    // A new answer means a new panel; the same answer keeps the one on show.
    if (m_state->tips() == m_shownTips && (m_ui.tips != nullptr) == m_shownTips.has_value())
        return;
    // Deleting the widget also takes it out of the column's layout, so the count used below is
    // right again.
    delete m_ui.tips;
    m_ui.tips = nullptr;
    m_shownTips = m_state->tips();
    if (!m_shownTips)
        return;
    // The cast relies on buildUi() giving the column a QVBoxLayout. Without a panel it has 5
    // items: dates, period, tiles, space and stretch. Inserting at 4 puts the panel after the
    // space and moves the stretch to 5.
    auto* content = static_cast<QVBoxLayout*>(m_ui.column->layout());
    m_ui.tips = new TipsPanel(m_app, *m_shownTips, m_ui.column);
    // After the tiles and the space below them, before the closing stretch.
    content->insertWidget(content->count() - 1, m_ui.tips);
}

// Starts a load and returns without waiting; the outcome arrives through the state's signals. The
// count goes up before loadStarted, so a listener reading loadCount() sees the new load included.
void StatsScreen::load()
{
    ++m_loads;
    emit loadStarted();
    async::spawn(m_state->load(), QStringLiteral("stats load"));
}

// The state decides the allowed range and the day to open on, and calls the function given here to
// ask the user. The title is looked up beforehand, in the language current at the click.
void StatsScreen::pick(bool first)
{
    const End end = first ? End::First : End::Last;
    const QString title = L10n::of(this).t(first ? QStringLiteral("stat_from") : QStringLiteral("stat_to"));
    QPointer<StatsScreen> self(this);
    async::spawn(m_state->pick(end,
                               [self, title](QDate lo, QDate initial, QDate hi) -> QCoro::Task<std::optional<QDate>> {
                                   // The state may call this after the screen has gone, hence the
                                   // guarded pointer; nullopt then means the same as a cancelled
                                   // dialog.
                                   if (!self)
                                       co_return std::nullopt;
                                   co_return co_await pickDate(self, title, lo, initial, hi);
                               }),
                 QStringLiteral("stats date"));
}

// Loads again when the section returns. Created while "home" is current, the screen skips the
// first "stats", then after "home" the next "stats" loads.
void StatsScreen::onSection(const QString& key)
{
    if (key != QLatin1String("stats")) {
        // Another section announced first also ends the wait, so a later "stats" counts as a
        // return and loads.
        m_creationShowPending = false;
        return;
    }
    if (m_creationShowPending) {
        m_creationShowPending = false;
        return;
    }
    load();
}
