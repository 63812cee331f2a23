// The last merges for the smallest size: which neighbour a piece too small can join without
// leaving a white area of the drawing on its own.

#include "regions/RegionGraph.h"
#include "regions/SmallPieces.h"

#include "TestImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravolin {
namespace {

// Labels from rows of digits.
std::vector<int32_t> LabelsOf(const std::vector<std::string>& rows) {
    return testing::GroupsOf(testing::PixelsWithGroups(rows));
}

// A 3 × 3 piece (1) in the middle of a wide region (0).
const std::vector<std::string> kInsideAWideRegion = {
    "0000000000", //
    "0000000000", //
    "0000000000", //
    "0001110000", //
    "0001110000", //
    "0001110000", //
    "0000000000", //
    "0000000000", //
};

// The same piece in a ring of 0 one pixel wide, which meets the rest of 0 (below) only
// through a one-pixel neck: joined to 0 or to 2, its pixels would be a white area apart.
const std::vector<std::string> kBehindANeck = {
    "222222222222", //
    "200000222222", //
    "201110222222", //
    "201110222222", //
    "201110222222", //
    "200000222222", //
    "222022222222", //
    "222022222222", //
    "200000000002", //
    "200000000002", //
    "200000000002", //
    "222222222222", //
};

TEST(SmallPieces, FindsEachPiecesBordersAndBox) {
    const std::vector<int32_t> labels = LabelsOf(kBehindANeck);
    const std::vector<int32_t> of = {1};
    const std::vector<Piece> pieces = FindPieces(labels, 12, 3, of);
    ASSERT_EQ(pieces.size(), 1U);
    EXPECT_EQ(pieces[0].label, 1);
    EXPECT_EQ(pieces[0].borders, (std::vector<std::pair<int32_t, int64_t>>{{0, 12}}));
    EXPECT_EQ(std::vector<int32_t>({pieces[0].left, pieces[0].top, pieces[0].right, pieces[0].bottom}),
              std::vector<int32_t>({2, 2, 4, 4}));
}

TEST(SmallPieces, AJoinKeepsOneWhiteAreaOnlyWhereTheAreasMeet) {
    const struct {
        const char* name;
        const std::vector<std::string>& rows;
        int32_t into;
        bool oneArea;
    } cases[] = {
        {"inside a wide region", kInsideAWideRegion, 0, true},
        {"behind a neck, into the ring's region", kBehindANeck, 0, false},
        {"behind a neck, into the region outside the ring", kBehindANeck, 2, false},
    };
    for (const auto& c : cases) {
        const std::vector<int32_t> labels = LabelsOf(c.rows);
        const auto width = static_cast<int32_t>(c.rows[0].size()), height = static_cast<int32_t>(c.rows.size());
        RegionGraph graph(3);
        const std::vector<int32_t> of = {1};
        const Piece piece = FindPieces(labels, width, 3, of).front();
        EXPECT_EQ(JoinsIntoOneArea(labels, width, height, graph, 1, c.into, piece), c.oneArea) << c.name;
    }
}

// A 3 × 3 piece (1) between two regions, 0 on its left and 2 on its right.
const std::vector<std::string> kBetweenTwo = {
    "0000022222", //
    "0000022222", //
    "0000022222", //
    "0001112222", //
    "0001112222", //
    "0001112222", //
    "0000022222", //
    "0000022222", //
};

TEST(SmallPieces, ASpeckSharedOutLeavesNoneOfItsPixelsWhite) {
    std::vector<int32_t> labels = LabelsOf(kBetweenTwo);
    const int32_t width = 10, height = 8;
    RegionGraph graph(3);
    const std::vector<int32_t> of = {1};
    const Piece piece = FindPieces(labels, width, 3, of).front();
    const std::vector<int32_t> around = {0, 2};
    const int32_t most = ShareOut(labels, width, height, graph, 1, piece, around);
    const auto at = [&](int32_t x, int32_t y) { return labels[static_cast<std::size_t>(y) * width + x]; };
    int32_t takenByMost = 0;
    for (int32_t y = 3; y <= 5; ++y) {
        for (int32_t x = 3; x <= 5; ++x) {
            EXPECT_TRUE(at(x, y) == 0 || at(x, y) == 2) << x << ", " << y;
            const bool white = at(x - 1, y) == at(x, y) && at(x - 1, y - 1) == at(x, y) && at(x, y - 1) == at(x, y) &&
                               at(x + 1, y - 1) == at(x, y);
            EXPECT_FALSE(white) << x << ", " << y;
            takenByMost += at(x, y) == most;
        }
    }
    EXPECT_GE(takenByMost, 5);
}

} // namespace
} // namespace dravolin
