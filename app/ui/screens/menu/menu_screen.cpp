#include "ui/screens/menu/menu_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "state/menu/menu_screen_state.h"
#include "ui/icons.h"
#include "ui/screens/menu/menu_editor_screen.h"
#include "ui/screens/menu/menu_parts.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/capitals.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/common.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/screen_header.h"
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
#include <QStyle>

#include <cmath>

using models::MenuItem;

namespace {

// Lays a veil in the card's colour over a row, so that it reads as dimmed
// without an opacity effect per row; clicks go through to the row.
class Veil final : public QWidget {
public:
    explicit Veil(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Hidden from the start; the card alone decides when it shows.
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor veil = ThemeX::cc().cardBg;
        veil.setAlphaF(0.45); // what is under it shows at 0.55
        ui::paintRoundedBox(p, QRectF(rect()), 14, veil);
    }
};

// The price with a small pencil: a tap asks for a new one. Painted, not
// made of a text and an icon widget: a grid of cards comes in one turn.
class PriceStrip final : public QAbstractButton {
public:
    static constexpr int kIcon = 14;
    static constexpr int kGap = 4;
    static constexpr QMargins kPad{0, 2, 6, 2};

    explicit PriceStrip(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("menuPrice"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(theme::font(14, 600));
        // Maximum keeps the strip from growing past its text and pencil, so a tap on the blank
        // space beside the price does not open the dialog.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // The grid rebinds cards in place: a screen reader's Press asks for
        // the price of the dish shown when it pressed.
        ui::pressesThroughClicks(this);
    }
    void setPrice(const QString& text)
    {
        if (text == m_price)
            return;
        m_price = text;
        // Marks the width as unmeasured, so sizeHint measures it again. This is the one place that
        // does so, which is enough while the font is set once, in the constructor.
        m_width = -1;
        setText(text);
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QString priceText() const { return m_price; }
    QSize sizeHint() const override
    {
        if (m_width < 0)
            m_width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_price)));
        const int h = std::max(fontMetrics().height(), kIcon);
        return {kPad.left() + m_width + kGap + kIcon + kPad.right(), kPad.top() + h + kPad.bottom()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect inner = rect().marginsRemoved(kPad);
        // The smaller of the room there is and the text's own width, so the pencil follows the
        // text directly. At width 65 the inner 59 less 18 leaves the full 41; squeezed to 45 it
        // leaves 21, and the text is elided while the pencil stays whole.
        const int textWidth = std::min(inner.width() - kGap - kIcon, sizeHint().width() - kPad.left() - kPad.right() - kGap - kIcon);
        // Both rectangles are worked out left to right and mirrored here for right-to-left
        // layouts.
        const QRect text = QStyle::visualRect(layoutDirection(), inner, QRect(inner.left(), inner.top(), std::max(0, textWidth), inner.height()));
        const QRect icon = QStyle::visualRect(layoutDirection(), inner,
                                              QRect(inner.left() + textWidth + kGap, inner.top() + (inner.height() - kIcon) / 2, kIcon, kIcon));
        p.setPen(theme::roleColor(QStringLiteral("primary")));
        p.drawText(text, int(Qt::AlignVCenter) | int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading)),
                   QFontMetrics(font()).elidedText(m_price, Qt::ElideRight, text.width()));
        icons::paint(p, QStringLiteral("edit"), theme::roleColor(QStringLiteral("textMuted")), QRectF(icon));
    }

private:
    QString m_price;
    mutable int m_width = -1;
};

// Lays its parts out by hand: a grid brings in a screenful of cards in one
// turn, and nested box layouts cost more there than the cards' own text.
class ItemCard final : public QWidget {
public:
    static constexpr int kPad = 12;
    static constexpr int kGap = 12;
    static constexpr int kThumb = 52;
    static constexpr int kLineGap = 2;
    static constexpr int kMinHeight = 84;

