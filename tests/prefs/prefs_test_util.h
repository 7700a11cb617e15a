#pragma once
// Small helpers of the preferences tests.
#include <QFile>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace prefs_test {

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file as JSON; a discarded value when it does not parse.
inline nlohmann::ordered_json readJson(const QString& path)
{
    const QByteArray bytes = readFile(path);
    return nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

// Collects the lines the code under test writes to the debug log.
class LogCapture {
public:
    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool has(const QString& prefix) const
    {
        for (const QString& line : lines) {
            if (line.startsWith(prefix))
                return true;
        }
        return false;
    }

    QStringList lines;

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        if (s_current)
            s_current->lines.append(msg);
    }
    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace prefs_test
