#pragma once

// Runs the dravolin-batch executable as a user would and collects what it says.

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace dravolin::testing {

struct ToolRun {
    int status = -1; // exit status, −1 when it did not exit normally
    std::string output; // standard output and standard error together
};

inline ToolRun RunBatchTool(const std::string& arguments) {
    const std::string command = std::string(DRAVOLIN_BATCH_PATH) + " " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ToolRun run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        run.output.append(buffer, n);
    }
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

} // namespace dravolin::testing
