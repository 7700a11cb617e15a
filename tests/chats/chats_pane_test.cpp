// The chat list: the preview of a chat's last message, the rows' unread
// marks, a search that finds nothing, a new search result from its top, a
// short first page followed by the next, a failed first page and a failed
// next one with their retries, the hotel line, and nothing at all without
// the chats section.
#include "chats_fixture.h"

#include "core/realtime.h"
#include "l10n/l10n.h"
#include "state/chats/chats_pane_state.h"
#include "ui/screens/chats/chat_tile.h"
#include "ui/screens/chats/chats_pane.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_view.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QScrollBar>

namespace chatstest {
namespace {

class ChatsPaneTest : public ChatsTest {
protected:
    ChatsPane* pane = nullptr;

    void build(QSize size = {380, 700})
    {
        pane = new ChatsPane(*state);
        show(pane, size);
    }
    // The list is loaded and on show (a row that is not shown yet takes no action).
    bool listed() const
    {
        return pane->state()->chats() && !pane->state()->chats()->loading() && pane->list() && pane->list()->isVisible();
    }
    // Rooms 600.. with one guest message each, the newest last.
    void addRooms(int n)
    {
        for (int i = 0; i < n; ++i) {
            sample::ChatThread t;
            t.companyId = 12;
            t.roomId = 600 + i;
            t.monitorId = 1600 + i;
            t.room = QString::number(600 + i);
            t.title = t.room;
            t.lang = QStringLiteral("en");
            hotel.chats().push_back(t);
            hotel.guestWrites(t.roomId, QString(), QStringLiteral("Hello from %1").arg(t.roomId));
        }
    }
};

TEST_F(ChatsPaneTest, ThePreviewOfTheLastMessage)
{
    const L10n texts(QStringLiteral("en"));
    struct Case {
        const char* from;
        QString text;
        QString image;
        QString preview;
    };
    const Case cases[] = {
        {"guest", QStringLiteral("Two towels,\nplease"), QString(), QStringLiteral("Two towels, please")},
        {"staff", QStringLiteral("On their way"), QString(), QStringLiteral("You: On their way")},
        {"ai", QStringLiteral("The pool opens at 7."), QString(), QStringLiteral("AI assistant: The pool opens at 7.")},
        {"guest", QString(), QStringLiteral("/storage/a.png"), QString::fromUtf8("\xF0\x9F\x93\x8E ") + texts.t(QStringLiteral("file"))},
        {"staff", QString(), QString(), QStringLiteral("You: ")},
        {"guest", QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        models::LastMessage last;
        last.from = QString::fromLatin1(c.from);
        last.text = c.text;
        last.image = c.image;
        EXPECT_EQ(ChatsPaneState::preview(texts, last), c.preview) << c.from << " " << c.text.toStdString();
    }
    // A message written the other way round from the sender's word before it
    // is set apart from it.
    models::LastMessage mine;
    mine.from = QStringLiteral("staff");
    mine.text = QStringLiteral("Here is your invoice.");
    shelltest::loadCatalogueFor(QStringLiteral("ar"));
    const L10n ar(QStringLiteral("ar"));
    const QString preview = ChatsPaneState::preview(ar, mine);
    EXPECT_EQ(preview, ar.t(QStringLiteral("you"), {{QStringLiteral("text"), mine.text}}));
    EXPECT_TRUE(preview.contains(QStringLiteral("\u2068Here is your invoice.\u2069"))) << preview.toStdString();
    EXPECT_FALSE(preview.startsWith(QStringLiteral("You"))) << preview.toStdString();
}

TEST_F(ChatsPaneTest, UnreadChatsAreMarkedAndTheRestAreQuiet)
{
    signInAs(kReception);
    build();
    ASSERT_TRUE(test::waitUntil([&] { return listed(); }));
    ASSERT_TRUE(quiet());
    ChatTile* anna = pane->tileOf(ChatKey{101, 501, QStringLiteral("g-anna")});
    ChatTile* room204 = pane->tileOf(ChatKey{204, 504, QString()});
    ASSERT_NE(anna, nullptr);
    ASSERT_NE(room204, nullptr);
    ASSERT_EQ(anna->chat().unread, 2);
    ASSERT_NE(anna->badge(), nullptr);
    EXPECT_EQ(anna->titleView()->font().weight(), QFont::Bold);
    EXPECT_EQ(room204->badge(), nullptr);
    EXPECT_EQ(room204->titleView()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(anna->timeView()->font().weight(), QFont::Bold);
    EXPECT_EQ(room204->timeView()->font().weight(), QFont::Medium);
    // A tap opens the row's chat; the opened one is drawn selected.
    std::optional<models::Chat> opened;
    pane->setOnOpen([&](const models::Chat& chat) { opened = chat; });
    QTest::mouseClick(room204, Qt::LeftButton);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->roomId, 204);
    pane->setSelected(ChatKey{204, 504, QString()});
    EXPECT_TRUE(pane->tileOf(ChatKey{204, 504, QString()})->isSelected());
    EXPECT_FALSE(pane->tileOf(ChatKey{101, 501, QStringLiteral("g-anna")})->isSelected());
}

TEST_F(ChatsPaneTest, ASearchThatFindsNothingAndANewResultFromItsTop)
{
    addRooms(30);
    signInAs(kReception);
    build({380, 500});
    ASSERT_TRUE(test::waitUntil([&] { return listed(); }));
    int toTop = 0;
    QObject::connect(pane->state(), &ChatsPaneState::scrollToTopRequested, pane, [&] { ++toTop; });
    pane->list()->verticalScrollBar()->setValue(600);
    test::spin(20);

    // A refresh with the same search keeps the place.
    test::await(pane->state()->refresh());
    ASSERT_TRUE(quiet());
    EXPECT_EQ(toTop, 0);
    EXPECT_GT(pane->list()->verticalScrollBar()->value(), 0);

    pane->searchField()->setText(QStringLiteral("nowhere"));
    advance(350);
    ASSERT_TRUE(test::waitUntil([&] { return pane->state()->chats()->lastQuery() == QStringLiteral("nowhere"); }));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(pane->list(), nullptr);
    QStringList texts = shelltest::visibleTexts(pane);
    EXPECT_TRUE(texts.contains(shelltest::englishText(QStringLiteral("nothing_found")))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(shelltest::englishText(QStringLiteral("chats_empty_hint"))));

    // Clearing goes back through the debounced load, and the list starts at its top.
    pane->searchField()->clear();
    advance(350);
    ASSERT_TRUE(test::waitUntil([&] { return pane->state()->chats()->lastQuery().isEmpty() && pane->list(); }));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(toTop, 2);
    EXPECT_EQ(pane->list()->verticalScrollBar()->value(), 0);
}

TEST_F(ChatsPaneTest, AShortFirstPageIsFollowedByTheNextWhileThereIsMore)
{
    addRooms(60);
    signInAs(kReception);
    // A tall list: the first page of 40 rows does not fill it (64 chats in all).
    build({380, 4000});
    ASSERT_TRUE(test::waitUntil([&] { return listed(); }));
    ASSERT_TRUE(test::waitUntil([&] { return pane->state()->chats()->chats().size() == 64; }))
        << pane->state()->chats()->chats().size() << " listed, view " << pane->list()->viewport()->height()
        << ", content " << pane->list()->contentHeight();
    EXPECT_FALSE(pane->state()->chats()->more());
    ASSERT_TRUE(quiet());
    EXPECT_EQ(server.requestsFor(QStringLiteral("chats")).size(), 2u) << "no page asked for when there is no more";
}

TEST_F(ChatsPaneTest, AFailedFirstPageShowsTheNetworkTextWhateverTheErrorAndItsRetryLoads)
{
    server.scriptSticky(QStringLiteral("chats"), test::Answer::error(503, QStringLiteral("http_503")));
    signInAs(kReception);
    build();
    ASSERT_TRUE(test::waitUntil([&] {
        ChatsController* c = pane->state()->chats();
        return c && !c->loading() && c->error();
    }));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(pane->list(), nullptr);
    auto* empty = pane->body()->findChild<EmptyState*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), shelltest::englishText(QStringLiteral("err_network")));
    EXPECT_TRUE(empty->body().isEmpty());
    auto* retry = qobject_cast<QPushButton*>(empty->action());
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), shelltest::englishText(QStringLiteral("retry")));

    server.clearScripts();
    const int loads = server.countFor(QStringLiteral("chats"));
    retry->click();
    ASSERT_TRUE(test::waitUntil([&] { return listed(); }));
    EXPECT_EQ(server.countFor(QStringLiteral("chats")), loads + 1);
    EXPECT_EQ(pane->state()->chats()->chats().size(), 4);
}

