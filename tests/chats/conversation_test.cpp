// One open conversation: the composer's keys, its limit and emoji (the
// picker worked by keys and by a screen reader), the selection's menu, sending
// with its echo, failure, retry and discard, the attach limit, a failed file
// send, a failed first load and its retry, the bubbles' width limit, the
// composer following the user's record, drafts per conversation and across a
// hotel switch, a file still delivered after its conversation closed, and
// older pages put in front of what is on show.
#include "chats_fixture.h"

#include "base/files.h"
#include "ui/widgets/emoji_picker.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/link_text.h"
#include "ui/widgets/snack_host.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

namespace chatstest {
namespace {

using models::SendState;

class ConversationTest : public ChatsTest {
protected:
    ~ConversationTest() override { forms::setFilePicker(nullptr); }

    std::vector<Json> messageFrames() const
    {
        std::vector<Json> out;
        const int id = conversationLink();
        if (id < 0)
            return out;
        for (const test::WsFrame& f : server.link(id).frames) {
            const Json j = f.json();
            if (j.is_object() && j.value("type", Json()) == "message")
                out.push_back(j);
        }
        return out;
    }
    // The picker hands this file to the composer.
    void pickFile(const QString& path)
    {
        forms::setFilePicker([path](QWidget*, QStringList, bool) -> QCoro::Task<std::optional<QList<files::PickedFile>>> {
            QFileInfo info(path);
            co_return QList<files::PickedFile>{{path, info.fileName(), info.size()},
                                               {QStringLiteral("/nowhere/second.png"), QStringLiteral("second.png"), 1}};
        });
    }
    static QString writeFile(const QTemporaryDir& dir, const QString& name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
        return path;
    }
};

TEST_F(ConversationTest, TheComposersKeys)
{
    signInAs(kReception);
    ChatView* view = openView(204);
    ComposerField* field = view->composer()->field();
    const int before = int(view->state()->controller()->messages().size());
    struct Case {
        const char* name;
        QString text;
        int key;
        Qt::KeyboardModifiers mods;
        bool repeat;
        QString after; // the field's text after the key
        bool sends;
    };
    const Case cases[] = {
        {"Return in a blank field is swallowed", QStringLiteral("  "), Qt::Key_Return, Qt::NoModifier, false, QStringLiteral("  "), false},
        {"Shift+Return breaks the line", QStringLiteral("a"), Qt::Key_Return, Qt::ShiftModifier, false, QStringLiteral("a\n"), false},
        {"the keypad's Enter reaches the field", QStringLiteral("a"), Qt::Key_Enter, Qt::KeypadModifier, false, QStringLiteral("a\n"), false},
        {"a held Return reaches the field", QStringLiteral("a"), Qt::Key_Return, Qt::NoModifier, true, QStringLiteral("a\n"), false},
        {"Return sends", QStringLiteral("one\ntwo"), Qt::Key_Return, Qt::NoModifier, false, QString(), true},
        {"Ctrl+Return sends", QStringLiteral("three"), Qt::Key_Return, Qt::ControlModifier, false, QString(), true},
    };
    int sent = 0;
    for (const Case& c : cases) {
        field->setPlainText(c.text);
        field->moveCursor(QTextCursor::End);
        press(field, c.key, c.mods, c.repeat, QStringLiteral("\r"));
        EXPECT_EQ(field->toPlainText(), c.after) << c.name;
        if (c.sends) {
            ++sent;
            EXPECT_EQ(last(view).text, c.text) << c.name << ": the text goes as typed";
        }
        EXPECT_EQ(int(view->state()->controller()->messages().size()), before + sent) << c.name;
    }
    // The send button follows the trimmed text.
    field->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(view->composer()->sendButton()->isEnabled());
    field->setPlainText(QStringLiteral(" x "));
    EXPECT_TRUE(view->composer()->sendButton()->isEnabled());
}

// The reply field is as high as its text needs from the frame in which the
// conversation first shows, hint or restored draft alike, and keeps that
// height after a send: the application's style sheet pads the field only
// when it is polished. Seen on an X server: "chats_x11" runs it under Xvfb.
TEST_F(ConversationTest, TheReplyFieldHasItsHeightFromTheFirstFrame)
{
    signInAs(kReception);
    const models::Chat chat = listed(204);
    struct Case {
        const char* name;
        QString draft;
    };
    const Case cases[] = {
        {"the hint", QString()},
        {"a restored draft", QStringLiteral("We can bring them in ten minutes.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->setComposerDraft(ChatKey::of(chat), c.draft);
        auto* view = new ChatView(*state, chat, false);
        ComposerField* field = view->composer()->field();
        // The field's height and the room for its text when it is first drawn.
        struct FirstFrame final : QObject {
            ComposerField* field;
            int height = -1;
            int room = -1;
            explicit FirstFrame(ComposerField* f) : field(f) {}
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint && height < 0) {
                    height = field->height();
                    room = field->viewport()->height();
                }
                return false;
            }
        } first(field);
        field->viewport()->installEventFilter(&first);
        show(view, {1000, 800});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(test::waitUntil([&] { return first.height >= 0; }));
        field->viewport()->removeEventFilter(&first);
        EXPECT_EQ(field->toPlainText(), c.draft);
        const int line = QFontMetrics(field->font()).lineSpacing() +
                         int(std::ceil(2 * field->document()->documentMargin()));
        EXPECT_GE(first.room, line) << "one line of text fits";

        // What a send leaves: the same height.
        field->setPlainText(QStringLiteral("On our way."));
        view->composer()->send();
        ASSERT_TRUE(field->toPlainText().isEmpty());
        test::drainPosted();
        EXPECT_EQ(first.height, field->height());
        delete view;
    }
}

TEST_F(ConversationTest, TheFieldHoldsTwoThousandCharactersPastingIncluded)
{
    signInAs(kReception);
    ChatView* view = openView(204);
    ComposerField* field = view->composer()->field();
    field->setFocus();
    field->insertPlainText(QString(1990, QLatin1Char('a')));
    // A paste over the limit is cut at its end.
    field->insertPlainText(QString(20, QLatin1Char('b')));
    EXPECT_EQ(field->toPlainText().size(), composer::kMaxChars);
    EXPECT_TRUE(field->toPlainText().endsWith(QString(10, QLatin1Char('b'))));
    // A typed 2001st character is not taken; an emoji counts as one.
    press(field, Qt::Key_C, Qt::NoModifier, false, QStringLiteral("c"));
    EXPECT_EQ(field->toPlainText().size(), composer::kMaxChars);
    field->setPlainText(QString(1999, QLatin1Char('a')));
    field->moveCursor(QTextCursor::End);
    field->insertEmoji(QString::fromUtf8("\xF0\x9F\x91\x8D")); // thumbs up, two UTF-16 units
    EXPECT_EQ(composer::characterCount(field->toPlainText()), composer::kMaxChars);
    EXPECT_TRUE(field->toPlainText().endsWith(QString::fromUtf8("\xF0\x9F\x91\x8D")));
}

TEST_F(ConversationTest, EmojiGoOverTheSelectionAtTheCaretOrAtTheEnd)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x8A");
    struct Case {
        int start, end;
        QString text;
        int caret;
    };
    const Case cases[] = {
        {6, 11, QStringLiteral("Hello ") + smile + QStringLiteral("!"), 6 + 2},
        {5, 5, QStringLiteral("Hello") + smile + QStringLiteral(" world!"), 5 + 2},
        {-1, -1, QStringLiteral("Hello world!") + smile, 12 + 2},
    };
    for (const Case& c : cases) {
        const composer::Insertion r = composer::insertEmoji(QStringLiteral("Hello world!"), c.start, c.end, smile);
        EXPECT_EQ(r.text, c.text) << c.start;
        EXPECT_EQ(r.caret, c.caret) << c.start;
    }

