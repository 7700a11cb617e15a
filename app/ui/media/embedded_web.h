#pragma once
// The embedded browser's environment for the whole program: created once,
// on the first in-app page, over a data folder of the program's own; the
// list of open browsers, so that quitting closes them; and clearing the
// stored web sessions when the user signs out (or, when that fails, wiping
// the folder before the environment is next created).
#include "ui/media/embedded_browser.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace embedded_web {

// "<user data>/Tavio/webview" and the marker beside it that asks for the
// folder to be wiped before the environment is next created.
QString webViewDataDir();
QString wipeMarker();

// The web-app page loaded to clear storage: the service origin + "/app/?embed=1".
QString clearingPage();
inline constexpr const char* kClearStorageScript = "try{localStorage.clear();sessionStorage.clear()}catch(e){}";
inline constexpr int kClearLoadLimitMs = 8000;

// The engine: browser.so loaded on first use (nullptr when it cannot be).
web::BrowserEngine* engine();
// Tests put a fake engine in; nullptr goes back to the library.
void setEngineForTesting(web::BrowserEngine* engine);
// Where browser.so is looked for (default: beside app.so in the data folder).
void setLibraryPath(const QString& path);

bool environmentStarted();

// Called by the in-app page before it creates a browser. Never fails.
QCoro::Task<void> ensureWebViewEnvironment();
// Called without waiting when a session ends. Never fails.
QCoro::Task<void> clearEmbeddedSessions();
// Called by the quit: closes every open browser in the order they opened.
QCoro::Task<void> disposeLiveWebviews();

// The close functions of the open browsers, in the order they were added.
using CloseFn = std::function<QCoro::Task<void>()>;
using LiveId = quint64;
LiveId addLiveWebview(CloseFn close);
void removeLiveWebview(LiveId id);
int liveWebviewCount();

// Forgets the per-run state and which library was loaded (tests only).
void resetForTesting();

} // namespace embedded_web
