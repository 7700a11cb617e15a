/*
 * Draws the menu editor from MenuEditorState and sends what the user does back to it. The state's
 * changed signal runs redraw, which updates the header and tabs and then shows either the card
 * grid or a skeleton, an error or an empty notice. While the list keeps its shape, the grid's
 * cards are rebound instead of made anew, so a card's handlers look up its record when they run.
 * The row actions are coroutines that wait for a sheet, a question or a pushed page, and test that
 * the screen still exists before they use it again.
 */
#include "ui/screens/menu/menu_editor_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "models/amounts.h"
#include "state/app_state.h"
#include "state/menu/menu_editor_state.h"
#include "ui/icons.h"
#include "ui/screens/menu/menu_item_edit_page.h"
#include "ui/screens/menu/menu_parts.h"
#include "ui/screens/pages/translations_page.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/capitals.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/common.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/row_parts.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/skeleton.h"
#include "ui/widgets/snack_failures.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using models::EditorCategory;
using models::EditorItem;
using Tab = MenuEditorState::Tab;

namespace {

// A card that is one tappable row: leading, a title and a subtitle, a
// switch at the end.
class EditorRow final : public QAbstractButton {
public:
    // A thumbSide of 0 builds no thumbnail and leaves thumb null. Category rows are made that way,
    // so code that binds a category must not touch thumb.
    EditorRow(int thumbSide, QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 10, 10);
        row->setSpacing(12);
        if (thumbSide > 0) {
            thumb = new menu_parts::Thumb(thumbSide, this);
            row->addWidget(thumb, 0, Qt::AlignVCenter);
        }
        const ui::RowTexts texts =
            ui::addRowTexts(row, this, {.titleFont = theme::font(15, 600), .textFont = theme::font(12.5), .titleLines = 2});
        title = texts.title;
        subtitle = texts.text;
        toggle = new ui::Switch(this);
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        setMinimumHeight(68);
        // The grid rebinds cards in place: a screen reader's Press opens the
        // dish, drink or category shown when it pressed. The switch stays a
        // control of its own.
        ui::pressesThroughClicks(this, ui::Inside::Controls);
    }
    // Sets everything about the row that differs between records, apart from the photo and the
    // switch's tip, so a rebound card keeps nothing of the record before. A record that is off has
    // its title muted, and an empty subtitle is hidden. The accessible texts are set by hand
    // because the words sit in child views and the button's own text stays empty.
    void setTexts(const QString& t, const QString& sub, bool on)
    {
        title->setText(t);
        title->setRole(on ? QStringLiteral("textStrong") : QStringLiteral("textMuted"));
        subtitle->setText(sub);
        subtitle->setVisible(!sub.isEmpty());
        toggle->setOn(on);
        setAccessibleName(t);
        setAccessibleDescription(sub);
    }
    menu_parts::Thumb* thumb = nullptr;
    TextView* title;
    TextView* subtitle;
    ui::Switch* toggle;

protected:
    // The button draws no face of its own, only the highlight, 2 px inside its edges so that it
    // stays clear of the card's outline.
    void paintEvent(QPaintEvent*) override { ui::paintRowHighlight(*this, QRectF(rect()).adjusted(2, 2, -2, -2), 12); }
};

// The card around rows: hairline, rounded, in the card colour.
class RowCard final : public QWidget {
public:
    explicit RowCard(QWidget* parent = nullptr) : QWidget(parent)
    {
        column = new QVBoxLayout(this);
        // One pixel on each side keeps the rows off the hairline that paintEvent draws around the
        // card.
        column->setContentsMargins(1, 1, 1, 1);
        column->setSpacing(0);
    }
    QVBoxLayout* column;
    // The record the card shows now. Binding writes id and kind along with the texts, and the
    // handlers read them when they run, so they must change together. Items are looked up by both,
    // as an id alone does not say whether it belongs to a dish or a drink.
    qint64 id = 0;
    QString kind;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ThemeX::cc().hairline, 1));
        p.setBrush(ThemeX::cc().cardBg);
        // A 1 px pen is centred on its path, so the path lies half a pixel inside and the line is
        // not cut at the widget's edge. A card 100 px wide gets a rectangle from 0.5 to 99.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// The bar flag of a category, under its row.
