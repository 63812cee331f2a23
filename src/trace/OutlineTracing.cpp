#include "trace/OutlineTracing.h"

#include "trace/Thinning.h"

#include <potracelib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

namespace dravolin {
namespace {

constexpr int kBitsPerWord = static_cast<int>(sizeof(potrace_word) * CHAR_BIT);

// Most shapes are traced at the OutLine's own size, as smooth as the tracer gets them. A small
// shape with a free end one pixel thin (or a lone pixel) is traced at four times the size: at one
// pixel a pixel the tracer's polygons cut such an end short (a lone 80-pixel line comes back 40
// long); at four they keep it whole. A large shape (a network of lines) keeps the smooth trace: a
// free end loses a pixel or two of its length.
enum Mark : uint8_t { kWhite = 0, kPlain = 1, kThin = 2, kLarge = 4 };
constexpr std::size_t kLargestThinShape = 4096; // pixels
constexpr int kThinZoom = 4;

struct PotraceParams {
    potrace_param_t* params = potrace_param_default();
    ~PotraceParams() { potrace_param_free(params); }
};

struct PotraceState {
    potrace_state_t* state = nullptr;
    ~PotraceState() {
        if (state) {
            potrace_state_free(state);
        }
    }
};

// The black pixels marked kPlain, and those of every 8-connected shape with a pixel that has at
// most one black neighbour marked kThin, or kLarge past kLargestThinShape pixels (a flood from
// each such pixel).
std::vector<uint8_t> MarkShapes(const Bitmap& outLine) {
    const int32_t width = outLine.Width(), height = outLine.Height();
    std::vector<uint8_t> marks = BlackMask(outLine); // 1 is kPlain
    const auto at = [&](int32_t x, int32_t y) -> uint8_t {
        return x >= 0 && y >= 0 && x < width && y < height ? marks[static_cast<std::size_t>(y) * width + x] : uint8_t{kWhite};
    };
    std::vector<std::pair<int32_t, int32_t>> stack, shape;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (at(x, y) != kPlain) {
                continue;
            }
            int neighbours = 0;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    neighbours += (dx != 0 || dy != 0) && at(x + dx, y + dy) != kWhite;
                }
            }
            if (neighbours > 1) {
                continue;
            }
            marks[static_cast<std::size_t>(y) * width + x] = kThin;
            stack.assign(1, {x, y});
            shape.assign(1, {x, y});
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        if (at(px + dx, py + dy) == kPlain) {
                            marks[static_cast<std::size_t>(py + dy) * width + px + dx] = kThin;
                            stack.push_back({px + dx, py + dy});
                            shape.push_back({px + dx, py + dy});
                        }
                    }
                }
            }
            if (shape.size() > kLargestThinShape) {
                for (const auto& [sx, sy] : shape) {
                    marks[static_cast<std::size_t>(sy) * width + sx] = kLarge;
                }
            }
        }
    }
    return marks;
}

// Potrace's bitmap of the pixels with a mark in `marksWanted`, `zoom` times the OutLine's size: words of bits,
// the leftmost pixel in the most significant bit, y downwards as on the OutLine.
std::vector<potrace_word> Bits(const std::vector<uint8_t>& marks, int32_t width, int32_t height,
                               uint8_t marksWanted, int zoom, int wordsPerRow) {
    std::vector<potrace_word> words(static_cast<std::size_t>(wordsPerRow) * height * zoom);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = marks.data() + static_cast<std::size_t>(y) * width;
        potrace_word* to = words.data() + static_cast<std::size_t>(y) * zoom * wordsPerRow;
        for (int32_t x = 0; x < width; ++x) {
            if (row[x] & marksWanted) {
                for (int32_t bit = x * zoom; bit < (x + 1) * zoom; ++bit) {
                    to[bit / kBitsPerWord] |= potrace_word{1} << (kBitsPerWord - 1 - bit % kBitsPerWord);
                }
            }
        }
        for (int copy = 1; copy < zoom; ++copy) {
            std::copy_n(to, wordsPerRow, to + copy * wordsPerRow);
        }
    }
    return words;
}

class Tracer {
  public:
    explicit Tracer(int zoom) : zoom_(zoom) {}

    // Traces the pixels with a mark in `marksWanted` and adds their shapes to `groups`.
    void Trace(const std::vector<uint8_t>& marks, int32_t width, int32_t height, uint8_t marksWanted,
               std::vector<PathGroup>& groups) const {
        const int wordsPerRow = (width * zoom_ + kBitsPerWord - 1) / kBitsPerWord;
        std::vector<potrace_word> words = Bits(marks, width, height, marksWanted, zoom_, wordsPerRow);
        const potrace_bitmap_t bitmap{width * zoom_, height * zoom_, wordsPerRow, words.data()};
        PotraceParams params;
        if (!params.params) {
            throw std::bad_alloc();
        }
        params.params->turdsize = 2; // holes of one or two pixels close, as in potrace's defaults
        PotraceState traced{potrace_trace(params.params, &bitmap)};
        if (!traced.state || traced.state->status != POTRACE_STATUS_OK) {
            throw std::bad_alloc();
        }
        AddShapes(traced.state->plist, groups);
    }

  private:
    Point PointOf(const potrace_dpoint_t& point) const { return {point.x / zoom_, point.y / zoom_}; }

    VectorPath PathOf(const potrace_curve_t& curve) const {
        VectorPath path;
        path.closed = true;
        path.start = PointOf(curve.c[curve.n - 1][2]);
        path.segments.reserve(static_cast<std::size_t>(curve.n) * 2);
        for (int i = 0; i < curve.n; ++i) {
            if (curve.tag[i] == POTRACE_CURVETO) {
                path.segments.push_back(
                    {true, PointOf(curve.c[i][0]), PointOf(curve.c[i][1]), PointOf(curve.c[i][2])});
            } else { // a corner: two straight lines through the vertex
                path.segments.push_back({false, {}, {}, PointOf(curve.c[i][1])});
                path.segments.push_back({false, {}, {}, PointOf(curve.c[i][2])});
            }
        }
        return path;
    }

    // Shapes and holes alternate down potrace's tree: each shape is drawn with the holes right
    // inside it; the shapes inside those holes are groups of their own.
    void AddShapes(const potrace_path_t* shape, std::vector<PathGroup>& groups) const {
        for (; shape; shape = shape->sibling) {
            PathGroup group{PathOf(shape->curve)};
            for (const potrace_path_t* hole = shape->childlist; hole; hole = hole->sibling) {
                group.push_back(PathOf(hole->curve));
            }
            groups.push_back(std::move(group));
            for (const potrace_path_t* hole = shape->childlist; hole; hole = hole->sibling) {
                AddShapes(hole->childlist, groups);
            }
        }
    }

    int zoom_;
};

} // namespace

VectorDrawing TraceOutlines(const Bitmap& outLine) {
    VectorDrawing drawing{outLine.Width(), outLine.Height(), LineStyle::Outlines, {}};
    if (outLine.IsEmpty()) {
        return drawing;
    }
    const std::vector<uint8_t> marks = MarkShapes(outLine);
    Tracer(1).Trace(marks, outLine.Width(), outLine.Height(), kPlain | kLarge, drawing.groups);
    if (std::find(marks.begin(), marks.end(), kThin) != marks.end()) {
        Tracer(kThinZoom).Trace(marks, outLine.Width(), outLine.Height(), kThin, drawing.groups);
    }
    return drawing;
}

} // namespace dravolin
