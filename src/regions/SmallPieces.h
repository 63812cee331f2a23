#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace dravolin {

class RegionGraph;

// A few regions the last merges must place: for each, its neighbours with the number of pixel
// edges it shares with each, and the box its pixels lie in.
struct Piece {
    int32_t label;
    std::vector<std::pair<int32_t, int64_t>> borders;
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
};

// The pieces of regions `of` (labels, each below `count`): one pass over the labels.
std::vector<Piece> FindPieces(std::span<const int32_t> labels, int32_t width, int32_t count,
                              std::span<const int32_t> of);

// Whether `piece` (a root of `graph`, whose nodes are the labels) joined to `into` leaves the
// two one white area of the drawing: judged near the piece's box.
bool JoinsIntoOneArea(std::span<const int32_t> labels, int32_t width, int32_t height, RegionGraph& graph,
                      int32_t piece, int32_t into, const Piece& box);

// Gives the pixels of `piece` (a root, its pixels within the box) to `regions` (roots; the
// first where it can), writing their roots into `labels`: each pixel to one that leaves it black
// in the drawing, so that a speck no neighbour could take whole without a white speck of the
// drawing's is shared out without one. Gives the region that took most (−1 for none).
int32_t ShareOut(std::span<int32_t> labels, int32_t width, int32_t height, RegionGraph& graph, int32_t piece,
                 const Piece& box, std::span<const int32_t> regions);

} // namespace dravolin
