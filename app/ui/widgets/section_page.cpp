/*
 * Builds the frame of a section screen: a bar with a back button and actions above a stack that
 * shows a spinner, a failure view or the content, and optionally a button floating over them.
 * Loading, failure and list changes end in updateState(), which picks the view to show. The
 * content is a scrolled column of blocks or a lazy list in its place; both get the same refresh
 * callback, width limit and margins. buildEditFrame() assembles a related frame for forms, without
 * those states, and returns its parts to the caller.
 */
#include "ui/widgets/section_page.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/text_view.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/reading_order.h"
#include "ui/widgets/spinner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------------------

AppBar::AppBar(QString title, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_NoSystemBackground);
    // 56 px for the row and 1 for the hairline that paintEvent() draws at the bottom; the layout's
    // bottom margin of 1 keeps the children off that line.
    setFixedHeight(57);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 10, 1);
    row->setSpacing(6);
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setFixedSize(40, 40);
    m_back->setIconSize(QSize(24, 24));
    m_back->hide();
    // The signal goes out first, then the nearest enclosing ui::Page is asked to go back. The walk
    // stops there, so a page nested in another does not ask the outer one too; with no page above,
    // the signal is all that happens.
    connect(m_back, &QToolButton::clicked, this, [this] {
        emit backRequested();
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* page = qobject_cast<ui::Page*>(w)) {
                page->requestBack();
                break;
            }
    });
    row->addWidget(m_back);
    m_title = TextView::line(std::move(title), this);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setFont(ThemeX::tt().titleLarge.withSize(20).font());
    row->addSpacing(8);
    row->addWidget(m_title, 1);
    m_actions = new QHBoxLayout();
    m_actions->setSpacing(4);
    row->addLayout(m_actions);
    updateBackIcon();
}

void AppBar::setTitle(const QString& title) { m_title->setText(title); }
QString AppBar::title() const { return m_title->text(); }

void AppBar::setActions(const QList<QWidget*>& actions)
{
    // The bar owns the actions it was given: replaced ones are deleted, so none of them may be
    // handed in again. deleteLater() lets an action replace the row from its own click handler,
    // while the layout item, which takeAt() gives away, can go at once.
    while (QLayoutItem* item = m_actions->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (QWidget* a : actions)
        m_actions->addWidget(a);
}

void AppBar::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
    if (auto* row = qobject_cast<QHBoxLayout*>(layout()))
        row->setContentsMargins(visible ? 8 : 8, 0, 10, 1);
}

// Relative to the bar, so the answer is right even while the bar itself is not on screen;
// isVisible() would be false then.
bool AppBar::isBackVisible() const { return m_back->isVisibleTo(this); }

void AppBar::updateBackIcon()
{
    m_back->setIcon(icons::icon(icons::forDirection(QStringLiteral("arrow_back"), layoutDirection()),
                                ThemeX::cc().textStrong, 24));
    const QString back = L10n::of(this).t(QStringLiteral("back"));
    m_back->setToolTip(back);
    m_back->setAccessibleName(back);
}

void AppBar::changeEvent(QEvent* event)
{
    // The arrow follows the layout direction and its colour the theme, so the icon is made again
    // here, together with the translated text.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ParentChange)
        updateBackIcon();
    QWidget::changeEvent(event);
}

void AppBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ChatColors& cc = ThemeX::cc();
    p.fillRect(rect(), cc.headerBg);
    p.fillRect(QRect(0, height() - 1, width(), 1), cc.hairline);
}

// ---------------------------------------------------------------------------

FloatingButton::FloatingButton(QString icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon))
{
    setObjectName(QStringLiteral("floatingButton"));
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFont(theme::font(15, 600));
}

// Around the text: 22 for the glyph, 10 between glyph and label, 20 of padding at each end and 6
// of margin on each side. A label 80 px wide gives 164 x 68.
QSize FloatingButton::sizeHint() const
{
    // 6 px around the body for its shadow.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 22 + 10 + 40 + 12, 56 + 12};
}

void FloatingButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::ColorScheme& cs = ThemeX::cs();
    // The insets add up to 12 each way, matching sizeHint(), so a button of 164 x 68 has a body of
    // 152 x 56. More is left below than above because the shadow falls downwards.
    const QRectF body = QRectF(rect()).adjusted(6, 4, -6, -8);
    // Four faint layers from the largest to the smallest; where they overlap they darken towards
    // the body. The largest reaches 2 px past the sides and 5 px below, within the 6 and 8 px left
    // free.
    for (int i = 4; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(body.adjusted(-i * 0.5, -i * 0.25 + 2, i * 0.5, i * 0.75 + 2), 16 + i, 16 + i);
    }
    QColor fill = cs.primary;
    // Pressed is tested first because a button held down by the mouse is hovered as well and would
    // otherwise get the lighter shade.
    if (isDown())
        fill = fill.darker(118);
    else if (underMouse() || hasFocus())
        fill = fill.darker(108);
    p.setBrush(fill);
    p.drawRoundedRect(body, 16, 16);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Mirrored by hand for right-to-left. With the 152 px body starting at 6, the glyph spans 26
    // to 48 and the label 58 to 138, exactly the 80 px that sizeHint() measured; changing a
    // padding means changing both places.
    const QRectF glyph(rtl ? body.right() - 20 - 22 : body.left() + 20, body.center().y() - 11, 22, 22);
    icons::paint(p, m_icon, cs.onPrimary, glyph);
    p.setPen(cs.onPrimary);
    p.setFont(font());
    const QRectF label = rtl ? QRectF(body.left() + 20, body.top(), glyph.left() - 10 - body.left() - 20, body.height())
                             : QRectF(glyph.right() + 10, body.top(), body.right() - 20 - glyph.right() - 10, body.height());
    p.drawText(label, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
}

// ---------------------------------------------------------------------------

// The blocks' column: at most the content width, centred in the content. The
// scroll area asks the content its height at the viewport's width; the column
// asks its blocks at the width they get, so a block that wraps (a flow of
// chips, a long text) has the height of all its lines there. (Blocks centred
// each by its alignment were asked at the whole width, got the height of
// fewer lines, and the next block covered the rest.)
class SectionPage::Column final : public QLayout {
public:
    Column(QLayout* blocks, int maxWidth) : m_blocks(blocks), m_maxWidth(maxWidth)
    {
        setContentsMargins(0, 0, 0, 0);
        // Makes the blocks' layout a child of this one, so widgets added to it later find the
        // content widget through the chain of layouts.
        addChildLayout(blocks);
    }
    void setMaxWidth(int width)
    {
        if (width == m_maxWidth)
            return;
        m_maxWidth = width;
        // Layouts above may have cached heights for the old width, so they have to ask again.
        invalidate();
    }

    // The single item is the layout given to the constructor; nothing else can be added.
    void addItem(QLayoutItem*) override {}
    int count() const override { return m_blocks ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? m_blocks : nullptr; }
    // Taking the item leaves the column empty, which is why the other methods test m_blocks first.
    QLayoutItem* takeAt(int index) override { return index == 0 ? std::exchange(m_blocks, nullptr) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return m_blocks && m_blocks->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        // Has to use the same columnWidth() as setGeometry(), or the height would be computed for
        // a width the blocks never get.
        return m_blocks ? m_blocks->heightForWidth(columnWidth(width)) : 0;
    }
    QSize sizeHint() const override
    {
        const QSize hint = m_blocks ? m_blocks->sizeHint() : QSize();
        return {std::min(hint.width(), m_maxWidth), hint.height()};
    }
    // As narrow as the viewport, whatever width the blocks would like.
    QSize minimumSize() const override { return {0, m_blocks ? m_blocks->minimumSize().height() : 0}; }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_blocks)
            return;
        const int width = columnWidth(rect.width());
        // With a limit of 600, a rect at x 12 and 876 wide puts the blocks at 12 + 138 = 150, 600
        // wide. A rect narrower than the limit is filled from edge to edge.
        m_blocks->setGeometry(QRect(rect.x() + (rect.width() - width) / 2, rect.y(), width, rect.height()));
    }

