#include "about/About.h"
#include "app/CommandLine.h"
#include "app/DravolinApplication.h"
#include "app/MainWindow.h"
#include "io/AtomicFile.h"
#include "io/QtFileNames.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <sys/stat.h>
#include <memory>

namespace {

void DescribeCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QObject::tr("Dravolin! turns colour photographs into clean line drawings."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("project"),
                                 QObject::tr("A Dravolin! project (.dvl) to open."),
                                 QStringLiteral("[project]"));
}

bool FileExists(const QString& path) {
    struct stat info {};
    return ::stat(dravolin::PathFromQString(path).c_str(), &info) == 0;
}

QStringList ArgumentsAfterProgram(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << dravolin::PathToQString(argv[i]);
    }
    return arguments;
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace dravolin;
    RemoveTemporariesWhenStopped();
    // Help, version and usage errors print and end without a window, so they work without a
    // display.
    const CommandLine asked = ParseCommandLine(ArgumentsAfterProgram(argc, argv), FileExists);
    if (asked.action == CommandLine::Action::Usage) {
        std::fprintf(stderr, "%s\n", qPrintable(UsageLine(asked.unknownOption)));
        return 2;
    }
    if (asked.action != CommandLine::Action::Run) {
        QCoreApplication text(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("dravolin"));
        QCoreApplication::setApplicationVersion(QStringLiteral(DRAVOLIN_VERSION));
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        if (asked.action == CommandLine::Action::Help) {
            parser.showHelp(0);
        }
        parser.showVersion();
    }

    DravolinApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/Dravolin.svg")));
    application.setProperty("helpFile", QStringLiteral("Dravolin.hlp"));
    // The application object has taken its own options; what is left names the project (read
    // from the bytes: Qt's arguments lose a name that is not UTF-8).
    const CommandLine line = ParseCommandLine(ArgumentsAfterProgram(argc, argv), FileExists);
    const QStringList project = line.project.isNull() ? QStringList() : QStringList{line.project};

    // Errors while the windows are being built are shown the same way; the program then ends.
    std::unique_ptr<TApplicationFrame> frame;
    std::unique_ptr<TAboutBox> about;
    try {
        auto seams = std::make_shared<DesktopSeams>();
        frame = std::make_unique<TApplicationFrame>(seams, project);
        about = std::make_unique<TAboutBox>([seams](const QUrl& address) { seams->OpenUrl(address); },
                                            frame.get());
        frame->SetAboutBox(about.get());
    } catch (const std::exception& error) {
        DravolinApplication::ShowException(error);
        return 0;
    }
    frame->show();
    DravolinApplication::exec();
    return 0;
}
