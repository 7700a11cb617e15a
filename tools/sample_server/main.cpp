// tavio_sample_server: the fake platform server with the sample hotel, for
// running the program by hand (./run points the client at it).
#include "fake_server.h"
#include "sample_hotel.h"
#include "sample_release.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The two ends of the socket pair, -1 until quitOnSignals() fills them: onSignal() writes to end 1
// and the notifier watches end 0. They are global because a signal handler is given nothing but
// the signal number.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    // One byte is enough to make the other end readable. The result is taken but not used, since a
    // handler could do nothing about a failed write.
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

// SIGINT and SIGTERM end the event loop from the loop itself: a signal
// handler may only write to a pipe.
bool quitOnSignals(QCoreApplication& app)
{
    // The pair has to exist before sigaction() below installs the handler, or an early signal
    // would write to descriptor -1 and be lost.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return false;
    // A signal that comes before app.exec() leaves its byte waiting in the socket, so the notifier
    // still fires once the loop starts. The application is the parent and deletes it.
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        // Switched off first, so that further signals during the shutdown no longer wake the loop.
        notifier->setEnabled(false);
        char c;
        [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume where they can, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

// Tells "unset" from "wrong": an unset option gives 0, which lets the server pick a free port,
// while nullopt means bad input. "abc" fails in toUInt(); "70000" parses but is above 65535, and
// without the range check the cast would turn it into 4464.
std::optional<quint16> portOption(const QCommandLineParser& parser, const QString& name)
{
    if (!parser.isSet(name))
        return quint16(0);
    bool ok = false;
    const uint port = parser.value(name).toUInt(&ok);
    if (!ok || port > 65535)
        return std::nullopt;
    return quint16(port);
}

// A period in seconds, 0 when unset; none for anything but 0 to 86400.
std::optional<uint> secondsOption(const QCommandLineParser& parser, const QString& name)
{
    if (!parser.isSet(name))
        return 0u;
    bool ok = false;
    const uint seconds = parser.value(name).toUInt(&ok);
    if (!ok || seconds > 86'400)
        return std::nullopt;
    return seconds;
}

} // namespace

// Checks the options before anything is opened. The exit code is 2 for a bad option value, 1 when
// the setup fails, and otherwise that of the event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavio_sample_server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The fake platform server with a sample hotel, on 127.0.0.1."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("HTTP port (0 or unset: a free one)."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("ws-port"), QStringLiteral("Web-socket port (0 or unset: a free one)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("ready-file"),
                      QStringLiteral("Write the addresses into PATH once listening; removed on exit."),
                      QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("guest-requests"),
                      QStringLiteral("A guest sends a new request every SECONDS (0 or unset: none)."),
                      QStringLiteral("SECONDS")});
    parser.addOption({QStringLiteral("requests"),
                      QStringLiteral("The first hotel holds COUNT guest requests instead of its few (0 or unset: the few)."),
                      QStringLiteral("COUNT")});
    parser.addOption({QStringLiteral("guest-orders"),
                      QStringLiteral("A guest places a new order every SECONDS (0 or unset: none)."),
                      QStringLiteral("SECONDS")});
    parser.addOption({QStringLiteral("guest-messages"),
                      QStringLiteral("A guest writes in a conversation every SECONDS (0 or unset: none)."),
                      QStringLiteral("SECONDS")});
    parser.addOption({QStringLiteral("no-update"),
                      QStringLiteral("Offer no newer release: the program finds itself up to date.")});
    // Handles --help and unknown options by ending the process itself, so the code below sees only
    // options declared above.
    parser.process(app);

    const std::optional<quint16> port = portOption(parser, QStringLiteral("port"));
    const std::optional<quint16> wsPort = portOption(parser, QStringLiteral("ws-port"));
    if (!port || !wsPort) {
        std::fprintf(stderr, "sample server: a port must be a number from 0 to 65535\n");
        return 2;
    }
    const std::optional<uint> guestPeriod = secondsOption(parser, QStringLiteral("guest-requests"));
    const std::optional<uint> orderPeriod = secondsOption(parser, QStringLiteral("guest-orders"));
    const std::optional<uint> messagePeriod = secondsOption(parser, QStringLiteral("guest-messages"));
    if (!guestPeriod || !orderPeriod || !messagePeriod) {
        std::fprintf(stderr, "sample server: --guest-requests, --guest-orders and --guest-messages take a number of "
                             "seconds from 0 to 86400\n");
        return 2;
    }
    // Starts as true because toUInt(), which would set it, is not called when the option is
    // missing.
    bool countOk = true;
    const uint requestCount =
        parser.isSet(QStringLiteral("requests")) ? parser.value(QStringLiteral("requests")).toUInt(&countOk) : 0;
    if (!countOk || requestCount > 100'000) {
        std::fprintf(stderr, "sample server: --requests takes a number from 0 to 100000\n");
        return 2;
    }
    // Installed before the server starts and the ready file is written, so that a signal during
    // the start still leads through the normal shutdown below.
    if (!quitOnSignals(app)) {
        std::fprintf(stderr, "sample server: cannot install the signal handlers\n");
        return 1;
    }

    // Held by pointer so that it can be built inside the try block, outlive it, and be destroyed
    // at a chosen moment after the loop.
    std::unique_ptr<test::FakeServer> server;
    try {
        server = std::make_unique<test::FakeServer>(*port, *wsPort);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample server: %s\n", e.what());
        return 1;
    }
    sample::SampleHotel hotel(*server);
    if (parser.isSet(QStringLiteral("no-update")))
        server->on(QStringLiteral("release"),
                   [](const test::Request&) { return test::Answer::json(test::Json{{"release", nullptr}}); });
    else
        sample::serveRelease(*server);
    if (requestCount > 0)
        hotel.fillRequests(12, int(requestCount)); // the first hotel
    // The options are in seconds and these calls take milliseconds: 30 becomes 30000. An unset
    // option arrives as 0.
    hotel.sendGuestRequestsEvery(std::int64_t(*guestPeriod) * 1000);
    hotel.sendGuestOrdersEvery(std::int64_t(*orderPeriod) * 1000);
    hotel.sendGuestMessagesEvery(std::int64_t(*messagePeriod) * 1000);

    // Built after the ports are bound, so it shows the real ones even when 0 was asked for. The
    // same line goes to stdout and into the ready file.
    const QByteArray line = "sample server: " + server->origin().toUtf8() + ' ' + server->wsUrl().toUtf8();
    std::printf("%s\n", line.constData());
    if (*guestPeriod > 0)
        std::printf("sample server: a guest request every %u s\n", *guestPeriod);
    if (*orderPeriod > 0)
        std::printf("sample server: a guest order every %u s\n", *orderPeriod);
    if (*messagePeriod > 0)
        std::printf("sample server: a guest message every %u s\n", *messagePeriod);
    // Stdout into a pipe or file is block-buffered; without the flush a script waiting for the
    // addresses would see nothing while the server runs.
    std::fflush(stdout);

    const QString readyFile = parser.value(QStringLiteral("ready-file"));
    if (!readyFile.isEmpty()) {
        QSaveFile file(readyFile); // appears whole or not at all: a watcher never reads half a line
        // The order matters: commit() gives the file its final name only after open and write have
        // succeeded. On failure the program ends before the loop starts.
        if (!file.open(QIODevice::WriteOnly) || file.write(line + '\n') < 0 || !file.commit()) {
            std::fprintf(stderr, "sample server: cannot write %s\n", qPrintable(readyFile));
            return 1;
        }
    }

    // A watcher may connect as soon as the ready file appears, before this line. Such connections
    // wait in the listening socket's queue until the loop runs.
    const int code = app.exec();
    // The server goes before the ready file does, so whoever sees the file vanish finds the server
    // already stopped.
    server.reset();
    if (!readyFile.isEmpty())
        QFile::remove(readyFile);
    std::printf("sample server: stopped\n");
    return code;
}
