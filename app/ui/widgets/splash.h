#pragma once
// The page shown while the session is booting: the logo in the middle,
// growing into place once when first shown.
#include <QImage>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

class Splash final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLogoSize = 84;
    static constexpr int kCornerRadius = 20;
    static constexpr int kGrowMs = 600;
    static constexpr double kStartScale = 0.85;

    explicit Splash(QString logoPath, QWidget* parent = nullptr);

    double scale() const { return m_scale; }
    // The logo's rectangle for the current scale, centred in the page.
    QRectF logoRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    const QImage& logoForScreen(qreal pixelRatio);

    QImage m_logo;
    // The logo at its full size on the screen last painted on.
    QImage m_shown;
    qreal m_shownRatio = 0;
    double m_scale = kStartScale;
    bool m_started = false;
    QPointer<QVariantAnimation> m_grow;
};
