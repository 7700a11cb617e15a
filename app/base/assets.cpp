#include "base/assets.h"

#include <QCoreApplication>
#include <QDir>

namespace assets {
namespace {
QString g_root;
}

void setRoot(const QString& appAssetsDir) { g_root = QDir::cleanPath(appAssetsDir); }

QString root()
{
    if (!g_root.isEmpty())
        return g_root;
    // Without an engine (tools, tests) the assets sit where the build copies them.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/data/app_assets"));
}

QString path(const QString& relative) { return root() + QLatin1Char('/') + relative; }

} // namespace assets