    // In the composer: the picker stays open and the field keeps the focus.
    signInAs(kReception);
    ChatView* view = openView(204);
    ChatComposer* composer = view->composer();
    composer->field()->setPlainText(QStringLiteral("Hello world!"));
    QTextCursor word = composer->field()->textCursor();
    word.setPosition(6);
    word.setPosition(11, QTextCursor::KeepAnchor);
    composer->field()->setTextCursor(word);
    composer->toggleEmoji();
    ASSERT_NE(composer->picker(), nullptr);
    // The first face of the picker, clicked.
    QAbstractButton* cell = composer->picker()->cells().value(0);
    ASSERT_NE(cell, nullptr);
    const QString face = EmojiPicker::categories()[0][0];
    cell->click();
    EXPECT_EQ(composer->field()->toPlainText(), QStringLiteral("Hello ") + face + QStringLiteral("!"));
    EXPECT_EQ(composer->field()->textCursor().position(), 6 + int(face.size()));
    EXPECT_NE(composer->picker(), nullptr) << "the picker stays open";
    composer->toggleEmoji();
    test::drainPosted();
    EXPECT_EQ(composer->picker(), nullptr);
}

TEST_F(ConversationTest, ASentMessageShowsSendingThenSentAndAFailedOneOffersRetryAndDiscard)
{
    signInAs(kReception);
    ChatView* view = openView(204);
    ComposerField* field = view->composer()->field();

    field->setPlainText(QStringLiteral("Towels are on their way."));
    view->composer()->send();
    EXPECT_TRUE(field->toPlainText().isEmpty());
    ASSERT_EQ(last(view).state, SendState::sending);
    const QString key = chat_entries::keyOf(last(view));
    ASSERT_TRUE(test::waitUntil([&] { return view->messages()->rowOf(key) != nullptr; }));
    // Held by the server until the echo: the clock glyph, then the tick.
    ASSERT_TRUE(test::waitUntil([&] { return last(view).state == SendState::sent; }));
    ASSERT_TRUE(test::waitUntil([&] {
        BubbleRow* row = view->messages()->rowOf(key);
        return row && row->stateIcon() == QStringLiteral("check");
    }));
    EXPECT_EQ(messageFrames().size(), 1u);
    ASSERT_FALSE(view->messages()->rowOf(key)->retryButton() && view->messages()->rowOf(key)->retryButton()->isVisibleTo(view));

    // With the link away it fails after its time and offers to send it again or drop it.
    server.setWsDecision(test::WsDecision::refuse(503));
    server.dropLink(conversationLink());
    ChatController* c = view->state()->controller();
    ASSERT_TRUE(test::waitUntil([&] { return c->linkStatus() != RtStatus::online; }));
    field->setPlainText(QStringLiteral("Lost one"));
    view->composer()->send();
    const QString lostKey = chat_entries::keyOf(last(view));
    ASSERT_TRUE(test::waitUntil([&] {
        BubbleRow* row = view->messages()->rowOf(lostKey);
        return row && row->stateIcon() == QStringLiteral("schedule");
    }));
    field->setPlainText(QStringLiteral("Dropped one"));
    view->composer()->send();
    const QString droppedKey = chat_entries::keyOf(last(view));
    advance(ChatController::kConfirmMs);
    ASSERT_EQ(last(view).state, SendState::failed);
    BubbleRow* dropped = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        dropped = view->messages()->rowOf(droppedKey);
        return dropped && dropped->discardButton() && dropped->discardButton()->isVisibleTo(dropped);
    }));
    EXPECT_NE(dropped->metaText().indexOf(shelltest::englishText(QStringLiteral("not_sent"))), -1)
        << dropped->metaText().toStdString();
    dropped->discardButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return view->messages()->rowOf(droppedKey) == nullptr; }));

    server.setWsDecision(test::WsDecision::accept());
    ASSERT_TRUE(test::waitForRetry(
        server, [](const test::WsLink& l) { return sample::SampleHotel::isLinkOf(l, 12, QStringLiteral("hotel")); },
        [&] { return c->linkStatus() == RtStatus::online; }, [this](int ms) { advance(ms); }));
    BubbleRow* lost = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        lost = view->messages()->rowOf(lostKey);
        return lost && lost->retryButton() && lost->retryButton()->isVisibleTo(lost);
    }));
    lost->retryButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return last(view).state == SendState::sent; }));
    EXPECT_EQ(last(view).text, QStringLiteral("Lost one"));
    const std::vector<Json> frames = messageFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back()["data"]["message_text"], "Lost one");
}

