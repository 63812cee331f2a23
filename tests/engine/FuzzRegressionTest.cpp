// Every input a fuzzer ever found a fault with is kept under fuzz/regressions/TARGET/ and runs
// here through the same code as the fuzz target, in every build.

#include "../../fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace dravolin {
namespace {

void RunKeptInputs(const char* target, void (*run)(const uint8_t*, std::size_t)) {
    const std::filesystem::path folder = std::filesystem::path(DRAVOLIN_FUZZ_REGRESSIONS) / target;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == ".keep") {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        SCOPED_TRACE(entry.path().string());
        run(bytes.data(), bytes.size());
    }
}

TEST(FuzzRegressions, ProjectFiles) { RunKeptInputs("project", fuzz::ProjectFile); }
TEST(FuzzRegressions, Jpegs) { RunKeptInputs("jpeg", fuzz::JpegImage); }
TEST(FuzzRegressions, Bitmaps) { RunKeptInputs("bmp", fuzz::BmpImage); }
TEST(FuzzRegressions, QtPictures) { RunKeptInputs("qtimage", fuzz::QtImage); }
TEST(FuzzRegressions, Engine) { RunKeptInputs("engine", fuzz::Engine); }

} // namespace
} // namespace dravolin
