/*
 * Shows the state's reviews as a lazily built list of cards, or a spinner, an error or an empty
 * note in its place. The state drives everything: each changed signal runs redraw, which reads the
 * state afresh and either updates the list already there or swaps the whole body. Loads start from
 * the constructor, a pull to refresh, the retry button and scrolling near the end, and their
 * results come back only through that signal. Cards are built once and then bound to a review, so
 * one card can serve several reviews in turn.
 */
#include "ui/screens/rooms/reviews_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "state/rooms/reviews_screen_state.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/refresh_area.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using models::Review;

namespace {

// The next page is asked for this far before the end of the list.
constexpr int kMoreAheadPx = 300;

// The order is shared with ratingOf and with the card's m_ratings: index 1 must mean the same
// rating in all three, or a label would stand beside another rating's stars.
const char* const kRatingKeys[] = {"rv_service", "rv_atmosphere", "rv_kitchen"};

// Any index other than 0 or 1 gives the kitchen rating, so callers keep i within 0 to 2.
qint64 ratingOf(const Review& r, int i) { return i == 0 ? r.service : i == 1 ? r.atmosphere : r.kitchen; }

// A card and the 10 px below it.
class CardCell final : public QWidget {
public:
    CardCell() : card(new ReviewCard(this))
    {
        // Centred, as wide as the list allows up to the card's limit.
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 10);
        row->setSpacing(0);
        row->addStretch(1);
        // The large factor gives the card nearly all the width until its maximum stops it. In a
        // cell 1000 px wide the card stays at 680 and the two stretches share the other 320, 160
        // on each side.
        row->addWidget(card, 1000);
        row->addStretch(1);
    }
    // Owned by the cell as its child; the list's callbacks and cardAt reach the card through this
    // pointer.
    ReviewCard* card;
};

} // namespace

RatingStars::RatingStars(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

void RatingStars::setRating(qint64 rating)
{
    m_rating = rating;
    // The name uses the clamped count while m_rating keeps the raw value: a rating of 7 is
    // announced as "5/5", yet rating() still returns 7.
    setAccessibleName(QString::number(filled()) + QStringLiteral("/5"));
    update();
}

int RatingStars::filled() const { return int(std::clamp<qint64>(m_rating, 0, 5)); }

void RatingStars::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor amber = QColor::fromRgba(kColor);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int n = 1; n <= 5; ++n) {
        // Stars fill from the reading side. With a rating of 2 the filled slots are 0 and 1 from
        // left to right, but 4 and 3 from right to left, at x = 72 and 54. The step of 18 is a 16
        // px star plus a 2 px gap, as in sizeHint().
        const int slot = rtl ? 5 - n : n - 1;
        const QRectF box(slot * 18, 0, 16, 16);
        icons::paint(p, m_rating >= n ? QStringLiteral("star-fill") : QStringLiteral("star"), amber, box);
    }
}

ReviewCard::ReviewCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reviewCard"));
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    m_title = TextView::line(QString(), this);
    m_title->setTextFont(theme::font(15, 700));
    top->addWidget(m_title, 1);
    m_date = TextView::line(QString(), this);
    m_date->setRole(QStringLiteral("textMuted"));
    m_date->setTextFont(theme::font(12));
    top->addWidget(m_date, 0);
    col->addLayout(top);
    for (Rating& r : m_ratings) {
        r.row = new QWidget(this);
        auto* line = new QHBoxLayout(r.row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        r.label = TextView::line(QString(), r.row);
        r.label->setRole(QStringLiteral("textBody"));
        r.label->setTextFont(theme::font(12.5));
        // A fixed label width makes the stars of all rows start at the same place, whatever the
        // length of the translated label.
        r.label->setFixedWidth(110);
        line->addWidget(r.label);
        r.stars = new RatingStars(r.row);
        line->addWidget(r.stars);
        line->addStretch(1);
        col->addWidget(r.row);
    }
    m_gap = new QWidget(this);
    m_gap->setFixedHeight(2); // with the spacing, 8 px above the text
    col->addWidget(m_gap);
    m_text = new TextView(QString(), this);
    m_text->setTextFont(theme::font(14));
    m_text->setLineHeight(1.4);
    col->addWidget(m_text);
}

// Sets every text and every visibility both ways, because the card may still hold another review:
// a row or text hidden for the last one has to come back for this one.
void ReviewCard::bind(const Review& review)
{
    m_review = review;
    const format::Context ctx = format::contextOf(this);
    m_title->setText(format::roomOf(ctx, review.title));
    m_date->setText(format::fullDate(ctx, review.at));
    for (int i = 0; i < 3; ++i) {
        const qint64 rating = ratingOf(review, i);
        m_ratings[i].label->setText(ctx.t(QString::fromLatin1(kRatingKeys[i])));
        m_ratings[i].stars->setRating(rating);
        // A rating below 1 counts as not given, so its row is hidden instead of showing five empty
        // stars.
        m_ratings[i].row->setVisible(rating >= 1);
    }
    m_gap->setVisible(!review.text.isEmpty());
    m_text->setText(review.text);
    m_text->setVisible(!review.text.isEmpty());
}

