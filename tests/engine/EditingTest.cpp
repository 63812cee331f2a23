/*
 * Checks brush painting, automatic clean-up and the recording of undo steps, each of which works
 * on an OutLine bitmap and a parallel list of per-pixel edit records. Small cases are drawn as
 * rows of marks, turned into both structures, changed in place by the call under test and read
 * back as marks. Random sheets have no hand-written answer: the clean-up is compared with a second
 * implementation run on copies, and a recorded step with full copies taken before and after the
 * change. The generators have fixed seeds, so a build meets the same sheets on each run.
 */
#include "LiteralAutoCleanUp.h"
#include "TestImages.h"
#include "edit/AutoCleanUp.h"
#include "edit/Brush.h"
#include "edit/DocumentStep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>

namespace dravolin {
namespace {

using testing::BlackPixels;

// An OutLine and records from rows of marks: '.' white esAuto, '#' black esAuto,
// 'D' black esDrawn, 'd' white esDrawn, 'E' black esErased, 'e' white esErased.
struct Sheet {
    Bitmap outLine;
    // Row by row from the top: pixel (x, y) has its record at y * width + x, the order in which
    // PaintBrushRect and AutoCleanUp are handed it.
    std::vector<RichPixel> pixels;

    // Needs at least one row, and each row at least as long as the first, which sets the width. A
    // new Bitmap is white, so only the black marks have to be written.
    explicit Sheet(const std::vector<std::string>& rows)
        : outLine(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size())) {
        for (int32_t y = 0; y < outLine.Height(); ++y) {
            for (int32_t x = 0; x < outLine.Width(); ++x) {
                const char mark = rows[y][x];
                RichPixel pixel;
                // A mark that is none of D, d, E or e counts as esAuto, so '.' and '#' differ in
                // colour alone.
                pixel.editState = mark == 'D' || mark == 'd' ? esDrawn
                                  : mark == 'E' || mark == 'e' ? esErased
                                                               : esAuto;
                pixels.push_back(pixel);
                if (mark == '#' || mark == 'D' || mark == 'E') {
                    std::memset(outLine.ScanLine(y) + 3 * x, 0, 3);
                }
            }
        }
    }

    // The inverse of the constructor, so an expected sheet can be written in the same marks and a
    // failure prints as a picture.
    std::vector<std::string> Marks() const {
        std::vector<std::string> rows = BlackPixels(outLine);
        for (int32_t y = 0; y < outLine.Height(); ++y) {
            for (int32_t x = 0; x < outLine.Width(); ++x) {
                // Read before the switch overwrites the mark that tells the colour.
                const bool black = rows[y][x] == '#';
                switch (pixels[y * outLine.Width() + x].editState) {
                case esDrawn:
                    rows[y][x] = black ? 'D' : 'd';
                    break;
                case esErased:
                    rows[y][x] = black ? 'E' : 'e';
                    break;
                default:
                    break;
                }
            }
        }
        return rows;
    }
};

struct BrushRow {
    char before;
    char afterDrawing;
    char afterErasing;
};

TEST(Brush, PaintsEveryStateTowardsTheBrush) {
    const BrushRow rows[] = {
        {'e', 'D', 'e'}, {'E', 'D', 'E'}, // erased: drawing takes it, erasing leaves it
        {'#', '#', 'e'},                  // automatic black stays automatic under the pen
        {'.', 'D', '.'},                  // automatic white stays automatic under the eraser
        {'D', 'D', 'e'}, {'d', 'd', 'e'}, // drawn: erasing takes it, drawing leaves it
    };
    for (const BrushRow& row : rows) {
        // Painting changes the sheet in place, so each brush state starts from a new one-pixel
        // sheet.
        for (const EditState state : {esDrawn, esErased}) {
            Sheet sheet({std::string(1, row.before)});
            PaintBrushRect(sheet.pixels, sheet.outLine, {0, 0, 0, 0}, state);
            const char expected = state == esDrawn ? row.afterDrawing : row.afterErasing;
            EXPECT_EQ(sheet.Marks()[0][0], expected) << row.before << " state " << int(state);
        }
    }
}

TEST(Brush, SquaresAreClippedToTheImage) {
    struct Case {
        int32_t x, y, radius;
        ImageRect expected;
    };
    // Rectangles are left, top, right, bottom with both ends included: centre 5 with radius 2
    // gives 3 to 7. In a 20 by 15 image the last column is 19 and the last row 14. A square wholly
    // outside ends with its sides crossed: centre -3, radius 2 spans -5 to -1, clipped to 0 to -1.
    const Case cases[] = {
        {5, 5, 0, {5, 5, 5, 5}},    {5, 5, 2, {3, 3, 7, 7}},     {5, 5, 4, {1, 1, 9, 9}},
        {0, 0, 2, {0, 0, 2, 2}},    {19, 0, 4, {15, 0, 19, 4}},  {0, 14, 4, {0, 10, 4, 14}},
        {19, 14, 2, {17, 12, 19, 14}}, {-3, 7, 2, {0, 5, -1, 9}}, {25, 30, 4, {21, 26, 19, 14}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BrushSquare(c.x, c.y, c.radius, 20, 15), c.expected) << c.x << "," << c.y;
    }
    EXPECT_TRUE(BrushSquare(-3, 7, 2, 20, 15).IsEmpty());
    EXPECT_TRUE(BrushSquare(25, 30, 4, 20, 15).IsEmpty());
    // Columns -4 to 0, of which column 0 is inside the image.
    EXPECT_FALSE(BrushSquare(-2, 7, 2, 20, 15).IsEmpty()); // the square's edge still touches
}

struct CleanUpCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    int32_t passes; // 0: not checked
};

