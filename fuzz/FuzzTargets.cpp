#include "FuzzTargets.h"

#include "../tests/engine/LiteralAutoCleanUp.h"
#include "../tests/engine/LiteralRegionGrowing.h"
#include "../tests/engine/ThreadPools.h"
#include "edit/AutoCleanUp.h"
#include "edit/Brush.h"
#include "io/ColorImageReader.h"
#include "io/ImageReadError.h"
#include "io/JpegReader.h"
#include "io/ProjectFile.h"
#include "segment/AutoOutLine.h"
#include "segment/JoinThreshold.h"
#include "segment/OutLineRendering.h"
#include "segment/PixelRecords.h"
#include "segment/RegionGrowing.h"
#include "segment/ThreadPool.h"
#include "view/ViewCompositing.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace dravolin::fuzz {

namespace {

// The input as a file, in memory: the readers take paths.
class MemoryFile {
  public:
    MemoryFile(const uint8_t* data, std::size_t size) : fd_(::memfd_create("dravolin-fuzz", 0)) {
        if (fd_ < 0 || ::write(fd_, data, size) != static_cast<ssize_t>(size)) {
            std::abort();
        }
    }
    ~MemoryFile() { ::close(fd_); }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  private:
    int fd_;
};

[[noreturn]] void Disagree(const char* what) {
    std::fprintf(stderr, "the engine and the literal algorithm disagree on %s\n", what);
    std::abort();
}

// Reads bytes one by one, giving zeros once the input runs out.
class Bytes {
  public:
    Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Whether any start-of-frame marker in the input announces more than `pixels` pixels.
bool JpegClaimsMoreThan(const uint8_t* data, std::size_t size, uint64_t pixels) {
    for (std::size_t i = 0; i + 8 < size; ++i) {
        if (data[i] == 0xFF && data[i + 1] >= 0xC0 && data[i + 1] <= 0xCF && data[i + 1] != 0xC4 &&
            data[i + 1] != 0xC8 && data[i + 1] != 0xCC) {
            const uint64_t height = uint64_t{data[i + 5]} << 8 | data[i + 6];
            const uint64_t width = uint64_t{data[i + 7]} << 8 | data[i + 8];
            if (width * height > pixels) {
                return true;
            }
        }
    }
    return false;
}

// A reader either gives a picture with pixels or refuses the input: a picture without pixels must
// be an error, not a result.
template <class Read>
void ReadOrRefuse(const uint8_t* data, std::size_t size, Read read) {
    const MemoryFile file(data, size);
    try {
        if (read(file.Path()).IsEmpty()) {
            std::abort();
        }
    } catch (const ImageReadError&) {
    }
}

} // namespace

void ProjectFile(const uint8_t* data, std::size_t size) {
    const MemoryFile file(data, size);
    ProjectReadResult read = ReadProjectFile(file.Path());
    if (read.status != ProjectReadStatus::Read) {
        return;
    }
    Project& project = read.project;
    // What opening does: colours back into a bitmap, the stored groups and states painted, the
    // distance measured, the threshold set, and (when the box changed) the groups grown anew.
    Bitmap colour(project.width, project.height);
    CopyPixelsToImage(project.pixels, colour);
    BitmapSlot outLine;
    MakeWhiteBitmap(outLine, project.width, project.height);
    DrawOutLine(project.pixels, *outLine);
    const int32_t largest = MeasureMaxColorDistance(project.pixels, project.width, project.height);
    const int32_t threshold =
        ComputeJoinThreshold(ClampSensitivity(project.sensitivity), largest > 0 ? largest : kLargestColorDistance);
    if (static_cast<std::size_t>(project.width) * project.height <= 4096) {
        ComputeAutoOutLine(project.pixels, project.width, project.height, threshold, outLine);
        AutoCleanUp(*outLine, project.pixels);
    }
}

void JpegImage(const uint8_t* data, std::size_t size) {
    // Large pictures are the unit tests' business; here they would only slow the search down
    // (the decoder allocates and clears whole-picture buffers for progressive files).
    if (JpegClaimsMoreThan(data, size, 4'000'000)) {
        return;
    }
    ReadOrRefuse(data, size, [](const std::string& path) { return ReadJpegFile(path); });
}

void BmpImage(const uint8_t* data, std::size_t size) {
    ReadOrRefuse(data, size, [](const std::string& path) { return ReadBmpFile(path); });
}

void QtImage(const uint8_t* data, std::size_t size) {
    // As for JPEG: pictures the header makes large only slow the search down.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize claimed = QImageReader(&buffer).size();
    if (claimed.isValid() && int64_t{claimed.width()} * claimed.height() > 4'000'000) {
        return;
    }
    ReadOrRefuse(data, size, [](const std::string& path) { return ReadColorImage(path); });
}

void Engine(const uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    const int32_t width = 1 + bytes.Next() % 24;
    const int32_t height = 1 + bytes.Next() % 24;
    const int32_t sensitivity = 1 + bytes.Next() % 100;
    const uint8_t palette = bytes.Next();
    std::vector<RichPixel> pixels(static_cast<std::size_t>(width) * height);
    for (RichPixel& pixel : pixels) {
        // Few distinct colours make long chains and merges; the state takes every byte value.
        const uint8_t colour = bytes.Next();
        pixel.red = static_cast<uint8_t>((colour & 3) * 85 ^ palette);
        pixel.green = static_cast<uint8_t>(((colour >> 2) & 3) * 85);
        pixel.blue = static_cast<uint8_t>((colour >> 4) * 17);
        pixel.editState = static_cast<uint8_t>(colour >> 6 == 3 ? bytes.Next() : colour >> 6);
    }
    const int32_t largest = MeasureMaxColorDistance(pixels, width, height);
    const int32_t threshold = ComputeJoinThreshold(sensitivity, largest > 0 ? largest : kLargestColorDistance);

    std::vector<RichPixel> literal = pixels;
    BitmapSlot outLine;
    const int32_t groups = ComputeAutoOutLine(pixels, width, height, threshold, outLine);
    oracle::LiteralRegionGrowing growing(literal, width, threshold);
    if (growing.Run() != groups || literal != pixels) {
        Disagree("the groups");
    }
    // The strips of the parallel path, on pools of 1 to 7 threads, drawing every pixel of an
    // OutLine as they go: as the renderer draws the literal groups on a white page.
    std::vector<RichPixel> inStrips = literal;
    Bitmap drawnInStrips = Bitmap::ToBeFilled(width, height);
    Bitmap drawnFromLiteral(width, height);
    DrawOutLine(literal, drawnFromLiteral);
    if (GrowRegions(inStrips, width, height, threshold, &testing::PoolOf(1 + bytes.Next() % 7),
                    &drawnInStrips) != groups ||
        inStrips != literal || drawnInStrips != drawnFromLiteral) {
        Disagree("the groups grown in strips");
    }

    for (int stroke = 0; stroke < 3; ++stroke) {
        const int32_t x = static_cast<int8_t>(bytes.Next());
        const int32_t y = static_cast<int8_t>(bytes.Next());
        const ImageRect square = BrushSquare(x, y, bytes.Next() % 5, width, height);
        if (!square.IsEmpty()) {
            PaintBrushRect(pixels, *outLine, square, stroke == 2 ? esErased : esDrawn);
        }
    }
    Bitmap expectedOutLine = *outLine;
    std::vector<RichPixel> expectedPixels = pixels;
    if (AutoCleanUp(*outLine, pixels) != oracle::LiteralAutoCleanUp(expectedOutLine, expectedPixels) ||
        *outLine != expectedOutLine || pixels != expectedPixels) {
        Disagree("AutoCleanUp");
    }

    const Zoom zoom{bytes.Next() % 2 == 0, 1 + bytes.Next() % 5};
    const int32_t viewWidth = std::min(40, zoom.ImageToScreenLength(width));
    const int32_t viewHeight = std::min(40, zoom.ImageToScreenLength(height));
    if (viewWidth > 0 && viewHeight > 0) {
        Bitmap colour(width, height);
        CopyPixelsToImage(pixels, colour);
        Bitmap view(viewWidth, viewHeight);
        const ViewOrigin origin = KeepOriginInsideImage({bytes.Next() % 30, bytes.Next() % 30}, zoom,
                                                        viewWidth - 1, viewHeight - 1, width, height);
        ComposeViewRect(view, {0, 0, viewWidth - 1, viewHeight - 1},
                        static_cast<ViewMode>(bytes.Next() % 3), &colour, &*outLine, zoom, origin);
    }
}

} // namespace dravolin::fuzz
