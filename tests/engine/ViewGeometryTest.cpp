/*
 * Checks the arithmetic that places an image on screen: mapping between screen and image pixels,
 * choosing a zoom, arranging scroll bars, compositing rows and limiting the origin. Expected
 * values are worked out by hand, so a change in rounding or in whether a bound is inclusive shows
 * up as a failure. Scroll bar cases run in two stages, the computed view area being fed into the
 * arrangement. The compositing tests build small bitmaps in memory and compare single bytes, so no
 * window is needed.
 */
#include "view/ViewCompositing.h"
#include "view/ViewLayout.h"
#include "view/ZoomMapping.h"

#include <gtest/gtest.h>

namespace dravolin {
namespace {

TEST(ZoomMapping, MapsScreenAndImageWithTruncatingDivision) {
    // With the flag true, one image pixel covers three screen pixels; the second argument is the
    // image coordinate shown at screen 0. Screen 5 gives 5 ÷ 3 = 1, plus 10 is 11.
    const Zoom times3{true, 3};
    EXPECT_EQ(times3.ScreenToImage(0, 10), 10);
    EXPECT_EQ(times3.ScreenToImage(2, 10), 10);
    EXPECT_EQ(times3.ScreenToImage(3, 10), 11);
    EXPECT_EQ(times3.ScreenToImage(5, 10), 11);
    EXPECT_EQ(times3.ImageToScreen(11, 10), 3);

    // With the flag false the factor divides instead: screen 1 is 1 × 3 + 10 = 13, and image 16
    // goes back to (16 − 10) ÷ 3 = 2.
    const Zoom third{false, 3};
    EXPECT_EQ(third.ScreenToImage(0, 10), 10);
    EXPECT_EQ(third.ScreenToImage(1, 10), 13);
    EXPECT_EQ(third.ImageToScreen(16, 10), 2);

    const Zoom times2{true, 2};
    EXPECT_EQ(times2.ScreenToImage(-1, 7), 7); // −1 ÷ 2 is 0: a drag just off the control
    EXPECT_EQ(times2.ScreenToImage(-2, 7), 6);
    // (3 − 10) ÷ 2 is −3.5 and truncates toward zero; rounding down would give −4.
    EXPECT_EQ((Zoom{false, 2}).ImageToScreen(3, 10), -3);

    // 100 % can be written with either flag, so both forms must map alike, also left of the
    // origin.
    for (int32_t s : {-5, 0, 7, 300}) {
        EXPECT_EQ((Zoom{true, 1}).ScreenToImage(s, 4), (Zoom{false, 1}).ScreenToImage(s, 4));
        EXPECT_EQ((Zoom{true, 1}).ImageToScreen(s, 4), (Zoom{false, 1}).ImageToScreen(s, 4));
    }
    EXPECT_EQ(times3.ImageToScreenLength(5), 15);
    EXPECT_EQ(third.ImageToScreenLength(5), 1);
}

TEST(ZoomMapping, StepsThroughThePercentages) {
    Zoom zoom;
    std::vector<int32_t> out;
    for (int i = 0; i < 3; ++i) {
        zoom = zoom.Out();
        out.push_back(zoom.Percent());
    }
    EXPECT_EQ(out, (std::vector<int32_t>{50, 33, 25}));

    // Stepping back from 50 % lands on 100 % with the flag false; the next step in must still
    // reach 200 %.
    zoom = Zoom{}.Out().In();
    EXPECT_EQ(zoom, (Zoom{false, 1}));
    EXPECT_EQ(zoom.Percent(), 100);
    EXPECT_EQ(zoom.In(), (Zoom{true, 2}));
    EXPECT_EQ(Zoom{}.In().Percent(), 200);
    EXPECT_EQ((Zoom{true, 2}).Out(), (Zoom{true, 1}));
    // 100 ÷ 101 truncates to 0, yet the percentage shown stays at least 1.
    EXPECT_EQ((Zoom{false, 101}).Percent(), 1);
    EXPECT_EQ((Zoom{false, 100}).Percent(), 1);
    EXPECT_EQ((Zoom{false, 99}).Percent(), 1);
}

TEST(ZoomMapping, FitIsTheLargestStepThatShowsTheWholePicture) {
    // The tighter side decides. 2560 ÷ 4 is 640, too wide for 620, so the factor becomes 5; 1242 ÷
    // 2 is 621, one too many, so it becomes 3. An empty area or picture yields the default zoom.
    const struct {
        const char* name;
        int32_t width, height, areaWidth, areaHeight;
        Zoom expected;
    } cases[] = {
        {"wider than the area", 2560, 1600, 620, 400, {false, 5}},   // 512 × 320
        {"taller than the area", 300, 1000, 620, 400, {false, 3}},   // 100 × 333
        {"just fits at 50 %", 1240, 800, 620, 400, {false, 2}},
        {"one pixel too wide at 50 %", 1242, 100, 620, 400, {false, 3}},
        {"smaller than the area", 100, 60, 620, 400, {true, 6}},     // 600 × 360
        {"exactly the area", 620, 400, 620, 400, {}},
        {"no room", 100, 100, 0, 400, {}},
        {"no picture", 0, 0, 620, 400, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitZoom(c.width, c.height, c.areaWidth, c.areaHeight), c.expected) << c.name;
    }
}

// The first four numbers are inputs, the rest expected results. The name becomes part of the
// test's name, where GoogleTest accepts only letters, digits and underscores, and it must be
// unique.
struct LayoutCase {
    const char* name;
    int32_t availableWidth, availableHeight, scaledWidth, scaledHeight;
    int32_t pictureWidth, pictureHeight;
    bool vertical, horizontal;
    int32_t verticalMax, horizontalMax;
};

class ScrollBarLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScrollBarLayout, ShowsBarsWhereThePictureIsSmallerThanTheImage) {
    const LayoutCase& c = GetParam();
    ScrollBarInput input;
    // The bar sizes passed here must match vertBarWidth and horzBarHeight below, as both stages
    // reckon with the same bars.
    input.area = ComputeViewArea(c.availableWidth, c.availableHeight, c.scaledWidth,
                                 c.scaledHeight, 17, 16);
    input.scaledWidth = c.scaledWidth;
    input.scaledHeight = c.scaledHeight;
    input.vertBarWidth = 17;
    input.horzBarHeight = 16;
    input.thumb = 17;
    input.pictureLeft = 4;
    input.pictureTop = 30;

