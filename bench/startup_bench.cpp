// Start-up and footprint as a user sees them, side by side with a bare Qt 6
// window (bench_bare_window) started in turns on the same X server.
//
// Both programs run under an Xvfb of the benchmark's own, with a session bus
// of its own (no keyring answers on it, as on a plain desktop without one).
// An X11 watcher marks every top-level window the moment it is created for
// damage reports; for the window titled "Tavio" it notes:
//   first  the first time the window's content was drawn (the first damage);
//   ready  the first picture that already looks as the window does 3 s after
//          its first drawing (at most a caret's worth of pixels differs):
//          the sign-in screen as the user waits for it; on a saved session
//          also after notices that come and go (the connection notice opens
//          and folds away over 200 ms each while the live link first
//          connects);
//   rss    the resident memory of the whole process (its children included)
//          3 s after the first drawing.
// Times run from the moment the process is started. Medians of the runs,
// printed with their ratios to the bare window.
//
// Scenarios:
//   signin   a fresh profile: the sign-in screen;
//   session  a saved session against the sample hotel: the home shell with
//            its counters painted (its rail as when settled; no newer
//            release on offer), and ready as above;
//   listed   a saved session whose hotel has 2,000 requests, the list
//            scrolled to its end; then, signed in with nothing happening,
//            10 s of rest: CPU used, and how often each thread woke.
//
// bench_startup [runs=5] [--only signin|session|listed] [--shots DIR] [--program PATH]
//               [--compare PATH] [--verbose]
// (--program: another build's program, with its data folder beside it;
// --compare: another build's program measured in the same turns.)
// The program runs from a copy of its install with the catalogue it ships
// (assets/i18n/app.json, every language merged in); its size, languages and
// keys are printed first.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// --- The install -----------------------------------------------------------

// The shipped catalogue's size on disk, languages and English keys.
void printCatalogue(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::printf("catalogue: %s cannot be read\n", qPrintable(path));
        return;
    }
    const QByteArray bytes = f.readAll();
    const QJsonObject all = QJsonDocument::fromJson(bytes).object();
    std::printf("catalogue: %.2f MB on disk, %d languages, %d English keys\n", double(bytes.size()) / (1024.0 * 1024.0),
                int(all.size()), int(all.value(QStringLiteral("en")).toObject().size()));
}

// A copy of the install: the program, its libraries and its assets.
QString makeInstall(const QString& root, const QString& programPath)
{
    const QFileInfo bin(programPath);
    const QString src = bin.absolutePath();
    QDir().mkpath(root + "/data");
    QFile::copy(bin.absoluteFilePath(), root + "/tavio");
    QFile::setPermissions(root + "/tavio", QFile::permissions(bin.absoluteFilePath()));
    QFile::link(src + "/data/app.so", root + "/data/app.so");
    for (const char* lib : {"browser.so", "sound.so"})
        if (QFile::exists(src + "/data/" + lib))
            QFile::link(src + "/data/" + lib, root + "/data/" + lib);
    QDirIterator it(src + "/data/app_assets", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = QDir(src + "/data").relativeFilePath(file);
        QDir().mkpath(QFileInfo(root + "/data/" + rel).absolutePath());
        QFile::link(file, root + "/data/" + rel);
    }
    printCatalogue(root + "/data/app_assets/assets/i18n/app.json");
    return root + "/tavio";
}

// --- Processes ---------------------------------------------------------------

// The resident memory of a process and all its descendants, in kB.
long treeRssKb(qint64 root)
{
    std::map<qint64, qint64> parent;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parent[pid] = fields[1].toLongLong();
    }
    std::set<qint64> tree{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, ppid] : parent)
            if (tree.count(ppid) && tree.insert(pid).second)
                grew = true;
    }
    long kb = 0;
    for (qint64 pid : tree) {
        QFile f(QStringLiteral("/proc/%1/status").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                kb += line.mid(6).trimmed().split(' ').first().toLong();
    }
    return kb;
}

struct ThreadSample {
    QString name;
    long ticks = 0;    // user + system, in clock ticks
    long switches = 0; // voluntary and not: every wake-up of the thread
};

