#pragma once
// A strip that slides open and closed: open, it shows its content at the
// content's own height for the width it is given; closed, it takes no height
// and is hidden (so nothing in it takes the focus). Opening, closing and a
// change of the content's height animate over 200 ms (at once when the
// kit's animations are off).
#include <QWidget>

class QVariantAnimation;

namespace ui {

class AnimatedHeight : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 200;

    explicit AnimatedHeight(QWidget* parent = nullptr);

    // The strip takes the content over; a content set before replaces it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    // The height the strip is heading for: the content's when open, else 0.
    int targetHeight() const;
    // The height it has now (between two heights while it animates).
    int currentHeight() const { return m_height; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int contentHeight() const;
    void retarget();
    void setHeight(int height);

    QWidget* m_content = nullptr;
    bool m_open = false;
    int m_height = 0;
    int m_target = 0;
    QVariantAnimation* m_anim;
};

} // namespace ui
