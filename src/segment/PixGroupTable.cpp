#include "segment/PixGroupTable.h"

namespace dravolin {

PixGroup PixGroupTable::operator[](int32_t group) const {
    const int32_t begin = starts_[group];
    const int32_t count = starts_[group + 1] - begin;
    return {count, std::span<const int32_t>(members_).subspan(begin, count)};
}

PixGroupTable::PixGroupTable(std::span<const RichPixel> pixels, int32_t groupCount)
    : members_(pixels.size()), starts_(static_cast<std::size_t>(groupCount) + 1, 0) {
    // A counting sort by group: sizes, then offsets, then one pass placing each index.
    for (const RichPixel& pixel : pixels) {
        ++starts_[pixel.group + 1];
    }
    for (int32_t g = 0; g < groupCount; ++g) {
        starts_[g + 1] += starts_[g];
    }
    // Each offset advances past the members placed at it; shifting back restores them.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        members_[starts_[pixels[i].group]++] = static_cast<int32_t>(i);
    }
    for (int32_t g = groupCount; g > 0; --g) {
        starts_[g] = starts_[g - 1];
    }
    starts_[0] = 0;
}

} // namespace dravolin
