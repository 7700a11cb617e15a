// Cold start of the program, measured from outside: the time from starting
// the process to the application's first frame (the program reports it on
// its error stream), the peak resident memory at that point, and whether the
// web engine was mapped into the process. Runs the program several times and
// prints the median and the worst run.
//
// The program runs from a copy of its install whose text catalogue is
// replaced by one of realistic size: 36 languages of about 1,500 texts each.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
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

const char* const kLanguages[] = {"en", "ru", "uk", "de", "fr", "es", "it", "pt", "pl", "tr", "ar", "fa",
                                  "he", "ur", "hi", "zh", "ja", "ko", "vi", "th", "id", "ms", "nl", "sv",
                                  "cs", "ro", "hu", "el", "bg", "sr", "ka", "hy", "az", "kk", "uz", "tg"};

QByteArray bigCatalogue()
{
    QByteArray json = "{";
    bool firstLang = true;
    for (const char* lang : kLanguages) {
        json += firstLang ? "" : ",";
        firstLang = false;
        json += QByteArray("\"") + lang + "\":{";
        for (int k = 0; k < 1500; ++k) {
            if (k)
                json += ',';
            json += "\"key_" + QByteArray::number(k) + "\":\"" + lang + " text number " + QByteArray::number(k) +
                    " with {name} and some more words to be realistic\"";
        }
        json += '}';
    }
    json += '}';
    return json;
}

// A copy of the install: the program, its library, its assets and the big catalogue.
QString makeInstall(const QString& root)
{
    const QFileInfo bin(QStringLiteral(TAVIO_BIN));
    const QString src = bin.absolutePath();
    QDir().mkpath(root + "/data");
    QFile::copy(bin.absoluteFilePath(), root + "/tavio");
    QFile::setPermissions(root + "/tavio", QFile::permissions(bin.absoluteFilePath()));
    QFile::link(src + "/data/app.so", root + "/data/app.so");
    QDirIterator it(src + "/data/app_assets", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = QDir(src + "/data").relativeFilePath(file);
        QDir().mkpath(QFileInfo(root + "/data/" + rel).absolutePath());
        QFile::link(file, root + "/data/" + rel);
    }
    const QString catalogue = root + "/data/app_assets/assets/i18n/app.json";
    QFile::remove(catalogue);
    QFile out(catalogue);
    out.open(QIODevice::WriteOnly);
    out.write(bigCatalogue());
    return root + "/tavio";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    std::vector<double> ms;
    std::vector<long> kb;
    bool webEngine = false;
    QTemporaryDir install;
    const QString program = makeInstall(install.path());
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
        p.start(program, {});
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
