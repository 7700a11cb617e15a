#pragma once
// A multi-line plain-text input whose height follows its text between a
// smallest and a largest number of lines; past the largest it scrolls.
// Tab moves the focus on (a form is walked with the keyboard), and pasted
// rich text arrives as plain text.
//
// Its height is made of its lines, the document's margin and its padding,
// which the application's style sheet gives it only when it is polished,
// just before it first shows: the height is taken again at every change of
// style, font or width, so it is right from the first frame.
#include <QPlainTextEdit>

class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingTextEdit(int minLines, int maxLines, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    // The number of lines the input is high now.
    int shownLines() const { return m_shownLines; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateHeight();
    int heightFor(int lines) const;

    int m_minLines;
    int m_maxLines;
    int m_shownLines = 0;
};