private:
    int columnWidth(int width) const { return std::max(0, std::min(width, m_maxWidth)); }

    QLayout* m_blocks;
    int m_maxWidth;
};

SectionPage::SectionPage(QString title, int contentWidth, QWidget* parent)
    : QWidget(parent), m_contentWidth(contentWidth)
{
    setObjectName(QStringLiteral("sectionPage"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window); // the page background of the palette
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new AppBar(std::move(title), this);
    column->addWidget(m_appBar);

    auto* bodyHost = new QWidget(this);
    m_body = new QStackedLayout(bodyHost);
    column->addWidget(bodyHost, 1);

    m_loadingView = new QWidget();
    auto* lv = new QVBoxLayout(m_loadingView);
    m_spinner = new Spinner(32, 2.0, m_loadingView);
    lv->addStretch(1);
    lv->addWidget(m_spinner, 0, Qt::AlignHCenter);
    lv->addStretch(1);
    m_body->addWidget(m_loadingView);

    m_failureHost = new QWidget();
    auto* fl = new QVBoxLayout(m_failureHost);
    fl->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(m_failureHost);

    m_scroll = new QScrollArea();
    m_scroll->setObjectName(QStringLiteral("sectionScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new QWidget();
    m_content->setObjectName(QStringLiteral("sectionContent"));
    auto* outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(12, 12, 12, 32);
    outer->setSpacing(0);
    m_blocks = new QVBoxLayout();
    m_blocks->setSpacing(0);
    m_column = new Column(m_blocks, m_contentWidth);
    outer->addLayout(m_column);
    // Takes the spare height, so a few short blocks stay at the top instead of spreading out.
    outer->addStretch(1);
    m_scroll->setWidget(m_content);
    // The stack holds this wrapper and not the scroll area itself, so updateState() must switch to
    // m_refresh.
    m_refresh = new ui::RefreshArea(m_scroll);
    m_body->addWidget(m_refresh);
    // Comes last because it switches between the views built above.
    updateState();
}

void SectionPage::setTitle(const QString& title) { m_appBar->setTitle(title); }

void SectionPage::setLoading(bool loading)
{
    m_loading = loading;
    updateState();
}

void SectionPage::setFailure(std::exception_ptr failure)
{
    m_failure = failure;
    updateState();
}

void SectionPage::setFailureDetail(bool shown)
{
    m_failureDetail = shown;
    updateState();
}

// Returns true when the caller may fill in the content: neither loading nor failed. Comparing the
// pointers asks whether they hold the same exception object, so two failures with equal texts
// still count as different.
bool SectionPage::showLoad(bool loading, std::exception_ptr failure)
{
    setLoading(loading);
    if (failure != m_failure)
        setFailure(failure);
    return !loading && !failure;
}

// The screen must not have a layout yet, since a widget takes only one. The page becomes the
// screen's child.
SectionPage* SectionPage::fill(QWidget* screen, QString title, int contentWidth)
{
    auto* col = new QVBoxLayout(screen);
    col->setContentsMargins(0, 0, 0, 0);
    auto* page = new SectionPage(std::move(title), contentWidth, screen);
    col->addWidget(page);
    return page;
}

void SectionPage::setOnRefresh(ui::RefreshArea::Callback refresh)
{
    // Kept as well as passed on: setList() gives it to list areas made later, and the retry button
    // calls it.
    m_onRefresh = refresh;
    if (m_listArea)
        m_listArea->setOnRefresh(refresh);
    m_refresh->setOnRefresh(std::move(refresh));
}

void SectionPage::setList(ui::LazyList* list)
{
    // The old area leaves the stack at once and is deleted later. A null list leaves m_listArea
    // null, which brings the column of blocks back.
    if (m_listArea) {
        m_body->removeWidget(m_listArea);
        m_listArea->deleteLater();
    }
    m_list = list;
    m_listArea = nullptr;
    if (list) {
        m_listArea = new ui::RefreshArea(list);
        m_listArea->setOnRefresh(m_onRefresh);
        m_body->addWidget(m_listArea);
    }
    // A new list has not yet been given the page's margins and width limit.
    updateBlockWidth();
    updateState();
}

// A FloatingButton is 68 px high and sits 16 px above the page's edge, so it reaches up 84 px; 96
// leaves 12 px between it and the last block.
int SectionPage::bottomSpace() const { return m_fab ? 96 : 32; }

SectionPage::State SectionPage::state() const
{
    // Loading wins over a stored failure, so a reload after an error shows the spinner even before
    // the old failure is cleared.
    if (m_loading)
        return State::Loading;
    if (m_failure)
        return State::Failed;
    return State::Content;
}

void SectionPage::updateState()
{
    switch (state()) {
    case State::Loading:
        m_body->setCurrentWidget(m_loadingView);
        break;
    case State::Failed: {
        // Built anew on each pass through this state, since the failure, or whether its detail
        // shows, may have changed.
        delete m_failureView;
        // The button's handler may outlive the page, so it holds a guarded pointer. It reads
        // m_onRefresh when pressed, so a callback set later is the one that runs; with none set,
        // nothing happens.
        QPointer<SectionPage> self(this);
        QPushButton* retry = EmptyState::retryButton(this, [self] {
            if (self && self->m_onRefresh)
                async::spawn(self->m_onRefresh(), QStringLiteral("page reload"));
        });
        const std::optional<QString> detail =
            m_failureDetail ? std::optional<QString>(common::errorText(this, m_failure)) : std::nullopt;
        m_failureView =
            new EmptyState(loadFailedIcon(), L10n::of(this).t(QStringLiteral("load_failed")), detail, retry, m_failureHost);
        m_failureHost->layout()->addWidget(m_failureView);
        m_body->setCurrentWidget(m_failureHost);
        break;
    }
    case State::Content:
        m_body->setCurrentWidget(m_listArea ? static_cast<QWidget*>(m_listArea) : m_refresh);
        break;
    }
}

void SectionPage::setChildren(const QList<QWidget*>& children)
{
    // Blocks found in both lists survive with their state: going from A, B to B, C deletes A,
    // keeps B and adds C. Entries whose widget was deleted elsewhere read as null and are skipped.
    for (const auto& old : m_children)
        if (old && !children.contains(old.data()))
            old->deleteLater();
    m_children.clear();
    // Deletes the layout's items, not the widgets; kept blocks are laid out again in the new order
    // below.
    while (QLayoutItem* item = m_blocks->takeAt(0))
        delete item;
    for (QWidget* c : children)
        addChild(c);
    // A block kept from before stays where it was among the content's
    // children, which is where a screen reader reads it: behind the blocks
    // that now come after it, ahead of new ones that now come before it.
    const QList<QWidget*> blocks = this->children();
    ui::keepReadingOrder(std::span<QWidget* const>(blocks.data(), std::size_t(blocks.size())));
}

void SectionPage::addChild(QWidget* child)
{
    m_children.append(child);
    child->setParent(m_content);
    m_blocks->addWidget(child);
    // Giving a widget a new parent hides it, so it has to be shown explicitly.
    child->show();
}

QList<QWidget*> SectionPage::children() const
{
    QList<QWidget*> out;
    for (const auto& c : m_children)
        if (c)
            out.append(c);
    return out;
}

void SectionPage::setActions(const QList<QWidget*>& actions) { m_appBar->setActions(actions); }

void SectionPage::setFloatingButton(QWidget* button)
{
    if (m_fab)
        m_fab->deleteLater();
    // Stored before the margins are set, because bottomSpace() depends on whether there is a
    // button.
    m_fab = button;
    if (button) {
        // A child of the page and not of the scrolled content, so it stays in place while the
        // blocks move beneath it.
        button->setParent(this);
        button->show();
        button->raise();
    }
    // Room below the last block so it can be scrolled clear of the button.
    m_content->layout()->setContentsMargins(12, 12, 12, bottomSpace());
    updateBlockWidth();
    placeFab();
}

void SectionPage::setContentWidth(int width)
{
    m_contentWidth = width;
    updateBlockWidth();
}

int SectionPage::blockWidth() const
{
    // 24 is the content's left and right margins of 12. With a limit of 640, a viewport of 400
    // gives 376 and one of 1000 gives 640; the result is never negative.
    const int available = m_scroll->viewport()->width() - 24;
    return std::max(0, std::min(m_contentWidth, available));
}

void SectionPage::updateBlockWidth()
{
    // The list lays out its own rows, so it gets the same margins and limit that the column of
    // blocks has.
    if (m_list) {
        m_list->setMargins(QMargins(12, 12, 12, bottomSpace()));
        m_list->setMaxContentWidth(m_contentWidth);
    }
    m_column->setMaxWidth(m_contentWidth);
}

void SectionPage::placeFab()
{
    if (!m_fab)
        return;
    // No layout manages the button, so it is placed by hand, here and after each resize. On a page
    // of 800 x 600 a button of 164 x 68 goes to 620, 516, or to x 16 when right-to-left.
    const QSize s = m_fab->sizeHint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? 16 : width() - 16 - s.width();
    m_fab->setGeometry(x, height() - 16 - s.height(), s.width(), s.height());
    m_fab->raise();
}

void SectionPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFab();
}

void SectionPage::showEvent(QShowEvent* event)
{
    // A page pushed over another one can be left: it gets a back button.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* page = qobject_cast<ui::Page*>(w)) {
            // Looked up on show because the page may be put under its parents after construction.
            // The nearest ui::Page decides, and this only turns the button on: one hidden earlier
            // reappears if that page has a navigator.
            if (page->navigator())
                m_appBar->setBackVisible(true);
            break;
        }
    QWidget::showEvent(event);
}

EditFrame buildEditFrame(QWidget* page, const QString& title, const QString& saveText, const QString& namePrefix,
                         QMargins margins, int formWidth)
{
    // The frame only points to its parts; the widgets belong to the page, which must not have a
    // layout yet. A namePrefix of "room" names them roomSave, roomSaving and roomEditScroll.
    EditFrame f;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    f.appBar = new AppBar(title, page);
    f.save = new QPushButton(saveText);
    f.save->setObjectName(namePrefix + QStringLiteral("Save"));
    // Hands the save button to the bar, so a later setActions() on that bar deletes it and leaves
    // f.save dangling.
    f.appBar->setActions({f.save});
    col->addWidget(f.appBar);
    f.progress = new QProgressBar(page);
    f.progress->setObjectName(namePrefix + QStringLiteral("Saving"));
    // An empty range makes the bar run without a percentage. It stays hidden, taking no height,
    // until the caller shows it.
    f.progress->setRange(0, 0);
    f.progress->setTextVisible(false);
    f.progress->setFixedHeight(2);
    f.progress->hide();
    col->addWidget(f.progress);

    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(namePrefix + QStringLiteral("EditScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Centred by stretches rather than by alignment: an aligned item gets
    // its size hint's width and not the height its wrapped help lines ask
    // for at its real width, which squeezed the fields into each other.
    auto* host = new QWidget();
    auto* hostCol = new QVBoxLayout(host);
    hostCol->setContentsMargins(margins);
    auto* centre = new QHBoxLayout();
    centre->setContentsMargins(0, 0, 0, 0);
    f.form = new FormColumn({}, 14);
    f.form->setMaximumWidth(formWidth);
    f.form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addStretch(1);
    // The large stretch gives the form nearly all the width until it reaches formWidth; the rest
    // is then split evenly. With a limit of 640 in 1002 px, 181 px remain on each side.
    centre->addWidget(f.form, 1000);
    centre->addStretch(1);
    hostCol->addLayout(centre);
    hostCol->addStretch(1);
    scroll->setWidget(host);
    col->addWidget(scroll, 1);
    return f;
}