std::map<qint64, ThreadSample> threadsOf(qint64 pid)
{
    std::map<qint64, ThreadSample> out;
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadSample s;
        QFile comm(base + "/" + tid + "/comm");
        if (comm.open(QIODevice::ReadOnly))
            s.name = QString::fromUtf8(comm.readAll().trimmed());
        QFile stat(base + "/" + tid + "/stat");
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (f.size() > 12)
                s.ticks = f[11].toLong() + f[12].toLong(); // utime, stime
        }
        QFile status(base + "/" + tid + "/status");
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                    s.switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        out[tid.toLongLong()] = s;
    }
    return out;
}

// A helper process that lives for the whole benchmark.
struct Helper {
    QProcess process;
    ~Helper()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                process.kill();
            process.waitForFinished(3000);
        }
    }
};

// --- The X11 watcher ---------------------------------------------------------

struct Frame {
    double at = 0;
    QImage image;
};

class Watcher {
public:
    bool open(const QString& display)
    {
        const QByteArray name = display.toLocal8Bit();
        m_c = xcb_connect(name.constData(), nullptr);
        if (xcb_connection_has_error(m_c))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_c, &xcb_damage_id);
        if (!ext || !ext->present)
            return false;
        m_damageEvent = ext->first_event;
        free(xcb_damage_query_version_reply(m_c, xcb_damage_query_version(m_c, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        m_netWmName = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
        xcb_flush(m_c);
        return true;
    }
    ~Watcher()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }

    // Forgets the windows of the last run.
    void reset()
    {
        m_target = XCB_NONE;
        m_damages.clear();
        m_frames.clear();
        m_first = -1;
        m_lastDamage = -1;
    }

    // Handles what the X server reported until timeoutMs passes; grabs a
    // picture of the target window at each of its damages when grab is set.
    void pump(Clock::time_point t0, int timeoutMs, bool grab)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                handle(e, t0, grab);
                free(e);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return;
            pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&p, 1, int(left));
        }
    }

    QImage grabTarget()
    {
        if (m_target == XCB_NONE)
            return {};
        auto* geo = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, m_target), nullptr);
        if (!geo)
            return {};
        const int w = geo->width, h = geo->height;
        free(geo);
        auto* img = xcb_get_image_reply(
            m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_target, 0, 0, w, h, ~0u), nullptr);
        if (!img)
            return {};
        QImage out;
        if (img->depth == 24 || img->depth == 32) {
            const int len = xcb_get_image_data_length(img);
            if (len >= w * h * 4)
                out = QImage(xcb_get_image_data(img), w, h, w * 4, QImage::Format_RGB32).copy();
        }
        free(img);
        return out;
    }

    // Clicks at (x, y) of the target window.
    void click(int x, int y) { press(x, y, 1, 1); }
    // Moves the pointer to (x, y) of the target window and turns the wheel down.
    void wheelDown(int x, int y, int clicks) { press(x, y, 5, clicks); }

    void press(int x, int y, uint8_t button, int times)
    {
        auto* tr = xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, m_target, m_root, x, y),
                                                   nullptr);
        if (!tr)
            return;
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, tr->dst_x, tr->dst_y, 0);
        free(tr);
        for (int i = 0; i < times; ++i) {
            xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_flush(m_c);
    }

    double first() const { return m_first; }
    double lastDamage() const { return m_lastDamage; }
    const std::vector<Frame>& frames() const { return m_frames; }
    bool hasTarget() const { return m_target != XCB_NONE; }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        free(r);
        return a;
    }

    QByteArray title(xcb_window_t w)
    {
        for (const auto& [prop, type] : {std::pair{m_netWmName, m_utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME),
                                                                                   xcb_atom_t(XCB_ATOM_STRING)}}) {
            auto* r = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, prop, type, 0, 256), nullptr);
            if (!r)
                continue;
            const QByteArray t(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            free(r);
            if (!t.isEmpty())
                return t;
        }
        return {};
    }

    void handle(xcb_generic_event_t* e, Clock::time_point t0, bool grab)
    {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
            if (c->parent != m_root)
                return;
            const xcb_damage_damage_t d = xcb_generate_id(m_c);
            xcb_damage_create(m_c, d, c->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            m_damages[c->window] = d;
            xcb_flush(m_c);
        } else if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
            const double at = msSince(t0);
            auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
            xcb_damage_subtract(m_c, d->damage, XCB_NONE, XCB_NONE);
            if (m_target == XCB_NONE && title(d->drawable) == "Tavio")
                m_target = d->drawable;
            if (d->drawable != m_target)
                return;
            if (m_first < 0)
                m_first = at;
            m_lastDamage = at;
            if (grab && m_frames.size() < 400)
                m_frames.push_back({at, grabTarget()});
            xcb_flush(m_c);
        }
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_netWmName = XCB_NONE;
    xcb_atom_t m_utf8 = XCB_NONE;
    xcb_window_t m_target = XCB_NONE;
    std::map<xcb_window_t, xcb_damage_damage_t> m_damages;
    std::vector<Frame> m_frames;
    double m_first = -1;
    double m_lastDamage = -1;
};