TEST_F(ChatsPaneTest, AFailedNextPageOffersItsRetryInPlaceOfTheSpinner)
{
    addRooms(60);
    signInAs(kReception);
    build({380, 500});
    ASSERT_TRUE(test::waitUntil([&] { return listed(); }));
    ChatsController* c = pane->state()->chats();
    ASSERT_TRUE(c->more());
    ASSERT_EQ(c->chats().size(), 40);
    server.scriptSticky(QStringLiteral("chats"), test::Answer::error(500, QStringLiteral("http_500")));
    const auto footer = [&]() -> QWidget* {
        for (int i : pane->list()->builtIndexes())
            if (QWidget* w = pane->list()->builtWidget(i); w->objectName() == QLatin1String("chatsFooter"))
                return w;
        return nullptr;
    };
    // To the end of the list, where the next page is asked for (again, as
    // the rows measured on the way make the list longer).
    QScrollBar* bar = pane->list()->verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] {
        if (!footer())
            bar->setValue(bar->maximum());
        return c->loadMoreFailed() && !c->loadingMore() && footer();
    }));
    const int asked = server.countFor(QStringLiteral("chats"));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(server.countFor(QStringLiteral("chats")), asked) << "a failed page is asked for again only on a retry or a scroll";
    EXPECT_EQ(c->chats().size(), 40) << "the rows stay";
    ASSERT_NE(footer(), nullptr);
    auto* failed = footer()->findChild<LoadMoreFailed*>();
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->isVisibleTo(footer()));
    EXPECT_FALSE(footer()->findChild<Spinner*>()->isVisibleTo(footer()));
    EXPECT_TRUE(shelltest::visibleTexts(failed).contains(shelltest::englishText(QStringLiteral("load_failed"))));

    server.clearScripts();
    failed->retryButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return c->chats().size() == 64; }));
    ASSERT_TRUE(quiet());
    EXPECT_FALSE(c->loadMoreFailed());
    EXPECT_FALSE(c->more());
    EXPECT_EQ(footer(), nullptr) << "no footer once every chat is listed";
}

