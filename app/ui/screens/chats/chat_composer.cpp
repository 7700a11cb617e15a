/*
 * The panel where a reply is typed: a growing text field with buttons to attach a file, pick an
 * emoji and send, and hint lines above them. The field turns Return into a signal that, like the
 * send button, ends in send(), which hands the text to the ConversationState and clears the field.
 * Changes of the state or the theme run redraw(), which finishes with refreshSend(); typing and
 * resizing run refreshSend() alone. Typed, pasted and emoji text all pass through the document, so
 * one handler there holds the length limit. The draft is read from the state on construction and
 * handed back by storeDraft().
 */
#include "ui/screens/chats/chat_composer.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/chats/conversation_state.h"
#include "ui/icons.h"
#include "ui/screens/shell/shell_scope.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/emoji_picker.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/popup_button.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_view.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace composer {

// Offsets count UTF-16 units, as QString and QTextCursor do, so the caret moves by emoji.size()
// and not by one. With "hello", 1, 3 and an emoji of two units the result is "h", the emoji, "lo",
// with the caret at 3.
Insertion insertEmoji(const QString& text, int start, int end, const QString& emoji)
{
    // A negative offset means there is no known caret: the emoji goes to the end.
    if (start < 0 || end < 0)
        return {text + emoji, int((text + emoji).size())};
    // Offsets past the end are pulled back to it, and a selection made backwards is turned round,
    // so left() and mid() neither repeat nor lose text.
    start = std::min<int>(start, int(text.size()));
    end = std::min<int>(end, int(text.size()));
    if (start > end)
        std::swap(start, end);
    return {text.left(start) + emoji + text.mid(end), start + int(emoji.size())};
}

// Counts what a reader sees as characters: an emoji built from several code points, or a letter
// with a combining accent, is one, though its size() is larger.
int characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    // The finder starts at 0 and returns -1 once past the end, so "ab" gives the boundaries 1 and
    // 2 and a count of 2.
    while (graphemes.toNextBoundary() >= 0)
        ++n;
    return n;
}

} // namespace composer

// --- The field ---------------------------------------------------------------------

ComposerField::ComposerField(QWidget* parent) : GrowingTextEdit(1, composer::kMaxLines, parent)
{
    setObjectName(QStringLiteral("composerField"));
    setFrameShape(QFrame::NoFrame);
    setFont(theme::font(14.5));
    // A little air above and below the lines, inside the field's padding.
    document()->setDocumentMargin(3);
    // The field paints no background of its own, so the rounded box drawn behind it in
    // ChatComposer::eventFilter shows through.
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    // The document's signal is used because it tells where text went in and how much, which
    // textChanged does not; the cut at the limit needs both.
    connect(document(), &QTextDocument::contentsChange, this, &ComposerField::onContentsChange);
}

void ComposerField::keyPressEvent(QKeyEvent* event)
{
    // Only the main Return key, pressed (not held): the keypad's Enter and
    // key repeats reach the field as they are.
    if (event->key() == Qt::Key_Return && !event->isAutoRepeat()) {
        if (event->modifiers() & Qt::ShiftModifier) {
            // Inserting through the cursor replaces any selection but does not scroll, so the new
            // line has to be brought into view separately.
            textCursor().insertText(QStringLiteral("\n"));
            ensureCursorVisible();
        } else {
            // Swallowed even when nothing is sent: no line break from Return.
            emit sendRequested();
        }
        event->accept();
        return;
    }
    GrowingTextEdit::keyPressEvent(event);
}

