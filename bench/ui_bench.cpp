// A list (CardRows, one column) and a grid (CardGrid, three columns) of
// 10,000 request cards built from records, scrolled page by page. One
// iteration is one frame: the scroll, the layout that builds the cards
// coming into view and lets go of the others, and painting the window.
// The target is a frame under 16 ms; "max_ms" is the slowest frame seen.
// Argument 0: every card is built anew; 1: the rows that scroll off are
// reused, their cards rebound to the records coming into view.
#include "bench_main.h"
#include "ui/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/text_view.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

struct Record {
    int id;
    QString room;
    QString title;
    QString text;
    int status;
};

std::vector<Record> makeRecords(int n)
{
    const char* titles[] = {"Room service", "Cleaning", "Taxi", "Repair", "Alarm clock", "Do not disturb"};
    const char* texts[] = {"Two cappuccinos and a croissant, please.", "Please clean the room after 14:00.",
                           "A taxi to the airport at 6:30 tomorrow morning, with space for three suitcases.",
                           "The air conditioner makes a loud noise at night.", "Wake-up call at 7:00."};
    std::vector<Record> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.push_back({i, QString::number(100 + i % 400), QString::fromLatin1(titles[i % 6]),
                       QString::fromLatin1(texts[i % 5]), 1 + i % 3});
    return out;
}

QString pillText(const Record& r) { return r.status == 1 ? QStringLiteral("New") : QStringLiteral("In progress"); }
std::optional<QColor> pillColor(const Record& r)
{
    return r.status == 1 ? std::nullopt : std::optional<QColor>(ThemeX::cc().warning);
}
QString subtitle(const Record& r) { return QStringLiteral("Room ") + r.room + QStringLiteral(" · 5 min"); }

int g_cardsMade = 0;

QWidget* card(const Record& r)
{
    ++g_cardsMade;
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    auto* avatar = new RoomAvatar(r.room, false, r.id, 40);
    avatar->setObjectName(QStringLiteral("avatar"));
    top->addWidget(avatar);
    auto* titles = new QVBoxLayout();
    auto* title = new TextView(r.title);
    title->setObjectName(QStringLiteral("title"));
    title->setWrap(false);
    title->setFont(theme::font(15, 600));
    titles->addWidget(title);
    auto* sub = new TextView(subtitle(r));
    sub->setObjectName(QStringLiteral("subtitle"));
    sub->setWrap(false);
    sub->setFont(theme::font(12.5, 500));
    sub->setRole(QStringLiteral("textMuted"));
    titles->addWidget(sub);
    top->addLayout(titles, 1);
    auto* pill = new Pill(pillText(r), pillColor(r));
    pill->setObjectName(QStringLiteral("status"));
    top->addWidget(pill, 0, Qt::AlignTop);
    col->addLayout(top);
    auto* body = new TextView(r.text);
    body->setObjectName(QStringLiteral("body"));
    body->setFont(theme::font(14));
    body->setRole(QStringLiteral("textBody"));
    col->addWidget(body);
    auto* slice = new CardSlice(true, true, content);
    slice->setObjectName(QStringLiteral("requestCard"));
    return slice;
}

// The same card made to show another record.
bool rebindCard(QWidget* w, const Record& r)
{
    if (w->objectName() != QStringLiteral("requestCard"))
        return false;
    auto* avatar = w->findChild<RoomAvatar*>(QStringLiteral("avatar"));
    auto* title = w->findChild<TextView*>(QStringLiteral("title"));
    auto* sub = w->findChild<TextView*>(QStringLiteral("subtitle"));
    auto* pill = w->findChild<Pill*>(QStringLiteral("status"));
    auto* body = w->findChild<TextView*>(QStringLiteral("body"));
    if (!avatar || !title || !sub || !pill || !body)
        return false;
    // The avatar's colour comes from the id it was made with: a new one.
    auto* fresh = new RoomAvatar(r.room, false, r.id, 40);
    fresh->setObjectName(QStringLiteral("avatar"));
    if (QLayoutItem* old = avatar->parentWidget()->layout()->replaceWidget(avatar, fresh)) {
        delete old;
        delete avatar;
    } else {
        delete fresh;
        return false;
    }
    title->setText(r.title);
    sub->setText(subtitle(r));
    pill->setText(pillText(r));
    pill->setColor(pillColor(r));
    body->setText(r.text);
    return true;
}

// A window laid out as on screen but painted only by paintFrame: the events
// of the window system are never handled, so it is not exposed. (Once it is,
// handling the posted events repaints it too, and a frame would count its
// painting twice.)
void showUnexposed(QWidget* window, QSize size)
{
    window->resize(size);
    window->show();
    QCoreApplication::sendPostedEvents();
}

struct Scene {
    std::unique_ptr<QWidget> window;
    ui::LazyList* list = nullptr;
    QImage frame;
    // Time spent in each part of the frames so far.
    double layoutMs = 0;
    double eventsMs = 0;
    double paintMs = 0;
};

