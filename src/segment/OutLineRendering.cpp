#include "segment/OutLineRendering.h"

#include "segment/VectorClones.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace dravolin {

namespace {

// A row's groups and edit states in planes, so the border tests run as vector loops.
DRAVOLIN_VECTOR_CLONES
void LoadGroupRow(const RichPixel* row, int32_t width, int32_t* groups, uint8_t* states) {
    for (int32_t x = 0; x < width; ++x) {
        groups[x] = row[x].group;
        states[x] = row[x].editState;
    }
}

// black[x] = 1 where the inner pixel x of the row is painted: an esAuto pixel whose group differs
// from its upper-left, upper, upper-right or left neighbour's, or an esDrawn pixel.
DRAVOLIN_VECTOR_CLONES
void MarkBlack(const int32_t* groups, const uint8_t* states, const int32_t* above, int32_t width,
               uint8_t* black) {
    for (int32_t x = 1; x + 1 < width; ++x) {
        const int32_t g = groups[x];
        const bool border = (above[x - 1] != g) | (above[x] != g) | (above[x + 1] != g) |
                            (groups[x - 1] != g);
        black[x] = (states[x] == esDrawn) | ((states[x] == esAuto) & border);
    }
}

// Clears the three bytes of each inner pixel x whose black[x] is 1: one vector loop without a
// branch, as in noisy pictures whether a pixel is black is a coin toss.
DRAVOLIN_VECTOR_CLONES
void PaintBlack(const uint8_t* black, int32_t width, uint8_t* line) {
    for (int32_t x = 1; x + 1 < width; ++x) {
        const auto keep = static_cast<uint8_t>(black[x] - 1);
        line[3 * x] &= keep;
        line[3 * x + 1] &= keep;
        line[3 * x + 2] &= keep;
    }
}

// Writes every pixel of the row: black where black[x] is 1, white elsewhere.
DRAVOLIN_VECTOR_CLONES
void PaintRow(const uint8_t* black, int32_t width, uint8_t* line) {
    for (int32_t x = 0; x < width; ++x) {
        const auto value = static_cast<uint8_t>(black[x] - 1);
        line[3 * x] = value;
        line[3 * x + 1] = value;
        line[3 * x + 2] = value;
    }
}

DRAVOLIN_VECTOR_CLONES
void LoadStateRow(const RichPixel* row, int32_t width, uint8_t* states) {
    for (int32_t x = 0; x < width; ++x) {
        states[x] = row[x].editState;
    }
}

// Rows [first, last) of the inner rows.
void DrawRows(std::span<const RichPixel> pixels, std::span<const int32_t> groups, Bitmap& outLine, int32_t first,
              int32_t last) {
    OutLineRows rows(pixels, outLine, RowPaint::BlackOnly, groups);
    for (int32_t y = first; y < last; ++y) {
        rows.Draw(y);
    }
}

} // namespace

void DrawOutLine(std::span<const RichPixel> pixels, Bitmap& outLine, ThreadPool* pool) {
    DrawOutLine(pixels, {}, outLine, pool);
}

void DrawOutLine(std::span<const RichPixel> pixels, std::span<const int32_t> groups, Bitmap& outLine,
                 ThreadPool* pool) {
    const int32_t width = outLine.Width();
    const int32_t height = outLine.Height();
    if (width < 3 || height < 3) {
        return;
    }
    const RowStrips strips(1, height - 1, pool);
    RunTasks(pool, strips.Count(),
             [&](int strip) { DrawRows(pixels, groups, outLine, strips.First(strip), strips.End(strip)); });
}

OutLineRows::OutLineRows(std::span<const RichPixel> pixels, Bitmap& outLine, RowPaint paint,
                         std::span<const int32_t> groups)
    : pixels_(pixels), groupsGiven_(groups), outLine_(outLine), paint_(paint), groups_(outLine.Width()),
      groupsAbove_(outLine.Width()), states_(outLine.Width()), black_(outLine.Width(), 0) {}

void OutLineRows::Load(int32_t y, std::vector<int32_t>& groups) {
    const int32_t width = outLine_.Width();
    const std::size_t first = static_cast<std::size_t>(y) * width;
    if (groupsGiven_.empty()) {
        LoadGroupRow(pixels_.data() + first, width, groups.data(), states_.data());
        return;
    }
    std::copy_n(groupsGiven_.data() + first, width, groups.data());
    LoadStateRow(pixels_.data() + first, width, states_.data());
}

void OutLineRows::Draw(int32_t y) {
    const int32_t width = outLine_.Width();
    if (y < 1 || y + 1 >= outLine_.Height() || width < 3) {
        if (paint_ == RowPaint::Whole) {
            std::memset(outLine_.ScanLine(y), 255, static_cast<std::size_t>(width) * 3);
        }
        return;
    }
    if (loaded_ == y - 1) {
        std::swap(groups_, groupsAbove_);
    } else {
        Load(y - 1, groupsAbove_);
    }
    Load(y, groups_);
    loaded_ = y;
    MarkBlack(groups_.data(), states_.data(), groupsAbove_.data(), width, black_.data());
    // black_ is 0 in the first and last column, the frame.
    if (paint_ == RowPaint::Whole) {
        PaintRow(black_.data(), width, outLine_.ScanLine(y));
    } else {
        PaintBlack(black_.data(), width, outLine_.ScanLine(y));
    }
}

} // namespace dravolin
