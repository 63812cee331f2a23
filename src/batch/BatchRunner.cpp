#include "batch/BatchRunner.h"

#include "document/Document.h"
#include "io/BmpWriter.h"
#include "io/ColorImageReader.h"
#include "io/FileNames.h"
#include "io/ImageReadError.h"
#include "io/OutLineExport.h"
#include "io/PaintByNumberWriter.h"
#include "io/ProjectFile.h"
#include "segment/ThreadPool.h"

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace dravolin {

namespace {

using OutputWriter = std::function<bool(std::FILE*, const Document&)>;

// What an output needs made before it is written: the paint-by-number sheet, made with every
// core (the writers then run side by side, each on one).
using OutputPreparation = std::function<void(const Document&)>;

// A kind of file written for each picture: the end of its name and what goes in it.
struct OutputKind {
    std::string suffix;
    OutputWriter write;
    OutputPreparation prepare = {};
};

// The sheet a PDF is laid out on: the locale's paper, with a printer's usual margins.
Paper LocalePaper() {
    const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    return letter ? Paper{215.9, 279.4, 10, 10, 10, 10} : Paper{210, 297, 10, 10, 10, 10};
}

// A picture's paint-by-number sheet, made once for its three files.
class SheetOnce {
  public:
    SheetOnce(const BatchOptions& options, const Paper& paper) : options_(options), paper_(paper) {}

    // From any thread: the files are written side by side.
    const PaintSheet& Of(const Document& document) {
        std::call_once(made_, [&] {
            PaintByNumberOptions wanted;
            wanted.colours = options_.colours;
            wanted.palette = options_.palette;
            wanted.mmPerPixel = FitOnPaper(paper_, document.Width(), document.Height()).mmPerPixel;
            sheet_ = MakePaintSheet(document.richPixels(), document.Width(), document.Height(), wanted);
        });
        return *sheet_;
    }

  private:
    const BatchOptions& options_;
    Paper paper_;
    std::once_flag made_;
    std::optional<PaintSheet> sheet_;
};

void AddPaintByNumberKinds(const BatchOptions& options, const Paper& paper, std::vector<OutputKind>& kinds) {
    const auto once = std::make_shared<SheetOnce>(options, paper);
    // The writers start in this order: the PDF's writer traces the borders (on one core, which
    // the SVG's writer then waits for) while the solution is compressed beside it.
    for (const auto& [suffix, format] : {std::pair{"-pbn.pdf", ExportFormat::Pdf}, std::pair{"-colours.png", ExportFormat::Png},
                                         std::pair{"-pbn.svg", ExportFormat::Svg}}) {
        const ExportChoice choice{format, LineStyle::PaintByNumber, 0};
        kinds.push_back({suffix,
                         [once, choice, paper](std::FILE* file, const Document& document) {
                             return WriteOutLineExport(file, *document.outLineImage(), document.richPixels(), choice,
                                                       paper, &once->Of(document));
                         },
                         [once](const Document& document) { once->Of(document); }});
    }
}

std::vector<OutputKind> OutputKinds(const BatchOptions& options) {
    std::vector<OutputKind> kinds;
    if (options.writeBmp) {
        kinds.push_back({".bmp", [](std::FILE* file, const Document& document) {
                             return WriteBmp(file, *document.outLineImage());
                         }});
    }
    if (options.writeProject) {
        kinds.push_back({".dvl", [](std::FILE* file, const Document& document) {
                             return document.WriteProject(file);
                         }});
    }
    const Paper paper = options.paper ? *options.paper : LocalePaper();
    const auto exported = [&](ExportFormat format, LineStyle style) -> OutputWriter {
        const ExportChoice choice{format, style, options.lineWeightMm};
        return [choice, paper](std::FILE* file, const Document& document) {
            return WriteOutLineExport(file, *document.outLineImage(), document.richPixels(), choice, paper);
        };
    };
    const struct {
        bool wanted;
        const char* suffix;
        ExportFormat format;
        LineStyle style;
    } exports[] = {
        {options.writePng, ".png", ExportFormat::Png, LineStyle::Outlines},
        {options.writeSvg, ".svg", ExportFormat::Svg, LineStyle::Outlines},
        {options.writePdf, ".pdf", ExportFormat::Pdf, LineStyle::Outlines},
        {options.writeSvgStrokes, "-strokes.svg", ExportFormat::Svg, LineStyle::SingleStrokes},
        {options.writePdfStrokes, "-strokes.pdf", ExportFormat::Pdf, LineStyle::SingleStrokes},
        {options.writeSvgRegions, "-regions.svg", ExportFormat::Svg, LineStyle::Regions},
        {options.writePdfRegions, "-regions.pdf", ExportFormat::Pdf, LineStyle::Regions},
    };
    for (const auto& e : exports) {
        if (e.wanted) {
            kinds.push_back({e.suffix, exported(e.format, e.style)});
        }
    }
    if (options.writePaintByNumber) {
        AddPaintByNumberKinds(options, paper, kinds);
    }
    return kinds;
}

struct Output {
    std::string path;
    OutputWriter write;
    OutputPreparation prepare;
};
using Outputs = std::vector<Output>;

Outputs OutputsFor(const std::string& image, const BatchOptions& options) {
    const std::string base =
        (std::filesystem::path(options.outputDir) / std::filesystem::path(image).stem()).string();
    Outputs outputs;
    for (OutputKind& kind : OutputKinds(options)) {
        outputs.push_back({base + kind.suffix, std::move(kind.write), std::move(kind.prepare)});
    }
    return outputs;
}

// An output that would be the picture itself: with a bitmap read and written in one folder.
std::string OutputReplacingInput(const std::string& image, const Outputs& outputs) {
    for (const Output& output : outputs) {
        std::error_code ignored;
        if (std::filesystem::equivalent(image, output.path, ignored)) {
            return output.path;
        }
    }
    return {};
}

std::string ExistingOutput(const Outputs& outputs) {
    for (const Output& output : outputs) {
        std::error_code ignored;
        if (std::filesystem::exists(std::filesystem::symlink_status(output.path, ignored))) {
            return output.path;
        }
    }
    return {};
}

std::string WriteFailure(const std::string& image, const std::string& output, bool exists) {
    std::error_code ignored;
    const std::filesystem::file_status target = std::filesystem::status(output, ignored);
    const std::string reason =
        exists ? "it already exists (use --overwrite to replace it)"
        : std::filesystem::exists(target) && !std::filesystem::is_regular_file(target)
            ? "it is not a regular file (a folder, a pipe or a device), which a picture's output never replaces"
            : std::strerror(errno);
    return ReadableName(image) + ": cannot write " + ReadableName(output) + ": " + reason;
}

// Each output written in full to a temporary file beside it, side by side on the pool (one
// writer compresses a PNG while another draws a PDF). Gives the index of the first that could
// not be written, errno its reason, or −1; an exception passes on once every output is done.
// `staged` gets the files written, in the outputs' order.
int StageOutputs(const Document& document, const Outputs& outputs, std::vector<StagedFile>& staged) {
    std::vector<StagedFile> files(outputs.size());
    std::vector<int> failures(outputs.size(), -1); // errno of each output that failed
    const auto keepWritten = [&] {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (failures[i] < 0 && !files[i].temporary.empty()) {
                staged.push_back(files[i]);
            }
        }
    };
    for (const Output& output : outputs) {
        if (output.prepare) {
            output.prepare(document);
        }
    }
    try {
        RunTasks(&ThreadPool::Shared(), static_cast<int>(outputs.size()), [&](int task) {
            const auto i = static_cast<std::size_t>(task);
            const auto write = [&](std::FILE* stream) { return outputs[i].write(stream, document); };
            if (StageFile(outputs[i].path, write, files[i]) != AtomicWriteResult::Written) {
                failures[i] = errno;
            }
        });
    } catch (...) {
        keepWritten();
        DiscardStagedFiles(staged); // the ones the other writers finished
        throw;
    }
    keepWritten();
    const auto failed = std::find_if(failures.begin(), failures.end(), [](int error) { return error >= 0; });
    if (failed == failures.end()) {
        return -1;
    }
    DiscardStagedFiles(staged);
    errno = *failed;
    return static_cast<int>(failed - failures.begin());
}

std::string WriteOutputs(const std::string& image, const Document& document,
                         const Outputs& outputs, bool overwrite) {
    // Every output is written in full first and then all are named at once: a picture gets all
    // its outputs or none, and the files that were there stay as they were.
    std::vector<StagedFile> staged;
    if (const int failed = StageOutputs(document, outputs, staged); failed >= 0) {
        return WriteFailure(image, outputs[static_cast<std::size_t>(failed)].path, false);
    }
    const AtomicWriteResult result = CommitStagedFiles(staged, overwrite);
    if (result == AtomicWriteResult::TargetExists) {
        return WriteFailure(image, ExistingOutput(outputs), true);
    }
    if (result != AtomicWriteResult::Written) {
        return WriteFailure(image, outputs.front().path, false);
    }
    return {};
}

} // namespace

