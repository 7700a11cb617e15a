#pragma once
// One button of the hotel's guest page (the page every room's QR card
// opens), as "getButtons" lists it. Built from one JSON object through the
// lenient coercions; an entry that is not an object gives every default.
#include "models/coerce.h"

#include <QString>

#include <optional>

namespace models {

struct RoomButton {
    qint64 id = 0;
    qint64 companyId = 0;
    // The key of a standard button; empty for the hotel's own buttons.
    QString key;
    // As stored: a standard button that keeps its default label stores the
    // platform's default text.
    QString label;
    std::optional<QString> image;        // a picture the hotel uploaded
    std::optional<QString> defaultImage; // a picture of the platform
    QString actionType = QStringLiteral("popup"); // "popup", "receipt" or "href"
    QString actionValue;
    QString receiptType;
    QString receiptText;
    qint64 dateTimeMode = 0; // 0 none, 1 date, 2 time, 3 both
    QString submitText;
    // The place in the order of the whole page.
    qint64 position = 0;
    // The number of the row that holds the button; rows need not be consecutive.
    qint64 row = 0;
    bool fullWidth = false;
    qint64 columns = 2;
    std::optional<qint64> height; // none: automatic
    QString iconKey;
    bool standard = false;
    bool shown = false;

    static RoomButton fromJson(const Json& v);

    // The server path of the button's picture: the hotel's own upload first,
    // else the platform's default picture, else none. The file names come
    // from the server and are put in as one percent-encoded path segment, so
    // a "/" or ".." in them cannot reach another path.
    std::optional<QString> picture() const;
};

} // namespace models
