#include "batch/BatchOptions.h"
#include "batch/BatchRunner.h"
#include "io/AtomicFile.h"

#include <QCoreApplication>

#include <iostream>
#include <thread>
#include <unistd.h>

int main(int argc, char* argv[]) {
    using namespace dravolin;
    RemoveTemporariesWhenStopped();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    BatchOptions options;
    try {
        options = ParseBatchOptions(arguments, cores);
        CheckDistinctOutputs(options);
        LoadPalette(options);
    } catch (const UsageError& error) {
        std::cerr << "dravolin-batch: " << error.what() << "\n" << kBatchUsage;
        return 2;
    }
    if (options.showHelp) {
        std::cout << kBatchUsage;
        return 0;
    }
    if (options.showVersion) {
        std::cout << "dravolin-batch " DRAVOLIN_VERSION "\n";
        return 0;
    }
    // Qt's image readers load their plugins on the worker threads; they need the application
    // object to own and release them cleanly at exit.
    QCoreApplication application(argc, argv);
    const bool showProgress = options.images.size() > 1 && ::isatty(STDERR_FILENO);
    return RunBatch(options, std::cerr, showProgress);
}
