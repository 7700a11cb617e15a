#pragma once
// The circular progress indicator of the kit: an arc in the primary colour
// turning while it is shown (a still arc when animations are off).
#include <QWidget>

class QVariantAnimation;

class Spinner final : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 28, double stroke = 2.0, QWidget* parent = nullptr);

    void setColor(QColor color); // default: the primary colour
    bool isSpinning() const;

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    double m_stroke;
    QColor m_color;
    double m_phase = 0; // 0..1 of one turn
    QVariantAnimation* m_anim;
};
