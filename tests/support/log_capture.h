#pragma once
// Every line the program logs while it lives, debug lines included (all
// logging categories are switched on for its lifetime): what a test
// searches to show that something was never logged.
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace test {

class LogCapture {
public:
    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\n*.info=true"));
    }
    ~LogCapture()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether any line holds text.
    bool contains(const QString& text) const
    {
        for (const QString& line : lines)
            if (line.contains(text))
                return true;
        return false;
    }
    QStringList lines;

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (s_current)
            s_current->lines.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ')
                                    + message);
    }
    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace test
