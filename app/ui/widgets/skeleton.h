#pragma once
// Loading placeholders: shapes painted white (SkeletonBox, ListSkeleton) that
// a Shimmer colours with a sweeping band, so the shape of what is coming
// shows while it loads.
#include <QGraphicsEffect>
#include <QWidget>

#include <vector>

class QVariantAnimation;

// Paints its source through a moving gradient; only painted pixels take it.
class ShimmerEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ShimmerEffect(QObject* parent = nullptr);
    // 0..1 through one sweep.
    void setPhase(double v);
    double phase() const { return m_phase; }

protected:
    void draw(QPainter* painter) override;

private:
    double m_phase = 0;
};

// A wrapper that shimmers its child for as long as it exists (1300 ms a
// sweep); the animation runs only while it is shown.
class Shimmer final : public QWidget {
    Q_OBJECT
public:
    explicit Shimmer(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }
    bool isRunning() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_child;
    ShimmerEffect* m_effect;
    QVariantAnimation* m_anim;
};

class SkeletonBox final : public QWidget {
    Q_OBJECT
public:
    SkeletonBox(int width, int height, double radius = 6, bool circle = false, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_w, m_h}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_w;
    int m_h;
    double m_radius;
    bool m_circle;
};

// Rows of a list while it loads: an avatar circle and two lines of bars of
// widths drawn from a generator with a fixed seed, so it looks the same each time.
// It shimmers as Shimmer does, but paints its shapes with the moving band
// itself: a whole screen of skeleton drawn through an effect is rendered to a
// picture, converted and copied at every frame, which made a screen's first
// frame several times dearer than the list that replaces it.
class ListSkeleton final : public QWidget {
    Q_OBJECT
public:
    explicit ListSkeleton(int rows = 8, int avatarSize = 44, QWidget* parent = nullptr);

    struct Row {
        int firstBar;  // 90 + a
        int secondBar; // 140 + b
    };
    const std::vector<Row>& rows() const { return m_rows; }
    int rowHeight() const { return m_avatar + 20; }
    bool isShimmering() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Shapes;
    int m_avatar;
    std::vector<Row> m_rows;
    Shapes* m_shapes;
    QVariantAnimation* m_anim;
};
