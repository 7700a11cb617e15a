#pragma once
// The ground of a banner: a colour of the theme at an opacity, over the page
// (repainted in the new colour when the brightness changes), and the padding
// of the banner's row, to which the window's top safe-area inset is added
// for the topmost element that keeps it.
#include <QString>
#include <QWidget>

class QBoxLayout;

class BannerSurface : public QWidget {
    Q_OBJECT
public:
    // role: a ChatColors field name, "primary" or "onPrimary".
    BannerSurface(QString role, double opacity, QWidget* parent = nullptr);

    void setRole(const QString& role, double opacity);
    // The padding of layout (the surface's own), in logical pixels; start
    // and end follow the reading direction.
    void setPadding(int start, int top, int end, int bottom);
    void setTopInset(int inset);
    int topInset() const { return m_inset; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPadding();

    QString m_role;
    double m_opacity;
    int m_start = 16;
    int m_top = 8;
    int m_end = 8;
    int m_bottom = 8;
    int m_inset = 0;
};
