// Paint by number: palettes, paints, numbers that fit their regions.

#include "regions/PaintByNumber.h"

#include "regions/Cielab.h"
#include "regions/NearestPaints.h"
#include "segment/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace dravolin {
namespace {

TEST(GimpPalette, ReadsPaintsAndNamesTheLineItCannotRead) {
    const struct {
        const char* name;
        std::string text;
        std::vector<Paint> paints;
        std::string error; // a part of it
    } cases[] = {
        {"a palette", "GIMP Palette\nName: Mine\nColumns: 2\n# a comment\n255 0 0 Red\n  0 128 255\tSky blue\n\n10 20 30\n",
         {{"Red", {255, 0, 0}}, {"Sky blue", {0, 128, 255}}, {"Paint 3", {10, 20, 30}}}, ""},
        {"Windows line ends", "GIMP Palette\r\n1 2 3 x\r\n", {{"x", {1, 2, 3}}}, ""},
        {"another format", "JASC-PAL\n0100\n", {}, "line 1"},
        {"a value past 255", "GIMP Palette\n255 0 0 Red\n300 0 0 Too red\n", {}, "line 3"},
        {"a number missing", "GIMP Palette\n1 2 Blue\n", {}, "line 2"},
        {"a letter in a number", "GIMP Palette\n1 2x 3 Blue\n", {}, "line 2"},
        {"no paints", "GIMP Palette\n# nothing\n", {}, "no paints"},
    };
    for (const auto& c : cases) {
        const PaletteReading reading = ParseGimpPalette(c.text);
        EXPECT_EQ(reading.paints, c.paints) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(reading.error, "") << c.name;
        } else {
            EXPECT_NE(reading.error.find(c.error), std::string::npos) << c.name << ": " << reading.error;
        }
    }
}

// A width × height picture whose group and colour at (x, y) are given by `at`.
struct Picture {
    int32_t width, height;
    std::vector<RichPixel> pixels;
    // The groups as labels by pixel, as a sheet is made from them.
    std::vector<int32_t> Labels() const {
        std::vector<int32_t> labels;
        for (const RichPixel& pixel : pixels) {
            labels.push_back(pixel.group);
        }
        return labels;
    }
};

// A sheet's region at (x, y) of a width-wide picture.
int32_t RegionAt(const std::vector<int32_t>& labels, int32_t width, int32_t x, int32_t y) {
    return labels[static_cast<std::size_t>(y) * width + x];
}
Picture Make(int32_t width, int32_t height, const std::function<std::pair<int32_t, std::array<uint8_t, 3>>(int32_t, int32_t)>& at) {
    Picture picture{width, height, {}};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const auto [group, rgb] = at(x, y);
            RichPixel p;
            p.group = group;
            p.red = rgb[0], p.green = rgb[1], p.blue = rgb[2];
            picture.pixels.push_back(p);
        }
    }
    return picture;
}

