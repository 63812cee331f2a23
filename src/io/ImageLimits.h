#pragma once

#include <cstdint>
#include <limits>

namespace dravolin {

// A project file counts the bytes of its pixel records (8 per pixel) in a signed 32-bit number,
// so no image may have more pixels than this; readers refuse larger ones before allocating.
inline constexpr int64_t kMaxPixelCount = std::numeric_limits<int32_t>::max() / 8;

inline bool FitsInProject(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width * height <= kMaxPixelCount;
}

} // namespace dravolin
