/*
 * Builds a failed call's text once, at construction, so that what() can hand out a stored string.
 */
#include "base/api_exception.h"

// toString() reads the other three members, so m_what must stay declared last.
ApiException::ApiException(int code, QString error, std::optional<QString> message)
    : m_code(code), m_error(std::move(error)), m_message(std::move(message)), m_what(toString().toStdString())
{
}

QString ApiException::toString() const
{
    if (m_message)
        return QStringLiteral("ApiException(%1, %2, %3)").arg(m_code).arg(m_error, *m_message);
    return QStringLiteral("ApiException(%1, %2)").arg(m_code).arg(m_error);
}
