#pragma once

#include "io/Bitmap.h"
#include "segment/RichPixel.h"
#include "segment/ThreadPool.h"

#include <cstdint>
#include <span>
#include <vector>

namespace dravolin {

// Paints the OutLine black from the records: an esAuto pixel where its group differs from that of
// its upper-left, upper, upper-right or left neighbour, an esDrawn pixel always. Only inner pixels
// (rows 1 to H − 2, columns 1 to W − 2) are visited; nothing is ever whitened, so the caller
// clears the OutLine first. `outLine` and `pixels` share the image's width and height. With a
// pool the rows are drawn in strips, one a thread; each row depends only on the records.
void DrawOutLine(std::span<const RichPixel> pixels, Bitmap& outLine, ThreadPool* pool = nullptr);
// The same with the groups read from `groups` (by pixel) rather than the records.
void DrawOutLine(std::span<const RichPixel> pixels, std::span<const int32_t> groups, Bitmap& outLine,
                 ThreadPool* pool = nullptr);

// How OutLineRows paints a row: only its black pixels, as DrawOutLine does, or every pixel of
// it, white where not black (the frame too), so that the OutLine need not be cleared first.
enum class RowPaint { BlackOnly, Whole };

// DrawOutLine's painting one row at a time, with the scratch rows kept between calls: rows drawn
// in order read each row of records once.
class OutLineRows {
  public:
    // The groups are the records' unless `groups` (by pixel) are given.
    OutLineRows(std::span<const RichPixel> pixels, Bitmap& outLine,
                RowPaint paint = RowPaint::BlackOnly, std::span<const int32_t> groups = {});

    // Paints row y; rows y − 1 and y must hold their groups if it is an inner row.
    void Draw(int32_t y);

  private:
    void Load(int32_t y, std::vector<int32_t>& groups);

    std::span<const RichPixel> pixels_;
    std::span<const int32_t> groupsGiven_;
    Bitmap& outLine_;
    RowPaint paint_;
    std::vector<int32_t> groups_, groupsAbove_;
    std::vector<uint8_t> states_, black_;
    int32_t loaded_ = -1; // the row in groups_ and states_
};

} // namespace dravolin
