#include "about/About.h"
#include "app/DravolinApplication.h"
#include "app/DravolinMainForm.h"

#include <QCommandLineParser>
#include <QCoreApplication>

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

bool AsksOnlyForText(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help" || argument == "-h" || argument == "--version" || argument == "-v" ||
            argument == "--help-all") {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace dravolin;
    // --help and --version print and end without a window, so they work without a display.
    if (AsksOnlyForText(argc, argv)) {
        QCoreApplication text(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("dravolin"));
        QCoreApplication::setApplicationVersion(QStringLiteral(DRAVOLIN_VERSION));
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        parser.process(text);
        return 0;
    }

    DravolinApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/Dravolin.svg")));
    application.setProperty("helpFile", QStringLiteral("Dravolin.hlp"));
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(application);

    // Errors while the windows are being built are shown the same way; the program then ends.
    std::unique_ptr<TApplicationFrame> frame;
    std::unique_ptr<TAboutBox> about;
    try {
        auto seams = std::make_shared<DesktopSeams>();
        frame = std::make_unique<TApplicationFrame>(seams, parser.positionalArguments());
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