class BarRow final : public QWidget {
public:
    explicit BarRow(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("menuBarRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 10, 8);
        row->setSpacing(12);
        const ui::RowTexts texts =
            ui::addRowTexts(row, this, {.titleFont = theme::font(13, 500), .textFont = theme::font(12), .spacing = 0});
        title = texts.title;
        hint = texts.text;
        toggle = new ui::Switch(this);
        toggle->setObjectName(QStringLiteral("menuBarSwitch"));
        row->addWidget(toggle);
    }
    TextView* title;
    TextView* hint;
    ui::Switch* toggle;
};

// Builds the line under an item's name in a fixed order: price, volume, options, bar flag. The
// price is always there, even at 0; the others are left out when they are zero, empty or off. An
// item with no volume, 2 options and the bar flag gets three parts, joined by a middle dot.
QString subtitleOf(const format::Context& fc, const EditorItem& item, const QString& currency)
{
    // The price comes first but must not set the line's direction: set
    // apart, it leaves that to the words of the language.
    QStringList parts{fc.texts.isolated(format::money(item.price, currency))};
    if (item.volume > 0)
        parts << models::priceText(item.volume) + u' ' + format::unitName(fc.texts, item.unit);
    if (!item.options.isEmpty())
        parts << fc.t(QStringLiteral("options_n"), {{QStringLiteral("n"), QString::number(item.options.size())}});
    if (item.forBar)
        parts << fc.t(QStringLiteral("for_bar"));
    return parts.join(QString::fromUtf8(" \u00B7 "));
}

// Gives the text key of a tab, which the caller translates. Categories leaves the switch by a
// break and there is no default, so a compiler can still warn about a Tab value that has no case.
QString tabKey(Tab tab)
{
    switch (tab) {
    case Tab::Dishes:
        return QStringLiteral("dishes");
    case Tab::Drinks:
        return QStringLiteral("drinks");
    case Tab::Categories:
        break;
    }
    return QStringLiteral("categories");
}

// Only the first entry differs: a category is renamed, an item opens in its editor. The first
// string of each entry is the code that itemActions and categoryActions compare with the sheet's
// answer, so a code changed here must be changed there too.
QList<ui::SheetAction> rowActions(const format::Context& fc, bool category)
{
    return {
        category ? ui::SheetAction{QStringLiteral("rename"), fc.t(QStringLiteral("rename")), QStringLiteral("edit")}
                 : ui::SheetAction{QStringLiteral("edit"), fc.t(QStringLiteral("edit")), QStringLiteral("edit")},
        {QStringLiteral("tr"), fc.t(QStringLiteral("translations")), QStringLiteral("translate")},
        {QStringLiteral("del"), fc.t(QStringLiteral("delete")), QStringLiteral("delete"), true},
    };
}

} // namespace

MenuEditorScreen::MenuEditorScreen(AppState& app, bool drinks, QWidget* parent)
    : ui::Page(parent), m_app(app), m_state(new MenuEditorState(app, drinks, this)),
      m_frame(this, QStringLiteral("menuEditorScreen"))
{
    m_frame.header()->setBack(true);
    // searchRow stores the line edit it makes in m_search. wire connects that field and redraw
    // sets its placeholder, so this line has to come before both.
    m_frame.header()->setBottom(menu_parts::searchRow(QStringLiteral("menuEditorSearch"), &m_search));
    wire();
    redraw();
    // Started last, so a changed signal sent during the load finds redraw connected, and the
    // screen already has a body to show while it waits.
    async::spawn(m_state->load(), QStringLiteral("menu editor load"));
}

// Makes the connections that last as long as the screen. Those of the cards and of the floating
// button are made where these are built, since they come and go.
void MenuEditorScreen::wire()
{
    connect(m_frame.header(), &ScreenHeader::backRequested, this, &ui::Page::requestBack);
    connect(m_state, &MenuEditorState::changed, this, &MenuEditorScreen::redraw);
    common::snackFailures(this, m_state);
    // With m_state as the context object, the connection ends when the state is destroyed, so the
    // lambda is not called after that.
    connect(m_search, &QLineEdit::textChanged, m_state, [this](const QString& text) { m_state->setSearch(text); });
}