// How many pixels of two pictures differ.
long differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return long(std::max(a.width() * a.height(), b.width() * b.height()));
    long n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            n += (pa[x] & 0xffffff) != (pb[x] & 0xffffff);
    }
    return n;
}

// A blinking caret is about 1 by 20 pixels; a counter's badge is far more.
constexpr long kCaretPixels = 48;

// The home shell's navigation rail at the window's leading edge, with the
// sections' counters. The shell "with counters painted" is the first frame
// whose rail is as when settled and which is mostly the settled picture (not
// the splash): banners that come and go above the sections (the connection
// notice while the live link connects, an update on offer) are not the shell.
const QRect kRail(0, 0, 64, 860);

// How many pixels of the rail differ between two pictures of one size.
long railPixels(const QImage& a, const QImage& b) { return differingPixels(a.copy(kRail), b.copy(kRail)); }

// --- One start ------------------------------------------------------------------

struct Run {
    double first = -1;
    double ready = -1;
    double shell = -1; // the rail with its counters as when settled
    long rssKb = -1;
    bool ok = false;
    QImage picture;
};

struct Bench {
    QString display;
    QString bus;
    QString origin;
    QString wsUrl;
    Watcher watcher;
    QString shots;
    bool verbose = false;
    QString compared; // another build's program, installed beside ours
};

QProcessEnvironment environmentFor(const Bench& b, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/config");
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + "/data");
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + "/cache");
    env.insert(QStringLiteral("DISPLAY"), b.display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), b.bus);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("TAVIO_SERVICE_ORIGIN"), b.origin.isEmpty() ? QStringLiteral("http://127.0.0.1:9") : b.origin);
    if (!b.wsUrl.isEmpty())
        env.insert(QStringLiteral("TAVIO_WS_URL"), b.wsUrl);
    return env;
}

void saveSession(const QString& home, const QString& token)
{
    // No keyring answers on the benchmark's bus: the program falls back to
    // the token an older version kept in its preferences.
    const QString folder = home + "/data/Tavio/Tavio";
    QDir().mkpath(folder);
    QFile f(folder + "/preferences.json");
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("tv_token"), token}}).toJson());
}