class AutoCleanUpCases : public ::testing::TestWithParam<CleanUpCase> {};

TEST_P(AutoCleanUpCases, ThinsHandDrawnStrokesAndClearsLonePixels) {
    Sheet sheet(GetParam().before);
    const int32_t passes = AutoCleanUp(sheet.outLine, sheet.pixels);
    // Compares colour and edit state together, so a pixel that turned white in the wrong state
    // also fails.
    EXPECT_EQ(sheet.Marks(), GetParam().after);
    if (GetParam().passes > 0) {
        EXPECT_EQ(passes, GetParam().passes);
    }
}

// Lone pixels both turn white but differ in state: a drawn one ends as '.', an automatic one as
// 'e'. A sheet two pixels wide is all frame, so nothing changes, yet two passes are counted. The
// last argument names each case in the test's output.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoCleanUpCases,
    ::testing::Values(
        CleanUpCase{"DrawnLinesStay",
                    {".......", ".DDDDD.", ".......", ".D...D.", ".D..D..", ".D.D...", "......."},
                    {".......", ".DDDDD.", ".......", ".D...D.", ".D..D..", ".D.D...", "......."}, 0},
        CleanUpCase{"AutomaticLinesStay",
                    {".......", ".#####.", ".......", ".#...#.", ".#..#..", ".#.#...", "......."},
                    {".......", ".#####.", ".......", ".#...#.", ".#..#..", ".#.#...", "......."}, 0},
        CleanUpCase{"BlockKeepsItsLowerRow",
                    {"....", ".DD.", ".DD.", "...."},
                    {"....", ".ee.", ".DD.", "...."}, 2},
        CleanUpCase{"TwoByFourKeepsItsLeftColumnBelowTheTop",
                    {"....", ".DD.", ".DD.", ".DD.", ".DD.", "...."},
                    {"....", ".ee.", ".De.", ".De.", ".De.", "...."}, 0},
        CleanUpCase{"ThreeByNineEndsAsItsMiddleRowShort",
                    {"...........", ".DDDDDDDDD.", ".DDDDDDDDD.", ".DDDDDDDDD.", "..........."},
                    {"...........", ".eeeeeeeee.", ".DDDDDDDDe.", ".eeeeeeeee.", "..........."}, 4},
        CleanUpCase{"SingleDrawnPixelReturnsToAutomatic",
                    {"...", ".D.", "..."}, {"...", "...", "..."}, 1},
        CleanUpCase{"SingleAutomaticPixelIsErased", {"...", ".#.", "..."}, {"...", ".e.", "..."}, 0},
        CleanUpCase{"ThickAutomaticAreasStay",
                    {".....", ".###.", ".###.", ".###.", "....."},
                    {".....", ".###.", ".###.", ".###.", "....."}, 0},
        CleanUpCase{"TheFrameNeverChanges",
                    {"D...#", ".....", "#...D"}, {"D...#", ".....", "#...D"}, 0},
        CleanUpCase{"TooNarrowForAnInterior", {"DD", "DD", "DD"}, {"DD", "DD", "DD"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Random sheets: thick drawn strokes over an automatic OutLine, with erased and drawn specks.
TEST(AutoCleanUp, MatchesTheWholeSweepAlgorithmOnRandomSheets) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        const int32_t width = 8 + random() % 40, height = 8 + random() % 30;
        Bitmap outLine(width, height);
        std::vector<RichPixel> pixels(static_cast<std::size_t>(width) * height);
        // Spots may repeat, so at most a sixth of the sheet turns black. Only the colour is
        // written here, not the records.
        for (int32_t i = 0; i < width * height / 6; ++i) { // automatic black
            const int32_t x = random() % width, y = random() % height;
            std::memset(outLine.ScanLine(y) + 3 * x, 0, 3);
        }
        for (int stroke = 0; stroke < 6; ++stroke) {
            // The radius is 0 to 4, so a stroke is up to 9 by 9 pixels before clipping.
            const ImageRect square = BrushSquare(random() % width, random() % height,
                                                 static_cast<int32_t>(random() % 5), width, height);
            if (!square.IsEmpty()) {
                // Of strokes 0 to 5 only number 3 erases; the two drawn after it may cover it
                // again.
                PaintBrushRect(pixels, outLine, square, stroke % 4 == 3 ? esErased : esDrawn);
            }
        }
        // Copied before AutoCleanUp changes the originals, so both algorithms start from the same
        // sheet.
        Bitmap expectedOutLine = outLine;
        std::vector<RichPixel> expectedPixels = pixels;

        const int32_t passes = AutoCleanUp(outLine, pixels);

        EXPECT_EQ(passes, oracle::LiteralAutoCleanUp(expectedOutLine, expectedPixels)) << seed;
        EXPECT_EQ(outLine, expectedOutLine) << seed;
        EXPECT_EQ(pixels, expectedPixels) << seed;
    }
}

// A change recorded from a snapshot, on random sheets whose widths cut the 64-pixel words anywhere:
// undo gives back the sheet as it was and redo as it became, whether the step lists the pixels
// (few changed) or keeps a bit a pixel for those that only changed colour (a regrowth's many).
struct RecordedChange {
    int32_t width, height;
    double recolouredShare; // of the pixels, colour only
    // An upper limit, as the same pixel may be picked more than once.
    int32_t restated;       // pixels whose edit state changes too
};

// GoogleTest finds this by its name and argument type and uses it to describe a failing case,
// instead of dumping the struct's bytes.
void PrintTo(const RecordedChange& change, std::ostream* out) {
    *out << change.width << " x " << change.height << ", " << change.recolouredShare
         << " recoloured, " << change.restated << " restated";
}

class RecordedChanges : public ::testing::TestWithParam<RecordedChange> {};

TEST_P(RecordedChanges, UndoAndRedoGiveBothSidesBack) {
    const auto [width, height, share, restated] = GetParam();
    std::mt19937 random(static_cast<uint32_t>(width * 31 + height));
    std::bernoulli_distribution recolour(share);
    Bitmap outLine(width, height);
    std::vector<RichPixel> pixels(static_cast<std::size_t>(width) * height);
    const auto paint = [&](int32_t i, bool black) {
        std::memset(outLine.ScanLine(i / width) + 3 * (i % width), black ? 0 : 255, 3);
    };
    // One byte is enough, because paint gives all three the same value.
    const auto isBlack = [&](int32_t i) { return outLine.ScanLine(i / width)[3 * (i % width)] == 0; };
    for (int32_t i = 0; i < width * height; ++i) {
        paint(i, random() % 3 == 0);
        pixels[i].editState = static_cast<uint8_t>(random() % 3);
    }
    const Bitmap outLineBefore = outLine;
    const std::vector<RichPixel> pixelsBefore = pixels;
    PixelSnapshot snapshot;
    // Must come before the first edit: RecordChangedPixels gets the old sheet from this snapshot
    // alone.
    TakePixelSnapshot(pixels, outLine, snapshot);

    int32_t changed = 0;
    for (int32_t i = 0; i < width * height; ++i) {
        if (recolour(random)) {
            // Each pixel is visited once and flipped, so the count is exactly the pixels whose
            // colour changed in this loop.
            paint(i, !isBlack(i));
            ++changed;
        }
    }
    for (int32_t k = 0; k < restated; ++k) {
        const int32_t i = static_cast<int32_t>(random() % (width * height));
        // Adding one modulo 3 moves to a different state on each pick. These pixels are left out
        // of the count that decides the form of the step.
        pixels[i].editState = static_cast<uint8_t>((pixels[i].editState + 1) % 3);
        paint(i, true);
    }
    const Bitmap outLineAfter = outLine;
    const std::vector<RichPixel> pixelsAfter = pixels;
    DocumentStep step;
    RecordChangedPixels(snapshot, pixels, outLine, step);

    // Bits are expected from one recoloured pixel in 64. For 200 by 150 the limit is 468 and a
    // share of 0.002 recolours about 60, so they are listed; for 201 by 149 it is 467 and 0.4
    // recolours about 12,000.
    const bool asBits = changed >= width * height / 64;
    EXPECT_EQ(step.recoloured.empty(), !asBits);
    // The extra 8 bytes cover rounding up to a whole 64-bit word: 13 by 7 is 91 pixels, two words
    // or 16 bytes, within 91 / 8 + 8 = 19.
    EXPECT_LE(step.Bytes(), sizeof step + (asBits ? width * height / 8 + 8 : 0) +
                                step.pixels.size() * sizeof(DocumentStep::Pixel));
    // True undoes and false redoes. The sheet holds the changed side here, so undo has to run
    // first, and redo then starts from what undo restored.
    ApplyStepPixels(step, true, pixels, outLine);
    EXPECT_EQ(outLine, outLineBefore);
    EXPECT_EQ(pixels, pixelsBefore);
    ApplyStepPixels(step, false, pixels, outLine);
    EXPECT_EQ(outLine, outLineAfter);
    EXPECT_EQ(pixels, pixelsAfter);
}

// Only 64 by 3 fills its words exactly. The 9 by 9 case recolours nothing in the first loop, so
// its step holds just the restated pixels.
INSTANTIATE_TEST_SUITE_P(
    Steps, RecordedChanges,
    ::testing::Values(RecordedChange{13, 7, 0.5, 0}, RecordedChange{64, 3, 0.5, 2},
                      RecordedChange{67, 5, 0.3, 4}, RecordedChange{200, 150, 0.002, 0},
                      RecordedChange{201, 149, 0.4, 30}, RecordedChange{9, 9, 0.0, 3}));

} // namespace
} // namespace dravolin
