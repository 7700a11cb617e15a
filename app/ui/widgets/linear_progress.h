#pragma once
// The thin bar under an app bar or a form that says "working": a segment in
// the primary colour running along a faint track, 2 px high. It keeps its
// room when hidden, so the page below does not jump when it comes and goes.
#include <QWidget>

class QVariantAnimation;

class LinearProgress final : public QWidget {
    Q_OBJECT
public:
    explicit LinearProgress(QWidget* parent = nullptr);

    // Shown and running, or an empty strip of the same height.
    void setActive(bool active);
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    bool m_active = false;
    double m_phase = 0; // 0..1 of one run
    QVariantAnimation* m_anim;
};
