// The items of a conversation: groups by sender within five whole minutes of
// one hotel day, day separators on the hotel's clock, keys, and the texts
// and widths of a bubble.
#include "l10n/hotel_time.h"
#include "state/chats/chat_entries.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;
using models::ChatMessage;
using models::Time;

// 2026-12-15 10:00:00 UTC.
const Time kBase = sys_days{year{2026} / 12 / 15} + hours{10};

// Builds a message whose text follows from its id, so id 7 reads "text 7". The local id stays
// unset, and passing std::nullopt gives a message without a time.
ChatMessage msg(qint64 id, const char* from, std::optional<Time> at)
{
    ChatMessage m;
    m.id = id;
    m.from = QString::fromLatin1(from);
    m.text = QStringLiteral("text %1").arg(id);
    m.at = at;
    return m;
}

// Draws a list of entries as one character each, so that grouping can be compared as a short
// string. A group of a single message is "o": a day with a group of three and then a lone message
// reads "D[-]o".
QString shape(const QList<ChatEntry>& entries)
{
    // "D" a day, "[" a group's first message, "]" its last, "-" one inside.
    QString out;
    for (const ChatEntry& e : entries) {
        if (e.kind == ChatEntry::Kind::Day) {
            out += QLatin1Char('D');
            continue;
        }
        // Both flags together must be tested first, or a lone message would be drawn as "[" and
        // look like a group that never ends.
        out += e.first && e.last ? QStringLiteral("o") : e.first ? QStringLiteral("[") : e.last ? QStringLiteral("]") : QStringLiteral("-");
    }
    return out;
}

class ChatEntriesTest : public ::testing::Test {
protected:
    // The zone is static state shared by all tests in the process. Setting it back here, even
    // after a failed assertion, keeps one test's zone from reaching the next.
    void TearDown() override { HotelTime::setZone(QString()); }
};

TEST_F(ChatEntriesTest, GroupsBySenderWithinFiveWholeMinutesOfOneHotelDay)
{
    HotelTime::setZone(QStringLiteral("UTC"));
    struct Case {
        const char* name;
        QList<ChatMessage> messages;
        const char* shape;
    };
    // Whole minutes count: 4:59 is four and still joins, 5:00 is five and starts a new group. Only
    // neighbours can join, so the two guest messages with staff between them stay apart although
    // they are 20 seconds from each other.
    const Case cases[] = {
        {"4:59 apart", {msg(1, "guest", kBase), msg(2, "guest", kBase + minutes{4} + seconds{59})}, "D[]"},
        {"5:00 apart", {msg(1, "guest", kBase), msg(2, "guest", kBase + minutes{5})}, "Doo"},
        {"staff between", {msg(1, "guest", kBase), msg(2, "staff", kBase + seconds{10}), msg(3, "guest", kBase + seconds{20})}, "Dooo"},
        {"three of one sender", {msg(1, "staff", kBase), msg(2, "staff", kBase + minutes{1}), msg(3, "staff", kBase + minutes{2})}, "D[-]"},
        {"ai apart from staff", {msg(1, "ai", kBase), msg(2, "staff", kBase + seconds{5})}, "Doo"},
    };
    for (const Case& c : cases) {
        const QList<ChatEntry> entries = chat_entries::build(c.messages, kBase);
        EXPECT_EQ(shape(entries), QString::fromLatin1(c.shape)) << c.name;
    }
}

TEST_F(ChatEntriesTest, MidnightInTheHotelsZoneStartsADay)
{
    // 22:59:30 and 23:00:30 UTC are 23:59:30 and 00:00:30 in Berlin in December.
    const Time before = sys_days{year{2026} / 12 / 15} + hours{22} + minutes{59} + seconds{30};
    // Same sender and one minute apart, so nothing but the change of day can separate these two.
    const QList<ChatMessage> messages{msg(1, "guest", before), msg(2, "guest", before + minutes{1})};

    HotelTime::setZone(QStringLiteral("Europe/Berlin"));
    QList<ChatEntry> entries = chat_entries::build(messages, before);
    EXPECT_EQ(shape(entries), QStringLiteral("DoDo"));
    EXPECT_EQ(entries[0].key, QStringLiteral("d2026-12-15"));
    // Index 2 is the second separator, after the first day and its message. Its key carries the
    // hotel's date, the 16th, while the instant is still on the 15th in UTC.
    EXPECT_EQ(entries[2].key, QStringLiteral("d2026-12-16"));

    // The same instants in UTC are one day and one group.
    HotelTime::setZone(QStringLiteral("UTC"));
    // The entries are built again because the day split is worked out with the zone in force
    // during build.
    entries = chat_entries::build(messages, before);
    EXPECT_EQ(shape(entries), QStringLiteral("D[]"));
}