// Texts, chips and counts are set anew on each redraw, so they follow the state and the language.
// The floating button is the exception: it is replaced only when the tab changes or data appears
// or goes.
void MenuEditorScreen::renderHeader()
{
    const format::Context fc = format::contextOf(this);
    const MenuEditorState& s = *m_state;
    m_frame.setTitle(fc.t(QStringLiteral("menu_editor")));
    m_search->setPlaceholderText(fc.t(QStringLiteral("search_menu")));
    m_search->setAccessibleName(fc.t(QStringLiteral("search_menu")));
    // The row around the field is hidden, not just the field. The category cards come straight
    // from the data, without a search.
    m_search->parentWidget()->setVisible(s.tab() != Tab::Categories);
    QList<TabChipData> chips;
    for (Tab tab : s.tabs()) {
        TabChipData chip;
        chip.label = fc.t(tabKey(tab));
        chip.selected = s.tab() == tab;
        const auto& d = *s.data();
        // Counted from the loaded data and not from shownItems, the list that the cards are made
        // from.
        chip.count = int(tab == Tab::Dishes ? d.items.size() : tab == Tab::Drinks ? d.drinks.size() : d.categories.size());
        chip.onTap = [this, tab] { m_state->setTab(tab); };
        chips.append(chip);
    }
    m_frame.header()->setTabs(chips);
    // The floating button follows the tab, once there is data.
    const int addTab = s.data() ? int(s.tab()) : -1;
    // -1 stands for "no data" and is also the starting value of m_addTab, so no button is made
    // before there is data. When data arrives on a tab with the value 1, 1 differs from -1 and the
    // button is made; the next redraw compares 1 with 1 and leaves it alone, so a redraw does not
    // replace a button while it is being pressed.
    if (addTab != m_addTab) {
        m_addTab = addTab;
        delete m_add;
        // Cleared at once, because without data no new button follows, and both placeAdd and
        // redraw test this pointer.
        m_add = nullptr;
        if (s.data()) {
            const QString key = s.tab() == Tab::Categories ? QStringLiteral("category_add")
                                : s.tab() == Tab::Drinks  ? QStringLiteral("drink_add")
                                                          : QStringLiteral("dish_add");
            m_add = new FloatingButton(QStringLiteral("add"), fc.t(key), this);
            m_add->setObjectName(QStringLiteral("menuEditorAdd"));
            // A copy for the lambda, which runs at some later click. It cannot go out of date,
            // since a change of tab replaces the button together with its handler.
            const Tab tab = s.tab();
            connect(m_add, &QAbstractButton::clicked, this, [this, tab] {
                if (tab == Tab::Categories)
                    async::spawn(addCategory(), QStringLiteral("menu category add"));
                else
                    async::spawn(editItem(tab == Tab::Drinks, std::nullopt), QStringLiteral("menu item add"));
            });
            // A child added to a parent that is already visible stays hidden until it is shown.
            m_add->show();
            placeAdd();
        }
    }
}

// The floating button is in no layout, so each new size of the page has to be applied to it by
// hand.
void MenuEditorScreen::resizeEvent(QResizeEvent* event)
{
    ui::Page::resizeEvent(event);
    placeAdd();
}

// Pins the button 20 px from the bottom and from the trailing edge, which is the left one in a
// right-to-left language. On a page 400 px wide, a button of 150 px starts at 400 - 150 - 20 =
// 230, or at 20 when mirrored.
void MenuEditorScreen::placeAdd()
{
    if (!m_add)
        return;
    const QSize hint = m_add->sizeHint();
    const int x = layoutDirection() == Qt::RightToLeft ? 20 : width() - hint.width() - 20;
    m_add->setGeometry(x, height() - hint.height() - 20, hint.width(), hint.height());
    m_add->raise();
}