TEST_F(ChatsPaneTest, TheHotelLineLeadsToTheSwitcherOnlyWithSeveralHotels)
{
    signInAs(kOwner);
    build();
    int switcher = 0;
    pane->setObjectSwitcher([&] { ++switcher; });
    ASSERT_TRUE(pane->hotelLineTappable()) << "the sample account has two hotels";
    pane->openObjectSwitcher();
    EXPECT_EQ(switcher, 1);

    hotel.companies().pop_back();
    test::await(state->reloadMe());
    ASSERT_TRUE(quiet());
    EXPECT_FALSE(pane->hotelLineTappable());
    pane->openObjectSwitcher();
    EXPECT_EQ(switcher, 1);
}

// A chat's row opens its chat from every door: the pointer, Enter, Space
// and a screen reader's Press. To assistive technology it is one button
// named by its title and its preview.
TEST_F(ChatsPaneTest, ARowOpensItsChatFromEveryDoorAndIsNamedByWhatItShows)
{
    signInAs(kReception);
    build();
    ASSERT_TRUE(test::waitUntil([&] { return listed(); }));
    std::vector<models::Chat> opened;
    pane->setOnOpen([&](const models::Chat& chat) { opened.push_back(chat); });
    const ChatKey key{204, 504, QString()};
    for (const test::Door& door : test::everyDoor()) {
        SCOPED_TRACE(door.name);
        ChatTile* tile = pane->tileOf(key);
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->titleText().contains(QStringLiteral("204")));
        ASSERT_FALSE(tile->previewText().isEmpty());
        EXPECT_TRUE(test::readsAsButton(tile, tile->titleText() + QStringLiteral(", ") + tile->previewText()));
        opened.clear();
        door.take(tile);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(key.matches(opened[0]));
    }
}