std::string ProcessImage(const std::string& image, const BatchOptions& options) {
    const Outputs outputs = OutputsFor(image, options);
    // Never, not even with --overwrite: the user's picture would be lost.
    if (const std::string same = OutputReplacingInput(image, outputs); !same.empty()) {
        return ReadableName(image) + ": cannot write " + ReadableName(same) +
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
        // As the window opens the picture, in a window just started with the same settings.
        Document started(ProjectSettings{.smallestPiece = options.smallestPiece,
                                         .regionCount = options.regionCount,
                                         .smallestRegionHundredthsMm2 = options.smallestRegionHundredthsMm2});
        started.SetPaper(options.paper ? *options.paper : LocalePaper());
        started.KeepFineRegions(options.sensitivity.has_value()); // for the sensitivity's regrowth
        Document document = Document::FromPicture(ReadColorImage(image), image, started,
                                                  ColorImageUse::DroppedOnceRead);
        if (options.sensitivity) {
            document.ApplySensitivity(*options.sensitivity);
        }
        document.ReleaseFineRegions(); // its groups are final: the memory goes to the outputs
        return WriteOutputs(image, document, outputs, options.overwrite);
    } catch (const ImageReadError& error) {
        return error.what();
    } catch (const std::bad_alloc&) {
        return ReadableName(image) + ": not enough memory to make its OutLine";
    }
}

void CheckDistinctOutputs(const BatchOptions& options) {
    // Every output of every kind by its full name: "a-strokes.png" makes the "a-strokes.svg" that
    // "a.png" makes with --svg-strokes.
    const std::vector<OutputKind> kinds = OutputKinds(options);
    std::map<std::string, std::string> writers;
    for (const std::string& image : options.images) {
        const std::filesystem::path base =
            (std::filesystem::path(options.outputDir) / std::filesystem::path(image).stem()).lexically_normal();
        for (const OutputKind& kind : kinds) {
            const std::string output = base.string() + kind.suffix;
            const auto [at, added] = writers.emplace(output, image);
            if (!added) {
                throw UsageError(ReadableName(at->second) + " and " + ReadableName(image) + " would both write " +
                                 ReadableName(output));
            }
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
                errors << '[' << i + 1 << '/' << total << "] " << ReadableName(image) << '\n' << std::flush;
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
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // a limit on threads: the pictures go to the jobs that started, this one at least
        }
    }
    work();
    workers.clear();
    return anyFailed ? 1 : 0;
}

} // namespace dravolin
