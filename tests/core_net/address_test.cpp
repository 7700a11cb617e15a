// Addresses and headers: where a request goes and what it carries.
#include "core/api.h"

#include <gtest/gtest.h>

namespace {

using models::Json;

// A path with a leading slash is joined to the base. An absolute http or https address whose path
// begins with /storage/ is moved to the base, keeping path, query and fragment. The other inputs
// in the table come back as they were, including the empty one.
TEST(ApiAddress, FileUrl)
{
    const Api api(QStringLiteral("https://app.tavio.example"));
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"/storage/chat/1/a.png", "https://app.tavio.example/storage/chat/1/a.png"},
        {"/anything/else?x=1", "https://app.tavio.example/anything/else?x=1"},
        {"https://old.tavio.example/storage/chat/1/a.png?v=2#top",
         "https://app.tavio.example/storage/chat/1/a.png?v=2#top"},
        {"http://10.0.0.5:8080/storage/a.pdf", "https://app.tavio.example/storage/a.pdf"},
        {"https://cdn.example/files/a.png", "https://cdn.example/files/a.png"},
        {"https://app.tavio.example/storage/a.png", "https://app.tavio.example/storage/a.png"},
        {"ftp://old.example/storage/a.png", "ftp://old.example/storage/a.png"},
        {"file:///storage/a.png", "file:///storage/a.png"},
        {"storage/a.png", "storage/a.png"},
        {"not an address", "not an address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(api.fileUrl(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(ApiAddress, HeadersCarryTheTokenOnlyToTheServiceOrigin)
{
    // The base is given with a trailing slash and base() returns it without one, so a path with a
    // leading slash can be appended without doubling it.
    Api api(QStringLiteral("https://app.tavio.example/"));
    EXPECT_EQ(api.base(), "https://app.tavio.example");
    const Api::Headers anonymous{{"Accept", "application/json"}};
    EXPECT_EQ(api.headersFor(QUrl("https://app.tavio.example/storage/a")), anonymous);
    api.setToken(QStringLiteral("tok"));
    const Api::Headers signedIn{{"Accept", "application/json"}, {"Authorization", "Bearer tok"}};
    // Another origin gets neither the token nor the JSON Accept header, even while a token is
    // held.
    const Api::Headers foreign{{"Accept", "*/*"}};
    struct Case {
        const char* url;
        bool service;
    };
    // An origin is scheme, host and port together. Host case does not matter and 443 is the https
    // default, so the second row matches; http or port 8443 does not. In the last two rows the
    // service address is just a prefix of the host or part of the query, so a plain text
    // comparison would pass the token on.
    const Case cases[] = {
        {"https://app.tavio.example/storage/a", true},
        {"https://APP.tavio.example:443/x", true},
        {"http://app.tavio.example/storage/a", false},
        {"https://app.tavio.example:8443/storage/a", false},
        {"https://app.tavio.example.evil.example/storage/a", false},
        {"https://evil.example/?u=https://app.tavio.example", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(api.headersFor(QUrl(c.url)), c.service ? signedIn : foreign);
    }
}

TEST(ApiAddress, UriKeepsOrderAndEscapesReservedCharacters)
{
    const Api api(QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(api.uri(Json::object()).toString(), "http://127.0.0.1:8080/app-api");
    // Empty and null values are dropped before the query is built, so not even a question mark
    // remains.
    EXPECT_EQ(api.uri(Json{{"a", ""}, {"b", nullptr}}).toString(), "http://127.0.0.1:8080/app-api");
    // The keys are not in sorted order: limit would come before q. The expected address therefore
    // holds only if the parsed object keeps its insertion order.
    const Json params = Json::parse(R"({"a": "chats", "before": "2025-02-11T09:00:00.512345+00:00", "q": "a&b=c d",
                                        "limit": 40})");
    // An unescaped & or = inside q would split it into further parameters, and a bare + in the
    // timestamp is read as a space by form decoders, hence %26, %3D and %2B.
    EXPECT_EQ(api.uri(params).toEncoded(),
              "http://127.0.0.1:8080/app-api?a=chats&before=2025-02-11T09%3A00%3A00.512345%2B00%3A00&q=a%26b%3Dc%20d"
              "&limit=40");
}

TEST(ApiAddress, RedirectsNeverDowngradeOrLeaveTheWeb)
{
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    // Changing host is allowed, and so is going from http to https, but not back. The target also
    // has to be http or https with a host, which the last row lacks.
    const Case cases[] = {
        {"https://a.example/x", "https://b.example/y", true},
        {"http://a.example/x", "https://a.example/x", true},
        {"http://a.example/x", "http://b.example/x", true},
        {"https://a.example/x", "http://a.example/x", false},
        {"https://a.example/x", "file:///etc/passwd", false},
        {"http://a.example/x", "data:,x", false},
        {"http://a.example/x", "ftp://a.example/x", false},
        {"http://a.example/x", "http:///nohost", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(Api::redirectAllowed(QUrl(c.from), QUrl(c.to)), c.allowed);
    }
}

TEST(ApiAddress, ContentTypesByExtension)
{
    struct Case {
        const char* name;
        const char* type;
    };
    // The text after the last dot decides, whatever its case: a.JPG is image/jpeg, but
    // photo.png.exe counts as exe. An unlisted, empty or absent extension falls back to
    // application/octet-stream.
    const Case cases[] = {
        {"a.png", "image/png"},
        {"a.JPG", "image/jpeg"},
        {"a.jpeg", "image/jpeg"},
        {"a.gif", "image/gif"},
        {"a.webp", "image/webp"},
        {"a.pdf", "application/pdf"},
        {"a.mp4", "video/mp4"},
        {"a.mp3", "audio/mpeg"},
        {"a.ogg", "audio/ogg"},
        {"a.m4a", "audio/mp4"},
        {"a.txt", "text/plain"},
        {"a.csv", "text/csv"},
        {"a.zip", "application/zip"},
        {"a.doc", "application/msword"},
        {"a.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"a.xls", "application/vnd.ms-excel"},
        {"a.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"a.ppt", "application/vnd.ms-powerpoint"},
        {"a.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"archive.tar.gz", "application/octet-stream"},
        {"noextension", "application/octet-stream"},
        {"trailingdot.", "application/octet-stream"},
        {"photo.png.exe", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ((UploadFile{QString::fromUtf8(c.name), {}}.contentType()), QString::fromUtf8(c.type));
    }
}

TEST(ApiAddress, ExceptionText)
{
    EXPECT_EQ(ApiException(0, "timeout").toString(), "ApiException(0, timeout)");
    EXPECT_EQ(ApiException(400, "cabinet", QStringLiteral("Label required")).toString(),
              "ApiException(400, cabinet, Label required)");
    // what() returns a C string, so EXPECT_STREQ is needed to compare the text and not the
    // pointers.
    EXPECT_STREQ(ApiException(502, "http_502").what(), "ApiException(502, http_502)");
}

TEST(ApiAddress, ServiceOriginFromTheEnvironment)
{
    // The environment is shared by the whole process, so the old value is kept and put back at the
    // end. The checks between are EXPECT, which does not leave the test on failure, so the restore
    // is still reached.
    const QByteArray saved = qgetenv("TAVIO_SERVICE_ORIGIN");
    qputenv("TAVIO_SERVICE_ORIGIN", "http://127.0.0.1:9");
    EXPECT_EQ(Api::serviceOrigin(), "http://127.0.0.1:9");
    EXPECT_EQ(Api().base(), "http://127.0.0.1:9");
    qunsetenv("TAVIO_SERVICE_ORIGIN");
    // The answer changes as soon as the variable is removed, so serviceOrigin() must read it on
    // each call and not keep the first result.
    EXPECT_EQ(Api::serviceOrigin(), QStringLiteral(TAVIO_SERVICE_ORIGIN_DEFAULT));
    // A null value means the variable was not set before, and then it stays unset.
    if (!saved.isNull())
        qputenv("TAVIO_SERVICE_ORIGIN", saved);
}

} // namespace