// The open chat's row is drawn highlighted: a screen reader reads that row,
// and only that one, as selected. Opening a chat from any door moves it
// there, and working the open one's row leaves it selected.
TEST_F(ChatsPaneTest, TheOpenChatsRowReadsSelected)
{
    signInAs(kReception);
    build();
    ASSERT_TRUE(test::waitUntil([&] { return listed(); }));
    pane->setOnOpen([&](const models::Chat& chat) { pane->setSelected(ChatKey::of(chat)); });
    const ChatKey room204{204, 504, QString()};
    const ChatKey anna{101, 501, QStringLiteral("g-anna")};
    const auto readsOpen = [&](const std::optional<ChatKey>& open) {
        int rows = 0;
        for (const int i : pane->list()->builtIndexes()) {
            auto* tile = qobject_cast<ChatTile*>(pane->list()->builtWidget(i));
            if (!tile)
                continue;
            ++rows;
            const bool selected = open && open->matches(tile->chat());
            SCOPED_TRACE(tile->titleText().toStdString());
            EXPECT_EQ(tile->isSelected(), selected) << "drawn";
            EXPECT_TRUE(test::readsAsChoice(tile, tile->titleText() + QStringLiteral(", ") + tile->previewText(),
                                            selected));
        }
        EXPECT_GE(rows, 2);
    };
    readsOpen(std::nullopt);
    for (const test::Door& door : test::everyDoor()) {
        SCOPED_TRACE(door.name);
        for (const ChatKey& key : {room204, room204, anna}) {
            door.take(pane->tileOf(key));
            readsOpen(key);
        }
    }
}