// Runs on every change of the state. The grid survives from one redraw to the next, while the
// skeleton, the error and the empty notices are made anew each time.
void MenuEditorScreen::redraw()
{
    renderHeader();
    const format::Context fc = format::contextOf(this);
    const MenuEditorState& s = *m_state;
    const bool categories = s.tab() == Tab::Categories;
    // A list is drawn only with data and something to put in it. For dishes and drinks the
    // sections decide, so a search without a hit also ends up in the empty branch below.
    const bool listed = s.data() && (categories ? !s.data()->categories.isEmpty() : !s.sections().isEmpty());
    if (listed) {
        renderList();
    } else {
        // The grid may be the body that is deleted here. m_grid has to be cleared with it, or the
        // next renderList would take the dangling pointer for a usable grid.
        delete m_frame.takeBody();
        m_grid = nullptr;
        auto reload = [this]() -> QCoro::Task<> { co_await m_state->load(); };
        QWidget* body = nullptr;
        // The order of the cases matters. Neither data nor an error means that the answer is still
        // awaited; an error without data offers a retry; once there is data, a later error no
        // longer replaces the body.
        if (!s.data() && !s.error()) {
            body = new ListSkeleton(8, 52);
        } else if (!s.data()) {
            body = new EmptyState(loadFailedIcon(), fc.t(QStringLiteral("load_failed")),
                                  std::optional<QString>(common::errorText(this, s.error())),
                                  EmptyState::retryButton(m_state, [this] {
                                      async::spawn(m_state->load(), QStringLiteral("menu editor load"));
                                  }));
        } else if (categories) {
            body = new RefreshableEmpty(reload, new EmptyState(QStringLiteral("restaurant_menu"),
                                                               fc.t(QStringLiteral("categories_empty")),
                                                               fc.t(QStringLiteral("categories_empty_hint"))));
        } else {
            // A search without a hit says so and gives no hint. The hint is meant for a tab that
            // has no items to find.
            const bool searching = !s.search().isEmpty();
            const QString hint = s.tab() == Tab::Drinks ? QStringLiteral("drinks_empty_hint")
                                                        : QStringLiteral("dishes_empty_hint");
            body = new RefreshableEmpty(
                reload, new EmptyState(QStringLiteral("restaurant_menu"),
                                       fc.t(searching ? QStringLiteral("nothing_found") : QStringLiteral("menu_empty")),
                                       searching ? std::nullopt : std::optional<QString>(fc.t(hint))));
        }
        body->setObjectName(QStringLiteral("menuEditorBody"));
        m_frame.setBody(body);
    }
    m_frame.applyPageColor();
    // A body set just now may be stacked above the button, so the button is brought to the front
    // again.
    if (m_add)
        m_add->raise();
}