// The list rebinds rows in place as messages come and go, and the buttons
// under a failed message with them: a screen reader's Press drops or sends
// again the message the row shows there and then, as a click does, not a
// moment later, when the row may show another message.
TEST_F(ConversationTest, AScreenReadersPressOnRetryOrDiscardActsOnTheMessageTheRowShowsAtOnce)
{
    signInAs(kReception);
    ChatView* view = openView(204);
    ChatController* c = view->state()->controller();
    // With the link away, two messages fail after their time.
    server.setWsDecision(test::WsDecision::refuse(503));
    server.dropLink(conversationLink());
    ASSERT_TRUE(test::waitUntil([&] { return c->linkStatus() != RtStatus::online; }));
    QStringList keys;
    for (const QString& text : {QStringLiteral("Lost one"), QStringLiteral("Dropped one")}) {
        view->composer()->field()->setPlainText(text);
        view->composer()->send();
        keys << chat_entries::keyOf(last(view));
    }
    advance(ChatController::kConfirmMs);
    const auto message = [&](const QString& key) -> const models::ChatMessage* {
        for (const models::ChatMessage& m : c->messages())
            if (chat_entries::keyOf(m) == key)
                return &m;
        return nullptr;
    };
    ASSERT_TRUE(message(keys[0]) && message(keys[0])->state == SendState::failed);
    ASSERT_TRUE(message(keys[1]) && message(keys[1])->state == SendState::failed);

    struct Case {
        const char* name;
        QString key;
        const char* label;
        QPushButton* (BubbleRow::*button)() const;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"discard", keys[1], "discard", &BubbleRow::discardButton,
         [&] { return !message(keys[1]) && message(keys[0]) && message(keys[0])->state == SendState::failed; }},
        {"retry", keys[0], "retry", &BubbleRow::retryButton,
         [&] { return message(keys[0]) && message(keys[0])->state == SendState::sending; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QPushButton* button = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            BubbleRow* row = view->messages()->rowOf(k.key);
            button = row ? (row->*k.button)() : nullptr;
            return button != nullptr;
        }));
        EXPECT_TRUE(test::readsAsButton(button, shelltest::englishText(QString::fromLatin1(k.label))));
        ASSERT_TRUE(test::takeAccessibleAction(button, QAccessibleActionInterface::pressAction()));
        EXPECT_TRUE(k.done()) << "done by the Press itself, to the message shown";
    }
}

TEST_F(ConversationTest, ABubbleRowReboundFromItemToItemShowsEachOnesParts)
{
    // A row goes from item to item as the list scrolls: the assistant's
    // label, the translation and the line under a group come and go with them.
    const auto entry = [](const char* from, const char* text, bool first, bool last, SendState state,
                          std::optional<QString> translation = std::nullopt) {
        ChatEntry e;
        e.message.from = QString::fromLatin1(from);
        e.message.text = QString::fromUtf8(text);
        e.message.translation = translation;
        e.message.state = state;
        e.message.at = models::Time(std::chrono::hours(24 * 20000 + 9));
        e.at = *e.message.at;
        e.first = first;
        e.last = last;
        e.key = QString::fromUtf8(text);
        return e;
    };
    struct Case {
        const char* name;
        ChatEntry entry;
        bool aiLabel;
        QString second;
        bool meta;
        bool retry;
    };
    const Case cases[] = {
        {"a guest's bubble inside a group", entry("guest", "Two towels?", false, false, SendState::sent), false, {},
         false, false},
        {"the assistant's first bubble", entry("ai", "Right away.", true, true, SendState::sent), true, {}, true, false},
        {"a translated guest's bubble", entry("guest", "Zwei Handt\u00fccher?", true, false, SendState::sent,
                                              QStringLiteral("Two towels?")),
         false, QStringLiteral("Zwei Handt\u00fccher?"), false, false},
        {"a failed reply", entry("staff", "On its way.", true, true, SendState::failed), false, {}, true, true},
        {"the assistant's bubble inside a group", entry("ai", "Anything else?", false, false, SendState::sent), false,
         {}, false, false},
        {"a sent reply", entry("staff", "Done.", true, true, SendState::sent), false, {}, true, false},
    };
    chat_view::BubbleContext context;
    context.showOriginal = true;
    BubbleRow row(cases[0].entry, context);
    row.resize(600, 200);
    row.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row.bind(c.entry, context);
        row.layout()->activate();
        EXPECT_EQ(row.aiLabel() != nullptr, c.aiLabel);
        EXPECT_EQ(row.secondText(), c.second);
        EXPECT_EQ(!row.metaText().isEmpty(), c.meta);
        EXPECT_EQ(row.retryButton() != nullptr, c.retry);
        EXPECT_EQ(row.discardButton() != nullptr, c.retry);
        ASSERT_NE(row.mainText(), nullptr);
        EXPECT_EQ(row.mainText()->text(), chat_entries::bubbleTexts(c.entry.message, true).main);
        if (row.aiLabel()) {
            EXPECT_TRUE(row.aiLabel()->isVisible());
            EXPECT_LT(row.aiLabel()->geometry().top(), row.bubble()->geometry().top());
        }
    }
}