    explicit ItemCard(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("menuItemCard"));
        thumb = new menu_parts::Thumb(kThumb, this);
        name = new TextView({}, this);
        name->setTextFont(theme::font(15, 600));
        name->setMaxLines(2);
        description = TextView::line({}, this);
        description->setTextFont(theme::font(12.5));
        description->setRole(QStringLiteral("textMuted"));
        price = new PriceStrip(this);
        toggle = new ui::Switch(this);
        toggle->setObjectName(QStringLiteral("menuItemSwitch"));
        setMinimumHeight(kMinHeight);
    }
    bool hasHeightForWidth() const override { return true; }
    // Measures with the same function that moves the parts, so the height promised to the grid and
    // the actual placing cannot drift apart.
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    // The width at which the texts have no room left: 24 + 52 + 24 = 100 plus the switch.
    QSize minimumSizeHint() const override { return {2 * kPad + kThumb + 2 * kGap + toggle->sizeHint().width(), kMinHeight}; }

    // Puts an item on a new card or on one that showed another. Each field that depends on the
    // item has to be set on every call, or the former item's value would stay on the card.
    void bind(const MenuItem& item, const QString& priceText, bool categoryOff, const format::Context& fc)
    {
        // Kind and id are what the tap handlers use to find the item again, so they must change
        // together with the texts.
        kind = item.kind;
        id = item.id;
        thumb->bind(item.image.value_or(QString()), item.kind == QLatin1String("drink"));
        name->setText(item.name);
        description->setText(item.description);
        // Hiding the empty description, not just clearing it, is what makes place leave out its
        // line and gap.
        description->setVisible(!item.description.isEmpty());
        price->setPrice(priceText);
        toggle->setOn(item.on);
        toggle->setTip(fc.t(item.on ? QStringLiteral("available") : QStringLiteral("unavailable")), item.name);
        // A category that is off dims its items too, while each item's switch keeps showing the
        // item's own setting.
        dimmed = !item.on || categoryOff;
        // Made for the first dimmed item a card shows: most never are.
        if (dimmed && !veil) {
            veil = new Veil(this);
            // A veil made now has missed the card's earlier resize events, so it takes the current
            // size here; resizeEvent keeps it in step afterwards.
            veil->setGeometry(rect());
        }
        if (veil) {
            veil->setVisible(dimmed);
            // The veil has to lie above its siblings to dim them.
            veil->raise();
        }
        // Rebound in place: another name may take another line. A card not
        // on show yet is placed when it gets its size.
        updateGeometry();
        if (isVisible())
            place(width(), true);
    }

    QString kind;
    qint64 id = 0;
    bool dimmed = false;
    menu_parts::Thumb* thumb;
    TextView* name;
    TextView* description;
    PriceStrip* price;
    ui::Switch* toggle;
    Veil* veil = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        place(width(), true);
        if (veil)
            veil->setGeometry(rect());
    }
    // Show is handled as well because bind does not place a hidden card, and showing it at an
    // unchanged size would bring no resize event to catch up.
    bool event(QEvent* e) override
    {
        // A part that changes its size (a name on two lines, a description
        // shown) asks its parent to lay it out again.
        if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show)
            place(width(), true);
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        // A copy of the shape drawn once per size: a grid of cards is painted at once.
        ui::paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, cc.cardBg, cc.hairline);
    }

private:
    // The thumb at the top of the leading edge, the switch centred at the
    // trailing one, the texts between them from the top; the card's height
    // for a width, its parts moved there when asked.
    int place(int width, bool move) const
    {
        const QSize switchSize = toggle->sizeHint();
        const int textX = kPad + kThumb + kGap;
        // Clamped at zero for cards narrower than their fixed parts. With a switch 40 wide, a card
        // of 320 gives the texts 320 - 76 - 12 - 40 - 12 = 180.
        const int textWidth = std::max(0, width - textX - kGap - switchSize.width() - kPad);
        const int nameHeight = name->heightForWidth(textWidth);
        // isHidden tells whether the description itself was hidden. isVisible would be false for
        // every part of a card not yet on show, and the height measured then would lack the line.
        const bool described = !description->isHidden();
        const int descriptionHeight = described ? description->sizeHint().height() : 0;
        const QSize priceSize = price->sizeHint();
        const int texts = nameHeight + kLineGap + (described ? descriptionHeight + kLineGap : 0) + priceSize.height();
        // The tallest of the three columns decides, down to the minimum. Texts of 43 beside the
        // thumb of 52 give 24 + 52 = 76, raised to 84; a two-line name of 40, a description of 17
        // and a price of 21 make 82 with the gaps, so 106.
        const int height = std::max(kMinHeight, 2 * kPad + std::max({kThumb, texts, switchSize.height()}));
        if (move) {
            // Uses the card's real height, not the one computed above, so the switch stays centred
            // when the card is given more than it needs.
            const QRect box(0, 0, width, this->height());
            const auto put = [&](QWidget* w, const QRect& r) { w->setGeometry(QStyle::visualRect(layoutDirection(), box, r)); };
            put(thumb, QRect(kPad, kPad, kThumb, kThumb));
            int y = kPad;
            put(name, QRect(textX, y, textWidth, nameHeight));
            y += nameHeight + kLineGap;
            if (described) {
                put(description, QRect(textX, y, textWidth, descriptionHeight));
                y += descriptionHeight + kLineGap;
            }
            // A long price is cut to the text column, which keeps it from reaching under the
            // switch; the strip then elides it.
            put(price, QRect(textX, y, std::min(priceSize.width(), textWidth), priceSize.height()));
            put(toggle, QRect(width - kPad - switchSize.width(), (box.height() - switchSize.height()) / 2, switchSize.width(),
                              switchSize.height()));
        }
        return height;
    }
};