// Keeps the text within kMaxChars by taking back only what the last change added; text that was
// there before stays, even if that leaves the field over the limit. The end is clamped because the
// document also counts a closing paragraph mark that toPlainText() leaves out.
void ComposerField::onContentsChange(int position, int, int added)
{
    // The removal below emits contentsChange again before it returns; the flag stops that nested
    // call. Pure deletions can't push the text over the limit.
    if (m_cutting || added <= 0)
        return;
    const QString text = toPlainText();
    int over = composer::characterCount(text) - composer::kMaxChars;
    if (over <= 0)
        return;
    // What was just put in is cut from its end, never inside a character.
    const int end = std::min<int>(position + added, int(text.size()));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(end);
    int cutFrom = end;
    // Steps back one whole character per round. With five characters pasted and the text three
    // over, the last three go and the first two stay. It stops at the start of the insertion,
    // however much is still over.
    while (over > 0 && cutFrom > position) {
        const qsizetype previous = graphemes.toPreviousBoundary();
        if (previous < position || previous < 0)
            break;
        cutFrom = int(previous);
        --over;
    }
    if (cutFrom >= end)
        return;
    m_cutting = true;
    QTextCursor cut(document());
    cut.setPosition(cutFrom);
    cut.setPosition(end, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    m_cutting = false;
}

// Edits through a cursor rather than by resetting the whole text, which would drop the undo
// history. The caret is worked out from the text as it was before the edit, so that must be read
// first.
void ComposerField::insertEmoji(const QString& emoji)
{
    const QTextCursor cursor = textCursor();
    const composer::Insertion next =
        composer::insertEmoji(toPlainText(), cursor.selectionStart(), cursor.selectionEnd(), emoji);
    QTextCursor edit(document());
    edit.setPosition(cursor.selectionStart());
    edit.setPosition(cursor.selectionEnd(), QTextCursor::KeepAnchor);
    edit.insertText(emoji);
    // Where the text ended up (a cut at the limit may have taken the emoji).
    QTextCursor caret(document());
    // characterCount() includes the closing paragraph mark, so the last valid position is one
    // less: 0 in an empty document.
    caret.setPosition(std::min(next.caret, document()->characterCount() - 1));
    setTextCursor(caret);
    setFocus(Qt::OtherFocusReason);
}

// --- The composer ----------------------------------------------------------------------

ChatComposer::ChatComposer(ConversationState& state, QWidget* parent) : QWidget(parent), m_state(&state)
{
    // The order matters: wire() connects widgets that buildUi() creates, and the draft goes in
    // once the signals are connected, so it meets the same handlers as typed text. The caret is
    // then moved because setPlainText() leaves it at the start.
    buildUi();
    wire();
    m_field->setPlainText(state.draft());
    m_field->moveCursor(QTextCursor::End);
    redraw();
}

void ChatComposer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_focusTaken)
        return;
    // Set on the first show only, so showing the view again later does not pull the focus back.
    m_focusTaken = true;
    // A conversation can be typed into as soon as it opens: after the frame
    // in which it first shows. Not from the constructor: a view added to a
    // pane already on screen shows only on a later turn.
    QMetaObject::invokeMethod(
        m_field, [field = QPointer<ComposerField>(m_field)] {
            if (field && field->isVisible())
                field->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void ChatComposer::buildUi()
{
    setObjectName(QStringLiteral("composer"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 8, 14, 12);
    col->setSpacing(6);
    auto* hints = new QHBoxLayout();
    hints->setSpacing(6);
    m_translateRow = new QWidget(this);
    auto* tr = new QHBoxLayout(m_translateRow);
    tr->setContentsMargins(0, 0, 0, 0);
    tr->setSpacing(4);
    tr->addWidget(new IconView(QStringLiteral("translate"), 14, QStringLiteral("primary"), m_translateRow));
    m_translateHint = TextView::line(QString(), m_translateRow);
    m_translateHint->setObjectName(QStringLiteral("replyTranslated"));
    m_translateHint->setRole(QStringLiteral("primary"));
    m_translateHint->setTextFont(theme::font(12, 500));
    tr->addWidget(m_translateHint, 1);
    hints->addWidget(m_translateRow, 1);
    // Takes up the free room when the translation row is hidden, which keeps the Enter hint at the
    // far end.
    hints->addStretch(0);
    m_enterHint = TextView::line(QString(), this);
    m_enterHint->setObjectName(QStringLiteral("enterToSend"));
    m_enterHint->setRole(QStringLiteral("textMuted"));
    m_enterHint->setTextFont(theme::font(12));
    m_enterHint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hints->addWidget(m_enterHint);
    col->addLayout(hints);

    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("composerBox"));
    // The box is a plain QWidget; its fill and outline are painted from eventFilter().
    m_box->installEventFilter(this);
    auto* box = new QVBoxLayout(m_box);
    box->setContentsMargins(10, 8, 8, 6);
    box->setSpacing(2);
    m_field = new ComposerField(m_box);
    box->addWidget(m_field);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(2);
    m_attach = new IconButton(QStringLiteral("attach_file"), QString(), m_box, 22, QStringLiteral("textMuted"));
    m_attach->setObjectName(QStringLiteral("attachButton"));
    buttons->addWidget(m_attach);
    // Sits next to the attach button in the layout; redraw() shows at most one of the two, so the
    // spinner appears in the button's place.
    m_attachSpinner = new Spinner(18, 2.0, m_box);
    m_attachSpinner->hide();
    buttons->addWidget(m_attachSpinner);
    m_emoji = new IconButton(QStringLiteral("mood"), QString(), m_box, 22, QStringLiteral("textMuted"));
    m_emoji->setObjectName(QStringLiteral("emojiButton"));
    ui::opensPopup(m_emoji);
    buttons->addWidget(m_emoji);
    buttons->addStretch(1);
    m_send = new QPushButton(m_box);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setMinimumSize(44, 40);
    m_send->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_send);
    box->addLayout(buttons);
    col->addWidget(m_box);
}

void ChatComposer::wire()
{
    connect(m_field, &ComposerField::sendRequested, this, &ChatComposer::send);
    connect(m_field, &QPlainTextEdit::textChanged, this, &ChatComposer::refreshSend);
    connect(m_send, &QPushButton::clicked, this, &ChatComposer::send);
    connect(m_emoji, &QAbstractButton::clicked, this, &ChatComposer::toggleEmoji);
    connect(m_attach, &QAbstractButton::clicked, this, &ChatComposer::attach);
    connect(m_state, &ConversationState::changed, this, &ChatComposer::redraw);
    connect(m_state, &ConversationState::fileTooLarge, this, [this] {
        common::showSnack(this, L10n::of(this).t(QStringLiteral("err_file_too_large")), true);
    });
    connect(m_state, &ConversationState::failed, this,
            [this](std::exception_ptr error) { common::showSnack(this, common::errorText(this, error), true); });
    connect(&theme::Manager::I(), &theme::Manager::changed, this, &ChatComposer::redraw);
    if (ShellScope* scope = ShellScope::of(this))
        connect(scope, &ShellScope::wideChanged, this, &ChatComposer::refreshSend);
}

// Stores the text untrimmed, so the constructor can put it back just as it was typed.
void ChatComposer::storeDraft()
{
    if (m_state)
        m_state->storeDraft(m_field->toPlainText());
}

// The width tested is that of the whole window, not of the composer. Without a wide shell, a
// window of 520 shows the icon alone and one of 521 shows the word too.
bool ChatComposer::sendShowsText() const
{
    const ShellScope* scope = ShellScope::of(this);
    return (scope && scope->wide()) || window()->width() > 520;
}

void ChatComposer::redraw()
{
    if (!m_state)
        return;
    const L10n texts = L10n::of(this);
    const QString lang = m_state->chat().lang;
    const bool translated = m_state->translated();
    m_translateRow->setVisible(translated);
    if (translated) {
        // A language without a listed name is shown as its code in capitals, "xx" as "XX".
        const QString name = L10n::names().value(lang, lang.toUpper());
        m_translateHint->setText(texts.t(QStringLiteral("reply_translated"), {{QStringLiteral("lang"), name}}));
    }
    m_enterHint->setText(texts.t(QStringLiteral("enter_to_send")));
    // The label has a fixed size policy, so its width must be measured again after each change of
    // text, with two pixels to spare.
    m_enterHint->setFixedWidth(QFontMetrics(m_enterHint->font()).horizontalAdvance(m_enterHint->text()) + 2);
    m_field->setPlaceholderText(texts.t(QStringLiteral("type_reply")));
    m_field->setAccessibleName(texts.t(QStringLiteral("type_reply")));
    const bool sending = m_state->sending();
    // With files allowed, either the button or the spinner shows, depending on whether something
    // is being sent; with files not allowed, neither does.
    m_attach->setVisible(m_state->filesAllowed() && !sending);
    m_attachSpinner->setVisible(m_state->filesAllowed() && sending);
    m_attach->setTip(texts.t(QStringLiteral("attach")));
    m_emoji->setTip(texts.t(QStringLiteral("emoji")));
    refreshSend();
    update();
}

void ChatComposer::refreshSend()
{
    const L10n texts = L10n::of(this);
    const bool text = sendShowsText();
    // The arrow points the way the text runs.
    m_send->setIcon(icons::icon(icons::forDirection(QStringLiteral("send"), layoutDirection()), ThemeX::cs().onPrimary, 18));
    m_send->setText(text ? texts.t(QStringLiteral("send")) : QString());
    m_send->setToolTip(texts.t(QStringLiteral("send")));
    m_send->setAccessibleName(texts.t(QStringLiteral("send")));
    // Text of nothing but spaces or line breaks counts as empty, the same test send() makes.
    m_send->setEnabled(!m_field->toPlainText().trimmed().isEmpty());
}

void ChatComposer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshSend();
}