TEST(KMeansPalette, FindsTheColoursOfTheRegionsDeterministically) {
    // Five regions side by side: two reds, two greens, one blue.
    const std::array<uint8_t, 3> colours[] = {{200, 20, 20}, {210, 30, 25}, {20, 180, 30}, {30, 170, 20}, {20, 30, 200}};
    const Picture picture = Make(50, 10, [&](int32_t x, int32_t) {
        return std::pair{x / 10, colours[x / 10]};
    });
    const std::vector<Paint> paints = KMeansPalette(picture.pixels, picture.Labels(), 5, 3);
    ASSERT_EQ(paints.size(), 3u);
    EXPECT_EQ(paints, KMeansPalette(picture.pixels, picture.Labels(), 5, 3));
    // Each paint near one kind: a red, a green and a blue, named in turn.
    int reds = 0, greens = 0, blues = 0;
    for (const Paint& paint : paints) {
        reds += paint.rgb[0] > 150 && paint.rgb[1] < 60;
        greens += paint.rgb[1] > 130 && paint.rgb[0] < 60;
        blues += paint.rgb[2] > 150 && paint.rgb[0] < 60;
    }
    EXPECT_EQ(reds + greens + blues, 3);
    EXPECT_EQ(paints[0].name, "Colour 1");
    // Asked for more paints than there are colours: only as many as there are.
    const Picture grey = Make(10, 10, [](int32_t, int32_t) { return std::pair{0, std::array<uint8_t, 3>{9, 9, 9}}; });
    EXPECT_EQ(KMeansPalette(grey.pixels, grey.Labels(), 1, 16).size(), 1u);
    // One paint for nine parts of dark red and one of pale blue sits at the dark red, their
    // median, not at their mean (which a tenth of pale light would lift by some 40 levels).
    const Picture mostlyRed = Make(100, 1, [](int32_t x, int32_t) {
        return x < 90 ? std::pair{0, std::array<uint8_t, 3>{120, 20, 20}} : std::pair{1, std::array<uint8_t, 3>{200, 220, 255}};
    });
    const std::vector<Paint> median = KMeansPalette(mostlyRed.pixels, mostlyRed.Labels(), 2, 1);
    ASSERT_EQ(median.size(), 1u);
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(median[0].rgb[c], (std::array<int, 3>{120, 20, 20}[c]), 2) << "channel " << c;
    }
}

// Every second pixel of every second row gives the paints of the picture of those pixels alone
// (the paints' second choice weighs the bands by them).
TEST(NearestPaints, OfEverySecondPixelAreThoseOfThePictureOfThem) {
    const Picture picture = Make(37, 23, [](int32_t x, int32_t y) {
        const auto wave = static_cast<uint8_t>(128 + 120 * std::sin(x * 0.31 + y * 0.17));
        const auto blue = static_cast<uint8_t>(x * 7);
        return std::pair{0, std::array<uint8_t, 3>{wave, static_cast<uint8_t>(255 - wave), blue}};
    });
    std::vector<RichPixel> half;
    for (int32_t y = 0; y < picture.height; y += 2) {
        for (int32_t x = 0; x < picture.width; x += 2) {
            half.push_back(picture.pixels[static_cast<std::size_t>(y) * picture.width + x]);
        }
    }
    std::vector<Lab> paints;
    for (const auto& paint : {std::array<uint8_t, 3>{250, 250, 250}, {220, 20, 20}, {20, 220, 20}, {20, 20, 220}}) {
        paints.push_back(LabOfLinear(kLinearLight[paint[0]], kLinearLight[paint[1]], kLinearLight[paint[2]]));
    }
    ThreadPool pool(3);
    for (const int32_t reach : {1, 3}) {
        for (ThreadPool* threads : {static_cast<ThreadPool*>(nullptr), &pool}) {
            const std::vector<uint8_t> sampled = NearestPaints(picture.pixels, 37, 23, paints, reach, threads, 2);
            EXPECT_EQ(sampled, NearestPaints(half, 19, 12, paints, reach, nullptr)) << reach;
            EXPECT_GT(std::set<uint8_t>(sampled.begin(), sampled.end()).size(), 1u) << reach;
        }
    }
}

