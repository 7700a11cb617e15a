#pragma once
// Dialogs and bottom sheets drawn inside the window, over a scrim, instead
// of as separate windows with a nested event loop: opening one returns at
// once, and its answer arrives through a Completion, so a late server answer
// can never delete a page underneath a running dialog.
//
// While one is open, what lies beneath it (the window's pages, the frames
// opened before it) is covered: nothing there acts from any door. The
// frame's veil takes the pointer; the keys go to the frame on top, which
// holds the focus and keeps Tab inside, and a key or shortcut meant for a
// covered control goes nowhere; the faces of faces.h offer a screen reader
// no action there and read it as unavailable. What is covered keeps its
// look, darkened by the veil alone, and opening or closing a frame costs
// the same whatever lies beneath. A frame that is closing acts no more
// either. When a frame closes, the focus goes back to what opened it. A
// frame closes with the page that opened it.
#include "ui/widgets/completion.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QVariantAnimation;
class QScrollArea;
class QVBoxLayout;

namespace ui {

// Widgets that float over a window's pages (dialogs, sheets, snack bars)
// carry this property, so that they keep their order among themselves.
inline constexpr const char* kOverlayProperty = "_tavio_overlay";

class ModalFrame final : public QWidget {
    Q_OBJECT
public:
    enum class Kind {
        Dialog,
        Sheet,
        // The whole window, on a dark veil of the content's own painting
        // (the picture viewer): no card, no margin.
        Whole,
    };

    // Opens content over the window of context (content is re-parented). A
    // dismissible frame closes with an invalid QVariant on Escape or a click
    // on the scrim.
    static ModalFrame* open(QWidget* context, QWidget* content, Kind kind, int maxWidth, bool dismissible = true);
    // The same with a height cap too (0: as high as the window allows): the
    // card is never taller than maxSize's height, and content taller than
    // the card scrolls.
    static ModalFrame* open(QWidget* context, QWidget* content, Kind kind, QSize maxSize, bool dismissible = true);
    // A frame that goes away unanswered (its window closed) answers as dismissed.
    ~ModalFrame() override;

    // The frame that holds a widget, or nullptr.
    static ModalFrame* of(const QWidget* inner);
    // The frames open over a window, oldest first (tests, quit).
    static std::vector<ModalFrame*> openOn(const QWidget* window);
    // The topmost frame open over a window, nullptr for none.
    static ModalFrame* topOn(const QWidget* window);
    // Whether w is covered: beneath the topmost frame open over its window
    // (overlays such as the snack bars float above every frame), or inside
    // a frame that is closing. Nothing covered acts.
    static bool covers(const QWidget* w);

    Kind kind() const { return m_kind; }
    QWidget* content() const { return m_content; }
    QWidget* card() const { return m_card; }
    bool isFinished() const { return m_result.isDone(); }
    const Completion<QVariant>& result() const { return m_result; }

    // Closes with a result; only the first call counts.
    void finish(QVariant result = {});
    // Puts the focus into the frame: where it was in it last, else the
    // control its content puts first (focusFirst), else its first control.
    void takeFocus();
    // What Escape and the scrim do: finish without a result when dismissible.
    void dismiss();

signals:
    void finished(const QVariant& result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    ModalFrame(QWidget* window, QWidget* content, Kind kind, QSize maxSize, bool dismissible);
    // A frame belongs to the widget it is opened from (a screen, a page, a
    // field), or where the frame it is opened from belongs: when that goes
    // off screen (its page left or covered, another section shown) or away,
    // or its page closes, the frame closes without an answer.
    void watchPage(QWidget* context);
    // Closes without asking, the page being left or gone; the window settles
    // on a later turn, when the page's own leaving is done.
    void leave();
    // Answers and stops taking input.
    void conclude(const QVariant& result);
    // Hides, fading out, and goes.
    void goAway();
    // Puts the focus in the topmost frame open over a window: on the first
    // of back that is in it, else where it was in that frame last. With no
    // frame open, on the first of back that acts.
    static void settle(QWidget* window, const QList<QPointer<QWidget>>& back);
    void relayout();
    void animateTo(double target, std::function<void()> done);

    Kind m_kind;
    int m_maxWidth;
    int m_maxHeight;
    bool m_dismissible;
    QWidget* m_card = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_content;
    // Where the focus goes back to when the frame closes: what opened it,
    // then, when that went with a frame that closed meanwhile, what opened
    // that frame, and so on.
    QList<QPointer<QWidget>> m_back;
    QPointer<QWidget> m_opener;
    double m_progress = 1.0;
    QPointer<QVariantAnimation> m_anim;
    Completion<QVariant> m_result;
};

// The column of a dialog's content, with the dialog's margins.
QVBoxLayout* dialogColumn(QWidget* content, int spacing);
// The title on top of a dialog's content: plain text, wrapped. The dialog
// is named by it to assistive technology.
QLabel* dialogTitle(const QString& text, QWidget* parent);
// Names the dialog or sheet that holds label by label's text (a sheet's
// header, a title of the content's own).
void namesFrame(QLabel* label);
// The control of a frame's content that takes the focus when the frame
// opens, instead of its first: the safe choice of a question that destroys.
void focusFirst(QWidget* control);

// A click on button closes frame with the answer of result (none: without
// an answer, as a dismissal); nothing once the frame is closing or gone,
// when result may read what its caller has left behind.
void finishOnClick(QAbstractButton* button, ModalFrame* frame, std::function<QVariant()> result = {});

// The surface of a dialog or sheet: a rounded card in the card colour.
class ModalCard final : public QWidget {
    Q_OBJECT
public:
    ModalCard(ModalFrame::Kind kind, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ModalFrame::Kind m_kind;
};

} // namespace ui
