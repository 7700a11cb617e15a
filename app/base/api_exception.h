#pragma once
// The failure of a server call. Screens turn the key into a text through the
// shared error-text helper; the message is the server's own "message", the
// network error's text or a refusal's explanation (never a body or a token).
#include <QString>

#include <exception>
#include <optional>
#include <string>

class ApiException : public std::exception {
public:
    ApiException(int code, QString error, std::optional<QString> message = std::nullopt);

    // The HTTP status; 0 when no usable answer came; 400 for a refused
    // configuration operation.
    int code() const { return m_code; }
    // "timeout", "network", "bad_response", "download_failed", "upload_failed",
    // "cabinet", "http_<status>", "cancelled" (the caller or the client's end
    // stopped the request) or the server's own "error" text.
    const QString& error() const { return m_error; }
    const std::optional<QString>& message() const { return m_message; }

    bool isCancelled() const { return m_code == 0 && m_error == QLatin1String("cancelled"); }

    // "ApiException(<code>, <error>)" or "ApiException(<code>, <error>, <message>)".
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_code;
    QString m_error;
    std::optional<QString> m_message;
    std::string m_what;
};