// Each pixel takes the paint nearest the mean colour of the square around it (the edges
// repeated), as worked out pixel by pixel: the window's sums slide down strips of rows on any
// number of threads. Blocks of three far-apart colours, so no mean lies near a tie.
TEST(NearestPaints, AreThoseOfEachPixelsWindowWorkedOutAlone) {
    const std::array<std::array<uint8_t, 3>, 3> colours{{{240, 230, 40}, {30, 60, 200}, {200, 30, 40}}};
    const Picture picture = Make(41, 53, [&](int32_t x, int32_t y) {
        return std::pair{0, colours[static_cast<std::size_t>((x / 6 * 7 + y / 7 * 5 + x * y / 97) % 3)]};
    });
    std::vector<Lab> paints;
    for (const auto& paint : colours) {
        paints.push_back(LabOfLinear(kLinearLight[paint[0]], kLinearLight[paint[1]], kLinearLight[paint[2]]));
    }
    ThreadPool pool(3);
    for (const int32_t reach : {1, 2, 4}) {
        std::vector<uint8_t> expected;
        for (int32_t y = 0; y < picture.height; ++y) {
            for (int32_t x = 0; x < picture.width; ++x) {
                Lab mean{0, 0, 0};
                for (int32_t dy = -reach; dy <= reach; ++dy) {
                    for (int32_t dx = -reach; dx <= reach; ++dx) {
                        const RichPixel& p = picture.pixels[static_cast<std::size_t>(std::clamp(y + dy, 0, picture.height - 1)) *
                                                                picture.width + std::clamp(x + dx, 0, picture.width - 1)];
                        const Lab lab = LabOfLinear(kLinearLight[p.red], kLinearLight[p.green], kLinearLight[p.blue]);
                        mean.L += lab.L, mean.a += lab.a, mean.b += lab.b;
                    }
                }
                const double n = (2 * reach + 1) * (2 * reach + 1);
                mean = {mean.L / n, mean.a / n, mean.b / n};
                const auto nearest = std::min_element(paints.begin(), paints.end(), [&](const Lab& p, const Lab& q) {
                    return SquaredDistance(mean, p) < SquaredDistance(mean, q);
                });
                expected.push_back(static_cast<uint8_t>(nearest - paints.begin()));
            }
        }
        EXPECT_GT(std::set<uint8_t>(expected.begin(), expected.end()).size(), 2u) << reach;
        for (ThreadPool* threads : {static_cast<ThreadPool*>(nullptr), &pool}) {
            EXPECT_EQ(NearestPaints(picture.pixels, picture.width, picture.height, paints, reach, threads), expected)
                << reach;
        }
    }
}

// A narrow blur is worked out pixel by pixel; a wide one at every second pixel of every second
// row, each sample's paint spread over its two by two pixels (odd sizes too), and on a smooth
// picture that is each pixel's own paint but near the bands' borders.
TEST(PaintField, SamplesAWideBlurAndSpreadsItsPaints) {
    const Picture picture = Make(75, 47, [](int32_t x, int32_t y) {
        const auto wave = static_cast<uint8_t>(128 + 120 * std::sin(x * 0.05 + y * 0.03));
        return std::pair{0, std::array<uint8_t, 3>{wave, static_cast<uint8_t>(255 - wave), static_cast<uint8_t>(3 * x)}};
    });
    std::vector<Lab> paints;
    for (const auto& paint : {std::array<uint8_t, 3>{250, 250, 250}, {220, 20, 20}, {20, 220, 20}, {20, 20, 220}}) {
        paints.push_back(LabOfLinear(kLinearLight[paint[0]], kLinearLight[paint[1]], kLinearLight[paint[2]]));
    }
    const int32_t width = picture.width, height = picture.height;
    ThreadPool pool(3);
    for (const int32_t reach : {1, 3, 4, 7}) {
        const std::vector<uint8_t> field = PaintField(picture.pixels, width, height, paints, reach, &pool);
        const std::vector<uint8_t> own = NearestPaints(picture.pixels, width, height, paints, reach, nullptr);
        ASSERT_EQ(field.size(), own.size());
        EXPECT_GT(std::set<uint8_t>(own.begin(), own.end()).size(), 2u) << reach;
        if (reach < 4) {
            EXPECT_EQ(field, own) << reach;
            continue;
        }
        const std::vector<uint8_t> sampled = NearestPaints(picture.pixels, width, height, paints, reach / 2, nullptr, 2);
        std::size_t differ = 0;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const std::size_t p = static_cast<std::size_t>(y) * width + x;
                ASSERT_EQ(field[p], sampled[static_cast<std::size_t>(y / 2) * ((width + 1) / 2) + x / 2]) << x << ", " << y;
                differ += field[p] != own[p];
            }
        }
        EXPECT_LT(differ, field.size() / 20) << reach;
    }
}