    const ViewArrangement a = ArrangeScrollBars(input);

    EXPECT_EQ(a.pictureWidth, c.pictureWidth);
    EXPECT_EQ(a.pictureHeight, c.pictureHeight);
    EXPECT_EQ(a.vertical.visible, c.vertical);
    EXPECT_EQ(a.horizontal.visible, c.horizontal);
    // A hidden bar's maximum and place are not compared, so the zeros in the table for such bars
    // are mere fillers.
    if (c.vertical) {
        EXPECT_EQ(a.vertical.maximum, c.verticalMax);
        EXPECT_EQ(a.vertical.left, 4 + c.pictureWidth); // hugs the picture's right edge
        EXPECT_EQ(a.vertical.top, 30);
        EXPECT_EQ(a.vertical.length, c.pictureHeight);
    }
    if (c.horizontal) {
        EXPECT_EQ(a.horizontal.maximum, c.horizontalMax);
        EXPECT_EQ(a.horizontal.top, 30 + c.pictureHeight);
        EXPECT_EQ(a.horizontal.length, c.pictureWidth);
    }
}

// In WideBringsBoth the 300 rows would fit in 400, but the horizontal bar takes 16 of them,
// leaving 284, and so a vertical bar appears too. It takes 17 of the 600 columns, leaving 583. The
// maxima are what stays hidden: 300 − 284 = 16 and 800 − 583 = 217.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollBarLayout,
    ::testing::Values(LayoutCase{"Fits", 600, 400, 300, 200, 300, 200, false, false, 0, 0},
                      LayoutCase{"TallOnlyVertical", 600, 400, 500, 800, 500, 400, true, false, 400, 0},
                      LayoutCase{"WideBringsBoth", 600, 400, 800, 300, 583, 284, true, true, 16, 217},
                      LayoutCase{"BothLarge", 600, 400, 2000, 1500, 583, 384, true, true, 1116, 1417},
                      LayoutCase{"NoSpaceAtAll", -20, -5, 100, 100, 0, 0, true, true, 100, 100},
                      // A one-pixel-high image reduced to no height: only the horizontal bar.
                      LayoutCase{"ReducedToNoHeight", 600, 400, 21845, 0, 600, 0, false, true, 0, 21245}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollBarLayout, PageSizeIsTheRangeScaledByTheVisibleShare) {
    ScrollBarInput input;
    // 317 is the 300 columns of the picture plus the 17 of the vertical bar, so no horizontal bar
    // cuts into the 300 rows.
    input.area = {317, 300};
    input.scaledWidth = 300;
    input.scaledHeight = 900;
    input.vertBarWidth = 17;
    input.horzBarHeight = 16;
    input.thumb = 17;
    input.originScreenY = 45;

    const ScrollBarPlacement bar = ArrangeScrollBars(input).vertical;

    EXPECT_EQ(bar.maximum, 600);
    EXPECT_EQ(bar.pageSize, 200); // 601 × 300 ÷ 900
    EXPECT_EQ(bar.smallChange, 30);
    EXPECT_EQ(bar.largeChange, 75);
    EXPECT_EQ(bar.position, 45);

    // 300 × 700 ÷ 999 is 210.2, but 299 × 700 ÷ 999 only 209.5: the range counts both ends.
    input.area = {317, 700};
    input.scaledHeight = 999;
    EXPECT_EQ(ArrangeScrollBars(input).vertical.pageSize, 210);

    // The scaled page would be 99992 × 9 ÷ 100000, about 9, which is raised to the thumb's 17.
    input.area = {317, 9};
    input.scaledHeight = 100000;
    const ScrollBarPlacement thin = ArrangeScrollBars(input).vertical;
    EXPECT_EQ(thin.pageSize, 17); // never below the thumb
    EXPECT_EQ(thin.smallChange, 0);
}

// The first byte changes with the column and the second with the row, so a pixel fetched from the
// wrong place is noticed. Larger sizes wrap past 255: with base 0x30 the second byte does so from
// row 21.
Bitmap Filled(int32_t width, int32_t height, uint8_t base) {
    Bitmap bitmap(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* at = bitmap.ScanLine(y) + 3 * x;
            at[0] = static_cast<uint8_t>(base + x);
            at[1] = static_cast<uint8_t>(base + 10 * y);
            at[2] = 0xF0;
        }
    }
    return bitmap;
}

