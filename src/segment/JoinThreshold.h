#pragma once

#include <cstdint>

namespace dravolin {

inline constexpr int32_t kLowestSensitivity = 1;
inline constexpr int32_t kHighestSensitivity = 100;

// Any integer into the sensitivity range 1 to 100.
int32_t ClampSensitivity(int64_t value);

// The squared colour distance below which neighbours join one group: maxColorDistance raised to
// (100 − sensitivity) / 99 in double precision, truncated. Sensitivity 1 gives maxColorDistance,
// 100 gives 1. Assumes sensitivity in 1 to 100 and maxColorDistance ≥ 1.
int32_t ComputeJoinThreshold(int32_t sensitivity, int32_t maxColorDistance);

} // namespace dravolin