// Whatever numbers the groups have, they become 0, 1, 2 … by their first pixel, on any pool.
TEST(CompactGroups, NumbersTheGroupsByTheirFirstPixel) {
    const struct {
        const char* name;
        std::vector<int32_t> groups; // three rows of three
        std::vector<int32_t> labels;
    } cases[] = {
        {"numbered so already", {0, 0, 1, 2, 1, 1, 2, 2, 3}, {0, 0, 1, 2, 1, 1, 2, 2, 3}},
        {"numbered so, later rows going back", {0, 1, 2, 1, 0, 0, 2, 2, 3}, {0, 1, 2, 1, 0, 0, 2, 2, 3}},
        {"a number skipped", {0, 0, 1, 3, 1, 1, 3, 3, 4}, {0, 0, 1, 2, 1, 1, 2, 2, 3}},
        {"a row's first number after a later one", {0, 1, 1, 3, 2, 2, 2, 3, 3}, {0, 1, 1, 2, 3, 3, 3, 2, 2}},
        {"numbers below the count, in another order", {4, 4, 0, 7, 0, 0, 7, 7, 4}, {0, 0, 1, 2, 1, 1, 2, 2, 0}},
        {"no group and numbers past the count", {-1, 900, 900, 5, -1, 12, 5, 5, 12}, {0, 1, 1, 2, 0, 3, 2, 2, 3}},
    };
    ThreadPool pool(3);
    for (const auto& c : cases) {
        std::vector<RichPixel> pixels(c.groups.size());
        for (std::size_t p = 0; p < pixels.size(); ++p) {
            pixels[p].group = c.groups[p];
        }
        for (ThreadPool* threads : {static_cast<ThreadPool*>(nullptr), &pool}) {
            std::vector<int32_t> labels{42};
            const int32_t count = *std::max_element(c.labels.begin(), c.labels.end()) + 1;
            EXPECT_EQ(CompactGroups(pixels, 3, labels, threads), count) << c.name;
            EXPECT_EQ(labels, c.labels) << c.name << (threads ? ", 3 threads" : "");
        }
    }
}

const std::vector<Paint> kPaints = {
    {"White", {250, 250, 250}}, {"Red", {220, 20, 20}}, {"Blue", {20, 20, 220}}, {"Plum", {170, 30, 120}}};
constexpr std::array<uint8_t, 3> kWhite{250, 250, 250}, kRed{220, 20, 20}, kBlue{20, 20, 220};

TEST(PaintByNumber, MergesSamePaintNeighboursAndRegionsTooSmallForTheirNumber) {
    const struct {
        const char* name;
        Picture picture;
        int32_t regions;
        double mmPerPixel;
        int32_t expected; // regions on the sheet
        int32_t joinedY = -1, intoY = -1; // a row that joins another's region
    } cases[] = {
        // Two reds side by side take one paint: one region, their border gone.
        {"same paint", Make(60, 30, [](int32_t x, int32_t) {
             return x < 20 ? std::pair{0, kRed} : x < 40 ? std::pair{1, std::array<uint8_t, 3>{210, 30, 30}} : std::pair{2, kBlue};
         }), 3, 0.5, 2},
        // A plum bar three pixels wide takes its own paint but cannot hold a 2 mm number at
        // 0.5 mm a pixel: it joins the region most like it (red, not white).
        {"a thin bar", Make(60, 40, [](int32_t, int32_t y) {
             return y < 18 ? std::pair{0, kWhite} : y < 21 ? std::pair{1, std::array<uint8_t, 3>{170, 30, 120}} : std::pair{2, kRed};
         }), 3, 0.5, 2, 19, 30},
        // At 2 mm a pixel a bar three pixels wide holds its number.
        {"a thin bar on a large page", Make(60, 40, [](int32_t, int32_t y) {
             return y < 18 ? std::pair{0, kWhite} : y < 21 ? std::pair{1, kBlue} : std::pair{2, kRed};
         }), 3, 2.0, 3},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> labels = c.picture.Labels();
        PaintByNumberOptions options;
        options.palette = kPaints;
        options.mmPerPixel = c.mmPerPixel;
        const PaintByNumber sheet =
            MakePaintByNumber(c.picture.pixels, labels, c.picture.width, c.picture.height, c.regions, options);
        ASSERT_EQ(sheet.paintOf.size(), static_cast<std::size_t>(c.expected)) << c.name;
        ASSERT_EQ(sheet.places.size(), static_cast<std::size_t>(c.expected)) << c.name;
        double shares = 0;
        for (const double share : sheet.share) {
            shares += share;
        }
        EXPECT_NEAR(shares, 1, 1e-9) << c.name;
        if (c.joinedY >= 0) {
            EXPECT_EQ(RegionAt(labels, c.picture.width, 0, c.joinedY), RegionAt(labels, c.picture.width, 0, c.intoY))
                << c.name;
        }
        for (std::size_t r = 0; r < sheet.places.size(); ++r) {
            const int digits = sheet.paintOf[r] + 1 >= 10 ? 2 : 1;
            EXPECT_GE(NumberHeightMm(sheet.places[r].radius * c.mmPerPixel, digits, options.clearanceMm), 2) << c.name;
        }
    }
}

