#include "view/ZoomMapping.h"

#include <algorithm>

namespace dravolin {

int32_t Zoom::Percent() const {
    return std::max(magnifies ? factor * 100 : 100 / factor, 1);
}

Zoom Zoom::In() const {
    if (magnifies) {
        return {true, factor + 1};
    }
    return factor == 1 ? Zoom{true, 2} : Zoom{false, factor - 1};
}

Zoom Zoom::Out() const {
    if (!magnifies) {
        return {false, factor + 1};
    }
    return factor == 1 ? Zoom{false, 2} : Zoom{true, factor - 1};
}

} // namespace dravolin
