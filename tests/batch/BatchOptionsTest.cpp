/*
 * Hands argument lists to ParseBatchOptions and checks the settings that come back. The number
 * passed after each list is the job count that holds when the list has no --jobs. The tests go
 * from the defaults, through what the options set, to lists that must end in a UsageError. Some
 * limits show only when an accepted value here is read beside a refused one there, so a changed
 * limit touches both tests.
 */
#include "batch/BatchOptions.h"

#include <gtest/gtest.h>

namespace dravolin {
namespace {

TEST(BatchOptions, DefaultsToTheOutLineBitmapInTheCurrentFolder) {
    const BatchOptions options = ParseBatchOptions({"a.jpg", "b.bmp"}, 6);

    EXPECT_TRUE(options.writeBmp);
    EXPECT_FALSE(options.writeProject);
    EXPECT_EQ(options.outputDir, ".");
    EXPECT_FALSE(options.overwrite);
    EXPECT_EQ(options.jobs, 6);
    EXPECT_FALSE(options.sensitivity);
    EXPECT_EQ(options.images, (std::vector<std::string>{"a.jpg", "b.bmp"}));
}

TEST(BatchOptions, TakesEveryOption) {
    // The last name starts with dashes and still counts as an image, because it follows the bare
    // --.
    const BatchOptions options =
        ParseBatchOptions({"--sensitivity", "250", "--dvl", "--output-dir", "out", "--overwrite",
                           "--jobs", "3", "x.jpg", "--", "--odd-name.jpg"},
                          1);

    // Naming an output turns off the default bitmap; --bmp beside --dvl below brings it back.
    EXPECT_FALSE(options.writeBmp);
    EXPECT_TRUE(options.writeProject);
    EXPECT_EQ(options.outputDir, "out");
    EXPECT_TRUE(options.overwrite);
    EXPECT_EQ(options.jobs, 3);
    EXPECT_EQ(options.sensitivity, 250);
    EXPECT_EQ(options.images, (std::vector<std::string>{"x.jpg", "--odd-name.jpg"}));
    EXPECT_TRUE(ParseBatchOptions({"--bmp", "--dvl", "x"}, 1).writeBmp);

    const BatchOptions vectors = ParseBatchOptions(
        {"--svg", "--pdf-strokes", "--line-weight", "0.25", "x.jpg"}, 1);
    EXPECT_FALSE(vectors.writeBmp); // a vector output alone is an output
    EXPECT_TRUE(vectors.writeSvg && vectors.writePdfStrokes);
    EXPECT_FALSE(vectors.writePdf || vectors.writeSvgStrokes);
    EXPECT_EQ(vectors.lineWeightMm, 0.25);
    EXPECT_EQ(ParseBatchOptions({"--line-weight", "2", "--svg", "x"}, 1).lineWeightMm, 2.0);
    // Zero is taken although 0.2 is refused in the next test: it stands apart from the range that
    // holds 0.25 and 2.
    EXPECT_EQ(ParseBatchOptions({"--line-weight", "0", "--svg", "x"}, 1).lineWeightMm, 0.0);

    const BatchOptions regions =
        ParseBatchOptions({"--regions", "300", "--min-region", "0.25", "--paper", "a3", "x.jpg"}, 1);
    EXPECT_EQ(regions.regionCount, 300);
    // The area is kept as a whole number of hundredths: 0.25 × 100 = 25.
    EXPECT_EQ(regions.smallestRegionHundredthsMm2, 25);
    ASSERT_TRUE(regions.paper);
    EXPECT_EQ(regions.paper->widthMm, 297);
    EXPECT_EQ(regions.paper->heightMm, 420);
    EXPECT_FALSE(ParseBatchOptions({"x.jpg"}, 1).paper); // the locale's
}

TEST(BatchOptions, RefusesWhatItCannotTake) {
    // The first two rows lack an image; the row ending in --sensitivity lacks that option's value.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--dvl"},
        {"--frobnicate", "a.jpg"},
        {"a.jpg", "--sensitivity"},
        {"--regions", "1", "a.jpg"},
        {"--regions", "many", "a.jpg"},
        {"--min-region", "0", "a.jpg"},
        {"--min-region", "nan", "a.jpg"},
        {"--paper", "b5", "a.jpg"},
        {"--line-weight", "nan", "--svg", "a.jpg"},
        {"--line-weight", "inf", "--svg", "a.jpg"},
        {"--sensitivity", "high", "a.jpg"},
        {"--sensitivity", "5x", "a.jpg"},
        {"--jobs", "0", "a.jpg"},
        {"--output-dir"},
        {"--line-weight", "0.2", "--svg", "a.jpg"},
        {"--line-weight", "2.01", "--svg", "a.jpg"},
        {"--line-weight", "-1", "--svg", "a.jpg"},
        {"--line-weight", "thin", "--svg", "a.jpg"},
    };
    for (const auto& arguments : bad) {
        EXPECT_THROW(ParseBatchOptions(arguments, 1), UsageError) << ::testing::PrintToString(arguments);
    }
    // These two are accepted without an image, unlike the empty list above.
    EXPECT_TRUE(ParseBatchOptions({"--help"}, 1).showHelp);
    EXPECT_TRUE(ParseBatchOptions({"--version"}, 1).showVersion);
}

} // namespace
} // namespace dravolin