// A category's name over its dishes, with its switch for those who may.
class CategoryHeader final : public QWidget {
public:
    explicit CategoryHeader(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("menuCategoryHeader"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 10, 4, 2);
        row->setSpacing(8);
        title = TextView::line({}, this);
        title->setTextFont(theme::font(12.5, 700));
        row->addWidget(title);
        toggle = new ui::Switch(this);
        toggle->setObjectName(QStringLiteral("menuCategorySwitch"));
        row->addWidget(toggle);
        // The stretch takes the spare width, keeping the switch right beside the title.
        row->addStretch(1);
    }
    TextView* title;
    ui::Switch* toggle;
    qint64 categoryId = 0;
};

} // namespace

// The order matters: the search row fills m_search, which wire connects and redraw labels. The
// load starts last, when its change signals already have a listener and the skeleton is up.
MenuScreen::MenuScreen(AppState& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_state(new MenuScreenState(app, this)), m_frame(this, QStringLiteral("menuScreen"))
{
    m_frame.header()->setBottom(menu_parts::searchRow(QStringLiteral("menuSearch"), &m_search));
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("menu load"));
}

void MenuScreen::wire()
{
    connect(m_state, &MenuScreenState::changed, this, &MenuScreen::redraw);
    common::snackFailures(this, m_state);
    // The state is the context object, so the connection ends with it.
    connect(m_search, &QLineEdit::textChanged, m_state, [this](const QString& text) { m_state->setSearch(text); });
    // The role is known once the user's record is in.
    connect(&m_app, &AppState::changed, this, &MenuScreen::renderHeader);
}

// Runs on its own when only the app's state changed, which leaves the body and its scroll position
// alone. It may be called any number of times: texts and tabs are set anew, the editor button only
// when the right to it changes.
void MenuScreen::renderHeader()
{
    const format::Context fc = format::contextOf(this);
    const MenuScreenState& s = *m_state;
    m_frame.setTitle(fc.t(QStringLiteral("nav_menu")));
    m_search->setPlaceholderText(fc.t(QStringLiteral("search_menu")));
    m_search->setAccessibleName(fc.t(QStringLiteral("search_menu")));
    const bool editor = s.showEditorButton();
    // True when the button's presence differs from what the state wants, so a button already there
    // is kept across redraws.
    if (editor != (m_editorButton != nullptr)) {
        if (editor) {
            m_editorButton = new FilterBox(false, QStringLiteral("edit"));
            m_editorButton->setObjectName(QStringLiteral("menuEditorButton"));
            connect(m_editorButton, &QAbstractButton::clicked, this,
                    [this] { async::spawn(openEditor(), QStringLiteral("menu editor")); });
            m_frame.header()->setActions({m_editorButton});
        } else {
            // Cleared so that the block below does not touch a button that has just been
            // withdrawn.
            m_editorButton = nullptr;
            m_frame.header()->setActions({});
        }
    }
    if (m_editorButton) {
        m_editorButton->setToolTip(fc.t(QStringLiteral("menu_editor")));
        m_editorButton->setAccessibleName(fc.t(QStringLiteral("menu_editor")));
    }
    QList<TabChipData> tabs;
    if (s.showChips()) {
        TabChipData dishes;
        dishes.label = fc.t(QStringLiteral("dishes"));
        dishes.selected = !s.drinks();
        dishes.count = s.dishesOn();
        // The tap only changes the state; the selected tab moves when the header is next rendered
        // from it.
        dishes.onTap = [this] { m_state->setDrinks(false); };
        TabChipData drinks;
        drinks.label = fc.t(QStringLiteral("drinks"));
        drinks.selected = s.drinks();
        drinks.count = s.drinksOn();
        drinks.onTap = [this] { m_state->setDrinks(true); };
        tabs = {dishes, drinks};
    }
    m_frame.header()->setTabs(tabs);
}

