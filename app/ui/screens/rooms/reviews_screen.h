#pragma once
// The reviews page: the view of ReviewsScreenState (app/state). The guests'
// reviews as cards, each with its room, date, ratings as rows of stars and
// the guest's text, loaded page by page while the user scrolls.
#include "models/work.h"
#include "ui/widgets/navigator.h"

#include <QColor>
#include <QWidget>

class AppBar;
class AppState;
class QVBoxLayout;
class ReviewsScreenState;
class TextView;
namespace ui {
class LazyList;
}

// Five stars, the first `rating` filled, in amber.
class RatingStars final : public QWidget {
    Q_OBJECT
public:
    // The stars' amber, which a review's score shares.
    static constexpr QRgb kColor = 0xFFF59E0B;

    explicit RatingStars(QWidget* parent = nullptr);
    void setRating(qint64 rating);
    qint64 rating() const { return m_rating; }
    // How many of the five are drawn filled.
    int filled() const;
    QSize sizeHint() const override { return {5 * 16 + 4 * 2, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_rating = 0;
};

class ReviewCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 680;

    explicit ReviewCard(QWidget* parent = nullptr);
    void bind(const models::Review& review);
    const models::Review& review() const { return m_review; }

    // The rating rows on show, by label key ("rv_service", ...), with their stars.
    QList<QPair<QString, RatingStars*>> ratingRows() const;
    QString titleText() const;
    // The text's view, nullptr when the review has no text.
    TextView* textView() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    models::Review m_review;
    TextView* m_title;
    TextView* m_date;
    struct Rating {
        QWidget* row;
        TextView* label;
        RatingStars* stars;
    };
    Rating m_ratings[3];
    QWidget* m_gap;
    TextView* m_text;
};

class ReviewsScreen final : public ui::Page {
    Q_OBJECT
public:
    explicit ReviewsScreen(AppState& app, QWidget* parent = nullptr);

    ReviewsScreenState* state() const { return m_state; }
    AppBar* appBar() const { return m_appBar; }
    // The list while reviews are listed, else nullptr.
    ui::LazyList* list() const { return m_list; }
    QWidget* body() const { return m_body; }
    ReviewCard* cardAt(int index) const;

private:
    void redraw();

    ReviewsScreenState* m_state;
    AppBar* m_appBar;
    QVBoxLayout* m_bodyLayout;
    QWidget* m_body = nullptr;
    ui::LazyList* m_list = nullptr;
};
