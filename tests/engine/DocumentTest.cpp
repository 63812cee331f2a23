// The document on its own: opening a picture or a project, the sensitivity, and the commands the
// window and the batch tool share.

#include "TestImages.h"
#include "document/Document.h"
#include "segment/JoinThreshold.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace dravolin {
namespace {

// White above, a bluish lower half below: distance 155² between the two.
Bitmap TwoColours() {
    Bitmap image(6, 6);
    for (int32_t y = 3; y < 6; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            image.ScanLine(y)[3 * x] = 100;
        }
    }
    return image;
}

TEST(Document, OpensAPictureAtFiftyAndRegrowsOnlyWhenTheThresholdMoves) {
    Document document = Document::FromPicture(TwoColours(), "two.bmp", Document());

    EXPECT_TRUE(document.HasPicture());
    EXPECT_EQ(document.imageFileName(), "two.bmp");
    EXPECT_EQ(document.outLineFileName(), kUntitledProjectName);
    EXPECT_EQ(document.sensitivity(), 50);
    EXPECT_EQ(document.maxColorDistance(), 155 * 155);
    EXPECT_EQ(document.joinThreshold(), ComputeJoinThreshold(50, 155 * 155));
    EXPECT_EQ(document.pixGroupCount(), 2);
    ASSERT_TRUE(document.outLineImage());
    EXPECT_EQ(document.outLineImage()->ScanLine(3)[3], 0);

    const std::size_t growths = document.Growths();
    EXPECT_FALSE(document.ApplySensitivity(50));
    EXPECT_EQ(document.Growths(), growths);
    EXPECT_TRUE(document.ApplySensitivity(-3)); // clamped to 1: another threshold
    EXPECT_EQ(document.sensitivity(), 1);
    EXPECT_EQ(document.joinThreshold(), 155 * 155);
    EXPECT_EQ(document.Growths(), growths + 1);
    EXPECT_EQ(document.pixGroupCount(), 2);
}

TEST(Document, APictureOfOneColourKeepsThePreviousDistance) {
    const Document first = Document::FromPicture(Bitmap(4, 4), {}, Document());
    EXPECT_EQ(first.maxColorDistance(), kLargestColorDistance);

    Bitmap near(4, 4);
    near.ScanLine(0)[0] = 225; // distance 30² = 900
    const Document measured = Document::FromPicture(std::move(near), {}, Document());
    const Document plain = Document::FromPicture(Bitmap(4, 4), {}, measured);
    EXPECT_EQ(plain.maxColorDistance(), 900);
    EXPECT_EQ(plain.joinThreshold(), 31);
}

TEST(Document, KeepsOrDropsTheColourImageWithTheSameResult) {
    const Document kept = Document::FromPicture(TwoColours(), {}, Document());
    const Document dropped =
        Document::FromPicture(TwoColours(), {}, Document(), ColorImageUse::DroppedOnceRead);
    EXPECT_TRUE(kept.colorImage());
    EXPECT_FALSE(dropped.colorImage());
    EXPECT_TRUE(kept == dropped);
}

// The fine regions a simplified document keeps make its next simplification quicker, never
// different: let go, or never kept, the same sensitivity step gives the same groups and OutLine.
TEST(Document, ReleasedFineRegionsGrowAgainToTheSameRegions) {
    const Bitmap picture = testing::BitmapFromPixels(testing::MakePixels(testing::Texture::PhotoLike, 90, 60, 7), 90, 60);
    // No count: the sensitivity says how many regions.
    const ProjectSettings settings{.smallestRegionHundredthsMm2 = 1};
    const Document started(settings);
    Document keepingNone(settings);
    keepingNone.KeepFineRegions(false);
    Document kept = Document::FromPicture(picture, {}, started);
    Document released = Document::FromPicture(picture, {}, started);
    Document neverKept = Document::FromPicture(picture, {}, keepingNone);
    EXPECT_TRUE(neverKept == kept);
    released.ReleaseFineRegions();
    std::set<int32_t> counts;
    for (const int sensitivity : {20, 10}) {
        ASSERT_TRUE(kept.ApplySensitivity(sensitivity));
        ASSERT_TRUE(released.ApplySensitivity(sensitivity));
        ASSERT_TRUE(neverKept.ApplySensitivity(sensitivity));
        EXPECT_EQ(testing::GroupsOf(released.richPixels()), testing::GroupsOf(kept.richPixels())) << sensitivity;
        EXPECT_TRUE(*released.outLineImage() == *kept.outLineImage()) << sensitivity;
        EXPECT_TRUE(neverKept == kept) << sensitivity;
        counts.insert(kept.pixGroupCount());
        released.ReleaseFineRegions();
    }
    EXPECT_EQ(counts.size(), 2u) << "each sensitivity its own count";
}