void paintFrame(Scene& s)
{
    s.frame.fill(Qt::transparent);
    QPainter p(&s.frame);
    s.window->render(&p);
}

// One frame: a page down (back to the top at the end), layout, paint.
double step(Scene& s)
{
    QElapsedTimer t;
    t.start();
    QScrollBar* bar = s.list->verticalScrollBar();
    const int next = bar->value() + bar->pageStep();
    bar->setValue(next > bar->maximum() ? 0 : next);
    s.list->layoutNow();
    const qint64 laidOut = t.nsecsElapsed();
    // What the event loop does in the same frame: layout requests, queued
    // calls and the deletion of cards that left the view.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 handled = t.nsecsElapsed();
    paintFrame(s);
    const qint64 painted = t.nsecsElapsed();
    s.layoutMs += double(laidOut) / 1e6;
    s.eventsMs += double(handled - laidOut) / 1e6;
    s.paintMs += double(painted - handled) / 1e6;
    return double(painted) / 1e6;
}

void runFrames(benchmark::State& state, Scene& s)
{
    double worst = 0;
    std::int64_t frames = 0;
    const int madeBefore = g_cardsMade;
    for (auto _ : state) {
        worst = std::max(worst, step(s));
        ++frames;
    }
    state.counters["max_ms"] = worst;
    state.counters["built"] = double(s.list->builtCount());
    state.counters["pooled"] = double(s.list->pooledCount());
    state.counters["cards_made"] = double(g_cardsMade - madeBefore);
    if (frames > 0) {
        state.counters["layout_ms"] = s.layoutMs / double(frames);
        state.counters["events_ms"] = s.eventsMs / double(frames);
        state.counters["paint_ms"] = s.paintMs / double(frames);
    }
    state.SetItemsProcessed(frames);
}

void BM_ListOf10000ScrolledPageByPage(benchmark::State& state)
{
    static const std::vector<Record> records = makeRecords(10'000);
    Scene s;
    auto* rows = new CardRows();
    s.window.reset(rows);
    showUnexposed(rows, QSize(900, 800));
    if (state.range(0) == 1)
        rows->setRebinder([](QWidget* w, int i) { return rebindCard(w, records[i]); });
    rows->setItems(int(records.size()), 1, [](int i) { return card(records[i]); });
    s.list = rows->list();
    s.frame = QImage(rows->size(), QImage::Format_ARGB32_Premultiplied);
    runFrames(state, s);
}
BENCHMARK(BM_ListOf10000ScrolledPageByPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_GridOf10000ScrolledPageByPage(benchmark::State& state)
{
    static const std::vector<Record> records = makeRecords(10'000);
    Scene s;
    auto* grid = new CardGrid();
    s.window.reset(grid);
    showUnexposed(grid, QSize(1240, 800));
    std::vector<std::pair<std::function<QWidget*()>, std::vector<Record>>> sections = {{{}, records}};
    std::function<bool(QWidget*, const Record&)> rebind;
    if (state.range(0) == 1)
        rebind = rebindCard;
    grid->setRecords<Record>(std::move(sections), [](const Record& r) { return card(r); }, rebind);
    s.list = grid->list();
    if (grid->columns() != 3)
        state.SkipWithError("the grid is not three columns wide");
    s.frame = QImage(grid->size(), QImage::Format_ARGB32_Premultiplied);
    runFrames(state, s);
}
BENCHMARK(BM_GridOf10000ScrolledPageByPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(400);

// Handing 10,000 records to a list: only what shows is built.
void BM_SetTenThousandRecords(benchmark::State& state)
{
    static const std::vector<Record> records = makeRecords(10'000);
    CardRows rows;
    rows.resize(900, 800);
    rows.show();
    for (auto _ : state) {
        rows.setItems(int(records.size()), 1, [](int i) { return card(records[i]); });
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_SetTenThousandRecords)->Unit(benchmark::kMillisecond);

// One card from its record: built (0), laid out at 400 px (1), shown with
// its posted events handled (2), painted (3): where a frame's time goes.
void BM_OneCard(benchmark::State& state)
{
    static const std::vector<Record> records = makeRecords(100);
    QWidget host;
    host.resize(400, 400);
    host.show();
    int i = 0;
    const int mode = int(state.range(0));
    for (auto _ : state) {
        QWidget* w = card(records[i++ % 100]);
        if (mode >= 1) {
            w->setParent(&host);
            w->ensurePolished();
            if (w->layout())
                w->layout()->activate();
            const int h = w->heightForWidth(400);
            w->setGeometry(0, 0, 400, h);
        }
        if (mode >= 2) {
            w->show();
            QCoreApplication::sendPostedEvents();
        }
        if (mode >= 3) {
            QImage img(400, 200, QImage::Format_ARGB32_Premultiplied);
            QPainter p(&img);
            w->render(&p);
        }
        delete w;
    }
}
BENCHMARK(BM_OneCard)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return bench::run(argc, argv, bench::Texts::None); }