// One region over a gradient, red to blue: painted flat it would be one paint for all; split
// where its pixels' nearest paints change, it becomes a band of each paint, in order. Grain a
// pixel across does not split a region, and neither does a band too thin to hold a number.
TEST(PaintByNumber, SplitsARegionWherePaintsChangeButNotAtGrain) {
    const auto mix = [](int32_t x, int32_t width) {
        const double t = (x + 0.5) / width;
        return std::array<uint8_t, 3>{static_cast<uint8_t>(std::lround(220 * (1 - t) + 20 * t)), 20,
                                      static_cast<uint8_t>(std::lround(20 * (1 - t) + 220 * t))};
    };
    const struct {
        const char* name;
        Picture picture;
        std::vector<int32_t> paintsAcross; // the paints along the middle row, left to right
    } cases[] = {
        {"a wide gradient", Make(150, 40, [&](int32_t x, int32_t) { return std::pair{0, mix(x, 150)}; }), {1, 3, 2}},
        {"red with blue grain", Make(60, 40, [](int32_t x, int32_t y) {
             return std::pair{0, (x * 7 + y * 13) % 11 == 0 ? kBlue : kRed};
         }), {1}},
        {"a gradient too narrow for three numbers", Make(30, 40, [&](int32_t x, int32_t) { return std::pair{0, mix(x, 30)}; }), {}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> labels = c.picture.Labels();
        PaintByNumberOptions options;
        options.palette = kPaints;
        options.mmPerPixel = 0.25;
        const PaintByNumber sheet =
            MakePaintByNumber(c.picture.pixels, labels, c.picture.width, c.picture.height, 1, options);
        std::vector<int32_t> across;
        for (int32_t x = 0; x < c.picture.width; ++x) {
            const int32_t paint =
                sheet.paintOf[static_cast<std::size_t>(RegionAt(labels, c.picture.width, x, c.picture.height / 2))];
            if (across.empty() || across.back() != paint) {
                across.push_back(paint);
            }
        }
        if (c.paintsAcross.empty()) {
            EXPECT_LT(across.size(), 3u) << c.name;
        } else {
            EXPECT_EQ(across, c.paintsAcross) << c.name;
            EXPECT_EQ(sheet.paintOf.size(), c.paintsAcross.size()) << c.name;
        }
    }
}

// The region's mean colour in CIELAB, by its pixels' light.
Lab MeanColour(const Picture& picture, const std::vector<int32_t>& labels, int32_t region) {
    double red = 0, green = 0, blue = 0, count = 0;
    for (std::size_t p = 0; p < labels.size(); ++p) {
        if (labels[p] == region) {
            red += kLinearLight[picture.pixels[p].red], green += kLinearLight[picture.pixels[p].green];
            blue += kLinearLight[picture.pixels[p].blue], ++count;
        }
    }
    return LabOfLinear(red / count, green / count, blue / count);
}

// Every region has the paint nearest its mean colour and holds its number.
void ExpectNearestPaintsAndFittingNumbers(const Picture& picture, const std::vector<int32_t>& labels,
                                          const PaintByNumber& sheet, const PaintByNumberOptions& options) {
    std::vector<Lab> paints;
    for (const Paint& paint : sheet.palette) {
        paints.push_back(LabOfLinear(kLinearLight[paint.rgb[0]], kLinearLight[paint.rgb[1]], kLinearLight[paint.rgb[2]]));
    }
    for (std::size_t r = 0; r < sheet.paintOf.size(); ++r) {
        const Lab colour = MeanColour(picture, labels, static_cast<int32_t>(r));
        double nearest = std::numeric_limits<double>::max();
        for (const Lab& paint : paints) {
            nearest = std::min(nearest, SquaredDistance(colour, paint));
        }
        EXPECT_LE(SquaredDistance(colour, paints[static_cast<std::size_t>(sheet.paintOf[r])]), nearest + 1e-6) << r;
        const int digits = sheet.paintOf[r] + 1 >= 10 ? 2 : 1;
        EXPECT_GE(NumberHeightMm(sheet.places[r].radius * options.mmPerPixel, digits, options.clearanceMm), 2) << r;
    }
}

// The pool changes how fast a sheet is made, never the sheet.
// Also a picture taller than a band of rows, whose small parts merge in bands side by side.
TEST(PaintByNumber, GivesTheSameSheetOnAnyNumberOfThreads) {
    for (const auto& [width, height] : {std::pair{97, 83}, std::pair{23, 4300}}) {
        const Picture picture = Make(width, height, [](int32_t x, int32_t y) {
            const auto wave = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.11 + y * 0.07));
            return std::pair{(x / 30) + 4 * (y / 30), std::array<uint8_t, 3>{wave, static_cast<uint8_t>(255 - wave), static_cast<uint8_t>((x * y) % 256)}};
        });
        const int32_t regions = std::max(16, 4 * ((height + 29) / 30));
        PaintByNumberOptions options;
        options.colours = 6;
        options.mmPerPixel = 0.4;
        std::vector<int32_t> alone = picture.Labels();
        const PaintByNumber expected =
            MakePaintByNumber(picture.pixels, alone, picture.width, picture.height, regions, options);
        for (const int threads : {2, 3, 5}) {
            SCOPED_TRACE(::testing::Message() << width << "x" << height << " on " << threads << " threads");
            ThreadPool pool(threads);
            std::vector<int32_t> labels = picture.Labels();
            const PaintByNumber sheet =
                MakePaintByNumber(picture.pixels, labels, picture.width, picture.height, regions, options, &pool);
            EXPECT_EQ(sheet.palette, expected.palette);
            EXPECT_EQ(sheet.paintOf, expected.paintOf);
            EXPECT_EQ(labels, alone);
            ExpectNearestPaintsAndFittingNumbers(picture, labels, sheet, options);
            ASSERT_EQ(sheet.places.size(), expected.places.size());
            for (std::size_t r = 0; r < sheet.places.size(); ++r) {
                EXPECT_EQ(sheet.places[r].x, expected.places[r].x);
                EXPECT_EQ(sheet.places[r].y, expected.places[r].y);
            }
        }
    }
}