TEST(ViewCompositing, ComposesEachModeAtAnyZoom) {
    const Bitmap colour = Filled(6, 4, 0x30);
    // A new bitmap is expected to start white, so only the pixel at column 2, row 1 is black.
    Bitmap outLine(6, 4);
    uint8_t* black = outLine.ScanLine(1) + 3 * 2;
    black[0] = black[1] = black[2] = 0;

    Bitmap view(12, 8);
    // The rectangle's corners are inclusive: 0 to 11 and 0 to 7 cover the whole 12 × 8 view. At
    // twice the size, image pixel (2, 1) fills columns 4 and 5 of rows 2 and 3.
    ComposeViewRect(view, {0, 0, 11, 7}, vmImageWithOutLine, &colour, &outLine, {true, 2}, {0, 0});
    EXPECT_EQ(view.ScanLine(2)[3 * 4], 0);                   // the black OutLine pixel, twice as big
    EXPECT_EQ(view.ScanLine(3)[3 * 5 + 2], 0);
    EXPECT_EQ(view.ScanLine(2)[3 * 6], colour.ScanLine(1)[3 * 3]); // colour shows through white
    EXPECT_EQ(view.ScanLine(7)[3 * 11 + 1], colour.ScanLine(3)[3 * 5 + 1]);

    Bitmap small(3, 2);
    // The origin is in image pixels: view pixel (1, 0) reads column 1 × 2 + 0 and row 0 × 2 + 1.
    // This mode gets by without an outline bitmap.
    ComposeViewRect(small, {0, 0, 2, 1}, vmImageAlone, &colour, nullptr, {false, 2}, {0, 1});
    EXPECT_EQ(small.ScanLine(0)[3 * 1], colour.ScanLine(1)[3 * 2]); // every second pixel
    EXPECT_EQ(small.ScanLine(1)[3 * 2 + 1], colour.ScanLine(3)[3 * 4 + 1]);

    Bitmap alone(6, 4);
    ComposeViewRect(alone, {1, 1, 2, 1}, vmOutLineAlone, nullptr, &outLine, {true, 1}, {0, 0});
    EXPECT_EQ(alone.ScanLine(1)[3 * 2], 0);
    EXPECT_EQ(alone.ScanLine(1)[3 * 1], 255);
    EXPECT_EQ(alone.ScanLine(0)[0], 255); // outside the rectangle: untouched white
}

TEST(ViewCompositing, PullsTheOriginBackInsideTheImage) {
    // 99 and 49 are the last visible screen coordinates, so 100 × 50 pixels are shown and the
    // origin can go no further than 120 − 100 = 20 and 60 − 50 = 10.
    EXPECT_EQ(KeepOriginInsideImage({50, 40}, {true, 1}, 99, 49, 120, 60), (ViewOrigin{20, 10}));
    EXPECT_EQ(KeepOriginInsideImage({5, 3}, {true, 1}, 99, 49, 120, 60), (ViewOrigin{5, 3}));
    // At twice the size the 100 screen columns show 50 image columns, so the limit is 60 − 50 =
    // 10; all 25 rows fit, which leaves 0.
    EXPECT_EQ(KeepOriginInsideImage({30, 0}, {true, 2}, 99, 49, 60, 25), (ViewOrigin{10, 0}));
}

} // namespace
} // namespace dravolin
