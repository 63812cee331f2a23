#include "regions/SmallPieces.h"

#include "regions/RegionGraph.h"

#include <algorithm>

namespace dravolin {
namespace {

// Adds one to `key`'s count in a short list of (key, count).
void Tally(std::vector<std::pair<int32_t, int64_t>>& counts, int32_t key) {
    const auto found = std::find_if(counts.begin(), counts.end(), [key](const auto& entry) { return entry.first == key; });
    if (found != counts.end()) {
        ++found->second;
    } else {
        counts.emplace_back(key, 1);
    }
}

} // namespace

std::vector<Piece> FindPieces(std::span<const int32_t> labels, int32_t width, int32_t count,
                              std::span<const int32_t> of) {
    std::vector<int32_t> slot(static_cast<std::size_t>(count), -1);
    std::vector<Piece> pieces(of.size());
    for (std::size_t i = 0; i < of.size(); ++i) {
        slot[static_cast<std::size_t>(of[i])] = static_cast<int32_t>(i);
        pieces[i].label = of[i];
    }
    const auto add = [&](int32_t region, int32_t neighbour) {
        const int32_t i = slot[static_cast<std::size_t>(region)];
        if (i < 0) {
            return;
        }
        Tally(pieces[static_cast<std::size_t>(i)].borders, neighbour);
    };
    const auto height = static_cast<int32_t>(labels.size() / static_cast<std::size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        const int32_t* row = labels.data() + static_cast<std::size_t>(y) * width;
        const int32_t* below = y + 1 < height ? row + width : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            if (const int32_t i = slot[static_cast<std::size_t>(row[x])]; i >= 0) {
                Piece& piece = pieces[static_cast<std::size_t>(i)];
                piece.left = std::min(piece.left, x), piece.right = std::max(piece.right, x);
                piece.top = std::min(piece.top, y), piece.bottom = y;
            }
            if (x + 1 < width && row[x + 1] != row[x]) {
                add(row[x], row[x + 1]), add(row[x + 1], row[x]);
            }
            if (below != nullptr && below[x] != row[x]) {
                add(row[x], below[x]), add(below[x], row[x]);
            }
        }
    }
    return pieces;
}

// Whether `piece` (a root) joined to `into` leaves the two one white area: every pixel near the
// piece's box that the join makes white is reached, through white pixels of the joined region,
// from one that was white already (of `into`'s own area). Judged in a window a few pixels past
// the box (a way round outside it counts as none).
bool JoinsIntoOneArea(std::span<const int32_t> labels, int32_t width, int32_t height, RegionGraph& graph,
                      int32_t piece, int32_t into, const Piece& box) {
    constexpr int32_t kMargin = 3;
    const int32_t x0 = std::max(box.left - kMargin, 1), y0 = std::max(box.top - kMargin, 1);
    const int32_t x1 = std::min(box.right + kMargin, width - 2), y1 = std::min(box.bottom + kMargin, height - 2);
    if (x0 > x1 || y0 > y1) {
        return true;
    }
    const int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
    const auto regionAt = [&](int32_t x, int32_t y) {
        return graph.Find(labels[static_cast<std::size_t>(y) * width + x]);
    };
    const auto joinedAt = [&](int32_t x, int32_t y) {
        const int32_t r = regionAt(x, y);
        return r == piece ? into : r;
    };
    const auto whiteAt = [&](int32_t x, int32_t y, auto regionOf) {
        const int32_t r = regionOf(x, y);
        return regionOf(x - 1, y) == r && regionOf(x - 1, y - 1) == r && regionOf(x, y - 1) == r &&
               regionOf(x + 1, y - 1) == r;
    };
    // By window pixel, once joined: 0 not white or of another region, 2 white already (of
    // `into`'s own area), 1 white only now (the piece's, or a border the join wiped out).
    std::vector<uint8_t> white(static_cast<std::size_t>(w) * h, 0);
    std::vector<int32_t> stack;
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            if (joinedAt(x, y) != into || !whiteAt(x, y, joinedAt)) {
                continue;
            }
            const int32_t at = (y - y0) * w + (x - x0);
            const bool before = regionAt(x, y) == into && whiteAt(x, y, regionAt);
            white[static_cast<std::size_t>(at)] = before ? 2 : 1;
            if (before) {
                stack.push_back(at);
            }
        }
    }
    while (!stack.empty()) {
        const int32_t at = stack.back();
        stack.pop_back();
        const int32_t x = at % w, y = at / w;
        for (const int32_t next : {x > 0 ? at - 1 : -1, x + 1 < w ? at + 1 : -1, y > 0 ? at - w : -1,
                                   y + 1 < h ? at + w : -1}) {
            if (next >= 0 && white[static_cast<std::size_t>(next)] == 1) {
                white[static_cast<std::size_t>(next)] = 2;
                stack.push_back(next);
            }
        }
    }
    return std::find(white.begin(), white.end(), uint8_t{1}) == white.end();
}

int32_t ShareOut(std::span<int32_t> labels, int32_t width, int32_t height, RegionGraph& graph, int32_t piece,
                 const Piece& box, std::span<const int32_t> regions) {
    if (regions.empty()) {
        return -1;
    }
    const auto regionAt = [&](int32_t x, int32_t y) {
        return x < 0 || y < 0 || x >= width || y >= height ? -1
                                                           : graph.Find(labels[static_cast<std::size_t>(y) * width + x]);
    };
    std::vector<std::pair<int32_t, int64_t>> taken; // region, pixels
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        for (int32_t x = box.left; x <= box.right; ++x) {
            if (regionAt(x, y) != piece) {
                continue;
            }
            // Its left and upper three neighbours are settled: a region that is not all of
            // theirs draws the pixel black.
            const int32_t left = regionAt(x - 1, y), upper = regionAt(x, y - 1);
            const bool black = left != regionAt(x - 1, y - 1) || left != upper || upper != regionAt(x + 1, y - 1);
            // Of those, one it touches, so that it does not lie apart from its region.
            const int32_t right = regionAt(x + 1, y), lower = regionAt(x, y + 1);
            const auto allowed = [&](int32_t r) { return black || r != left; };
            const auto touching = [&](int32_t r) { return r == left || r == upper || r == right || r == lower; };
            auto chosen = std::find_if(regions.begin(), regions.end(), [&](int32_t r) { return allowed(r) && touching(r); });
            if (chosen == regions.end()) {
                chosen = std::find_if(regions.begin(), regions.end(), allowed);
            }
            const int32_t region = chosen != regions.end() ? *chosen : regions.front();
            labels[static_cast<std::size_t>(y) * width + x] = region;
            Tally(taken, region);
        }
    }
    const auto most = std::max_element(taken.begin(), taken.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most != taken.end() ? most->first : -1;
}

} // namespace dravolin