// Starts program, watches its window for settleMs after its first drawing,
// then reads its memory; after(pid) runs before it is ended.
Run startOnce(Bench& b, const QString& program, const QString& token, int settleMs,
              const std::function<void(qint64)>& after = {})
{
    Run run;
    QTemporaryDir home;
    if (!token.isEmpty())
        saveSession(home.path(), token);
    QProcess p;
    p.setProcessEnvironment(environmentFor(b, home.path()));
    // Its log only with --verbose: the benchmark's own lines stay readable.
    if (b.verbose)
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        p.setStandardErrorFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    b.watcher.reset();
    const auto t0 = Clock::now();
    p.start(program, {});
    if (!p.waitForStarted(10000))
        return run;
    while (b.watcher.first() < 0 && msSince(t0) < 20000 && p.state() == QProcess::Running)
        b.watcher.pump(t0, 20, true);
    if (b.watcher.first() >= 0) {
        const double end = b.watcher.first() + settleMs;
        while (msSince(t0) < end)
            b.watcher.pump(t0, int(std::max(1.0, end - msSince(t0))), true);
        run.first = b.watcher.first();
        run.rssKb = treeRssKb(p.processId());
        run.picture = b.watcher.grabTarget();
        for (const Frame& f : b.watcher.frames()) {
            if (!f.image.isNull() && differingPixels(f.image, run.picture) <= kCaretPixels) {
                run.ready = f.at;
                break;
            }
        }
        for (const Frame& f : b.watcher.frames()) {
            if (!f.image.isNull() && f.image.size() == run.picture.size()
                && railPixels(f.image, run.picture) <= kCaretPixels
                && differingPixels(f.image, run.picture) < f.image.width() * f.image.height() / 4) {
                run.shell = f.at;
                break;
            }
        }
        // The frames' times and how far each is from the settled picture tell
        // which step of a start the time goes to.
        if (b.verbose)
            for (const Frame& f : b.watcher.frames()) {
                std::fprintf(stderr, "  frame at %.0f ms: %lld pixels from the settled picture, %lld in the rail\n",
                             f.at, f.image.isNull() ? -1LL : (long long)differingPixels(f.image, run.picture),
                             f.image.size() != run.picture.size() ? -1LL : (long long)railPixels(f.image, run.picture));
                if (!b.shots.isEmpty() && !f.image.isNull()) {
                    QDir().mkpath(b.shots);
                    f.image.save(b.shots + QStringLiteral("/frame_%1.png").arg(qRound(f.at)));
                }
            }
        run.ok = run.ready >= 0;
        if (after)
            after(p.processId());
    }
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return run;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Summary {
    double first, ready, shell, rssMb;
};

Summary summarise(const std::vector<Run>& runs)
{
    std::vector<double> first, ready, shell, rss;
    for (const Run& r : runs) {
        if (!r.ok)
            continue;
        first.push_back(r.first);
        ready.push_back(r.ready);
        shell.push_back(r.shell);
        rss.push_back(r.rssKb / 1024.0);
    }
    return {median(first), median(ready), median(shell), median(rss)};
}

void shoot(const Bench& b, const QString& name, const QImage& image)
{
    if (!b.shots.isEmpty() && !image.isNull()) {
        QDir().mkpath(b.shots);
        image.save(b.shots + "/" + name + ".png");
    }
}

// The program (and the build compared with it, if any) and the bare window,
// in turns.
// With shellTarget the target is for the home shell with its counters
// painted (the bare window's "ready" is its only frame), else for ready.
void sideBySide(Bench& b, const char* scenario, const QString& program, const QString& token, int runs,
                double readyTarget, double rssTarget, double shellTarget = 0)
{
    std::vector<std::pair<QString, QString>> programs{{QStringLiteral("tavio"), program}};
    if (!b.compared.isEmpty())
        programs.insert(programs.begin(), {QStringLiteral("compared"), b.compared});
    std::vector<Run> bare;
    std::vector<std::vector<Run>> ours(programs.size());
    for (int i = 0; i < runs; ++i) {
        bare.push_back(startOnce(b, QStringLiteral(BARE_BIN), {}, 3000));
        for (std::size_t k = 0; k < programs.size(); ++k) {
            ours[k].push_back(startOnce(b, programs[k].second, token, 3000));
            if (!ours[k].back().ok)
                std::fprintf(stderr, "%s run %d: the window titled Tavio was never drawn\n", scenario, i);
        }
    }
    shoot(b, QStringLiteral("%1_tavio").arg(QLatin1String(scenario)), ours.back().back().picture);
    shoot(b, QStringLiteral("%1_bare").arg(QLatin1String(scenario)), bare.back().picture);
    const Summary s = summarise(bare);
    std::printf("%-8s runs=%d  bare: first %.0f ms, ready %.0f ms, rss %.1f MB\n", scenario, runs, s.first, s.ready,
                s.rssMb);
    for (std::size_t k = 0; k < programs.size(); ++k) {
        const Summary t = summarise(ours[k]);
        const auto target = [](double x) {
            return x > 0 ? QStringLiteral(" (target %1x)").arg(x, 0, 'f', 1).toStdString() : std::string();
        };
        std::printf("%-8s %-8s: first %.0f ms, ready %.0f ms, rss %.1f MB | ratio: first %.2fx, ready %.2fx%s, "
                    "rss %.2fx%s\n",
                    scenario, programs[k].first.toUtf8().constData(), t.first, t.ready, t.rssMb, t.first / s.first,
                    t.ready / s.ready, target(readyTarget).c_str(), t.rssMb / s.rssMb, target(rssTarget).c_str());
        if (shellTarget > 0)
            std::printf("%-8s %-8s: home shell with its counters painted %.0f ms | ratio %.2fx (target %.1fx)\n", scenario,
                        programs[k].first.toUtf8().constData(), t.shell, t.shell / s.ready, shellTarget);
    }
    std::fflush(stdout);
}

// --- The sample hotel ----------------------------------------------------------

bool startSampleServer(Helper& server, Bench& b, int requests, bool offerUpdate = true)
{
    QTemporaryDir dir;
    const QString ready = dir.path() + "/ready";
    QStringList args{QStringLiteral("--ready-file"), ready};
    if (requests > 0)
        args << QStringLiteral("--requests") << QString::number(requests);
    if (!offerUpdate)
        args << QStringLiteral("--no-update");
    server.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.process.setStandardOutputFile(QProcess::nullDevice());
    server.process.start(QStringLiteral(SAMPLE_SERVER_BIN), args);
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(ready) && t.elapsed() < 10000)
        QThread::msleep(20);
    QFile f(ready);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> parts = f.readAll().trimmed().split(' ');
    if (parts.size() < 4)
        return false;
    b.origin = QString::fromUtf8(parts[2]);
    b.wsUrl = QString::fromUtf8(parts[3]);
    return true;
}