// Gives the grid its content in one of two ways: with the same tab and shape as last time the
// visible cards are rebound, otherwise all sections are set anew. redraw calls it only when there
// is data, which is why the data is used here without a test.
void MenuEditorScreen::renderList()
{
    const MenuEditorState& s = *m_state;
    const bool categories = s.tab() == Tab::Categories;
    if (!m_grid) {
        delete m_frame.takeBody();
        m_grid = new CardGrid();
        m_grid->setObjectName(QStringLiteral("menuEditorGrid"));
        // The wide bottom padding leaves room under the last card for the floating button.
        m_grid->setPadding(QMargins(16, 4, 16, 96));
        m_grid->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->load(); });
        m_frame.setBody(m_grid);
        // A shape built below has at least its first entry, so it never equals an empty one. A new
        // grid is therefore sure to get its sections instead of taking the early return.
        m_shape.clear();
    }
    // Puts an item on a card, for a new card as well as for a rebound one, so whatever can differ
    // between items has to be set here. The grid calls the binders long after renderList has
    // returned, so each takes a fresh language context and reads the data through the state.
    auto bindItem = [this](RowCard* card, const EditorItem& item) {
        const format::Context fc = format::contextOf(this);
        card->kind = item.kind;
        card->id = item.id;
        // The row is the first widget the card builder adds to the column. The cast is unchecked,
        // so the position here and the order there must agree.
        auto* row = static_cast<EditorRow*>(card->column->itemAt(0)->widget());
        // A photo that cannot be had leaves the plain box.
        row->thumb->bind(item.images.isEmpty() ? QString() : item.images.first(),
                         item.isDrink() ? QStringLiteral("local_bar") : QStringLiteral("restaurant"), true);
        row->setTexts(item.name, subtitleOf(fc, item, m_state->data()->currency), item.on);
        row->toggle->setTip(fc.t(item.on ? QStringLiteral("available") : QStringLiteral("unavailable")), item.name);
    };
    auto bindCategory = [this](RowCard* card, const EditorCategory& c) {
        const format::Context fc = format::contextOf(this);
        card->kind = QStringLiteral("category");
        card->id = c.id;
        auto* row = static_cast<EditorRow*>(card->column->itemAt(0)->widget());
        row->setTexts(c.name,
                      fc.t(QStringLiteral("category_items_n"),
                           {{QStringLiteral("n"), QString::number(m_state->dishCount(c.id))}}),
                      c.on);
        row->toggle->setTip(fc.t(c.on ? QStringLiteral("category_on") : QStringLiteral("category_off")), c.name);
        // A category card has the bar row as its second widget; an item card has no second one,
        // which is one reason the rebinder must not mix the two kinds.
        auto* bar = static_cast<BarRow*>(card->column->itemAt(1)->widget());
        // Hidden instead of left out: the column keeps its two widgets, and a change of
        // showBarSwitch needs only a rebind, not new cards.
        bar->setVisible(m_state->showBarSwitch());
        bar->title->setText(fc.t(QStringLiteral("category_bar")));
        bar->hint->setText(fc.t(QStringLiteral("category_bar_hint")));
        bar->toggle->setOn(c.bar);
        bar->toggle->setTip(fc.t(QStringLiteral("category_bar")), c.name);
    };
    // Tells the grid whether an existing card can take the record at this place. Item and category
    // cards are built differently, so a card of the other kind is refused; the object name given
    // by the builder tells them apart.
    m_grid->setRebinder([this, categories, bindItem, bindCategory](QWidget* w, int section, int index) {
        const QString want = categories ? QStringLiteral("menuEditorCategory") : QStringLiteral("menuEditorItem");
        if (w->objectName() != want)
            return false;
        if (categories)
            bindCategory(static_cast<RowCard*>(w), m_state->data()->categories[index]);
        else
            bindItem(static_cast<RowCard*>(w), m_state->shownItems()[m_state->sections()[section].items[index]]);
        return true;
    });
    // The same shape (a switch): rebound in place, where the user is.
    QList<std::tuple<bool, qint64, int>> shape{{categories, -1, 0}};
    // After the entry for the kind of tab, each section adds whether it has a header, its category
    // id and its number of cards. Dishes with a headed section of category 7 holding 3 items give
    // {false, -1, 0}, {true, 7, 3}. An item switched off leaves this as it is, while one item
    // fewer turns the 3 into a 2 and brings new sections.
    if (categories)
        shape.append({false, 0, int(s.data()->categories.size())});
    for (const MenuEditorState::Section& sec : s.sections())
        shape.append({sec.header, sec.categoryId, int(sec.items.size())});
    // Dishes and drinks can give equal shapes, so the tab is compared as well. The rebinder is set
    // before this return because it carries the kind of card now wanted.
    if (shape == m_shape && int(s.tab()) == m_shapeTab) {
        m_grid->list()->rebuildVisible();
        return;
    }
    m_shape = shape;
    m_shapeTab = int(s.tab());
    std::vector<CardSection> sections;
    if (categories) {
        // The categories form a single section without a header.
        sections.push_back({{}, int(s.data()->categories.size())});
    } else {
        const format::Context fc = format::contextOf(this);
        for (const MenuEditorState::Section& sec : s.sections()) {
            CardSection cs;
            cs.count = int(sec.items.size());
            if (sec.header) {
                const QString name = ui::capitals(sec.name.isEmpty() ? fc.t(QStringLiteral("no_category")) : sec.name);
                // The grid calls this later to make the header, so it holds its own copy of the
                // translated name and no reference to the section.
                cs.header = [name] {
                    auto* title = TextView::line(name);
                    title->setObjectName(QStringLiteral("menuEditorSection"));
                    title->setTextFont(theme::font(12.5, 700));
                    title->setRole(QStringLiteral("textMuted"));
                    title->setContentsMargins(4, 10, 4, 2);
                    return title;
                };
            }
            sections.push_back(std::move(cs));
        }
    }
    // Builds a card, binds its first record and connects its handlers once. The card may show
    // other records later, so no handler captures section or index; they capture the card and read
    // its id, and for items its kind, at the moment of use.
    m_grid->setSections(std::move(sections), [this, categories, bindItem, bindCategory](int section, int index) {
        auto* card = new RowCard();
        auto* row = new EditorRow(categories ? 0 : 48, card);
        card->column->addWidget(row);
        if (categories) {
            // The rebinder looks for exactly this name. If the two differ, no category card is
            // ever reused.
            card->setObjectName(QStringLiteral("menuEditorCategory"));
            row->toggle->setObjectName(QStringLiteral("menuEditorCategorySwitch"));
            auto* bar = new BarRow(card);
            card->column->addWidget(bar);
            bindCategory(card, m_state->data()->categories[index]);
            // Every switch here sends in a later turn: the change redraws
            // the list while the switch is still in its click. What it
            // switches is read at the tap, as a rebind before then puts
            // another record on the card.
            connect(row->toggle, &ui::Switch::asked, card, [this, card](bool on) {
                // The task holds the screen and the id but not the card, which may be gone or show
                // another record by the time the task runs.
                async::spawnLater(this, [this, id = card->id, on] { return m_state->toggleCategory(id, on); },
                                  QStringLiteral("menu category switch"));
            });
            connect(bar->toggle, &ui::Switch::asked, card, [this, card](bool on) {
                async::spawnLater(this, [this, id = card->id, on] { return m_state->setBar(id, on); },
                                  QStringLiteral("menu bar flag"));
            });
            // Finds the record by the id on the card; if it is no longer in the data, the tap does
            // nothing. categoryActions takes its own copy, and the return ends the loop at once,
            // so it does not go on over a list that the action may have changed.
            connect(row, &QAbstractButton::clicked, this, [this, card] {
                for (const EditorCategory& c : m_state->data()->categories)
                    if (c.id == card->id)
                        return async::spawn(categoryActions(c), QStringLiteral("menu category actions"));
            });
        } else {
            card->setObjectName(QStringLiteral("menuEditorItem"));
            row->toggle->setObjectName(QStringLiteral("menuEditorItemSwitch"));
            bindItem(card, m_state->shownItems()[m_state->sections()[section].items[index]]);
            connect(row->toggle, &ui::Switch::asked, card, [this, card](bool on) {
                async::spawnLater(
                    this, [this, kind = card->kind, id = card->id, on] { return m_state->toggleItem(kind, id, on); },
                    QStringLiteral("menu item switch"));
            });
            connect(row, &QAbstractButton::clicked, this, [this, card] {
                for (const EditorItem& it : m_state->shownItems())
                    if (it.kind == card->kind && it.id == card->id)
                        return async::spawn(itemActions(it), QStringLiteral("menu item actions"));
            });
        }
        return static_cast<QWidget*>(card);
    });
}

