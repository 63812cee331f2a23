#include "segment/RegionGrowing.h"

#include "segment/NeighbourDistances.h"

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

// Joins every pixel of row y with its similar earlier neighbours. A join is skipped when the
// neighbour is already known to be in the pixel's tree through an edge scanned before (for
// example the upper neighbour, when the pixel joined the upper-left one and those two are
// similar), which spares most root searches inside smooth regions.
void LinkRow(PixelForest& forest, int32_t y, int32_t width, const uint8_t* flags,
             const uint8_t* above) {
    int32_t leftRoot = kNoGroup; // the left neighbour's root; nothing has moved it since
    for (int32_t x = 0; x < width; ++x) {
        const int32_t i = y * width + x;
        const int32_t up = i - width;
        const uint8_t f = flags[x];
        // Only earlier pixels are ever searched, so this pixel's parent is written once, last.
        int32_t root = i;
        bool upLeftJoined = false, upJoined = false;
        if (f & kLeft) {
            root = leftRoot;
            upLeftJoined = flags[x - 1] & kUp;
            upJoined = flags[x - 1] & kUpRight;
        }
        if ((f & kUpLeft) && !upLeftJoined) {
            root = forest.Join(root, up - 1);
            upLeftJoined = true;
        }
        upJoined = upJoined || (upLeftJoined && (above[x] & kLeft));
        if ((f & kUp) && !upJoined) {
            root = forest.Join(root, up);
            upJoined = true;
        }
        const bool upRightJoined = upJoined && x + 1 < width && (above[x + 1] & kLeft);
        if ((f & kUpRight) && !upRightJoined) {
            root = forest.Join(root, up + 1);
        }
        forest.SetParent(i, root);
        leftRoot = root;
    }
}

void LinkNeighbours(std::span<RichPixel> pixels, int32_t width, int32_t height,
                    int32_t joinThreshold) {
    PixelForest forest(pixels.data());
    ColourPlanes row(width), rowAbove(width);
    std::vector<uint8_t> flags(width), flagsAbove(width);
    for (int32_t y = 0; y < height; ++y) {
        std::swap(row, rowAbove);
        std::swap(flags, flagsAbove);
        row.Load(pixels.data() + static_cast<std::size_t>(y) * width, width);
        MarkSimilarNeighbours(row, y > 0 ? &rowAbove : nullptr, width, joinThreshold, flags.data());
        LinkRow(forest, y, width, flags.data(), flagsAbove.data());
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