// Signs the reception of the sample hotel in, as the sign-in screen would.
QString signIn(const QString& origin)
{
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(origin + QStringLiteral("/app-api?a=login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply =
        net.post(request, QByteArray(R"({"email":"desk@seaside.example","password":"sample"})"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer.value(QStringLiteral("token")).toString();
}

// --- Rest --------------------------------------------------------------------

// Ten seconds of rest, signed in with nothing happening: the CPU the process
// used and how often each of its threads woke.
void rest(qint64 pid)
{
    const auto before = threadsOf(pid);
    QThread::sleep(10);
    const auto after = threadsOf(pid);
    const long hz = sysconf(_SC_CLK_TCK);
    long ticks = 0;
    long busiest = 0;
    std::printf("rest     %zu threads over 10 s (name: cpu ms, wake-ups):\n", after.size());
    for (const auto& [tid, a] : after) {
        const auto it = before.find(tid);
        const long dt = a.ticks - (it == before.end() ? 0 : it->second.ticks);
        const long dw = a.switches - (it == before.end() ? 0 : it->second.switches);
        ticks += dt;
        busiest = std::max(busiest, dw);
        std::printf("           %-16s %5ld ms %5ld\n", a.name.toUtf8().constData(), dt * 1000 / hz, dw);
    }
    std::printf("rest     cpu %ld ms in 10 s (target 0), most wake-ups of one thread %ld in 10 s (target <= 10): %s\n",
                ticks * 1000 / hz, busiest, ticks == 0 && busiest <= 10 ? "idle" : "NOT IDLE");
    std::fflush(stdout);
}

// The requests section scrolled to the end of its 2,000 entries, then the
// memory, then rest.
void listed(Bench& b, const QString& program, const QString& token)
{
    Run run = startOnce(b, program, token, 3000, [&](qint64 pid) {
        QElapsedTimer t;
        t.start();
        const auto t0 = Clock::now();
        // The requests section: the second entry of the navigation rail.
        b.watcher.click(34, 145);
        b.watcher.pump(t0, 1500, false);
        QImage last = b.watcher.grabTarget();
        shoot(b, QStringLiteral("listed_requests"), last);
        int unchanged = 0;
        // A page of cards at a time until the list no longer moves.
        while (unchanged < 3 && t.elapsed() < 120000) {
            b.watcher.wheelDown(900, 500, 15);
            // Until the list has been quiet for 400 ms (new pages load meanwhile).
            double lastSeen = msSince(t0);
            for (;;) {
                b.watcher.pump(t0, 100, false);
                if (b.watcher.lastDamage() > lastSeen)
                    lastSeen = b.watcher.lastDamage();
                if (msSince(t0) - lastSeen > 400)
                    break;
            }
            const QImage now = b.watcher.grabTarget();
            unchanged = differingPixels(now, last) <= kCaretPixels ? unchanged + 1 : 0;
            last = now;
        }
        shoot(b, QStringLiteral("listed_end"), last);
        QThread::sleep(3);
        std::printf("listed   2,000 requests scrolled to the end in %.1f s: rss %.1f MB (target < 100 MB)\n",
                    t.elapsed() / 1000.0, treeRssKb(pid) / 1024.0);
        std::fflush(stdout);
        rest(pid);
    });
    shoot(b, QStringLiteral("listed_start"), run.picture);
    if (!run.ok)
        std::fprintf(stderr, "listed: the window titled Tavio was never drawn\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    QString only;
    QString programPath = QStringLiteral(TAVIO_BIN);
    QString comparedPath;
    Bench b;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--only") && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--program") && i + 1 < argc)
            programPath = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--compare") && i + 1 < argc)
            comparedPath = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--verbose"))
            b.verbose = true;
        else if (a == QLatin1String("--shots") && i + 1 < argc)
            b.shots = QString::fromLocal8Bit(argv[++i]);
        else
            runs = std::max(1, a.toInt());
    }

    // An X server of our own, no window manager.
    Helper xvfb;
    int number = 90;
    while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
        ++number;
    b.display = QStringLiteral(":%1").arg(number);
    xvfb.process.setStandardOutputFile(QProcess::nullDevice());
    xvfb.process.setStandardErrorFile(QProcess::nullDevice());
    xvfb.process.start(QStringLiteral("Xvfb"), {b.display, QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
    bool watching = false;
    for (int i = 0; i < 100 && !watching; ++i) {
        QThread::msleep(50);
        watching = b.watcher.open(b.display);
    }
    if (!watching) {
        std::fprintf(stderr, "bench_startup: no X server with the DAMAGE extension on %s\n", qPrintable(b.display));
        return 1;
    }
    // A session bus of our own.
    Helper bus;
    bus.process.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (bus.process.waitForReadyRead(5000))
        b.bus = QString::fromUtf8(bus.process.readLine().trimmed());
    if (b.bus.isEmpty())
        b.bus = QStringLiteral("unix:path=/nonexistent");

    QTemporaryDir install;
    const QString program = makeInstall(install.path(), programPath);
    QTemporaryDir comparedInstall;
    if (!comparedPath.isEmpty())
        b.compared = makeInstall(comparedInstall.path(), comparedPath);
    std::printf("bench_startup: %d runs in turns on Xvfb %s, medians\n", runs, qPrintable(b.display));
    std::fflush(stdout);

    if (only.isEmpty() || only == QLatin1String("signin"))
        sideBySide(b, "signin", program, {}, runs, 2.0, 2.0);
    if (only.isEmpty() || only == QLatin1String("session")) {
        Helper server;
        if (!startSampleServer(server, b, 0, false))
            return 1;
        sideBySide(b, "session", program, signIn(b.origin), runs, 0, 0, 3.0);
    }
    if (only.isEmpty() || only == QLatin1String("listed")) {
        Helper server;
        if (!startSampleServer(server, b, 2000))
            return 1;
        listed(b, program, signIn(b.origin));
    }
    return 0;
}
