#include "segment/RegionGrowing.h"

namespace dravolin {

namespace {

// During the scan each record's group field holds its parent in a forest whose roots are the
// smallest pixel index of their tree; a parent always comes before its child.
class PixelForest {
  public:
    PixelForest(RichPixel* pixels, int32_t joinThreshold)
        : pixels_(pixels), joinThreshold_(joinThreshold) {}

    bool Similar(int32_t i, int32_t j) const {
        return ColorDistance(pixels_[i], pixels_[j]) < joinThreshold_;
    }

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
    int32_t joinThreshold_;
};

void LinkNeighbours(PixelForest& forest, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        int32_t leftRoot = kNoGroup; // the left neighbour's root, still a root when used
        for (int32_t x = 0; x < width; ++x) {
            const int32_t i = y * width + x;
            int32_t root = i;
            forest.SetParent(i, i);
            // The left neighbour first: nothing has moved its root since it was scanned.
            if (x > 0 && forest.Similar(i, i - 1)) {
                forest.SetParent(i, leftRoot);
                root = leftRoot;
            }
            if (y > 0) {
                const int32_t up = i - width;
                if (x > 0 && forest.Similar(i, up - 1)) {
                    root = forest.Join(root, up - 1);
                }
                if (forest.Similar(i, up)) {
                    root = forest.Join(root, up);
                }
                if (x + 1 < width && forest.Similar(i, up + 1)) {
                    root = forest.Join(root, up + 1);
                }
            }
            forest.SetParent(i, root);
            leftRoot = root;
        }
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
    PixelForest forest(pixels.data(), joinThreshold);
    LinkNeighbours(forest, width, height);
    return NumberGroups(pixels);
}

} // namespace dravolin