TEST_F(ConversationTest, AFileOfTenMebibytesGoesOneByteMoreIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    signInAs(kReception);
    ChatView* view = openView(204);
    ASSERT_TRUE(view->composer()->attachButton()->isVisibleTo(view));

    int tooLarge = 0;
    QObject::connect(view->state(), &ConversationState::fileTooLarge, view, [&] { ++tooLarge; });
    pickFile(writeFile(dir, QStringLiteral("big.pdf"), files::kMaxAttachmentBytes + 1));
    view->composer()->attach();
    ASSERT_TRUE(test::waitUntil([&] { return tooLarge == 1; }));
    EXPECT_TRUE(server.requestsFor(QStringLiteral("upload")).empty());
    EXPECT_FALSE(view->state()->sending());

    pickFile(writeFile(dir, QStringLiteral("exact.pdf"), files::kMaxAttachmentBytes));
    view->composer()->attach();
    EXPECT_TRUE(view->state()->sending());
    ASSERT_TRUE(test::waitUntil([&] { return !view->state()->sending(); }));
    ASSERT_EQ(server.requestsFor(QStringLiteral("upload")).size(), 1u) << "only the first file picked goes";
    ASSERT_TRUE(test::waitUntil([&] { return last(view).state == SendState::sent; }));
    EXPECT_TRUE(last(view).file.endsWith(QStringLiteral("/exact.pdf"))) << last(view).file.toStdString();
    EXPECT_EQ(tooLarge, 1);
}

TEST_F(ConversationTest, WithoutFilesInThePlanThereIsNoAttachButton)
{
    hotel.plan().files = false;
    signInAs(kReception);
    ChatView* view = openView(204);
    EXPECT_FALSE(view->composer()->attachButton()->isVisibleTo(view));
}

TEST_F(ConversationTest, AFailedFileSendIsToldAndTheAttachButtonComesBack)
{
    QTemporaryDir dir;
    ui::SnackHost* snacks = ui::SnackHost::install(window.get());
    signInAs(kReception);
    ChatView* view = openView(204);
    const int messages = int(view->state()->controller()->messages().size());
    server.script(QStringLiteral("upload"), test::Answer::error(503, QStringLiteral("http_503")).after(200));
    pickFile(writeFile(dir, QStringLiteral("menu.pdf"), 2048));
    view->composer()->attach();
    ASSERT_TRUE(test::waitUntil([&] { return view->state()->sending(); }));
    EXPECT_FALSE(view->composer()->attachButton()->isVisibleTo(view)) << "a spinner in its place";
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("upload"), 1));
    advance(200);
    ASSERT_TRUE(test::waitUntil([&] { return !view->state()->sending(); }));
    ASSERT_TRUE(snacks->isShowing());
    EXPECT_TRUE(snacks->currentIsError());
    EXPECT_EQ(snacks->currentText(), shelltest::englishText(QStringLiteral("err_http_503")));
    EXPECT_EQ(view->state()->controller()->messages().size(), messages) << "nothing was sent";
    IconButton* attach = view->composer()->attachButton();
    EXPECT_TRUE(attach->isVisibleTo(view));
    EXPECT_TRUE(attach->isEnabled());

    // Usable again: the next file goes.
    attach->click();
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("upload"), 2));
    ASSERT_TRUE(test::waitUntil([&] { return !view->state()->sending(); }));
    ASSERT_TRUE(test::waitUntil([&] { return last(view).file.endsWith(QStringLiteral("/menu.pdf")); }));
}

TEST_F(ConversationTest, AFailedFirstLoadShowsTheNetworkTextAndItsRetryLoads)
{
    signInAs(kReception);
    const models::Chat chat = listed(204);
    server.scriptSticky(QStringLiteral("messages"), test::Answer::error(500, QStringLiteral("http_500")));
    auto* view = new ChatView(*state, chat, false);
    show(view, {700, 800});
    ChatController* c = view->state()->controller();
    ASSERT_TRUE(test::waitUntil([&] { return !c->loading() && c->error(); }));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(view->messages()->list(), nullptr);
    auto* empty = qobject_cast<EmptyState*>(view->messages()->body());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), shelltest::englishText(QStringLiteral("err_network")));
    EXPECT_TRUE(empty->body().isEmpty());
    auto* retry = qobject_cast<QPushButton*>(empty->action());
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), shelltest::englishText(QStringLiteral("retry")));
    EXPECT_TRUE(view->composer()->isVisibleTo(view)) << "nothing blocks the reply box";

    server.clearScripts();
    retry->click();
    ASSERT_TRUE(test::waitUntil([&] { return !c->messages().isEmpty() && view->messages()->list(); }));
    EXPECT_FALSE(c->error());
}