QList<QPair<QString, RatingStars*>> ReviewCard::ratingRows() const
{
    QList<QPair<QString, RatingStars*>> out;
    // isHidden reads the row's own flag, which bind sets. isVisible would also be false while the
    // card or its window is not yet shown.
    for (int i = 0; i < 3; ++i)
        if (!m_ratings[i].row->isHidden())
            out.push_back({QString::fromLatin1(kRatingKeys[i]), m_ratings[i].stars});
    return out;
}

QString ReviewCard::titleText() const { return m_title->text(); }

TextView* ReviewCard::textView() const { return m_text->isHidden() ? nullptr : m_text; }

void ReviewCard::paintEvent(QPaintEvent*)
{
    const ChatColors& cc = ThemeX::cc();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cc.hairline, 1));
    p.setBrush(cc.cardBg);
    // The half pixel inset keeps the 1 px outline, which is centred on its path, wholly inside the
    // widget; without it the outer half would be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---------------------------------------------------------------------------

ReviewsScreen::ReviewsScreen(AppState& app, QWidget* parent)
    : ui::Page(parent), m_state(new ReviewsScreenState(app, this))
{
    setObjectName(QStringLiteral("reviewsScreen"));
    setAutoFillBackground(true);
    const format::Context ctx = format::contextOf(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_appBar = new AppBar(ctx.t(QStringLiteral("reviews")), this);
    m_appBar->setBackVisible(true);
    col->addWidget(m_appBar);
    auto* host = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(host);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(host, 1);
    // Connected before the load starts, so no change it reports is missed. The first redraw needs
    // m_bodyLayout and gives the page a body before any answer arrives.
    connect(m_state, &ReviewsScreenState::changed, this, &ReviewsScreen::redraw);
    redraw();
    async::spawn(m_state->load(), QStringLiteral("reviews load"));
}

ReviewCard* ReviewsScreen::cardAt(int index) const
{
    if (!m_list)
        return nullptr;
    // The cast also passes a null widget through as null, so a row without a built card gives
    // nullptr.
    auto* cell = dynamic_cast<CardCell*>(m_list->builtWidget(index));
    return cell ? cell->card : nullptr;
}

// Keeps one rule: m_list is set exactly while m_body is the refresh area around it, so both are
// replaced together.
void ReviewsScreen::redraw()
{
    const format::Context ctx = format::contextOf(this);
    const ReviewsScreenState& s = *m_state;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ThemeX::cc().pageBg);
    setPalette(pal);
    if (s.reviews() && !s.reviews()->isEmpty()) {
        if (!m_list) {
            delete m_body;
            m_list = new ui::LazyList();
            m_list->setObjectName(QStringLiteral("reviewsList"));
            m_list->setMargins(QMargins(16, 12, 16, 24));
            auto* area = new ui::RefreshArea(m_list);
            // Awaits the load instead of spawning it, so the task handed to the refresh area ends
            // only when the load has ended.
            area->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->load(); });
            m_list->setPaging(kMoreAheadPx);
            connect(m_list, &ui::LazyList::moreWanted, m_state,
                    [this] { async::spawn(m_state->loadMore(), QStringLiteral("reviews page")); });
            // Refills an existing cell in place. Like the builder below, it looks the reviews up
            // at each call and holds no reference to them, so it stays right after a reload
            // replaces them.
            m_list->setRebinder([this](QWidget* widget, int index) {
                auto* cell = dynamic_cast<CardCell*>(widget);
                if (!cell)
                    return false;
                cell->card->bind((*m_state->reviews())[index]);
                return true;
            });
            m_list->setEntries(int(s.reviews()->size()), [this](int index) -> QWidget* {
                auto* cell = new CardCell();
                cell->card->bind((*m_state->reviews())[index]);
                return cell;
            });
            m_body = area;
            m_bodyLayout->addWidget(m_body);
        } else {
            // The count is brought in line before the rows are rebuilt, since the callbacks index
            // the reviews unchecked: after a reload from 40 reviews to 20, an old index of 30
            // would be past the end.
            if (m_list->count() != s.reviews()->size())
                m_list->setCount(int(s.reviews()->size()));
            m_list->rebuildVisible();
        }
        m_list->setLoadingMore(s.loadingMore());
        return;
    }
    delete m_body;
    m_body = nullptr;
    m_list = nullptr;
    // Missing reviews and an empty list are different cases. Without reviews, the error decides
    // between spinner and retry; an empty list shows the hint even if an error is set. Listed
    // reviews never get here, so an error leaves them on screen.
    if (!s.reviews() && !s.error()) {
        auto* box = new QWidget();
        auto* center = new QVBoxLayout(box);
        center->addWidget(new Spinner(28), 0, Qt::AlignCenter);
        m_body = box;
    } else if (!s.reviews()) {
        m_body = new EmptyState(loadFailedIcon(), ctx.t(QStringLiteral("err_network")), std::optional<QString>(),
                                EmptyState::retryButton(m_state, [this] {
                                    async::spawn(m_state->load(), QStringLiteral("reviews load"));
                                }));
    } else {
        m_body = new EmptyState(QStringLiteral("star"), ctx.t(QStringLiteral("reviews_empty")),
                                ctx.t(QStringLiteral("reviews_empty_hint")));
    }
    m_bodyLayout->addWidget(m_body);
}
