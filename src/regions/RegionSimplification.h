#pragma once

#include "segment/RichPixel.h"

#include <cstdint>
#include <memory>
#include <span>

namespace dravolin {

class ThreadPool;
struct FineStages;

// How far the regions are simplified. At least one of the two is set when simplification is on.
struct SimplifyOptions {
    int32_t regionCount = 0;    // merge until there are this many regions (0: not asked)
    int32_t smallestRegion = 0; // in pixels: every region at least this large (0: not asked)

    friend bool operator==(const SimplifyOptions&, const SimplifyOptions&) = default;
};

// The fine regions of one picture's colours (step 1 below), kept between simplifications: a
// change of the count or the smallest size then only merges. Keep one per picture; copies share
// what they hold.
class FineRegions {
  public:
    FineRegions();

  private:
    friend int32_t SimplifyRegions(std::span<RichPixel>, int32_t, int32_t, int32_t, const SimplifyOptions&,
                                   ThreadPool*, FineRegions*);
    std::shared_ptr<FineStages> stages_;
};

// The regions a person can colour, written as the records' groups (numbered 0, 1, 2 … in the
// row-major order of their first pixel, as growing numbers them); gives their number.
//
// 1. Start fine: a pixel joins the region of its left or upper neighbour whose mean colour is
//    within `fineThreshold` (squared distance) of its own, so a soft gradient cannot chain a
//    subject into its background (see GrowFine); specks below 16 pixels join their nearest
//    neighbour.
// 2. Merge neighbours by Ward's cost (the size-weighted squared distance of their mean colours
//    in CIELAB), the cheapest first, until `regionCount` remain.
// 3. Merge every region smaller than `smallestRegion` into its cheapest neighbour, the smallest
//    first.
// 4. Merge every region whose drawn interior (the white pixels the OutLine leaves it) is empty
//    or in two pieces: every region keeps one white area of its own to colour.
//
// With `kept`, step 1 is taken from it when it holds it for these colours, and kept there when
// not. With a pool, the passes over the pixels that can run in strips do; the result is the same for
// any number of threads. Colours and edit states are untouched. Time about linear in the pixels (the merging is
// n log n in the fine regions); memory a few bytes per pixel for the edges between them.
int32_t SimplifyRegions(std::span<RichPixel> pixels, int32_t width, int32_t height,
                        int32_t fineThreshold, const SimplifyOptions& options, ThreadPool* pool = nullptr,
                        FineRegions* kept = nullptr);

// The region count the sensitivity asks for when none is given: 10 × 2^(sensitivity / 10),
// 20 at 10, 320 at 50 (the default), 1280 at 70; more sensitivity, more regions.
int32_t RegionCountForSensitivity(int32_t sensitivity);

} // namespace dravolin
