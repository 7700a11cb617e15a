#include "l10n/l10n.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

struct Installed {
    QString code;      // the application language it was chosen for
    QString effective; // the language of the translation in effect
    std::unique_ptr<QTranslator> translator;
};

Installed& installed()
{
    static Installed i;
    return i;
}

} // namespace

QString L10n::applyToolkitTexts(const QString& code)
{
    Installed& current = installed();
    if (current.translator && current.code == code)
        return current.effective;

    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    // Qt has no Tajik texts; Tajik readers read Russian, which is also the
    // language of its dates here.
    QString wanted = isSupported(code) ? formatLocale(code) : QStringLiteral("en");
    bool loaded = translator->load(QLocale(wanted), QStringLiteral("qtbase"), QStringLiteral("_"), dir);
    if (!loaded && wanted != QLatin1String("en")) {
        wanted = QStringLiteral("en");
        loaded = translator->load(QLocale(wanted), QStringLiteral("qtbase"), QStringLiteral("_"), dir);
    }

    if (current.translator)
        QCoreApplication::removeTranslator(current.translator.get());
    current.translator.reset();
    current.code = code;
    // Without any translation file Qt's built-in English texts show.
    current.effective = loaded ? translator->language() : QStringLiteral("en");
    if (loaded) {
        QCoreApplication::installTranslator(translator.get());
        current.translator = std::move(translator);
    }
    return current.effective;
}
