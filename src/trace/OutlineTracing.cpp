#include "trace/OutlineTracing.h"

#include <potracelib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

namespace dravolin {
namespace {

constexpr int kBitsPerWord = static_cast<int>(sizeof(potrace_word) * CHAR_BIT);
// The tracer sees every pixel as 2 × 2: at one pixel a line its polygons cut the ends of thin
// lines short (a lone 80-pixel line comes back 40 long); at two they keep them whole.
constexpr int kZoom = 2;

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

// Potrace's bitmap, kZoom times the OutLine's size: words of bits, the leftmost pixel in the most
// significant bit. Its line y is the OutLine's row y / kZoom (y downwards, as on the OutLine).
std::vector<potrace_word> BlackBits(const Bitmap& outLine, int wordsPerRow) {
    std::vector<potrace_word> words(static_cast<std::size_t>(wordsPerRow) * outLine.Height() * kZoom);
    for (int32_t y = 0; y < outLine.Height(); ++y) {
        const uint8_t* row = outLine.ScanLine(y);
        potrace_word* to = words.data() + static_cast<std::size_t>(y) * kZoom * wordsPerRow;
        for (int32_t x = 0; x < outLine.Width(); ++x) {
            if (row[3 * x] == 0) {
                for (int32_t bit = x * kZoom; bit < (x + 1) * kZoom; ++bit) {
                    to[bit / kBitsPerWord] |= potrace_word{1} << (kBitsPerWord - 1 - bit % kBitsPerWord);
                }
            }
        }
        for (int copy = 1; copy < kZoom; ++copy) {
            std::copy_n(to, wordsPerRow, to + copy * wordsPerRow);
        }
    }
    return words;
}

Point PointOf(const potrace_dpoint_t& point) { return {point.x / kZoom, point.y / kZoom}; }

VectorPath PathOf(const potrace_curve_t& curve) {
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
void AddShapes(const potrace_path_t* shape, std::vector<PathGroup>& groups) {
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

} // namespace

VectorDrawing TraceOutlines(const Bitmap& outLine) {
    VectorDrawing drawing{outLine.Width(), outLine.Height(), LineStyle::Outlines, {}};
    if (outLine.IsEmpty()) {
        return drawing;
    }
    const int wordsPerRow = (outLine.Width() * kZoom + kBitsPerWord - 1) / kBitsPerWord;
    std::vector<potrace_word> words = BlackBits(outLine, wordsPerRow);
    const potrace_bitmap_t bitmap{outLine.Width() * kZoom, outLine.Height() * kZoom, wordsPerRow,
                                  words.data()};

    PotraceParams params;
    if (!params.params) {
        throw std::bad_alloc();
    }
    params.params->turdsize = 0; // every speck the user kept stays
    PotraceState traced{potrace_trace(params.params, &bitmap)};
    if (!traced.state || traced.state->status != POTRACE_STATUS_OK) {
        throw std::bad_alloc();
    }
    AddShapes(traced.state->plist, drawing.groups);
    return drawing;
}

} // namespace dravolin