// Asks for a name, with initial already filled in. No value means the question was cancelled, and
// an answer of blanks comes back as an empty string, so callers test for both. The parameters are
// taken by value because a coroutine can outlive the caller's arguments.
QCoro::Task<std::optional<QString>> MenuEditorScreen::askName(QString title, QString initial)
{
    const format::Context fc = format::contextOf(this);
    menu_parts::AskOptions ask;
    ask.title = std::move(title);
    ask.label = fc.t(QStringLiteral("name"));
    ask.initial = std::move(initial);
    const std::optional<QString> answer = co_await menu_parts::askText(this, std::move(ask));
    if (!answer)
        co_return std::nullopt;
    co_return answer->trimmed();
}

QCoro::Task<> MenuEditorScreen::addCategory()
{
    // The user can leave the screen while the question is open. A QPointer turns null when its
    // object is destroyed, so self has to be tested after the wait and before m_state is used.
    QPointer<MenuEditorScreen> self(this);
    const QString title = format::contextOf(this).t(QStringLiteral("category_add"));
    const QString initial;
    const std::optional<QString> name = co_await askName(title, initial);
    if (!self || !name || name->isEmpty())
        co_return;
    co_await m_state->addCategory(*name);
}

// The page gets its own copy of the item and of the menu data, so a load of this screen in the
// meantime does not change what is being edited. Without data or a navigator nothing opens.
QCoro::Task<> MenuEditorScreen::editItem(bool drinks, std::optional<EditorItem> item)
{
    if (!m_state->data())
        co_return;
    QPointer<MenuEditorScreen> self(this);
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    auto* page = new MenuItemEditPage(m_app, std::move(item), drinks, *m_state->data(), nav);
    const QVariant result = co_await nav->push(page);
    // The page finishes with true after a successful save, and only that loads the menu again. The
    // type is tested first, since a QVariant of another type could also convert to true.
    if (self && result.typeId() == QMetaType::Bool && result.toBool())
        co_await m_state->load();
}

