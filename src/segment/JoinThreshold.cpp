#include "segment/JoinThreshold.h"

#include <algorithm>
#include <cmath>

namespace dravolin {

int32_t ClampSensitivity(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, kLowestSensitivity, kHighestSensitivity));
}

int32_t ComputeJoinThreshold(int32_t sensitivity, int32_t maxColorDistance) {
    // The divisor 99 makes sensitivity 1 an exponent of exactly 1.
    const double exponent = (100.0 - sensitivity) / 99.0;
    return static_cast<int32_t>(std::pow(static_cast<double>(maxColorDistance), exponent));
}

} // namespace dravolin