// Without a palette of the user's, the paints are numbered so that a narrow region's paint has
// a number of one digit: a dark bar 13 pixels wide holds a 2 mm number of one digit at 0.25 mm a
// pixel but not one of two, and the darkest of twelve paints would be number 12. Then the paints
// are moved to the pixels they paint, and still every region has the paint nearest its colour.
TEST(PaintByNumber, GivesNarrowRegionsPaintsOfOneDigitAndEachRegionItsNearestPaint) {
    const Picture picture = Make(13 + 11 * 24, 40, [](int32_t x, int32_t) {
        if (x < 13) {
            return std::pair{0, std::array<uint8_t, 3>{15, 15, 25}};
        }
        const int32_t block = (x - 13) / 24;
        const auto tint = static_cast<uint8_t>(120 + 12 * block);
        return std::pair{1 + block, std::array<uint8_t, 3>{
                                        static_cast<uint8_t>(block % 3 == 0 ? 255 : tint),
                                        static_cast<uint8_t>(block % 3 == 1 ? 255 : tint),
                                        static_cast<uint8_t>(block % 3 == 2 ? 255 : 255 - tint)}};
    });
    std::vector<int32_t> labels = picture.Labels();
    PaintByNumberOptions options;
    options.colours = 12;
    options.mmPerPixel = 0.25;
    const PaintByNumber sheet = MakePaintByNumber(picture.pixels, labels, picture.width, picture.height, 12, options);
    ASSERT_EQ(sheet.paintOf.size(), 12u);
    const int32_t bar = RegionAt(labels, picture.width, 6, 20);
    EXPECT_LT(sheet.paintOf[static_cast<std::size_t>(bar)], 9);
    for (std::size_t n = 0; n < sheet.palette.size(); ++n) {
        EXPECT_EQ(sheet.palette[n].name, "Colour " + std::to_string(n + 1));
    }
    ExpectNearestPaintsAndFittingNumbers(picture, labels, sheet, options);
}