// The plan's "translate" and "files" and the hotel's language come with the
// user's record, which may change while a conversation is open.
TEST_F(ConversationTest, TheComposerFollowsTheUsersRecord)
{
    signInAs(kReception);
    ChatView* view = openView(204); // a guest writing in French to a hotel in English
    ChatComposer* composer = view->composer();
    ASSERT_TRUE(composer->attachButton()->isVisibleTo(view));
    ASSERT_TRUE(composer->translateHint()->isVisibleTo(view));
    struct Case {
        const char* name;
        std::function<void(bool on)> change;
        std::function<bool()> shown;
    };
    const Case cases[] = {
        {"files", [&](bool on) { hotel.plan().files = on; }, [&] { return composer->attachButton()->isVisibleTo(view); }},
        {"translate", [&](bool on) { hotel.plan().translate = on; },
         [&] { return composer->translateHint()->isVisibleTo(view); }},
        {"hotel's language", [&](bool on) { hotel.companies().front().lang = on ? QStringLiteral("en") : QStringLiteral("fr"); },
         [&] { return composer->translateHint()->isVisibleTo(view); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool on : {false, true}) {
            c.change(on);
            test::await(state->reloadMe());
            test::drainPosted();
            EXPECT_EQ(c.shown(), on);
        }
    }
}

// The limit comes from the width of the list area itself, before the room
// the list keeps free at its sides.
TEST_F(ConversationTest, ABubblesWidthLimitIsTakenFromTheListAreasWidth)
{
    hotel.guestWrites(204, QString(), QStringLiteral("Could we have a late check-out tomorrow? ").repeated(8));
    signInAs(kReception);
    ChatView* view = openView(204, QString(), {600, 800});
    const QString key = view->state()->entries().back().key;
    struct Case {
        int width;
        int limit;
    };
    for (const Case c : {Case{600, 560}, Case{500, 390}, Case{900, 560}, Case{600, 560}}) {
        SCOPED_TRACE(c.width);
        show(view, {c.width, 800});
        ASSERT_EQ(view->messages()->width(), c.width);
        ASSERT_TRUE(test::waitUntil([&] {
            BubbleRow* row = view->messages()->rowOf(key);
            return row && row->bubble() && row->bubble()->maximumWidth() == c.limit;
        })) << "the limit is " << view->messages()->maxBubbleWidth();
        EXPECT_EQ(view->messages()->maxBubbleWidth(), c.limit);
        // The long message's bubble still fits beside its avatar's slot.
        BubbleRow* row = view->messages()->rowOf(key);
        const QRect bubble(row->bubble()->mapTo(row, QPoint(0, 0)), row->bubble()->size());
        EXPECT_LE(bubble.width(), c.limit);
        EXPECT_LE(bubble.right(), row->width());
        EXPECT_GE(bubble.left(), 0);
    }
}

TEST_F(ConversationTest, DraftsAreKeptPerConversationAndGoWithTheHotel)
{
    signInAs(kOwner);
    const ChatKey shared = ChatKey::of(listed(101));
    const ChatKey anna = ChatKey::of(listed(101, QStringLiteral("g-anna")));

    ChatView* view = openView(101);
    view->composer()->field()->setPlainText(QStringLiteral("For the room"));
    delete view;
    view = openView(101, QStringLiteral("g-anna"));
    EXPECT_TRUE(view->composer()->field()->toPlainText().isEmpty()) << "another conversation, another draft";
    view->composer()->field()->setPlainText(QStringLiteral("For Anna"));
    delete view;
    EXPECT_EQ(state->composerDraft(shared), QStringLiteral("For the room"));
    EXPECT_EQ(state->composerDraft(anna), QStringLiteral("For Anna"));

    view = openView(101);
    EXPECT_EQ(view->composer()->field()->toPlainText(), QStringLiteral("For the room"));
    // Only blanks left: the draft goes.
    view->composer()->field()->setPlainText(QStringLiteral("   "));
    delete view;
    EXPECT_TRUE(state->composerDraft(shared).isEmpty());

    // A conversation of the hotel left behind writes no draft into the next one's.
    view = openView(101);
    view->composer()->field()->setPlainText(QStringLiteral("Typed before the switch"));
    test::await(state->switchObject(14));
    delete view;
    EXPECT_TRUE(state->composerDraft(shared).isEmpty());
    EXPECT_TRUE(state->composerDraft(anna).isEmpty()) << "the drafts go with the hotel";
}

TEST_F(ConversationTest, AFileOnItsWayIsDeliveredAfterItsConversationClosed)
{
    QTemporaryDir dir;
    signInAs(kReception);
    ChatView* view = openView(204);
    // The upload's answer waits on the virtual clock.
    test::Answer slow = test::Answer::json(Json{{"url", "/storage/uploads/late/photo.png"}});
    slow.delayMs = 5000;
    server.script(QStringLiteral("upload"), slow);
    pickFile(writeFile(dir, QStringLiteral("photo.png"), 1000));
    view->composer()->attach();
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("upload"), 1));
    QPointer<ChatController> controller = view->state()->controller();
    const int link = conversationLink();
    delete view;
    test::drainPosted();
    ASSERT_TRUE(controller) << "the controller waits for the file";
    EXPECT_TRUE(controller->isRetiring());

    advance(5000);
    ASSERT_TRUE(test::waitUntil([&] {
        for (const sample::Message& m : hotel.messages())
            if (m.file == QStringLiteral("/storage/uploads/late/photo.png"))
                return true;
        return false;
    }));
    // Delivered and confirmed, it ends, and its link with it.
    ASSERT_TRUE(test::waitUntil([&] { return controller.isNull(); }));
    ASSERT_TRUE(test::waitUntil([&] { return !server.link(link).isOpen(); }));
    EXPECT_TRUE(server.requestsFor(QStringLiteral("chat_read")).size() <= 1u);
}