// The item is taken by value and lives in the coroutine, because the list it came from may be
// replaced while the sheet or the question is open.
QCoro::Task<> MenuEditorScreen::itemActions(EditorItem item)
{
    QPointer<MenuEditorScreen> self(this);
    const format::Context fc = format::contextOf(this);
    const QList<ui::SheetAction> actions = rowActions(fc, false);
    const ui::SheetHeader header{item.name, {}};
    const QString code = co_await ui::showActionSheet(this, actions, header, 520);
    // An empty code is treated as a sheet closed without a choice.
    if (!self || code.isEmpty())
        co_return;
    if (code == QLatin1String("edit")) {
        const bool drinks = item.isDrink();
        const std::optional<EditorItem> editing = item;
        co_await editItem(drinks, editing);
    } else if (code == QLatin1String("tr")) {
        if (ui::Navigator* nav = ui::Navigator::of(this)) {
            auto* page = new TranslationsPage(m_app, item.kind, item.id, item.name, true, nav);
            co_await nav->push(page);
        }
    } else if (code == QLatin1String("del")) {
        const QString label = fc.t(QStringLiteral("delete"));
        const QString question = fc.t(QStringLiteral("delete_q"));
        const std::optional<QString> body = item.name;
        const bool sure = co_await common::confirm(this, label, question, body, true);
        // The question was a second wait, so self is tested again; the test after the sheet no
        // longer proves that the screen exists.
        if (self && sure)
            co_await m_state->deleteItem(item.kind, item.id);
    }
}

// Runs like itemActions, but a category has no editor page: its name is asked for in a small
// question and sent directly.
QCoro::Task<> MenuEditorScreen::categoryActions(EditorCategory category)
{
    QPointer<MenuEditorScreen> self(this);
    const format::Context fc = format::contextOf(this);
    const QList<ui::SheetAction> actions = rowActions(fc, true);
    const ui::SheetHeader header{category.name, {}};
    const QString code = co_await ui::showActionSheet(this, actions, header, 520);
    if (!self || code.isEmpty())
        co_return;
    if (code == QLatin1String("rename")) {
        const QString title = fc.t(QStringLiteral("rename"));
        const std::optional<QString> name = co_await askName(title, category.name);
        // Cancelling and a blank name both leave the category as it is. An unchanged name is still
        // sent, as it is not compared with the old one.
        if (self && name && !name->isEmpty())
            co_await m_state->renameCategory(category.id, *name);
    } else if (code == QLatin1String("tr")) {
        if (ui::Navigator* nav = ui::Navigator::of(this)) {
            auto* page = new TranslationsPage(m_app, QStringLiteral("category"), category.id, category.name, false, nav);
            co_await nav->push(page);
        }
    } else if (code == QLatin1String("del")) {
        const int n = m_state->dishCount(category.id);
        const QString label = fc.t(QStringLiteral("delete"));
        const QString question = fc.t(QStringLiteral("category_delete_q"));
        // An empty category is asked about by its name. Otherwise the question gives the number of
        // dishes in it, so with n = 3 the user reads the category_delete_items text with a 3.
        const std::optional<QString> body = n == 0 ? category.name
                                                   : fc.t(QStringLiteral("category_delete_items"),
                                                          {{QStringLiteral("n"), QString::number(n)}});
        const bool sure = co_await common::confirm(this, label, question, body, true);
        if (self && sure)
            co_await m_state->deleteCategory(category.id);
    }
}