// Every number's circle lies inside its region: the ring's number sits in the ring, the L's in
// its corner, not on the disc or outside.
TEST(PaintByNumber, PutsEachNumberAtTheCentreOfItsLargestCircle) {
    const struct {
        const char* name;
        Picture picture;
        int32_t regions;
        int32_t shaped; // the region whose place is checked
        double leastRadius;
    } cases[] = {
        {"a ring round a disc", Make(80, 80, [](int32_t x, int32_t y) {
             const double r = std::hypot(x + 0.5 - 40, y + 0.5 - 40);
             return r < 12 ? std::pair{1, kBlue} : r < 36 ? std::pair{0, kRed} : std::pair{2, kWhite};
         }), 3, 0, 11},
        {"an L", Make(60, 60, [](int32_t x, int32_t y) {
             const bool l = (x >= 5 && x < 25 && y >= 5 && y < 55) || (x >= 5 && x < 55 && y >= 35 && y < 55);
             return l ? std::pair{1, kRed} : std::pair{0, kWhite};
         }), 2, 1, 9},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> labels = c.picture.Labels();
        PaintByNumberOptions options;
        options.palette = kPaints;
        options.mmPerPixel = 1;
        const PaintByNumber sheet =
            MakePaintByNumber(c.picture.pixels, labels, c.picture.width, c.picture.height, c.regions, options);
        // The checked region keeps its first pixel, so its number is that pixel's region now.
        int32_t region = -1;
        for (std::size_t p = 0; p < c.picture.pixels.size() && region < 0; ++p) {
            if (c.picture.pixels[p].group == c.shaped) {
                region = labels[p];
            }
        }
        ASSERT_GE(region, 0) << c.name;
        const NumberPlace& place = sheet.places[static_cast<std::size_t>(region)];
        EXPECT_GE(place.radius, c.leastRadius) << c.name;
        for (int32_t y = 0; y < c.picture.height; ++y) {
            for (int32_t x = 0; x < c.picture.width; ++x) {
                if (std::hypot(x + 0.5 - place.x, y + 0.5 - place.y) < place.radius - 1) {
                    EXPECT_EQ(RegionAt(labels, c.picture.width, x, y), region) << c.name << " at " << x << ", " << y;
                }
            }
        }
    }
}

} // namespace
} // namespace dravolin
