#pragma once
// The reply box under a conversation: a field of one to eight lines (at most
// 2000 characters, pasting included), the emoji picker, the attach button
// when the plan includes files, and the send button. Return sends (also a
// blank field swallows it), Shift+Return breaks the line; the keypad's Enter
// and held keys reach the field as they are. The conversation's draft is
// read when the composer starts and kept when it goes.
#include "ui/widgets/growing_text_edit.h"

#include <QPointer>
#include <QWidget>

class ConversationState;
class EmojiPicker;
class IconButton;
class QFrame;
class QPushButton;
class Spinner;
class TextView;

namespace composer {

inline constexpr int kMaxChars = 2000;
inline constexpr int kMaxLines = 8;

struct Insertion {
    QString text;
    int caret = 0;
};
// The emoji in place of the selection start..end (a caret: inserted there),
// the caret right after it; with no valid selection (negative) at the end.
Insertion insertEmoji(const QString& text, int start, int end, const QString& emoji);

// The number of characters as the user sees them (an emoji is one).
int characterCount(const QString& text);

} // namespace composer

// The field: grows with its content up to eight lines, then scrolls.
class ComposerField final : public GrowingTextEdit {
    Q_OBJECT
public:
    explicit ComposerField(QWidget* parent = nullptr);

    // Puts an emoji over the selection, or at the caret.
    void insertEmoji(const QString& emoji);

signals:
    // Return without Shift.
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onContentsChange(int position, int removed, int added);
    bool m_cutting = false;
};

class ChatComposer final : public QWidget {
    Q_OBJECT
public:
    // Reads the conversation's draft into the field.
    ChatComposer(ConversationState& state, QWidget* parent = nullptr);

    // Keeps the field's text as the conversation's draft (the view calls it
    // when it goes).
    void storeDraft();

    ComposerField* field() const { return m_field; }
    QPushButton* sendButton() const { return m_send; }
    IconButton* attachButton() const { return m_attach; }
    IconButton* emojiButton() const { return m_emoji; }
    // The picker while it is open, else nullptr.
    EmojiPicker* picker() const;
    TextView* translateHint() const { return m_translateHint; }
    bool sendShowsText() const;

    // What the buttons do.
    void send();
    void toggleEmoji();
    void attach();

    // Draws the plan's flags, the chat's language and the width as they are now.
    void redraw();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void wire();
    void refreshSend();

    QPointer<ConversationState> m_state;
    TextView* m_translateHint;
    QWidget* m_translateRow;
    TextView* m_enterHint;
    QWidget* m_box;
    ComposerField* m_field;
    IconButton* m_attach;
    Spinner* m_attachSpinner;
    IconButton* m_emoji;
    QPushButton* m_send;
    QPointer<QFrame> m_popup;
    // The field took the keyboard focus on the composer's first show.
    bool m_focusTaken = false;
};
