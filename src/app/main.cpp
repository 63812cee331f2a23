#include "app/DravolinApplication.h"
#include "app/DravolinMainForm.h"

#include <QCommandLineParser>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    using namespace dravolin;
    DravolinApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/Dravolin.svg")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QObject::tr("Turns colour photographs into line drawings."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("project"), QObject::tr("A Dravolin! project (.dvl) to open."),
                                 QStringLiteral("[project]"));
    parser.process(application);

    // Errors while the window is being built are shown the same way; the program then ends.
    std::unique_ptr<TApplicationFrame> frame;
    try {
        frame = std::make_unique<TApplicationFrame>(std::make_shared<DesktopSeams>(),
                                                    parser.positionalArguments());
    } catch (const std::exception& error) {
        DravolinApplication::ShowException(error);
        return 0;
    }
    frame->show();
    DravolinApplication::exec();
    return 0;
}