TEST_F(ChatEntriesTest, AMessageWithoutATimeCountsAsWrittenNow)
{
    HotelTime::setZone(QStringLiteral("UTC"));
    const Time now = kBase + hours{1};
    // With now at 11:00 the messages stand at 10:00, 10:59 and, for the one without a time, 11:00.
    // The last two are a minute apart and form a group; the first is 59 minutes earlier and stays
    // alone.
    const QList<ChatEntry> entries =
        chat_entries::build({msg(1, "staff", kBase), msg(2, "staff", now - minutes{1}), msg(3, "staff", std::nullopt)}, now);
    EXPECT_EQ(shape(entries), QStringLiteral("Do[]"));
    EXPECT_EQ(entries.back().at, now);
    // Placed on the day of now.
    const QList<ChatEntry> nextDay = chat_entries::build({msg(1, "guest", kBase), msg(2, "guest", std::nullopt)}, kBase + days{1});
    EXPECT_EQ(shape(nextDay), QStringLiteral("DoDo"));
}

TEST_F(ChatEntriesTest, KeysAreTheLocalIdElseTheServerIdAndMayRepeat)
{
    HotelTime::setZone(QStringLiteral("UTC"));
    ChatMessage own = msg(0, "staff", kBase);
    own.localId = QStringLiteral("l1765792800000000-17");
    // The server id 7 appears twice and both messages must stay in the list, so a key can't be
    // relied on to identify one entry. The two messages with id 0 differ: one has no local id and
    // becomes "m0", the other uses its local id as it is.
    const QList<ChatEntry> entries =
        chat_entries::build({msg(7, "guest", kBase), msg(7, "guest", kBase), msg(0, "guest", kBase), own}, kBase);
    // Four messages and one day separator, which sits at index 0.
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[1].key, QStringLiteral("m7"));
    EXPECT_EQ(entries[2].key, QStringLiteral("m7"));
    EXPECT_EQ(entries[3].key, QStringLiteral("m0"));
    EXPECT_EQ(entries[4].key, QStringLiteral("l1765792800000000-17"));
}

// Joins the keys into one string, so a mismatch shows the whole order at once.
QString keys(const QList<ChatEntry>& entries)
{
    QStringList out;
    for (const ChatEntry& e : entries)
        out << e.key;
    return out.join(QLatin1Char(' '));
}

// Checks prepend against a full build of the same messages: putting an older page in front must
// give the same list, and the number returned must tell how far the old items moved.
TEST_F(ChatEntriesTest, AnOlderPageInFrontMendsOnlyTheSeam)
{
    // Berlin: 22:59:30 UTC is 23:59:30 on the 15th, a minute later is the 16th.
    HotelTime::setZone(QStringLiteral("Europe/Berlin"));
    const Time lateOn15 = sys_days{year{2026} / 12 / 15} + hours{22} + minutes{59} + seconds{30};
    struct Case {
        const char* name;
        QList<ChatMessage> older; // the page that comes
        QList<ChatMessage> listed; // the messages listed before it
        const char* shape; // of the whole after the page
        int inserted; // items between the first day and the oldest message listed before
    };
    // The count leaves out the first day separator, which stays at index 0. When the page ends the
    // day before, two messages and the separator of the 16th go in, which makes 3. In the last
    // case the listed message without a time counts as 10:10, more than nine minutes after
    // 10:00:30, so it stands alone.
    const Case cases[] = {
        {"one group across the seam",
         {msg(1, "guest", kBase), msg(2, "guest", kBase + minutes{1})},
         {msg(3, "guest", kBase + minutes{2}), msg(4, "staff", kBase + minutes{3})},
         "D[-]o", 2},
        {"same day, another sender",
         {msg(1, "staff", kBase), msg(2, "staff", kBase + minutes{1})},
         {msg(3, "guest", kBase + minutes{2}), msg(4, "guest", kBase + minutes{3})},
         "D[][]", 2},
        {"the page ends the day before",
         {msg(1, "guest", lateOn15 - minutes{2}), msg(2, "guest", lateOn15)},
         {msg(3, "guest", lateOn15 + minutes{1}), msg(4, "guest", lateOn15 + minutes{2})},
         "D[]D[]", 3},
        {"the page spans two days",
         {msg(1, "guest", lateOn15 - hours{30}), msg(2, "staff", lateOn15 + minutes{1})},
         {msg(3, "staff", lateOn15 + minutes{2})},
         "DoD[]", 3},
        {"one message",
         {msg(1, "ai", kBase)},
         {msg(2, "guest", kBase + seconds{5})},
         "Doo", 1},
        {"repeated ids, the oldest listed without a time",
         {msg(7, "guest", kBase), msg(7, "guest", kBase + seconds{30})},
         {msg(7, "guest", std::nullopt)},
         "D[]o", 2},
    };
    for (const Case& c : cases) {
        // Every call in this loop gets the same now, since a message without a time takes its time
        // from it and would otherwise differ between the lists.
        const QList<ChatEntry> listedEntries = chat_entries::build(c.listed, kBase + minutes{10});
        // A copy is changed, so that the original list is still there for comparing keys below.
        QList<ChatEntry> entries = listedEntries;
        const QList<ChatMessage> all = c.older + c.listed;
        // The second argument already holds the page followed by the listed messages; the third
        // says how many at its front are new.
        const int inserted = chat_entries::prepend(entries, all, c.older.size(), kBase + minutes{10});
        const QList<ChatEntry> whole = chat_entries::build(all, kBase + minutes{10});
        EXPECT_EQ(shape(entries), QString::fromLatin1(c.shape)) << c.name;
        EXPECT_EQ(shape(entries), shape(whole)) << c.name;
        EXPECT_EQ(keys(entries), keys(whole)) << c.name;
        EXPECT_EQ(inserted, c.inserted) << c.name;
        // Fatal, because the loop below indexes entries by positions shifted by this count.
        ASSERT_EQ(entries.size(), listedEntries.size() + inserted) << c.name;
        // Behind the inserted items come those listed before, from the second (the oldest message) on.
        for (qsizetype i = 1; i < listedEntries.size(); ++i)
            EXPECT_EQ(entries[i + inserted].key, listedEntries[i].key) << c.name << " item " << i;
        // Times and texts are compared on their own because shape and keys don't show them. With
        // repeated ids, two messages share the key "m7" and only their times tell them apart.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].at, whole[i].at) << c.name << " item " << i;
            EXPECT_EQ(entries[i].message.text, whole[i].message.text) << c.name << " item " << i;
        }
    }
}