// The one way from state to screen. A grid survives from one listed redraw to the next, while the
// other bodies are made anew each time.
void MenuScreen::redraw()
{
    renderHeader();
    const format::Context fc = format::contextOf(this);
    const MenuScreenState& s = *m_state;
    // renderList and the grid's callbacks read the menu's currency without a check, so they depend
    // on this condition.
    const bool listed = s.menu() && !s.sections().isEmpty();
    if (listed) {
        renderList();
    } else {
        delete m_frame.takeBody();
        // The deleted body may have been the grid; without this renderList would go on using a
        // dead pointer.
        m_grid = nullptr;
        auto reload = [this]() -> QCoro::Task<> { co_await m_state->load(); };
        QWidget* body = nullptr;
        // No menu and no error means the load is still under way. An error counts only without a
        // menu: a failed reload leaves the list already loaded on screen.
        if (!s.menu() && !s.error()) {
            body = new ListSkeleton(8, 52);
        } else if (!s.menu()) {
            auto* failed = new EmptyState(loadFailedIcon(), fc.t(QStringLiteral("err_network")), std::nullopt,
                                          EmptyState::retryButton(m_state, [this] {
                                              async::spawn(m_state->load(), QStringLiteral("menu load"));
                                          }));
            body = new RefreshableEmpty(reload, failed);
        } else {
            // An empty result of a search gets its own words and no hint, since the menu itself
            // may well have items.
            const bool searching = !s.search().isEmpty();
            auto* empty = new EmptyState(
                QStringLiteral("restaurant_menu"),
                fc.t(searching ? QStringLiteral("nothing_found") : QStringLiteral("menu_empty")),
                searching ? std::nullopt : std::optional<QString>(fc.t(QStringLiteral("menu_empty_hint"))));
            body = new RefreshableEmpty(reload, empty);
        }
        body->setObjectName(QStringLiteral("menuBody"));
        m_frame.setBody(body);
    }
    m_frame.applyPageColor();
}

// Called by the grid with an index into the current sections, for those that have a header.
QWidget* MenuScreen::buildHeader(int section)
{
    const format::Context fc = format::contextOf(this);
    const MenuScreenState::Section& sec = m_state->sections()[section];
    auto* header = new CategoryHeader();
    header->categoryId = sec.categoryId;
    const QString name = sec.name.isEmpty() ? fc.t(QStringLiteral("no_category")) : sec.name;
    header->title->setText(ui::capitals(name));
    header->title->setRole(sec.on ? QStringLiteral("textMuted") : QStringLiteral("danger"));
    // A section whose id is not above zero has no category that could be switched, so its switch
    // stays hidden whatever the user's role.
    const bool withSwitch = sec.categoryId > 0 && m_state->showCategorySwitches();
    header->toggle->setVisible(withSwitch);
    header->toggle->setOn(sec.on);
    header->toggle->setTip(fc.t(sec.on ? QStringLiteral("category_on") : QStringLiteral("category_off")), name);
    // The id is copied because sec refers into the state's list, which may have changed by the
    // time the switch is tapped.
    const qint64 id = sec.categoryId;
    // Sent in a later turn: the change redraws the list, which builds this
    // header anew.
    connect(header->toggle, &ui::Switch::asked, header, [this, id](bool on) {
        async::spawnLater(this, [this, id, on] { return m_state->toggleCategory(id, on); },
                          QStringLiteral("menu category switch"));
    });
    return header;
}

