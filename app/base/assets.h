#pragma once
// Where the application's bundled files are: the engine names the asset
// folder at start ("<data>/app_assets"), and paths below it are written the
// way they ship ("assets/icon/logo.png").
#include <QString>

namespace assets {

void setRoot(const QString& appAssetsDir);
QString root();
// Absolute path of a bundled file, e.g. path("assets/icon/logo.png").
QString path(const QString& relative);

} // namespace assets