TEST_F(ChatEntriesTest, NoPageOrNoItemsBeforeIt)
{
    HotelTime::setZone(QStringLiteral("UTC"));
    const QList<ChatMessage> messages{msg(1, "guest", kBase), msg(2, "guest", kBase + minutes{1})};
    QList<ChatEntry> entries = chat_entries::build(messages, kBase);
    // A count of zero means no page came: the result is 0 and the list keeps its shape.
    EXPECT_EQ(chat_entries::prepend(entries, messages, 0, kBase), 0);
    EXPECT_EQ(shape(entries), QStringLiteral("D[]"));
    // Nothing listed before: the items are made anew, and nothing was put in front.
    QList<ChatEntry> none;
    // The result -1 tells this case from 0: there were no earlier items whose shift could be
    // counted, yet the list has been filled.
    EXPECT_EQ(chat_entries::prepend(none, messages, 2, kBase), -1);
    EXPECT_EQ(keys(none), QStringLiteral("d2026-12-15 m1 m2"));
}

TEST_F(ChatEntriesTest, BubbleTextsShowTranslationsBothWays)
{
    ChatMessage guest = msg(1, "guest", kBase);
    guest.text = QStringLiteral("Bis wann?");
    guest.translation = QStringLiteral("Until when?");
    // For a guest's message the translation is the main text. The original appears as the second
    // text only when the flag is true.
    auto t = chat_entries::bubbleTexts(guest, false);
    EXPECT_EQ(t.main, QStringLiteral("Until when?"));
    EXPECT_TRUE(t.second.isEmpty());
    t = chat_entries::bubbleTexts(guest, true);
    EXPECT_EQ(t.second, QStringLiteral("Bis wann?"));
    EXPECT_EQ(t.labelKey, QStringLiteral("guest_wrote"));

    guest.translation = guest.text; // equal: nothing extra
    EXPECT_TRUE(chat_entries::bubbleTexts(guest, true).second.isEmpty());

    ChatMessage staff = msg(2, "staff", kBase);
    staff.text = QStringLiteral("Until 11.");
    staff.translation = QStringLiteral("Bis 11 Uhr.");
    // For staff it is the other way round: their own words are the main text, and the translation
    // is shown below even with the flag false.
    t = chat_entries::bubbleTexts(staff, false);
    EXPECT_EQ(t.main, QStringLiteral("Until 11."));
    EXPECT_EQ(t.second, QStringLiteral("Bis 11 Uhr."));
    EXPECT_EQ(t.labelKey, QStringLiteral("guest_sees"));

    // One share of the width with a cap can't give all three results. At 500 the bubble gets 390,
    // which is 78 percent, but the same share of 600 would be 468 and not 560.
    EXPECT_EQ(chat_entries::bubbleMaxWidth(600), 560);
    EXPECT_EQ(chat_entries::bubbleMaxWidth(900), 560);
    EXPECT_EQ(chat_entries::bubbleMaxWidth(500), 390);
}

} // namespace
