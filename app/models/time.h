#pragma once
// Instants of the platform's records, kept to the microsecond: the server pages
// chats on times with microseconds, and QDateTime would drop them. QDateTime is
// used only to show a time and to place a zone-less text in the local zone.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace models {

using Time = std::chrono::sys_time<std::chrono::microseconds>;

// Reads an ISO-8601 date or date-time:
//   [+-]YYYY[YY]-?MM-?DD [ (T|blank) hh [:?mm [:?ss [(.|,)fraction]]] [blank?(Z|z|(+|-)hh[:?mm])] ]
// Fraction digits beyond the sixth are ignored. A text with a zone designator
// or offset is an absolute instant; one without is a wall-clock time of this
// computer's local zone. Dates that do not exist (month 13, 30 February),
// times past 24:00 and instants more than 100,000,000 days from 1970 give none.
std::optional<Time> parseIsoTime(std::string_view text);

// UTC text as "YYYY-MM-DDThh:mm:ss.mmmZ", with three more digits when the
// microseconds are not zero (the cursor form the server reads back exactly).
std::string toIsoUtc(Time t);

} // namespace models