// Needs a loaded menu with at least one section, as redraw checks. It makes the grid if there is
// none, then either rebinds the cards on show or hands the grid new sections.
void MenuScreen::renderList()
{
    const MenuScreenState& s = *m_state;
    if (!m_grid) {
        delete m_frame.takeBody();
        m_grid = new CardGrid();
        m_grid->setObjectName(QStringLiteral("menuGrid"));
        m_grid->setPadding(QMargins(16, 4, 16, 16));
        m_grid->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->load(); });
        m_grid->setRebinder([this](QWidget* w, int section, int index) {
            // The cast below rests on this name, which ItemCard sets in its constructor. Any other
            // widget, such as a category header, is refused.
            if (w->objectName() != QLatin1String("menuItemCard"))
                return false;
            const MenuScreenState& st = *m_state;
            // Two steps: a section holds positions in the shown items, not the items. If a
            // section's items are 4 and 7, index 1 leads to shownItems()[7].
            const MenuItem& item = st.shownItems()[st.sections()[section].items[index]];
            static_cast<ItemCard*>(w)->bind(item, format::money(item.price, st.menu()->currency),
                                            st.categoryDims(item), format::contextOf(this));
            return true;
        });
        m_frame.setBody(m_grid);
        // Shown now, not in a later turn as the layout would: showing a
        // child of a visible widget lays it out first, so the rows below are
        // made once, for the grid's real width and columns.
        m_grid->show();
        // A new grid has no sections yet. With the former shape kept, a list coming back unchanged
        // after an empty search would match it, and the grid would stay blank.
        m_shape.clear();
    }
    // The same shape (a switch, a price): rebound in place, where the user is.
    QList<std::tuple<bool, qint64, int>> shape;
    // Header flag, category and item count, per section. A new price leaves {true, 3, 5} as it is,
    // so cards are rebound; one more dish makes it {true, 3, 6}, and the sections are set again.
    for (const MenuScreenState::Section& sec : s.sections())
        shape.append({sec.header, sec.categoryId, int(sec.items.size())});
    // The tab is compared too, since dishes and drinks can happen to have the same shape.
    if (shape == m_shape && m_shapeDrinks == s.drinks()) {
        m_grid->list()->rebuildVisible();
        return;
    }
    m_shape = shape;
    m_shapeDrinks = s.drinks();
    std::vector<CardSection> sections;
    for (int i = 0; i < s.sections().size(); ++i) {
        CardSection cs;
        if (s.sections()[i].header)
            cs.header = [this, i] { return buildHeader(i); };
        cs.count = int(s.sections()[i].items.size());
        sections.push_back(std::move(cs));
    }
    // Makes a card when the grid asks for one, from the state as it is then. The positions still
    // fit because any change of shape sets new sections.
    m_grid->setSections(std::move(sections), [this](int section, int index) -> QWidget* {
        const MenuScreenState& st = *m_state;
        const MenuItem& item = st.shownItems()[st.sections()[section].items[index]];
        auto* card = new ItemCard();
        card->bind(item, format::money(item.price, st.menu()->currency), st.categoryDims(item),
                   format::contextOf(this));
        // The card reads its item when tapped: it may show another later.
        // Sent in a later turn: the change redraws the list while the switch
        // is still in its click, and a rebind before then puts another dish
        // on this card.
        connect(card->toggle, &ui::Switch::asked, card, [this, card](bool on) {
            const MenuItem* it = findShown(card->kind, card->id);
            // The item may have left the list since, through a search or a reload; the tap is then
            // dropped.
            if (!it)
                return;
            // The item is copied into the lambda because the pointer leads into the state's list,
            // which may be replaced before the later turn comes.
            async::spawnLater(this, [this, item = *it, on] { return m_state->toggle(item, on); },
                              QStringLiteral("menu switch"));
        });
        connect(card->price, &QAbstractButton::clicked, this, [this, card] {
            if (const MenuItem* it = findShown(card->kind, card->id))
                async::spawn(editPrice(*it), QStringLiteral("menu price"));
        });
        return card;
    });
}

// Matches the kind as well as the id, so a dish and a drink with the same number stay apart. Gives
// null when the item is not shown. The pointer is good only until the state changes, so callers
// copy the item at once.
const MenuItem* MenuScreen::findShown(const QString& kind, qint64 id) const
{
    for (const MenuItem& item : m_state->shownItems())
        if (item.kind == kind && item.id == id)
            return &item;
    return nullptr;
}

// Takes the item by value, as the list it came from may be replaced while the dialog is open.
QCoro::Task<> MenuScreen::editPrice(MenuItem item)
{
    // The screen can be destroyed during the wait for the dialog; this is checked before any
    // member is used again.
    QPointer<MenuScreen> self(this);
    const format::Context fc = format::contextOf(this);
    menu_parts::AskOptions ask;
    ask.title = item.name;
    ask.label = fc.t(QStringLiteral("price"));
    ask.initial = forms::priceText(item.price);
    ask.suffix = m_state->menu() ? m_state->menu()->currency : QString();
    ask.numeric = true;
    const std::optional<QString> text = co_await menu_parts::askText(this, std::move(ask));
    if (!self || !text)
        co_return;
    const std::optional<double> price = MenuScreenState::parsePriceInput(*text);
    // Nothing is sent for text that is no number, for a negative price or for the price it already
    // has. Zero is accepted.
    if (!price || *price < 0 || *price == item.price)
        co_return;
    co_await m_state->setPrice(std::move(item), *price);
}

QCoro::Task<> MenuScreen::openEditor()
{
    QPointer<MenuScreen> self(this);
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    auto* editor = new MenuEditorScreen(m_app, m_state->editorOnDrinks(), nav);
    co_await nav->push(editor);
    // Reloads because the editor may have changed what is listed here, unless the screen went away
    // during the wait.
    if (self)
        co_await m_state->load();
}