// Return reaches this even when the button is disabled, so the empty check is repeated here.
// Trimming is only for the test: the text is sent as typed. Clearing the field fires textChanged,
// which disables the button again.
void ChatComposer::send()
{
    const QString text = m_field->toPlainText();
    if (text.trimmed().isEmpty() || !m_state)
        return;
    m_state->send(text);
    m_field->clear();
}

// Gives the picker only while its popup is on screen, otherwise nullptr.
EmojiPicker* ChatComposer::picker() const
{
    return m_popup && m_popup->isVisible() ? m_popup->findChild<EmojiPicker*>() : nullptr;
}

void ChatComposer::toggleEmoji()
{
    if (m_popup && m_popup->isVisible()) {
        m_popup->close();
        return;
    }
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("emojiPopup"));
    // The popup deletes itself on closing, so each opening builds a new one with the theme's
    // current colours.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // The press outside that closes the picker is not handed on: a press on
    // the emoji button closes it rather than opening it again.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    const ChatColors& cc = ThemeX::cc();
    popup->setStyleSheet(QStringLiteral("QFrame#emojiPopup { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(theme::css(cc.cardBg), theme::css(cc.hairline)));
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    QPointer<ComposerField> field = m_field;
    layout->addWidget(new EmojiPicker([field](const QString& emoji) {
        if (field)
            field->insertEmoji(emoji);
    }, popup));
    // The size has to be settled first, since the popup is placed above the button by its own
    // height plus a gap of 6: one 300 high starts 306 above the button's top.
    popup->adjustSize();
    QPoint at = m_emoji->mapToGlobal(QPoint(0, -popup->height() - 6));
    if (const QScreen* screen = m_emoji->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires, when the popup is wider than the screen. With an area from 0 to 1919 and a
        // popup 340 wide, a button at 1700 gives 1579.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup->width())));
        // Where there is too little room above, the popup is held at the top of the screen area.
        at.setY(std::max(at.y(), area.top()));
    }
    popup->move(at);
    m_popup = popup;
    ui::opensPopup(m_emoji, popup);
    popup->show();
}

void ChatComposer::attach()
{
    if (!m_state || m_state->sending())
        return;
    // The pointers are parameters, not captures: a coroutine copies its parameters into its own
    // frame, while the lambda is gone once attach() returns. They are QPointers because the
    // composer or the conversation may be destroyed while the file dialog is open.
    auto run = [](QPointer<ChatComposer> self, QPointer<ConversationState> state) -> QCoro::Task<> {
        const QStringList extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("pdf")};
        const std::optional<QList<files::PickedFile>> picked = co_await forms::pickFiles(self, extensions, true);
        // Ends quietly if no choice came back or the conversation has gone in the meantime.
        if (!picked || !state)
            co_return;
        // The first file chosen is the one sent.
        const files::PickedFile file = picked->first();
        co_await state->sendFile(file);
    };
    async::spawn(run(this, m_state), QStringLiteral("attach"));
}

// Paints the field's box in place of its own paint event; returning true keeps that event from
// reaching the box. Its child widgets get their own paint events and are drawn on top.
bool ChatComposer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::Paint) {
        const ChatColors& cc = ThemeX::cc();
        QPainter p(m_box);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(cc.inputFill);
        p.setPen(QPen(cc.fieldStroke, 1));
        // The half pixel inset centres the one pixel outline on whole pixels, so it stays sharp
        // and inside the box.
        p.drawRoundedRect(QRectF(m_box->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ChatComposer::paintEvent(QPaintEvent*)
{
    const ChatColors& cc = ThemeX::cc();
    QPainter p(this);
    p.fillRect(rect(), cc.headerBg);
    // A one pixel line along the top edge, drawn after the fill so that it is not covered.
    p.fillRect(QRect(0, 0, width(), 1), cc.hairline);
}
