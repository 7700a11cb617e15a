#pragma once
// What a conversation draws, worked out from its messages without a widget:
// the items of the list (a separator at the start of each hotel day, a
// bubble per message grouped with its neighbours), the texts of a bubble and
// its width, and whether the conversation is translated for the guest.
#include "models/account.h"
#include "models/work.h"

#include <QList>
#include <QString>

#include <optional>

struct ChatEntry {
    enum class Kind {
        Day,     // a separator before the first message of a hotel day
        Message, // one message
    };
    Kind kind = Kind::Message;
    // The message's time, or the time the entries were made for one without;
    // a day's: that of its first message.
    models::Time at{};
    models::ChatMessage message;
    // The message opens, and closes, a group of messages of one sender
    // written close together (the top and the bottom bubble).
    bool first = true;
    bool last = true;
    // What the item shows: the message's local id, else "m" and its server
    // id; "d" and the date for a day. Ids may repeat
    // (a record without an id reads as 0): nothing relies on keys being unique.
    QString key;
};

namespace chat_entries {

// A group holds messages of one sender less than five whole minutes apart on
// the same day of the month, on the hotel's clock.
inline constexpr int kGroupMinutes = 5;

// The items for messages (oldest first), oldest first; a message without a
// time counts as written at now.
QList<ChatEntry> build(const QList<models::ChatMessage>& messages, models::Time now);

// An older page came: the first `count` of messages (oldest first) are new,
// and entries were built for the rest. Puts the items of the new messages in
// front, doing work for those only and the seam: the newest new message and
// the oldest old one may now be one group, and the old first day's separator
// goes when the new page ends on that day. Afterwards entries are what
// build() makes of messages (but for the times given to messages without
// one). Returns how many items went in between the first item (a day, now
// the new page's first day, in place of the old first day) and the item of
// the oldest old message; -1 when entries were empty (then built anew).
int prepend(QList<ChatEntry>& entries, const QList<models::ChatMessage>& messages, qsizetype count,
            models::Time now);

// Whether a later message goes in the same group as an earlier one.
bool together(const models::ChatMessage& earlier, models::Time earlierAt, const models::ChatMessage& later,
              models::Time laterAt);

// The key of a message's item.
QString keyOf(const models::ChatMessage& message);

struct BubbleTexts {
    QString main;
    // Shown under the main text with its label, when not empty.
    QString second;
    QString labelKey;
};
// Staff see what they wrote and, under "guest_sees", what the guest reads;
// a guest's message reads in its translation, with the guest's own words
// under "guest_wrote" when the user asks to see the original. A second text
// equal to the main one is not shown.
BubbleTexts bubbleTexts(const models::ChatMessage& message, bool showOriginal);

// The widest a bubble gets in a list this wide.
int bubbleMaxWidth(int listWidth);

// The plan translates this conversation: it has a guest language that is
// not the hotel's.
bool translated(const std::optional<models::Me>& me, const models::Chat& chat);

} // namespace chat_entries
