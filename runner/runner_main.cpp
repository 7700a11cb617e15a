#include "runner_main.h"

#include "main_window.h"
#include "placement.h"
#include "single_instance.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QStringDecoder>

#include <cstring>

namespace runner {

QStringList argumentsForApp(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        // Arguments are bytes here; one that is not UTF-8 cannot be handed on
        // faithfully and becomes empty, keeping the positions of the others.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(argv[i], static_cast<qsizetype>(std::strlen(argv[i]))));
        args << (decoder.hasError() ? QString() : text);
    }
    return args;
}

bool commandLineHasAutostart(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && std::strstr(argv[i], "--autostart"))
            return true;
    }
    return false;
}

int runnerMain(int argc, char** argv)
{
    // Taken before QApplication removes its own options from argv: the
    // application receives the command line as it was given.
    const QStringList appArgs = argumentsForApp(argc, argv);
    const bool autostart = commandLineHasAutostart(argc, argv);

    SingleInstance instance;
    if (instance.acquire() == SingleInstance::Role::Second) {
        instance.signalFirst();
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavio"));
    QApplication::setOrganizationName(QStringLiteral("Tavio"));
    QApplication::setApplicationVersion(QStringLiteral(TAVIO_CLIENT_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    AppProject project;
    project.dataDir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    project.arguments = appArgs;

    const Placement p = initialPlacementForPrimaryScreen();
    int exitCode = 0;
    {
        MainWindow window(project, autostart);
        if (!window.create(QRect(p.x, p.y, p.width, p.height)))
            return 1;
        instance.listen();
        QObject::connect(&instance, &SingleInstance::raiseRequested, &window, &MainWindow::raiseFromSecondInstance);
        QObject::connect(&window, &MainWindow::destroyedByClose, &app, [] { QCoreApplication::exit(0); });
        exitCode = app.exec();
    }
    return exitCode;
}

} // namespace runner
