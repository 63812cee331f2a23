#pragma once

#include "segment/RichPixel.h"

#include <cstdint>
#include <span>
#include <vector>

namespace dravolin {

// One group of pixels: the indices of its member pixels, in increasing order.
struct PixGroup {
    int32_t pixelCount = 0;
    std::span<const int32_t> richPixelIndices;
};

// The members of every group, listed from the records' group numbers. The numbers are the
// document's truth; this table is derived from them when someone needs the members, so the
// region growing itself never pays for it. All members lie in one contiguous array, group by
// group: one index per pixel plus one offset per group, nothing allocated per group.
class PixGroupTable {
  public:
    PixGroupTable() = default;
    // Every record's group must lie in 0 to groupCount − 1.
    PixGroupTable(std::span<const RichPixel> pixels, int32_t groupCount);

    int32_t Count() const { return static_cast<int32_t>(starts_.empty() ? 0 : starts_.size() - 1); }
    PixGroup operator[](int32_t group) const;

  private:
    std::vector<int32_t> members_;
    std::vector<int32_t> starts_; // Count() + 1 offsets into members_
};

} // namespace dravolin
