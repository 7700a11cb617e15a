#include "state/chats/chat_entries.h"

#include "l10n/hotel_time.h"

#include <algorithm>

using models::ChatMessage;
using models::Time;

namespace chat_entries {

namespace {

QString dayKey(Time t) { return QStringLiteral("d") + HotelTime::wall(t).date().toString(Qt::ISODate); }

} // namespace

QString keyOf(const ChatMessage& message)
{
    if (message.localId)
        return *message.localId;
    return QStringLiteral("m") + QString::number(message.id);
}

bool together(const ChatMessage& earlier, Time earlierAt, const ChatMessage& later, Time laterAt)
{
    if (earlier.from != later.from)
        return false;
    // Whole minutes, cut toward zero: 4 min 59 s is 4, 5 min is 5.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(laterAt - earlierAt).count();
    if (minutes <= -kGroupMinutes || minutes >= kGroupMinutes)
        return false;
    return HotelTime::wall(earlierAt).date().day() == HotelTime::wall(laterAt).date().day();
}

QList<ChatEntry> build(const QList<ChatMessage>& messages, Time now)
{
    QList<ChatEntry> out;
    out.reserve(messages.size() + messages.size() / 8 + 2);
    std::vector<Time> times;
    times.reserve(std::size_t(messages.size()));
    for (const ChatMessage& m : messages)
        times.push_back(m.at.value_or(now));
    std::optional<QDate> lastDay;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const ChatMessage& m = messages[i];
        const Time at = times[std::size_t(i)];
        const QDate day = HotelTime::wall(at).date();
        if (!lastDay || *lastDay != day) {
            ChatEntry sep;
            sep.kind = ChatEntry::Kind::Day;
            sep.at = at;
            sep.key = dayKey(at);
            out.append(sep);
            lastDay = day;
        }
        ChatEntry e;
        e.kind = ChatEntry::Kind::Message;
        e.at = at;
        e.message = m;
        e.key = keyOf(m);
        e.first = i == 0 || !together(messages[i - 1], times[std::size_t(i - 1)], m, at);
        e.last = i + 1 == messages.size() || !together(m, at, messages[i + 1], times[std::size_t(i + 1)]);
        out.append(std::move(e));
    }
    return out;
}

int prepend(QList<ChatEntry>& entries, const QList<ChatMessage>& messages, qsizetype count, Time now)
{
    count = std::clamp<qsizetype>(count, 0, messages.size());
    if (count == 0)
        return 0;
    // Without an old first day and message there is no seam to mend.
    if (entries.size() < 2 || entries[0].kind != ChatEntry::Kind::Day || entries[1].kind != ChatEntry::Kind::Message) {
        entries = build(messages, now);
        return -1;
    }
    QList<ChatEntry> head = build(messages.first(count), now);
    ChatEntry& oldest = entries[1];
    ChatEntry& newest = head.back();
    const bool joined = together(newest.message, newest.at, oldest.message, oldest.at);
    newest.last = !joined;
    oldest.first = !joined;
    // The new page ends on the old first day: that day's separator is the
    // page's own now.
    QString lastDay;
    for (qsizetype i = head.size() - 1; i >= 0; --i) {
        if (head[i].kind == ChatEntry::Kind::Day) {
            lastDay = head[i].key;
            break;
        }
    }
    const bool sameDay = lastDay == entries[0].key;
    if (sameDay)
        entries.removeFirst();
    // One at a time at the front: the list keeps room there, so the old
    // items are not moved.
    for (qsizetype i = head.size() - 1; i >= 0; --i)
        entries.prepend(std::move(head[i]));
    return int(head.size()) - (sameDay ? 1 : 0);
}

BubbleTexts bubbleTexts(const ChatMessage& message, bool showOriginal)
{
    BubbleTexts t;
    if (message.mine()) {
        t.main = message.text;
        t.second = message.translation.value_or(QString());
        t.labelKey = QStringLiteral("guest_sees");
    } else {
        t.main = message.translation.value_or(message.text);
        t.second = message.translation && showOriginal ? message.text : QString();
        t.labelKey = QStringLiteral("guest_wrote");
    }
    if (t.second == t.main)
        t.second.clear();
    return t;
}

int bubbleMaxWidth(int listWidth) { return listWidth >= 600 ? 560 : int(0.78 * listWidth); }

bool translated(const std::optional<models::Me>& me, const models::Chat& chat)
{
    if (!me || !me->plan.translate || chat.lang.isEmpty())
        return false;
    return chat.lang != me->company.lang;
}

} // namespace chat_entries
