// Cold start of the program, measured from outside: the time from starting
// the process to the application's first frame (the program reports it on
// its error stream), the peak resident memory at that point, and whether the
// web engine was mapped into the process. Runs the program several times and
// prints the median and the worst run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

long peakKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

bool mapsWebEngine(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/maps").arg(pid));
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("libQt6WebEngineCore");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    std::vector<double> ms;
    std::vector<long> kb;
    bool webEngine = false;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + "/config");
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + "/data");
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TAVIO_SERVICE_ORIGIN"), QStringLiteral("http://127.0.0.1:9"));
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(TAVIO_BIN), {});
        QByteArray err;
        bool framed = false;
        while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
            p.waitForReadyRead(5);
            err += p.readAllStandardError();
            if (err.contains("tavio: first frame")) {
                framed = true;
                break;
            }
        }
        const double elapsed = t.nsecsElapsed() / 1e6;
        if (!framed) {
            std::fprintf(stderr, "run %d: no first frame\n%s\n", i, err.constData());
            return 1;
        }
        kb.push_back(peakKb(p.processId()));
        webEngine = webEngine || mapsWebEngine(p.processId());
        ms.push_back(elapsed);
        p.kill();
        p.waitForFinished(5000);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(kb.begin(), kb.end());
    std::printf("startup runs=%d first_frame_ms median=%.1f worst=%.1f peak_rss_mb median=%.1f worst=%.1f "
                "webengine_loaded=%s\n",
                runs, ms[ms.size() / 2], ms.back(), kb[kb.size() / 2] / 1024.0, kb.back() / 1024.0,
                webEngine ? "yes" : "no");
    return 0;
}