TEST_F(ConversationTest, AClosedConversationWithAnUploadEndsWithTheSession)
{
    QTemporaryDir dir;
    signInAs(kReception);
    ChatView* view = openView(204);
    test::Answer slow = test::Answer::json(Json{{"url", "/storage/uploads/late/photo.png"}});
    slow.delayMs = 5000;
    server.script(QStringLiteral("upload"), slow);
    pickFile(writeFile(dir, QStringLiteral("photo.png"), 1000));
    view->composer()->attach();
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("upload"), 1));
    QPointer<ChatController> controller = view->state()->controller();
    delete view;
    test::await(state->logout());
    ASSERT_TRUE(test::waitUntil([&] { return controller.isNull(); }));
    advance(5000);
    ASSERT_TRUE(quiet());
    for (const sample::Message& m : hotel.messages())
        EXPECT_NE(m.file, QStringLiteral("/storage/uploads/late/photo.png"));
}

TEST_F(ConversationTest, OlderPagesComeInFrontWithoutMovingWhatIsOnShow)
{
    for (int i = 0; i < 130; ++i)
        hotel.guestWrites(204, QString(), QStringLiteral("Message number %1 of a long stay").arg(i));
    signInAs(kReception);
    ChatView* view = openView(204, QString(), {700, 700});
    ui::LazyList* list = view->messages()->list();
    ASSERT_NE(list, nullptr);
    ChatController* c = view->state()->controller();
    ASSERT_TRUE(c->more());
    const int firstCount = int(c->messages().size());
    EXPECT_TRUE(list->isAtEnd()) << "a conversation opens at its newest message";

    // Scroll up until older messages are asked for; the bubble on show stays put.
    const QString key = chat_entries::keyOf(c->messages().first());
    // A move of the user's, near the top: the first message in sight.
    list->scrollToEntry(2, 0.0);
    test::spin(20);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 1);
    BubbleRow* row = view->messages()->rowOf(key);
    ASSERT_NE(row, nullptr);
    const int yBefore = row->bubble()->mapTo(list->viewport(), QPoint(0, 0)).y();
    ASSERT_TRUE(test::waitUntil([&] { return int(c->messages().size()) > firstCount && !c->loadingOlder(); }));
    ASSERT_TRUE(quiet());
    row = view->messages()->rowOf(key);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->bubble()->mapTo(list->viewport(), QPoint(0, 0)).y(), yBefore);
    EXPECT_EQ(row->entry().key, key);
}

// Every row built shows the item of its place: the kind, the key, the
// group's ends, a day's date.
void expectRowsMatch(chat_view::MessageList* messages, const QList<ChatEntry>& entries, const char* when)
{
    ui::LazyList* list = messages->list();
    for (int i : list->builtIndexes()) {
        QWidget* w = list->builtWidget(i);
        if (i == 0) {
            EXPECT_NE(qobject_cast<chat_view::OlderRow*>(w), nullptr) << when;
            continue;
        }
        ASSERT_LE(i, entries.size()) << when;
        const ChatEntry& e = entries[i - 1];
        if (e.kind == ChatEntry::Kind::Day) {
            auto* day = qobject_cast<chat_view::DayRow*>(w);
            ASSERT_NE(day, nullptr) << when << ": row " << i << " should be the day " << e.key.toStdString();
            EXPECT_EQ(day->label(), chat_view::DayRow(e.at).label()) << when << ": row " << i;
            continue;
        }
        auto* row = qobject_cast<BubbleRow*>(w);
        ASSERT_NE(row, nullptr) << when << ": row " << i << " should be " << e.key.toStdString();
        EXPECT_EQ(row->entry().key, e.key) << when << ": row " << i;
        EXPECT_EQ(row->entry().first, e.first) << when << ": row " << i << " " << e.key.toStdString();
        EXPECT_EQ(row->entry().last, e.last) << when << ": row " << i << " " << e.key.toStdString();
    }
}

