// How long the automatic OutLine takes: region growing plus drawing, per pixel, on a photo-like
// picture; and the literal merge-by-merge algorithm on a smaller one for comparison.

#include "../tests/engine/LiteralRegionGrowing.h"
#include "../tests/engine/ThreadPools.h"
#include "PhotoLikeImage.h"
#include "edit/AutoCleanUp.h"
#include "edit/Brush.h"
#include "segment/AutoOutLine.h"
#include "segment/JoinThreshold.h"
#include "segment/OutLineRendering.h"
#include "segment/PixelRecords.h"
#include "segment/RegionGrowing.h"
#include "segment/SpeckRemoval.h"
#include "segment/ThreadPool.h"
#include "document/Document.h"
#include "regions/RegionSimplification.h"
#include "io/JpegReader.h"
#include "io/PdfWriter.h"
#include "io/SvgWriter.h"
#include "trace/OutlineTracing.h"
#include "trace/RegionTracing.h"
#include "io/PaintByNumberWriter.h"
#include "regions/NearestPaints.h"
#include "regions/PaintByNumber.h"
#include "trace/StrokeTracing.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>

namespace dravolin::bench {
namespace {

struct Photo {
    Bitmap image;
    std::vector<RichPixel> pixels;
    int32_t maxColorDistance;
};

const Photo& PhotoOf(int32_t width, int32_t height) {
    static std::map<std::pair<int32_t, int32_t>, Photo> photos;
    Photo& photo = photos[{width, height}];
    if (photo.pixels.empty()) {
        photo.image = MakePhotoLikeImage(width, height);
        photo.pixels.resize(static_cast<std::size_t>(width) * height);
        CopyImageToPixels(photo.image, photo.pixels);
        ResetEditStates(photo.pixels);
        photo.maxColorDistance = MeasureMaxColorDistance(photo.pixels, width, height);
    }
    return photo;
}

// 4000 × 3000: twelve megapixels.
void GrowAndDraw(benchmark::State& state) {
    const Photo& photo = PhotoOf(4000, 3000);
    std::vector<RichPixel> pixels = PixelsFromImage(photo.image); // as the program makes them
    const int32_t threshold =
        ComputeJoinThreshold(static_cast<int32_t>(state.range(0)), photo.maxColorDistance);
    BitmapSlot outLine;
    int32_t groupCount = 0;
    for (auto _ : state) {
        groupCount = ComputeAutoOutLine(pixels, 4000, 3000, threshold, outLine);
    }
    state.counters["groups"] = groupCount;
    state.counters["ns_per_pixel"] = benchmark::Counter(
        4000.0 * 3000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(GrowAndDraw)->Arg(50)->Arg(90)->Unit(benchmark::kMillisecond);

using testing::PoolOf;

// Grows and draws `photo` at the sensitivity of range(0) on range(1) threads.
void MeasureGrowAndDraw(benchmark::State& state, const Photo& photo) {
    const int32_t width = photo.image.Width();
    const int32_t height = photo.image.Height();
    std::vector<RichPixel> pixels = PixelsFromImage(photo.image); // as the program makes them
    const int32_t threshold =
        ComputeJoinThreshold(static_cast<int32_t>(state.range(0)), photo.maxColorDistance);
    ThreadPool& pool = PoolOf(static_cast<int>(state.range(1)));
    BitmapSlot outLine;
    MakeWhiteBitmap(outLine, width, height);
    int32_t groupCount = 0;
    for (auto _ : state) {
        groupCount = GrowRegions(pixels, width, height, threshold, &pool, &*outLine);
    }
    state.counters["groups"] = groupCount;
    state.counters["ns_per_pixel"] = benchmark::Counter(
        double(width) * height, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void GrowAndDrawOnThreads(benchmark::State& state) { MeasureGrowAndDraw(state, PhotoOf(4000, 3000)); }
BENCHMARK(GrowAndDrawOnThreads)->ArgsProduct({{50, 90}, {1, 2}})->UseRealTime()->Unit(benchmark::kMillisecond);

// Real photographs from Debian's mate-backgrounds (bench/run installs it); skipped without them.
const char* const kRealPhotos[] = {
    "/usr/share/backgrounds/mate/nature/LadyBird.jpg",
    "/usr/share/backgrounds/mate/nature/Garden.jpg",
    "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg",
};

const Photo* RealPhoto(int index) {
    static std::map<int, Photo> photos;
    if (!photos.count(index)) {
        try {
            Photo photo;
            photo.image = ReadJpegFile(kRealPhotos[index]);
            photo.pixels.resize(static_cast<std::size_t>(photo.image.Width()) * photo.image.Height());
            CopyImageToPixels(photo.image, photo.pixels);
            ResetEditStates(photo.pixels);
            photo.maxColorDistance = MeasureMaxColorDistance(photo.pixels, photo.image.Width(), photo.image.Height());
            photos.emplace(index, std::move(photo));
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return &photos.at(index);
}

// range(2): which real photograph.
void GrowAndDrawRealPhoto(benchmark::State& state) {
    const Photo* photo = RealPhoto(static_cast<int>(state.range(2)));
    if (photo == nullptr) {
        state.SkipWithError("photograph not installed (mate-backgrounds)");
        return;
    }
    MeasureGrowAndDraw(state, *photo);
    state.counters["megapixels"] = photo->image.Width() * double(photo->image.Height()) / 1e6;
}
BENCHMARK(GrowAndDrawRealPhoto)->ArgsProduct({{50, 90}, {1, 2}, {0, 1, 2}})->UseRealTime()->Unit(benchmark::kMillisecond);

// Removing the specks below range(0) pixels from the OutLine of the 18 MP photograph at
// sensitivity 50, after a fresh drawing each time (the drawing is not timed).
void RemoveSpecksRealPhoto(benchmark::State& state) {
    const Photo* photo = RealPhoto(2);
    if (photo == nullptr) {
        state.SkipWithError("photograph not installed (mate-backgrounds)");
        return;
    }
    const int32_t width = photo->image.Width();
    const int32_t height = photo->image.Height();
    std::vector<RichPixel> pixels = photo->pixels;
    GrowRegions(pixels, width, height, ComputeJoinThreshold(50, photo->maxColorDistance), &PoolOf(1));
    Bitmap drawn(width, height);
    DrawOutLine(pixels, drawn);
    Bitmap outLine = drawn;
    for (auto _ : state) {
        state.PauseTiming();
        outLine = drawn;
        state.ResumeTiming();
        RemoveSpecks(pixels, outLine, static_cast<int32_t>(state.range(0)));
    }
}
BENCHMARK(RemoveSpecksRealPhoto)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// A photograph's records as they are, or (`big`) repeated to 6000 × 4000 (24 MP).
struct SizedPixels {
    std::vector<RichPixel> pixels;
    int32_t width, height;
};
SizedPixels PhotoPixels(const Photo& photo, bool big) {
    const int32_t width = photo.image.Width(), height = photo.image.Height();
    if (!big) {
        return {photo.pixels, width, height};
    }
    SizedPixels sized{std::vector<RichPixel>(6000 * 4000), 6000, 4000};
    for (int32_t y = 0; y < 4000; ++y) {
        for (int32_t x = 0; x < 6000; ++x) {
            sized.pixels[static_cast<std::size_t>(y) * 6000 + x] =
                photo.pixels[static_cast<std::size_t>(y % height) * width + x % width];
        }
    }
    return sized;
}

// Simplifying a real photograph (range(0)) to 300 regions, from its records to its groups (the
// drawing is not included); range(1) 1: the photograph repeated to 6000 × 4000 (24 MP); range(2)
// threads.
void SimplifyRegionsRealPhoto(benchmark::State& state) {
    const Photo* photo = RealPhoto(static_cast<int>(state.range(0)));
    if (photo == nullptr) {
        state.SkipWithError("photograph not installed (mate-backgrounds)");
        return;
    }
    const SizedPixels sized = PhotoPixels(*photo, state.range(1) == 1);
    const int32_t width = sized.width, height = sized.height;
    std::vector<RichPixel> pixels = sized.pixels;
    int32_t regions = 0;
    for (auto _ : state) {
        regions = SimplifyRegions(pixels, width, height, kFineThreshold, {300, 0}, &PoolOf(static_cast<int>(state.range(2))));
    }
    state.counters["regions"] = regions;
    state.counters["megapixels"] = width * double(height) / 1e6;
}
BENCHMARK(SimplifyRegionsRealPhoto)->ArgsProduct({{0, 1, 2}, {0}, {1, 2}})->Args({2, 1, 1})->Args({2, 1, 2})->UseRealTime()->Unit(benchmark::kMillisecond);

// A live step of the Simplify Regions dialog on 2 threads: the count changed (300, 280, 300 …)
// on a photograph whose fine regions are kept from the step before; range(0) and range(1) as
// above.
void SimplifyRegionsLiveStep(benchmark::State& state) {
    const Photo* photo = RealPhoto(static_cast<int>(state.range(0)));
    if (photo == nullptr) {
        state.SkipWithError("photograph not installed (mate-backgrounds)");
        return;
    }
    SizedPixels sized = PhotoPixels(*photo, state.range(1) == 1);
    const int32_t width = sized.width, height = sized.height;
    std::vector<RichPixel>& pixels = sized.pixels;
    FineRegions kept;
    SimplifyRegions(pixels, width, height, kFineThreshold, {300, 0}, &PoolOf(2), &kept);
    int32_t step = 0;
    for (auto _ : state) {
        const int32_t count = ++step % 2 == 1 ? 280 : 300;
        SimplifyRegions(pixels, width, height, kFineThreshold, {count, 0}, &PoolOf(2), &kept);
    }
    state.counters["megapixels"] = width * double(height) / 1e6;
}
BENCHMARK(SimplifyRegionsLiveStep)->Args({0, 0})->Args({1, 0})->Args({2, 1})->UseRealTime()->Unit(benchmark::kMillisecond);

// A 24-megapixel OutLine of a real photograph: the 18 MP photograph's OutLine at sensitivity 50,
// repeated to 6000 × 4000. The records come along, for speck removal.
struct BigOutLine {
    std::vector<RichPixel> pixels;
    Bitmap outLine;
};

const BigOutLine* RealPhotoOutLine24MP() {
    static const std::unique_ptr<BigOutLine> big = []() -> std::unique_ptr<BigOutLine> {
        const Photo* photo = RealPhoto(2);
        if (photo == nullptr) {
            return nullptr;
        }
        const int32_t width = photo->image.Width(), height = photo->image.Height();
        std::vector<RichPixel> pixels = photo->pixels;
        GrowRegions(pixels, width, height, ComputeJoinThreshold(50, photo->maxColorDistance), &PoolOf(1));
        Bitmap drawn(width, height);
        DrawOutLine(pixels, drawn);
        auto result = std::make_unique<BigOutLine>();
        result->outLine = Bitmap(6000, 4000);
        result->pixels.resize(6000 * 4000);
        for (int32_t y = 0; y < 4000; ++y) {
            for (int32_t x = 0; x < 6000; ++x) {
                std::memcpy(result->outLine.ScanLine(y) + 3 * x, drawn.ScanLine(y % height) + 3 * (x % width), 3);
                result->pixels[y * 6000 + x] = pixels[(y % height) * width + x % width];
            }
        }
        return result;
    }();
    return big.get();
}

void RemoveSpecks24MP(benchmark::State& state) {
    const BigOutLine* big = RealPhotoOutLine24MP();
    if (big == nullptr) {
        state.SkipWithError("photograph not installed (mate-backgrounds)");
        return;
    }
    Bitmap outLine;
    for (auto _ : state) {
        state.PauseTiming();
        outLine = big->outLine;
        state.ResumeTiming();
        RemoveSpecks(big->pixels, outLine, static_cast<int32_t>(state.range(0)));
    }
}
BENCHMARK(RemoveSpecks24MP)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 24 MP picture's records with their regions simplified to 300, for the regions export.
const std::vector<RichPixel>* SimplifiedRegions24MP() {
    static const std::unique_ptr<std::vector<RichPixel>> simplified = []() -> std::unique_ptr<std::vector<RichPixel>> {
        const BigOutLine* big = RealPhotoOutLine24MP();
        if (big == nullptr) {
            return nullptr;
        }
        auto pixels = std::make_unique<std::vector<RichPixel>>(big->pixels);
        SimplifyRegions(*pixels, 6000, 4000, kFineThreshold, {300, 0});
        return pixels;
    }();
    return simplified.get();
}

// Paint by number, 16 paints: range(0) 0 the live step of the window's dialog on a 4 MP photo
// simplified to 300 regions (the sheet, its solution and its borders, as the window makes and
// shows them, three times); 1 the batch tool's work at 24 MP from the simplified regions to the
// sheet (with its solution) and its SVG and PDF (the PNG's compression not included).
void PaintByNumberRealPhoto(benchmark::State& state) {
    const bool big = state.range(0) == 1;
    const Photo* photo = RealPhoto(0);
    const std::vector<RichPixel>* simplified24 = big ? SimplifiedRegions24MP() : nullptr;
    if (photo == nullptr || (big && simplified24 == nullptr)) {
        state.SkipWithError("photograph not installed (mate-backgrounds)");
        return;
    }
    int32_t width = photo->image.Width(), height = photo->image.Height();
    std::vector<RichPixel> regions = photo->pixels;
    if (big) {
        width = 6000, height = 4000;
        regions = *simplified24;
    } else {
        SimplifyRegions(regions, width, height, kFineThreshold, {300, 0});
    }
    const PageFit fit = FitOnPaper(Paper{210, 297, 10, 10, 10, 10}, width, height);
    PaintByNumberOptions options;
    options.mmPerPixel = fit.mmPerPixel;
    std::size_t sheetRegions = 0;
    if (!big) {
        // A live step is never the process's first large work: the picture was read and grown
        // before. One step untimed lets the allocator settle as it has in the window by then.
        const PaintSheet settling = MakePaintSheet(regions, width, height, options);
        benchmark::DoNotOptimize(SheetSolution(settling).ScanLine(0));
        benchmark::DoNotOptimize(SheetBorders(settling, regions).ScanLine(0));
    }
    for (auto _ : state) {
        const PaintSheet made = MakePaintSheet(regions, width, height, options); // as the window and the batch make it
        benchmark::DoNotOptimize(made.sheet.paintOf.data());
        sheetRegions = made.sheet.paintOf.size();
        if (!big) {
            // The Colours view shows the solution with the borders.
            benchmark::DoNotOptimize(SheetSolution(made).ScanLine(0));
            benchmark::DoNotOptimize(SheetBorders(made, regions).ScanLine(0));
            continue;
        }
        const PaintByNumberPage page{TracedRegions(made), made.sheet, fit, made.Solution()};
        for (const bool pdf : {false, true}) {
            char* buffer = nullptr;
            std::size_t bytes = 0;
            std::FILE* file = open_memstream(&buffer, &bytes);
            benchmark::DoNotOptimize(pdf ? WritePaintByNumberPdf(file, page, 0.5) : WritePaintByNumberSvg(file, page, 0.5));
            std::fclose(file);
            std::free(buffer);
        }
    }
    state.counters["regions"] = static_cast<double>(sheetRegions);
    state.counters["megapixels"] = width * double(height) / 1e6;
}
BENCHMARK(PaintByNumberRealPhoto)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PaintByNumberRealPhoto)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Each pixel's nearest of 16 paints, blurred as the 4 MP sheet on A4 blurs it: the largest pass
// of the live step, timed alone so that changes to it can be compared.
void NearestPaintsRealPhoto(benchmark::State& state) {
    const Photo* photo = RealPhoto(0);
    if (photo == nullptr) {
        state.SkipWithError("photograph not installed (mate-backgrounds)");
        return;
    }
    const int32_t width = photo->image.Width(), height = photo->image.Height();
    std::vector<RichPixel> regions = photo->pixels;
    const int32_t count = SimplifyRegions(regions, width, height, kFineThreshold, {300, 0});
    std::vector<int32_t> labels;
    CompactGroups(regions, width, labels);
    std::vector<Lab> paints;
    for (const Paint& paint : KMeansPalette(regions, labels, count, 16)) {
        paints.push_back(LabOfLinear(kLinearLight[paint.rgb[0]], kLinearLight[paint.rgb[1]], kLinearLight[paint.rgb[2]]));
    }
    const int32_t reach = BlurReach(FitOnPaper(Paper{210, 297, 10, 10, 10, 10}, width, height).mmPerPixel);
    for (auto _ : state) {
        benchmark::DoNotOptimize(NearestPaints(photo->pixels, width, height, paints, reach, &ThreadPool::Shared()).data());
    }
    state.counters["megapixels"] = width * double(height) / 1e6;
}
BENCHMARK(NearestPaintsRealPhoto)->UseRealTime()->Unit(benchmark::kMillisecond);

// Export of the 24 MP OutLine: range(0) 0 SVG, 1 PDF; range(1) 0 outlines, 1 single strokes,
// 2 regions as grown at sensitivity 50 (tens of thousands, most of them specks), 3 regions
// simplified to 300. Tracing and writing are timed; "MB" is the size of the file.
void Export24MP(benchmark::State& state) {
    const BigOutLine* big = RealPhotoOutLine24MP();
    if (big == nullptr) {
        state.SkipWithError("photograph not installed (mate-backgrounds)");
        return;
    }
    const bool pdf = state.range(0) == 1;
    const int style = static_cast<int>(state.range(1));
    const std::vector<RichPixel>& regions = style == 3 ? *SimplifiedRegions24MP() : big->pixels;
    const PageFit fit = FitOnPaper(Paper{210, 297, 10, 10, 10, 10}, 6000, 4000);
    std::size_t bytes = 0, paths = 0;
    for (auto _ : state) {
        const VectorDrawing drawing = style >= 2   ? TraceRegions(regions, 6000, 4000)
                                      : style == 1 ? TraceSingleStrokes(big->outLine)
                                                   : TraceOutlines(big->outLine);
        char* buffer = nullptr;
        std::FILE* file = open_memstream(&buffer, &bytes);
        benchmark::DoNotOptimize(pdf ? WritePdf(file, drawing, fit, 0) : WriteSvg(file, drawing, fit, 0));
        paths = drawing.groups.size();
        std::fclose(file);
        std::free(buffer);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["paths"] = static_cast<double>(paths);
    state.SetLabel(std::string(pdf ? "PDF" : "SVG") + (style == 3 ? " 300 regions" : style == 2 ? " regions" : style == 1 ? " single strokes" : " outlines"));
}
BENCHMARK(Export24MP)->ArgsProduct({{0, 1}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->Iterations(1);

// 1632 × 1224: two megapixels, grown merge by merge.
void LiteralGrowAndDraw(benchmark::State& state) {
    const Photo& photo = PhotoOf(1632, 1224);
    std::vector<RichPixel> pixels = photo.pixels;
    const int32_t threshold =
        ComputeJoinThreshold(static_cast<int32_t>(state.range(0)), photo.maxColorDistance);
    Bitmap outLine(1632, 1224);
    int32_t groupCount = 0;
    for (auto _ : state) {
        oracle::LiteralRegionGrowing literal(pixels, 1632, threshold);
        groupCount = literal.Run();
        outLine.FillWhite();
        DrawOutLine(pixels, outLine);
    }
    state.counters["groups"] = groupCount;
    state.counters["ns_per_pixel"] = benchmark::Counter(
        1632.0 * 1224.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(LiteralGrowAndDraw)->Arg(50)->Arg(90)->Unit(benchmark::kMillisecond);

// The linear growing on the same two megapixels, for the ratio.
void GrowAndDrawTwoMegapixels(benchmark::State& state) {
    const Photo& photo = PhotoOf(1632, 1224);
    std::vector<RichPixel> pixels = photo.pixels;
    const int32_t threshold =
        ComputeJoinThreshold(static_cast<int32_t>(state.range(0)), photo.maxColorDistance);
    BitmapSlot outLine;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputeAutoOutLine(pixels, 1632, 1224, threshold, outLine));
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(
        1632.0 * 1224.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(GrowAndDrawTwoMegapixels)->Arg(50)->Arg(90)->Unit(benchmark::kMillisecond);

// AutoCleanUp on a 12-megapixel OutLine covered with thick hand-drawn strokes: 400 strokes of the
// coarse brush, each 30 squares long, across and down.
void AutoCleanUpThickStrokes(benchmark::State& state) {
    const int32_t width = 4000, height = 3000;
    Bitmap strokes(width, height);
    std::vector<RichPixel> drawn(static_cast<std::size_t>(width) * height);
    std::mt19937 random(11);
    for (int stroke = 0; stroke < 400; ++stroke) {
        const int32_t x = random() % width, y = random() % height;
        const bool across = stroke % 2 == 0;
        for (int32_t step = 0; step < 30; ++step) {
            const ImageRect square = BrushSquare(across ? x + 2 * step : x, across ? y : y + 2 * step,
                                                 4, width, height);
            if (!square.IsEmpty()) {
                PaintBrushRect(drawn, strokes, square, esDrawn);
            }
        }
    }
    int32_t passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap outLine = strokes;
        std::vector<RichPixel> pixels = drawn;
        state.ResumeTiming();
        passes = AutoCleanUp(outLine, pixels);
    }
    state.counters["passes"] = passes;
}
BENCHMARK(AutoCleanUpThickStrokes)->Unit(benchmark::kMillisecond);

// The first writing of a fresh 144 MB buffer (an 18 MP picture's records): range(0) 0, mapped
// as 4 KB pages; 1, huge pages asked for, then written; 2, as the program's operator new gives
// it (4 KB pages, mapped on every core before it returns). The buffers are kept to the end, so
// each is memory the process never touched (on a virtual machine, often memory the host backs
// only as it is first touched). 3: as operator new gives a buffer of that size again once one
// was freed (the program keeps freed memory for the next buffers).
void FreshBufferFirstWrite(benchmark::State& state) {
    constexpr std::size_t kBytes = std::size_t{144} << 20;
    std::vector<void*> mapped;
    std::vector<std::unique_ptr<char[]>> allocated;
    if (state.range(0) == 3) {
        std::memset(std::make_unique<char[]>(kBytes).get(), 1, kBytes); // written once, then freed
    }
    for (auto _ : state) {
        if (state.range(0) == 3) {
            const std::unique_ptr<char[]> again(new char[kBytes]);
            std::memset(again.get(), 1, kBytes);
            benchmark::ClobberMemory();
        } else if (state.range(0) == 2) {
            allocated.emplace_back(new char[kBytes]);
            std::memset(allocated.back().get(), 1, kBytes);
        } else {
            mapped.push_back(::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            if (state.range(0) == 1) {
                ::madvise(mapped.back(), kBytes, MADV_HUGEPAGE);
            }
            std::memset(mapped.back(), 1, kBytes);
        }
        benchmark::ClobberMemory();
    }
    for (void* buffer : mapped) {
        ::munmap(buffer, kBytes);
    }
}
BENCHMARK(FreshBufferFirstWrite)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dravolin::bench

BENCHMARK_MAIN();