// A project whose stored groups are not those any growth gives: whether they survive shows
// whether the project was grown again.
Project StoredProject(int32_t sensitivity) {
    Document source = Document::FromPicture(TwoColours(), {}, Document());
    Project project{6, 6, source.richPixels(), sensitivity, {}};
    for (RichPixel& pixel : project.pixels) {
        pixel.group = 7;
    }
    project.pixels[0].group = 3; // a border at the top-left corner's neighbours
    return project;
}

TEST(Document, AProjectKeepsItsStoredGroupsUnlessItsSensitivityIsNewToTheWindow) {
    const Document open = Document::FromPicture(TwoColours(), {}, Document());
    const struct {
        const char* name;
        int32_t stored;
        bool shown;
        bool grown;
    } cases[] = {
        {"the box showed it", 80, true, false},
        {"another sensitivity, another threshold", 80, false, true},
        {"the same threshold", 50, false, false},
    };
    for (const auto& c : cases) {
        const Document read = Document::FromProject(StoredProject(c.stored), "p.dvl", open, c.shown);
        EXPECT_EQ(read.sensitivity(), c.stored) << c.name;
        EXPECT_EQ(read.outLineFileName(), "p.dvl") << c.name;
        EXPECT_EQ(read.richPixels()[10].group != 7, c.grown) << c.name;
        EXPECT_EQ(read.pixGroupCount(), c.grown ? 2 : 0) << c.name;
    }
}

// Without a sheet the Colours view paints each region in its mean colour, whatever numbers the
// project stored its groups under: the white corner alone, the rest a mix of 17 white and 18
// yellow pixels (blue 255 and 100: 175).
TEST(Document, TheColoursViewPaintsEachStoredGroupInItsMeanColour) {
    Document read = Document::FromProject(StoredProject(80), "p.dvl", Document(), true);
    const Bitmap* colours = read.ColoursImage();
    ASSERT_TRUE(colours);
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            const uint8_t* bgr = colours->ScanLine(y) + 3 * x;
            const uint8_t blue = x == 0 && y == 0 ? 255 : 175;
            EXPECT_EQ((std::array<uint8_t, 3>{bgr[0], bgr[1], bgr[2]}), (std::array<uint8_t, 3>{blue, 255, 255}))
                << x << ", " << y;
        }
    }
}

TEST(Document, AProjectOpensWithItsSettingsAndItsSensitivityClamped) {
    Project project = StoredProject(250);
    project.settings.smallestPiece = 9;
    const Document read = Document::FromProject(std::move(project), "p.dvl", Document(), true);
    EXPECT_EQ(read.sensitivity(), 100);
    EXPECT_EQ(read.smallestPiece(), 9);
    ASSERT_TRUE(read.colorImage());
    EXPECT_EQ(*read.colorImage(), TwoColours());
}

TEST(Document, OperationsThatNeedAPictureChangeNothingWithout) {
    Document empty;
    EXPECT_FALSE(empty.HasPicture());
    EXPECT_FALSE(empty.ComputeAutoOutLine());
    EXPECT_FALSE(empty.ResetEditStates());
    EXPECT_FALSE(empty.ClearManualEdits());
    EXPECT_FALSE(empty.AutoCleanUp());
    EXPECT_FALSE(empty.NewOutLine());
    EXPECT_EQ(empty.sensitivity(), kNewOutLineSensitivity); // New OutLine goes on regardless
    EXPECT_FALSE(empty.outLineImage());
}

TEST(Document, ClearManualEditsLetsTheBrushGoAndNewOutLineStartsAtOne) {
    Document document = Document::FromPicture(TwoColours(), {}, Document());
    const Bitmap automatic = *document.outLineImage();
    document.PaintBrush(document.BrushSquareAt(1, 1, 0), esDrawn);
    EXPECT_TRUE(document.outLineEdited());
    EXPECT_NE(*document.outLineImage(), automatic);

    EXPECT_TRUE(document.ClearManualEdits());
    EXPECT_EQ(*document.outLineImage(), automatic);

    EXPECT_TRUE(document.NewOutLine());
    EXPECT_EQ(document.sensitivity(), 1);
}

} // namespace
} // namespace dravolin