// Rows are rebound as the list scrolls: a row shows another chat in the same
// widget, and its name and its Press follow it.
TEST_F(ChatsPaneTest, ARowReboundToAnotherChatIsNamedByItAndOpensIt)
{
    signInAs(kReception);
    build();
    ASSERT_TRUE(test::waitUntil([&] { return listed(); }));
    const QList<models::Chat> chats = pane->state()->chats()->chats();
    ASSERT_GE(chats.size(), 2);
    QStringList opened;
    auto* tile = new ChatTile(chats[0], false, [&] { opened << chats[0].title; }, pane);
    tile->resize(360, 72);
    tile->show();
    const QString first = tile->titleText() + QStringLiteral(", ") + tile->previewText();
    EXPECT_TRUE(test::readsAsButton(tile, first));
    tile->bind(chats[1], false, [&] { opened << chats[1].title; });
    const QString second = tile->titleText() + QStringLiteral(", ") + tile->previewText();
    ASSERT_NE(second, first);
    EXPECT_TRUE(test::readsAsButton(tile, second));
    ASSERT_TRUE(test::takeAccessibleAction(tile, QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(opened, QStringList{chats[1].title});
}

// With several hotels the title and the hotel's name are one button to the
// switcher, which a screen reader presses; with one they are a plain heading.
TEST_F(ChatsPaneTest, TheHotelLineIsAButtonToTheSwitcherOnlyWithSeveralHotels)
{
    signInAs(kOwner);
    build();
    int switcher = 0;
    pane->setObjectSwitcher([&] { ++switcher; });
    auto* line = pane->findChild<QWidget*>(QStringLiteral("hotelLine"));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(pane->hotelLineTappable());
    auto* title = pane->findChild<TextView*>(QStringLiteral("chatsTitle"));
    auto* hotelName = pane->findChild<TextView*>(QStringLiteral("hotelName"));
    ASSERT_TRUE(title && hotelName);
    EXPECT_TRUE(test::readsAsButton(line, title->text() + QStringLiteral(", ") + hotelName->text()));
    ASSERT_TRUE(test::takeAccessibleAction(line, QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(switcher, 1);

    hotel.companies().pop_back();
    test::await(state->reloadMe());
    ASSERT_TRUE(test::waitUntil([&] { return !pane->hotelLineTappable(); }));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(line);
    EXPECT_NE(face->role(), QAccessible::Button);
    EXPECT_FALSE(test::accessibleActions(line).contains(QAccessibleActionInterface::pressAction()));
    EXPECT_GT(face->childCount(), 0) << "the title and the name are read as they are";
}

TEST_F(ChatsPaneTest, WithoutTheChatsSectionThePaneShowsNothing)
{
    grant(kReception, {"requests"});
    signInAs(kReception);
    build();
    ASSERT_TRUE(quiet());
    EXPECT_EQ(pane->state()->chats(), nullptr);
    EXPECT_EQ(pane->list(), nullptr);
    EXPECT_TRUE(server.requestsFor(QStringLiteral("chats")).empty());
    EXPECT_EQ(pane->body()->sizeHint().height() <= 0 || pane->body()->children().isEmpty(), true);
    // Not even the header: no title, no hotel, no search field.
    for (QWidget* part : pane->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(part->isVisibleTo(pane)) << part->objectName().toStdString();
    EXPECT_TRUE(shelltest::visibleTexts(pane).isEmpty()) << shelltest::visibleTexts(pane).join(u'|').toStdString();
    EXPECT_FALSE(pane->autoFillBackground());
}

} // namespace
} // namespace chatstest

namespace chatstest {
namespace {

TEST_F(ChatsPaneTest, TheSampleGuestWritesOnTheClockAndTheListFollows)
{
    signInAs(kReception);
    build();
    ASSERT_TRUE(test::waitUntil([&] { return listed(); }));
    // The news of the chats come on the notify link.
    ASSERT_TRUE(test::waitUntil([&] { return state->realtime().status() == RtStatus::online; }));
    ASSERT_TRUE(test::waitUntil([&] { return !hotel.linksOf(12, QStringLiteral("notify")).empty(); }));
    const std::size_t before = hotel.messages().size();
    // The whole test stays within one ping interval of the links: two ping
    // ticks in one jump of the clock leave no time for the pong between them,
    // the links are dropped as dead and the guest's news is lost with them.
    static_assert(3 * 5'000 < WsLink::kPingIntervalMs);
    hotel.sendGuestMessagesEvery(5'000);
    advance(4'999);
    EXPECT_EQ(hotel.messages().size(), before);
    advance(1);
    ASSERT_EQ(hotel.messages().size(), before + 1);
    const sample::Message written = hotel.messages().back();
    EXPECT_EQ(written.from, QStringLiteral("guest"));
    // The chat it went to comes to the top of the list with it.
    const QString shown = written.translation.isEmpty() ? written.text : written.translation;
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<models::Chat>& chats = pane->state()->chats()->chats();
        return !chats.isEmpty() && chats.front().roomId == written.roomId && chats.front().last.text == shown;
    })) << written.roomId << " " << shown.toStdString() << " / top: " << pane->state()->chats()->chats().front().roomId
        << " " << pane->state()->chats()->chats().front().last.text.toStdString();
    advance(5'000);
    EXPECT_EQ(hotel.messages().size(), before + 2);
    hotel.sendGuestMessagesEvery(0);
    advance(5'000);
    EXPECT_EQ(hotel.messages().size(), before + 2);
}

} // namespace
} // namespace chatstest
