#include "segment/RegionGrowing.h"

#include "segment/NeighbourDistances.h"

#include <array>
#include <utility>
#include <vector>

namespace dravolin {

namespace {

// During the scan each record's group field holds its parent in a forest whose roots are the
// smallest pixel index of their tree; a parent always comes before its child.
class PixelForest {
  public:
    explicit PixelForest(RichPixel* pixels) : pixels_(pixels) {}

    int32_t Root(int32_t i) {
        while (pixels_[i].group != i) {
            const int32_t grandParent = pixels_[pixels_[i].group].group;
            pixels_[i].group = grandParent;
            i = grandParent;
        }
        return i;
    }

    // Joins the tree of `neighbour` with the tree whose root is `root`; gives the joint root.
    int32_t Join(int32_t root, int32_t neighbour) {
        const int32_t other = Root(neighbour);
        if (other < root) {
            pixels_[root].group = other;
            return other;
        }
        if (other > root) {
            pixels_[other].group = root;
        }
        return root;
    }

    void SetParent(int32_t i, int32_t parent) { pixels_[i].group = parent; }

  private:
    RichPixel* pixels_;
};

// Which upper neighbours a pixel must still join, from what is known without any root search:
// its own similar neighbours (bits 0–3, SimilarNeighbour), whether its left neighbour is similar
// to the upper-left and to the upper one (bits 4, 5), and whether the upper neighbour is similar
// to the upper-left one and the upper-right one to the upper one (bits 6, 7). A neighbour already
// in the pixel's tree through an edge scanned before needs no join; in smooth regions that is
// nearly every neighbour, so most pixels need no root search at all.
constexpr std::array<uint8_t, 256> MakeJoinTable() {
    std::array<uint8_t, 256> table{};
    for (int key = 0; key < 256; ++key) {
        const bool left = key & kLeft;
        bool upLeftJoined = left && (key & 16);
        bool upJoined = left && (key & 32);
        uint8_t joins = 0;
        if ((key & kUpLeft) && !upLeftJoined) {
            joins |= kUpLeft;
            upLeftJoined = true;
        }
        upJoined = upJoined || (upLeftJoined && (key & 64));
        if ((key & kUp) && !upJoined) {
            joins |= kUp;
            upJoined = true;
        }
        if ((key & kUpRight) && !(upJoined && (key & 128))) {
            joins |= kUpRight;
        }
        table[key] = joins;
    }
    return table;
}

constexpr std::array<uint8_t, 256> kJoinTable = MakeJoinTable();

// Joins every pixel of row y with its similar earlier neighbours. `flags` and `above` are the
// SimilarNeighbour bits of this row and the row above, each with a zero entry before column 0
// and after the last column.
void LinkRow(PixelForest& forest, int32_t y, int32_t width, const uint8_t* flags,
             const uint8_t* above) {
    int32_t leftRoot = kNoGroup; // the left neighbour's root; nothing has moved it since
    for (int32_t x = 0; x < width; ++x) {
        const int32_t i = y * width + x;
        const uint8_t f = flags[x];
        const uint8_t key = static_cast<uint8_t>(f | ((flags[x - 1] >> 2) & 3) << 4 |
                                                 (above[x] & kLeft) << 6 | (above[x + 1] & kLeft) << 7);
        int32_t root = (f & kLeft) ? leftRoot : i;
        // Only earlier pixels are ever searched, so this pixel's parent is written once, last.
        if (const uint8_t joins = kJoinTable[key]; joins != 0) {
            const int32_t up = i - width;
            if (joins & kUpLeft) {
                root = forest.Join(root, up - 1);
            }
            if (joins & kUp) {
                root = forest.Join(root, up);
            }
            if (joins & kUpRight) {
                root = forest.Join(root, up + 1);
            }
        }
        forest.SetParent(i, root);
        leftRoot = root;
    }
}

void LinkNeighbours(std::span<RichPixel> pixels, int32_t width, int32_t height,
                    int32_t joinThreshold) {
    PixelForest forest(pixels.data());
    ColourPlanes row(width), rowAbove(width);
    // One zero entry on each side, so the neighbours of the first and last column need no test.
    std::vector<uint8_t> flags(width + 2, 0), flagsAbove(width + 2, 0);
    for (int32_t y = 0; y < height; ++y) {
        std::swap(row, rowAbove);
        std::swap(flags, flagsAbove);
        row.Load(pixels.data() + static_cast<std::size_t>(y) * width, width);
        MarkSimilarNeighbours(row, y > 0 ? &rowAbove : nullptr, width, joinThreshold, flags.data() + 1);
        LinkRow(forest, y, width, flags.data() + 1, flagsAbove.data() + 1);
    }
}

// Every earlier pixel already holds its group number, and a parent is an earlier pixel of the
// same tree, so a pixel takes its parent's number; a root starts the next group.
int32_t NumberGroups(std::span<RichPixel> pixels) {
    int32_t groupCount = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(pixels.size()); ++i) {
        const int32_t parent = pixels[i].group;
        pixels[i].group = parent == i ? groupCount++ : pixels[parent].group;
    }
    return groupCount;
}

} // namespace

int32_t GrowRegions(std::span<RichPixel> pixels, int32_t width, int32_t height,
                    int32_t joinThreshold) {
    LinkNeighbours(pixels, width, height, joinThreshold);
    return NumberGroups(pixels);
}

} // namespace dravolin
