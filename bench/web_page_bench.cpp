// The first in-app web page of a run: the time from opening the page to the
// first frame of its document, and the memory it costs (this process's
// resident memory before and after, and the web engine's helper processes).
// The browser library is loaded by the page, as in the program, so the
// figure includes loading data/browser.so and creating its environment.
// A first page happens once per process: the program runs itself a few
// times and prints the median and the worst run.
//
// The document is served from a small HTTP server on the loopback host; it
// records the time of its second animation frame (the first one painted).
#include "base/assets.h"
#include "ui/media/embedded_browser.h"
#include "ui/media/embedded_web.h"
#include "ui/screens/pages/in_app_web_page.h"
#include "ui/theme.h"
#include "ui/widgets/navigator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

long statusKb(qint64 pid, const char* field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLong();
    return 0;
}

// The resident memory of every process below pid (the engine's helpers).
long childrenKb(qint64 pid)
{
    long total = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    std::vector<qint64> parents = {pid};
    bool grew = true;
    std::vector<qint64> seen;
    while (grew) {
        grew = false;
        for (const QString& e : entries) {
            bool ok = false;
            const qint64 p = e.toLongLong(&ok);
            if (!ok || std::find(seen.begin(), seen.end(), p) != seen.end())
                continue;
            const long ppid = statusKb(p, "PPid:");
            if (std::find(parents.begin(), parents.end(), ppid) != parents.end()) {
                seen.push_back(p);
                parents.push_back(p);
                total += statusKb(p, "VmRSS:");
                grew = true;
            }
        }
    }
    return total;
}

const QByteArray kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Checkout</title>"
    "<style>body{font-family:sans-serif;margin:40px}</style></head><body>"
    "<h1>Sample checkout</h1><p>One year of the hotel plan.</p><a href=\"#\">Pay</a>"
    "<script>requestAnimationFrame(function(){requestAnimationFrame(function(){window.__painted=1})})</script>"
    "</body></html>";

// One measurement in this process; prints "ms rss_before_kb rss_after_kb helpers_kb".
int measureOnce(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    assets::setRoot(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT));
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    embedded_web::setLibraryPath(QStringLiteral(TAVIO_DATA_DIR "/browser.so"));

    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                              QByteArray::number(kPage.size()) + "\r\nConnection: close\r\n\r\n" + kPage);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    const QString url = QStringLiteral("http://127.0.0.1:%1/checkout").arg(server.serverPort());

    QWidget window;
    auto* root = new QWidget();
    auto* nav = new ui::Navigator(root);
    auto* col = new QVBoxLayout(&window);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(nav);
    window.resize(1100, 800);
    window.show();
    app.processEvents();

    const long before = statusKb(QCoreApplication::applicationPid(), "VmRSS:");
    QElapsedTimer timer;
    timer.start();
    auto* page = new InAppWebPage(QStringLiteral("Payment"), url, {}, QString(), nav);
    nav->open(page);

    qint64 paintedMs = -1;
    bool asking = false;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        web::EmbeddedBrowser* browser = page->browser();
        if (!browser || asking)
            return;
        asking = true;
        browser->runScript(QStringLiteral("window.__painted === 1"), [&](QVariant v, QString) {
            asking = false;
            if (v.toBool() && paintedMs < 0) {
                paintedMs = timer.elapsed();
                app.quit();
            }
        });
    });
    poll.start();
    QTimer::singleShot(60'000, &app, [&] { app.quit(); });
    app.exec();
    poll.stop();
    const long after = statusKb(QCoreApplication::applicationPid(), "VmRSS:");
    const long helpers = childrenKb(QCoreApplication::applicationPid());
    std::printf("%lld %ld %ld %ld\n", static_cast<long long>(paintedMs), before, after, helpers);
    std::fflush(stdout);
    page->finish();
    app.processEvents();
    return paintedMs < 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--once") == 0)
        return measureOnce(argc, argv);

    QCoreApplication app(argc, argv);
    constexpr int kRuns = 5;
    std::vector<double> ms, growth, helpers;
    for (int i = 0; i < kRuns; ++i) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once")});
        if (!run.waitForFinished(120'000) || run.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 1;
        }
        const QList<QByteArray> f = run.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 4)
            return 1;
        ms.push_back(f[0].toDouble());
        growth.push_back((f[2].toDouble() - f[1].toDouble()) / 1024.0);
        helpers.push_back(f[3].toDouble() / 1024.0);
        std::printf("run %d: first paint %.0f ms, this process +%.1f MB, engine helpers %.1f MB\n", i + 1, ms.back(),
                    growth.back(), helpers.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("first in-app page, open to first paint: median %.0f ms, worst %.0f ms\n", median(ms),
                *std::max_element(ms.begin(), ms.end()));
    std::printf("memory: this process +%.1f MB (median), engine helper processes %.1f MB (median)\n", median(growth),
                median(helpers));
    return 0;
}