TEST_F(ConversationTest, OlderPagesMendTheSeamDaysKeysAndGroupsAsAWholeLoadWould)
{
    // 130 messages of room 204 (the hotel keeps Lisbon time, UTC in
    // December): 30 on the 11th seven minutes apart up to 23:59, then 100
    // on the 12th two minutes apart from 00:01, senders taking turns every
    // three. Pages of 50 from the newest: the second page ends on the day
    // the first begins, its last message in one group with the first
    // page's oldest; the third ends the day before.
    auto& rows = hotel.messages();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const sample::Message& m) { return m.roomId == 204; }),
               rows.end());
    const QDateTime midnight(QDate(2026, 12, 12), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < 130; ++i) {
        sample::Message m;
        m.id = 900'000 + i;
        m.roomId = 204;
        m.from = (i / 3) % 2 ? QStringLiteral("staff") : QStringLiteral("guest");
        m.text = QStringLiteral("Message %1").arg(i);
        const QDateTime at = i < 30 ? midnight.addSecs(-60 - 7 * 60 * (29 - i)) : midnight.addSecs(60 + 2 * 60 * (i - 30));
        m.at = at.toString(Qt::ISODateWithMs);
        rows.push_back(m);
    }
    signInAs(kReception);
    ChatView* view = openView(204, QString(), {700, 700});
    ui::LazyList* list = view->messages()->list();
    ASSERT_NE(list, nullptr);
    ChatController* c = view->state()->controller();
    const auto& entries = view->state()->entries();
    ASSERT_EQ(c->messages().size(), 50);

    for (int page = 2; page <= 3; ++page) {
        const int before = int(c->messages().size());
        const QString oldest = chat_entries::keyOf(c->messages().first());
        list->scrollToEntry(2, 0.0);
        test::spin(20);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 1);
        BubbleRow* row = view->messages()->rowOf(oldest);
        ASSERT_NE(row, nullptr);
        const int yBefore = row->bubble()->mapTo(list->viewport(), QPoint(0, 0)).y();
        ASSERT_TRUE(test::waitUntil([&] { return int(c->messages().size()) > before && !c->loadingOlder(); }));
        ASSERT_TRUE(quiet());
        const std::string when = "after page " + std::to_string(page);
        row = view->messages()->rowOf(oldest);
        ASSERT_NE(row, nullptr) << when;
        EXPECT_EQ(row->bubble()->mapTo(list->viewport(), QPoint(0, 0)).y(), yBefore) << when;
        // The items are those a load of everything listed makes.
        const QList<ChatEntry> whole = chat_entries::build(c->messages(), platform::Clock::current().now());
        ASSERT_EQ(entries.size(), whole.size()) << when;
        for (qsizetype i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(entries[i].key, whole[i].key) << when << " item " << i;
            EXPECT_EQ(entries[i].first, whole[i].first) << when << " item " << i;
            EXPECT_EQ(entries[i].last, whole[i].last) << when << " item " << i;
        }
        EXPECT_EQ(list->count(), whole.size() + 1) << when;
        expectRowsMatch(view->messages(), entries, when.c_str());
    }
    ASSERT_EQ(c->messages().size(), 130);
    EXPECT_FALSE(c->more());

    // The whole conversation in order: the 11th, its 30 messages, the 12th, its 100.
    QStringList expected{QStringLiteral("d2026-12-11")};
    for (int i = 0; i < 130; ++i) {
        if (i == 30)
            expected << QStringLiteral("d2026-12-12");
        expected << QStringLiteral("m%1").arg(900'000 + i);
    }
    QStringList listed;
    for (const ChatEntry& e : entries)
        listed << e.key;
    EXPECT_EQ(listed, expected);
    // The seam of the second page: message 79 and 80 are one group of three (78-80).
    EXPECT_FALSE(entries[expected.indexOf(QStringLiteral("m900079"))].last);
    EXPECT_FALSE(entries[expected.indexOf(QStringLiteral("m900080"))].first);

    // Scrolled from the top to the end, every row built shows its own item.
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(0);
    list->layoutNow();
    for (int guard = 0; guard < 200; ++guard) {
        expectRowsMatch(view->messages(), entries, "scrolled");
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + bar->pageStep() / 2);
        list->layoutNow();
    }
    EXPECT_EQ(bar->value(), bar->maximum());
}

} // namespace
} // namespace chatstest

namespace chatstest {
namespace {

TEST_F(ConversationTest, DraggingAcrossBubblesCopiesTheirTextsInOrder)
{
    signInAs(kReception);
    ChatView* view = openView(204);
    chat_view::MessageList* list = view->messages();
    ASSERT_NE(list->list(), nullptr);
    BubbleRow* first = list->rowOf(QStringLiteral("m4006"));
    BubbleRow* last = list->rowOf(QStringLiteral("m4010"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(first->mainText(), nullptr);
    ASSERT_NE(last->mainText(), nullptr);
    QWidget* viewport = list->list()->viewport();
    const QPoint from = first->mainText()->mapTo(viewport, QPoint(1, first->mainText()->height() / 2));
    const QPoint to = last->mainText()->mapTo(viewport, QPoint(last->mainText()->width() - 1, last->mainText()->height() / 2));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(list->selectedText(),
              QStringLiteral("The air conditioning is loud.\nA technician will come by at 3 pm.\nHere is your invoice."));
    list->copySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), list->selectedText());
}

} // namespace
} // namespace chatstest

