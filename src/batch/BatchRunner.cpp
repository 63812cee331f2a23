#include "batch/BatchRunner.h"

#include "batch/BatchPipeline.h"
#include "io/BmpWriter.h"
#include "io/ColorImageReader.h"
#include "io/ImageReadError.h"
#include "io/PngWriter.h"
#include "io/ProjectFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace dravolin {

namespace {

struct Outputs {
    std::string bmp;
    std::string project;
    std::string png;
};

Outputs OutputsFor(const std::string& image, const BatchOptions& options) {
    const std::filesystem::path stem = std::filesystem::path(image).stem();
    const std::filesystem::path folder(options.outputDir);
    Outputs outputs;
    if (options.writeBmp) {
        outputs.bmp = (folder / stem).string() + ".bmp";
    }
    if (options.writeProject) {
        outputs.project = (folder / stem).string() + ".dvl";
    }
    if (options.writePng) {
        outputs.png = (folder / stem).string() + ".png";
    }
    return outputs;
}

// An output that would be the picture itself: with a bitmap read and written in one folder.
std::string OutputReplacingInput(const std::string& image, const Outputs& outputs) {
    for (const std::string& path : {outputs.bmp, outputs.project, outputs.png}) {
        std::error_code ignored;
        if (!path.empty() && std::filesystem::equivalent(image, path, ignored)) {
            return path;
        }
    }
    return {};
}

std::string ExistingOutput(const Outputs& outputs) {
    for (const std::string& path : {outputs.bmp, outputs.project, outputs.png}) {
        std::error_code ignored;
        if (!path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) {
            return path;
        }
    }
    return {};
}

std::string WriteFailure(const std::string& image, const std::string& output, bool exists) {
    const std::string reason =
        exists ? "it already exists (use --overwrite to replace it)" : std::strerror(errno);
    return image + ": cannot write " + output + ": " + reason;
}

std::string WriteOutputs(const std::string& image, const OutLineWork& work,
                         const Outputs& outputs, bool overwrite) {
    // Every output is written in full first and then all are named at once: a picture gets all
    // its outputs or none, and the files that were there stay as they were.
    std::vector<std::pair<std::string, std::function<bool(std::FILE*)>>> writes;
    if (!outputs.bmp.empty()) {
        writes.emplace_back(outputs.bmp,
                            [&](std::FILE* file) { return WriteBmp(file, *work.outLineImage); });
    }
    if (!outputs.project.empty()) {
        writes.emplace_back(outputs.project, [&](std::FILE* file) {
            return WriteProject(file, kProjectFileVersion, work.colorImage.Width(),
                                work.colorImage.Height(), work.richPixels, work.sensitivity,
                                {.smallestPiece = work.smallestPiece});
        });
    }
    if (!outputs.png.empty()) {
        writes.emplace_back(outputs.png,
                            [&](std::FILE* file) { return WriteOutLinePng(file, *work.outLineImage); });
    }
    std::vector<StagedFile> staged;
    for (const auto& [path, write] : writes) {
        StagedFile file;
        if (StageFile(path, write, file) != AtomicWriteResult::Written) {
            const std::string failure = WriteFailure(image, path, false);
            DiscardStagedFiles(staged);
            return failure;
        }
        staged.push_back(file);
    }
    const AtomicWriteResult result = CommitStagedFiles(staged, overwrite);
    if (result == AtomicWriteResult::TargetExists) {
        return WriteFailure(image, ExistingOutput(outputs), true);
    }
    if (result != AtomicWriteResult::Written) {
        return WriteFailure(image, outputs.bmp.empty() ? outputs.project : outputs.bmp, false);
    }
    return {};
}

} // namespace

std::string ProcessImage(const std::string& image, const BatchOptions& options) {
    const Outputs outputs = OutputsFor(image, options);
    // Never, not even with --overwrite: the user's picture would be lost.
    if (const std::string same = OutputReplacingInput(image, outputs); !same.empty()) {
        return image + ": cannot write " + same +
               ": it is the picture itself (choose another --output-dir)";
    }
    if (!options.overwrite) {
        // Checked before decoding to save the work; the final rename checks again.
        if (const std::string existing = ExistingOutput(outputs); !existing.empty()) {
            errno = 0;
            return WriteFailure(image, existing, true);
        }
    }
    try {
        OutLineWork work =
            RunOpenImagePipeline(ReadColorImage(image), kLargestColorDistance, options.smallestPiece);
        if (options.sensitivity) {
            ApplySensitivity(work, *options.sensitivity);
        }
        return WriteOutputs(image, work, outputs, options.overwrite);
    } catch (const ImageReadError& error) {
        return error.what();
    } catch (const std::bad_alloc&) {
        return image + ": not enough memory to make its OutLine";
    }
}

void CheckDistinctOutputs(const BatchOptions& options) {
    std::map<std::string, std::string> writers;
    for (const std::string& image : options.images) {
        const std::filesystem::path stem = std::filesystem::path(image).stem();
        const std::string output =
            (std::filesystem::path(options.outputDir) / stem).lexically_normal().string();
        const auto [at, added] = writers.emplace(output, image);
        if (!added) {
            const char* extension = options.writeBmp ? ".bmp" : options.writeProject ? ".dvl" : ".png";
            throw UsageError(at->second + " and " + image + " would both write " + output +
                             extension);
        }
    }
}

int RunBatch(const BatchOptions& options, std::ostream& errors, bool showProgress) {
    const std::size_t total = options.images.size();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> anyFailed{false};
    std::mutex output;
    const auto work = [&] {
        for (std::size_t i = next++; i < total; i = next++) {
            const std::string& image = options.images[i];
            if (showProgress) {
                const std::lock_guard lock(output);
                errors << '[' << i + 1 << '/' << total << "] " << image << '\n' << std::flush;
            }
            const std::string failure = ProcessImage(image, options);
            if (!failure.empty()) {
                anyFailed = true;
                const std::lock_guard lock(output);
                errors << "dravolin-batch: " << failure << '\n' << std::flush;
            }
        }
    };
    const std::size_t threads = std::min<std::size_t>(options.jobs, total);
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        workers.emplace_back(work);
    }
    work();
    workers.clear();
    return anyFailed ? 1 : 0;
}

} // namespace dravolin
