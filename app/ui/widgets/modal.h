#pragma once
// Dialogs and bottom sheets drawn inside the window, over a scrim, instead
// of as separate windows with a nested event loop: opening one returns at
// once, and its answer arrives through a Completion, so a late server answer
// can never delete a page underneath a running dialog.
//
// While one is open, what lies beneath it (the window's pages, the frames
// opened before it) is disabled, so that nothing there acts from any door:
// the pointer, the keys and their shortcuts, and a screen reader's actions,
// which Qt's own controls refuse on a disabled widget; assistive
// technology reads those controls as unavailable. The frame on top holds
// the keyboard focus, and gives it back when it closes. A frame closes with
// the page that opened it.
#include "ui/widgets/completion.h"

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
    enum class Kind { Dialog, Sheet };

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

    Kind kind() const { return m_kind; }
    QWidget* content() const { return m_content; }
    QWidget* card() const { return m_card; }
    bool isFinished() const { return m_result.isDone(); }
    const Completion<QVariant>& result() const { return m_result; }

    // Closes with a result; only the first call counts.
    void finish(QVariant result = {});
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
    // Answers, stops taking input and goes away, without settling the window.
    void conclude(const QVariant& result);
    // The focus into the frame: where it was last in it, else its first control.
    void takeFocus();
    // Disables what lies beneath the topmost open frame of a window (or
    // enables again what the frames disabled, when none is open) and puts
    // the focus in that frame, else back on restore.
    static void settle(QWidget* window, QWidget* restore);
    void relayout();
    void animateTo(double target, std::function<void()> done);

    Kind m_kind;
    int m_maxWidth;
    int m_maxHeight;
    bool m_dismissible;
    QWidget* m_card = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_previousFocus;
    QPointer<QWidget> m_opener;
    double m_progress = 1.0;
    QPointer<QVariantAnimation> m_anim;
    Completion<QVariant> m_result;
};

// The column of a dialog's content, with the dialog's margins.
QVBoxLayout* dialogColumn(QWidget* content, int spacing);
// The title on top of a dialog's content: plain text, wrapped.
QLabel* dialogTitle(const QString& text, QWidget* parent);

// A click on button closes frame with the answer of result (none: without
// an answer, as a dismissal); nothing once the frame is gone.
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
