/*
 * Derives a content type from the file's name alone, through a fixed table; the bytes are not
 * looked at.
 */
#include "base/upload_file.h"

#include <map>

QString UploadFile::contentTypeFor(const QString& name)
{
    // Built on the first call and only read afterwards. Keys must be lower case and without the
    // dot, because the lookup lower-cases the text after the dot; a key written as "PNG" or ".png"
    // would never match.
    static const std::map<QString, QString> kTypes = {
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("csv"), QStringLiteral("text/csv")},
        {QStringLiteral("zip"), QStringLiteral("application/zip")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("docx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QStringLiteral("ppt"), QStringLiteral("application/vnd.ms-powerpoint")},
        {QStringLiteral("pptx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation")},
    };
    // Only the last dot counts: "report.PDF" has it at 6 and looks up "pdf", while
    // "archive.tar.gz" looks up "gz", which is not in the table, and gets the general type. A name
    // ending in a dot looks up an empty key and ends there too.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const auto it = kTypes.find(name.mid(dot + 1).toLower());
        if (it != kTypes.end())
            return it->second;
    }
    return QStringLiteral("application/octet-stream");
}