namespace chatstest {
namespace {

// The emoji picker is worked by keys as by the pointer: shown, it has the
// keyboard at its first emoji; the arrows move through the grid and up to
// the category tabs, Return or Space picks, Escape closes.
TEST_F(ConversationTest, TheEmojiPickerIsWorkedByKeys)
{
    signInAs(kReception);
    ChatView* view = openView(204);
    ChatComposer* composer = view->composer();
    ComposerField* field = composer->field();
    auto* button = composer->findChild<QAbstractButton*>(QStringLiteral("emojiButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(composer->picker(), nullptr);
    EmojiPicker* picker = composer->picker();
    QWidget* popup = picker->window();
    ASSERT_EQ(QApplication::activePopupWidget(), popup);
    const QStringList faces = EmojiPicker::categories()[0];
    const QStringList hands = EmojiPicker::categories()[1];
    auto key = [&](Qt::Key k) { QTest::keyClick(popup->windowHandle(), k); };
    auto focused = [&] { return popup->focusWidget(); };
    EXPECT_EQ(focused(), picker->cells().value(0)) << "the first emoji has the keyboard";

    // The grid: right along a row, down a row; Return and Space pick.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), picker->cells().value(2 + EmojiPicker::kColumns));
    key(Qt::Key_Return);
    key(Qt::Key_Left);
    key(Qt::Key_Space);
    EXPECT_EQ(field->toPlainText(), faces[10] + faces[9]);
    // Down from the last row stays in it.
    for (int i = 0; i < 12; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(focused(), picker->cells().value(73));

    // Up from the top row to the tab of the faces, along to the next tab,
    // which Return shows; down into its grid.
    for (int i = 0; i < 10; ++i)
        key(Qt::Key_Up);
    EXPECT_EQ(focused(), picker->tabButton(0));
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), picker->tabButton(1));
    EXPECT_EQ(picker->tab(), 0) << "moving along the tabs shows none";
    key(Qt::Key_Return);
    EXPECT_EQ(picker->tab(), 1);
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), picker->cells().value(0));
    key(Qt::Key_Enter);
    EXPECT_EQ(field->toPlainText(), faces[10] + faces[9] + hands[0]);
    EXPECT_EQ(composer->picker(), picker) << "the picker stays open";

    key(Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return composer->picker() == nullptr; }));
    EXPECT_EQ(field->toPlainText(), faces[10] + faces[9] + hands[0]);
}

// To a screen reader the picker is a part of its button, which opens it at
// once: named, its tabs choices, every emoji a button named by its emoji
// whose Press picks it.
TEST_F(ConversationTest, TheEmojiPickerIsAPartOfItsButtonAndPicksFromAScreenReader)
{
    signInAs(kReception);
    ChatView* view = openView(204);
    ChatComposer* composer = view->composer();
    auto* button = composer->findChild<QAbstractButton*>(QStringLiteral("emojiButton"));
    ASSERT_NE(button, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Emoji"));
    EXPECT_TRUE(face->state().hasPopup);

    ASSERT_TRUE(test::opensPopupAtOnce(button, QAccessibleActionInterface::pressAction()));
    ASSERT_NE(composer->picker(), nullptr);
    EmojiPicker* picker = composer->picker();
    QWidget* popup = test::popupOf(button);
    ASSERT_EQ(popup, picker->window());
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(popup);
    EXPECT_EQ(shown->text(QAccessible::Name), QStringLiteral("Emoji"));
    ASSERT_NE(shown->parent(), nullptr);
    EXPECT_EQ(shown->parent()->object(), button);

    // Read inside it: the tabs, then the faces in order.
    const QStringList read = test::readOut(popup);
    const QStringList tabs = {QStringLiteral("Faces"), QStringLiteral("Hands and hearts"),
                              QStringLiteral("Symbols and things")};
    const QStringList faces = EmojiPicker::categories()[0];
    EXPECT_EQ(read.mid(0, 4), QStringList{QStringLiteral("Emoji")} + tabs);
    EXPECT_EQ(read.mid(int(read.indexOf(faces[0])), int(faces.size())), faces);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(test::readsAsChoice(picker->tabButton(i), tabs[i], i == 0)) << tabs[i].toStdString();
    EXPECT_TRUE(test::readsAsButton(picker->cells().value(3), faces[3]));

    ASSERT_TRUE(test::takeAccessibleAction(picker->cells().value(3), QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(composer->field()->toPlainText(), faces[3]) << "picked there and then";
    EXPECT_TRUE(popup->isVisible()) << "the picker stays open";

    // Pressed again, the button closes it, as a click does.
    ASSERT_TRUE(test::takeAccessibleAction(button, QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(test::waitUntil([&] { return composer->picker() == nullptr; }));
}

// The menu of a selection in the messages (its context menu) is a part of
// the messages, named for what it acts on, and its item copies from a
// screen reader as from a click.
TEST_F(ConversationTest, ASelectionsMenuIsAPartOfTheMessagesAndCopiesFromAScreenReader)
{
    signInAs(kReception);
    ChatView* view = openView(204);
    chat_view::MessageList* list = view->messages();
    ASSERT_NE(list->list(), nullptr);
    BubbleRow* row = list->rowOf(QStringLiteral("m4006"));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->mainText(), nullptr);
    QWidget* viewport = list->list()->viewport();
    const int middle = row->mainText()->height() / 2;
    const QPoint from = row->mainText()->mapTo(viewport, QPoint(1, middle));
    const QPoint to = row->mainText()->mapTo(viewport, QPoint(row->mainText()->width() - 1, middle));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_EQ(list->selectedText(), QStringLiteral("The air conditioning is loud."));

    QContextMenuEvent asked(QContextMenuEvent::Keyboard, to, viewport->mapToGlobal(to));
    QCoreApplication::sendEvent(viewport, &asked);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(test::readsAsMenu(menu, list, shelltest::englishText(QStringLiteral("selected_text")), {QStringLiteral("Copy")}));
    QGuiApplication::clipboard()->clear();
    const QPointer<QMenu> shown = menu;
    ASSERT_TRUE(test::pressMenuItem(menu, QStringLiteral("Copy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("The air conditioning is loud."));
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
}

} // namespace
} // namespace chatstest
