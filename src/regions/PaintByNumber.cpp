#include "regions/PaintByNumber.h"

#include "regions/Cielab.h"
#include "regions/DistanceTransform.h"
#include "regions/LabelImage.h"
#include "regions/NearestPaints.h"
#include "regions/RegionGraph.h"
#include "segment/ThreadPool.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <numeric>
#include <sstream>
#include <unordered_map>

namespace dravolin {
namespace {

constexpr int kMostPaints = 256;
constexpr int kLloydRounds = 100;
constexpr int kNumberRounds = 12;
constexpr int kRefitRounds = 5;
constexpr int64_t kRefitSamples = 1 << 16;

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "R G B name" with each of R, G, B from 0 to 255; the name may be empty.
std::optional<Paint> PaintOfLine(std::string_view line) {
    Paint paint;
    for (uint8_t& channel : paint.rgb) {
        line = Trimmed(line);
        int value = -1;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (error != std::errc{} || value < 0 || value > 255 ||
            (end != line.data() + line.size() && *end != ' ' && *end != '\t')) {
            return std::nullopt;
        }
        channel = static_cast<uint8_t>(value);
        line.remove_prefix(static_cast<std::size_t>(end - line.data()));
    }
    paint.name = std::string(Trimmed(line));
    return paint;
}

struct RegionStats {
    std::vector<int64_t> count;
    std::vector<Lab> lab;
};

// Each region's pixel count and linear light summed.
struct ColourSums {
    std::vector<int64_t> count;
    std::vector<std::array<double, 3>> light;

    void Add(int32_t region, const RichPixel& pixel) {
        Reach(static_cast<std::size_t>(region) + 1);
        auto& sum = light[static_cast<std::size_t>(region)];
        sum[0] += kLinearLight[pixel.red];
        sum[1] += kLinearLight[pixel.green];
        sum[2] += kLinearLight[pixel.blue];
        ++count[static_cast<std::size_t>(region)];
    }
    // Room for `regions` regions at least.
    void Reach(std::size_t regions) {
        if (regions > count.size()) {
            count.resize(regions, 0);
            light.resize(regions, {0, 0, 0});
        }
    }
    RegionStats Means() const {
        RegionStats stats{count, {}};
        stats.lab.reserve(light.size());
        for (std::size_t r = 0; r < light.size(); ++r) {
            const double n = static_cast<double>(std::max<int64_t>(count[r], 1));
            stats.lab.push_back(LabOfLinear(light[r][0] / n, light[r][1] / n, light[r][2] / n));
        }
        return stats;
    }
};

// Light summed in whole units a run of one region at a time, a range of the pixels on each of
// the pool's threads: exact in any order, so the same on any number of threads.
RegionStats StatsOf(std::span<const RichPixel> pixels, std::span<const int32_t> labels, int32_t regions,
                    ThreadPool* pool) {
    const int parts = pool != nullptr ? pool->Threads() : 1;
    std::vector<std::vector<std::array<int64_t, 4>>> sums(static_cast<std::size_t>(parts)); // light, count
    RunTasks(pool, parts, [&](int part) {
        std::vector<std::array<int64_t, 4>>& own = sums[static_cast<std::size_t>(part)];
        own.assign(static_cast<std::size_t>(regions), {0, 0, 0, 0});
        const std::size_t end = pixels.size() * static_cast<std::size_t>(part + 1) / parts;
        for (std::size_t p = pixels.size() * static_cast<std::size_t>(part) / parts; p < end;) {
            const int32_t region = labels[p];
            const std::size_t start = p;
            int64_t red = 0, green = 0, blue = 0;
            do {
                red += kLinearLightUnits[pixels[p].red];
                green += kLinearLightUnits[pixels[p].green];
                blue += kLinearLightUnits[pixels[p].blue];
            } while (++p < end && labels[p] == region);
            auto& sum = own[static_cast<std::size_t>(region)];
            sum[0] += red, sum[1] += green, sum[2] += blue, sum[3] += static_cast<int64_t>(p - start);
        }
    });
    RegionStats stats;
    for (std::size_t r = 0; r < static_cast<std::size_t>(regions); ++r) {
        std::array<int64_t, 4> total{0, 0, 0, 0};
        for (const auto& part : sums) {
            for (std::size_t c = 0; c < total.size(); ++c) {
                total[c] += part[r][c];
            }
        }
        stats.count.push_back(total[3]);
        stats.lab.push_back(LabOfLightSums({total[0], total[1], total[2]}, total[3]));
    }
    return stats;
}

Lab LabOfPaint(const Paint& paint) {
    return LabOfLinear(kLinearLight[paint.rgb[0]], kLinearLight[paint.rgb[1]], kLinearLight[paint.rgb[2]]);
}

std::vector<Lab> LabsOf(const std::vector<Paint>& palette) {
    std::vector<Lab> labs;
    for (const Paint& paint : palette) {
        labs.push_back(LabOfPaint(paint));
    }
    return labs;
}

std::size_t Nearest(const Lab& colour, const std::vector<Lab>& centres) {
    std::size_t best = 0;
    for (std::size_t c = 1; c < centres.size(); ++c) {
        if (SquaredDistance(colour, centres[c]) < SquaredDistance(colour, centres[best])) {
            best = c;
        }
    }
    return best;
}

// The name of a paint chosen from the picture, by its number.
std::string ChosenPaintName(std::size_t number) { return "Colour " + std::to_string(number); }

// Each centre moved towards the median of its colours (the point with the least sum of
// distances to them, not of squared distances): a step of Weiszfeld's, each colour weighed by
// its pixels over its distance from the centre. The eye reads a colour difference as it is, so a
// paint in the thick of its pixels is closer to more of them than one pulled by a few far ones.
class MedianSums {
  public:
    explicit MedianSums(std::size_t centres) : sums_(centres, {0, 0, 0, 0}) {}

    void Add(std::size_t centre, const Lab& colour, double pixels, const Lab& centreNow) {
        const double w = pixels / (std::sqrt(SquaredDistance(colour, centreNow)) + kSoftening);
        auto& sum = sums_[centre];
        sum[0] += w * colour.L, sum[1] += w * colour.a, sum[2] += w * colour.b, sum[3] += w;
    }
    void MoveCentres(std::vector<Lab>& centres) const {
        for (std::size_t c = 0; c < centres.size(); ++c) {
            if (sums_[c][3] > 0) {
                centres[c] = {sums_[c][0] / sums_[c][3], sums_[c][1] / sums_[c][3], sums_[c][2] / sums_[c][3]};
            }
        }
    }

  private:
    // Half a unit of CIELAB: a colour at the centre weighs as much as one just discernible from it.
    static constexpr double kSoftening = 0.5;
    std::vector<std::array<double, 4>> sums_;
};

// The 4-connected parts of the areas of one key (pixel index to a number; a part touching the
// rest only at a corner is a place of its own to paint): runs of a key along each row, joined to
// the runs of the same key they touch in the row above. mark(begin, end, part) is called with
// each run of pixels [begin, end) and its part, numbered by first pixel, after every key is read.
// The runs are found, joined and marked in strips of rows on the pool; the same parts on any
// number of threads. Gives the count.
template <class Key, class Mark>
int32_t ConnectedParts(int32_t width, int32_t height, Key key, Mark mark, ThreadPool* pool) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // Where each run starts, in scan order: a run starting at 0 begins a row.
    const RowStrips strips(0, height, pool);
    std::vector<std::vector<int32_t>> stripStarts(static_cast<std::size_t>(strips.Count()));
    RunTasks(pool, strips.Count(), [&](int strip) {
        std::vector<int32_t>& starts = stripStarts[static_cast<std::size_t>(strip)];
        for (int32_t y = strips.First(strip); y < strips.End(strip); ++y) {
            const std::size_t first = static_cast<std::size_t>(y) * width;
            for (int32_t x = 0; x < width;) {
                starts.push_back(x);
                const auto k = key(first + x);
                do {
                    ++x;
                } while (x < width && key(first + x) == k);
            }
        }
    });
    std::vector<int32_t> starts;
    std::vector<std::size_t> firstRunOfStrip;
    for (const std::vector<int32_t>& part : stripStarts) {
        firstRunOfStrip.push_back(starts.size());
        starts.insert(starts.end(), part.begin(), part.end());
    }
    stripStarts.clear();
    const auto endOf = [&](std::size_t run) {
        return run + 1 < starts.size() && starts[run + 1] != 0 ? starts[run + 1] : width;
    };
    // Joined row by row; a part's root is its first run, whatever the order of the joins.
    std::vector<int32_t> parent(starts.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](int32_t r) {
        while (parent[static_cast<std::size_t>(r)] != r) {
            r = parent[static_cast<std::size_t>(r)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(r)])];
        }
        return r;
    };
    const auto rowEndOf = [&](std::size_t row) {
        do {
            ++row;
        } while (row < starts.size() && starts[row] != 0);
        return row;
    };
    // The rows from run `row` (row y) up to run `last`, each joined to the one above it: the
    // first to the runs [aboveBegin, aboveEnd).
    const auto joinRows = [&](std::size_t aboveBegin, std::size_t aboveEnd, std::size_t row, std::size_t y,
                              std::size_t last) {
        for (; row < last; ++y) {
            const std::size_t rowEnd = rowEndOf(row);
            const std::size_t first = y * static_cast<std::size_t>(width);
            std::size_t j = aboveBegin;
            for (std::size_t run = row; run < rowEnd && aboveEnd > aboveBegin; ++run) {
                const int32_t start = starts[run], end = endOf(run);
                while (j < aboveEnd && endOf(j) <= start) {
                    ++j;
                }
                for (std::size_t k = j; k < aboveEnd && starts[k] < end; ++k) {
                    if (key(first + start) == key(first - width + starts[k])) {
                        const int32_t a = find(static_cast<int32_t>(run)), b = find(static_cast<int32_t>(k));
                        parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
                    }
                }
            }
            aboveBegin = row, aboveEnd = rowEnd, row = rowEnd;
        }
    };
    // Each strip's rows on the pool (their joins stay within the strip), then each strip's first
    // row to the last row of the strip above.
    firstRunOfStrip.push_back(starts.size());
    RunTasks(pool, strips.Count(), [&](int strip) {
        const auto s = static_cast<std::size_t>(strip);
        joinRows(0, 0, firstRunOfStrip[s], static_cast<std::size_t>(strips.First(strip)), firstRunOfStrip[s + 1]);
    });
    for (int32_t strip = 1; strip < strips.Count(); ++strip) {
        const std::size_t here = firstRunOfStrip[static_cast<std::size_t>(strip)];
        std::size_t above = here - 1;
        while (starts[above] != 0) {
            --above;
        }
        joinRows(above, here, here, static_cast<std::size_t>(strips.First(strip)), rowEndOf(here));
    }
    // Each run pointed at its root, then given its part: the roots come in the order of the
    // parts' first pixels, and each run's root comes no later than the run.
    for (std::size_t run = 0; run < starts.size(); ++run) {
        parent[run] = find(static_cast<int32_t>(run));
    }
    std::vector<int32_t>& partOf = parent;
    int32_t count = 0;
    for (std::size_t run = 0; run < starts.size(); ++run) {
        const auto root = static_cast<std::size_t>(parent[run]);
        partOf[run] = root == run ? count++ : partOf[root];
    }
    RunTasks(pool, strips.Count(), [&](int strip) {
        std::size_t run = firstRunOfStrip[static_cast<std::size_t>(strip)];
        for (int32_t y = strips.First(strip); y < strips.End(strip); ++y) {
            const std::size_t first = static_cast<std::size_t>(y) * width;
            do {
                mark(first + starts[run], first + endOf(run), partOf[run]);
                ++run;
            } while (run < starts.size() && starts[run] != 0);
        }
    });
    return count;
}

// A number's place at a region's farthest pixel: its circle reaches to the edge pixels' far
// side, half a pixel more.
NumberPlace PlaceOf(const FarthestPixel& pixel) {
    return {pixel.x + 0.5, pixel.y + 0.5, std::sqrt(static_cast<double>(std::max(pixel.squaredDistance, 0.0f))) + 0.5};
}

// Each region's number place (the labels, 0 … regions − 1): the centre of the largest
// circle inside it.
std::vector<NumberPlace> NumberPlaces(std::span<const int32_t> labels, int32_t width, int32_t height,
                                      int32_t regions, ThreadPool* pool) {
    const std::vector<FarthestPixel> farthest = FarthestPixels(0, 0, width, height, regions, [&](int32_t x, int32_t y) {
        return labels[static_cast<std::size_t>(y) * width + x];
    }, pool);
    std::vector<NumberPlace> places;
    places.reserve(farthest.size());
    for (const FarthestPixel& pixel : farthest) {
        places.push_back(PlaceOf(pixel));
    }
    return places;
}

// The fewest pixels a region holding the smallest number can have: the circle that number
// needs, less a pixel of its radius.
int64_t SmallestNumberArea(const PaintByNumberOptions& options) {
    if (!(options.mmPerPixel > 0)) {
        return 0; // no page: no size to hold
    }
    const double radiusMm = options.clearanceMm + options.smallestNumberMm * std::hypot(0.3, 0.36);
    const double radius = std::max(radiusMm / options.mmPerPixel - 1, 0.0);
    return static_cast<int64_t>(std::min(std::floor(std::numbers::pi * radius * radius), 1e15));
}

// The key of a pixel's region and nearest paint.
auto PaintKey(std::span<const int32_t> labels, const std::vector<uint8_t>& nearestPaint) {
    return [labels, &nearestPaint](std::size_t p) {
        return static_cast<uint64_t>(labels[p]) << 8 | nearestPaint[p];
    };
}

// A region whose pixels are nearest to different paints splits where they differ (a gradient
// into bands, as a painter would paint it); parts too small to hold a number then join their
// cheapest neighbour, the smallest first, in bands of rows side by side. Gives the graph of the
// parts (the labels, numbered by first pixel) with those joins made.
RegionGraph SplitByPaint(std::span<const RichPixel> pixels, std::span<int32_t> labels, int32_t width, int32_t height,
                         const std::vector<uint8_t>& nearestPaint, int64_t smallest, ThreadPool* pool) {
    const int32_t parts = ConnectedParts(width, height, PaintKey(labels, nearestPaint),
                                         [&](std::size_t begin, std::size_t end, int32_t part) {
                                             std::fill(labels.begin() + static_cast<std::ptrdiff_t>(begin),
                                                       labels.begin() + static_cast<std::ptrdiff_t>(end), part);
                                         },
                                         pool);
    RegionGraph graph = BuildGraph(pixels, labels, width, height, parts, pool);
    MergeSmallInZones(graph, RootsSmallerThan(graph, parts, smallest), smallest, parts, BandCount(height), pool);
    return graph;
}

int DigitsOf(std::size_t number) { return number >= 10 ? 1 + DigitsOf(number / 10) : 1; }

// A bounding box [left, right) × [top, bottom).
struct Box {
    int32_t left = std::numeric_limits<int32_t>::max(), top = std::numeric_limits<int32_t>::max();
    int32_t right = 0, bottom = 0;
    void Add(const Box& other) {
        left = std::min(left, other.left), top = std::min(top, other.top);
        right = std::max(right, other.right), bottom = std::max(bottom, other.bottom);
    }
};

// The sheet's regions as they merge: the graph of the parts, and by root its paint, a circle
// inside it for its number and its bounding box. The labels keep the numbers they had when last
// renumbered; `rootOf_` gives each of those numbers' root then.
class SheetRegions {
  public:
    SheetRegions(std::span<int32_t> labels, int32_t width, int32_t height, RegionGraph graph,
                 std::vector<Paint> palette, const PaintByNumberOptions& options, ThreadPool* pool)
        : labels_(labels), width_(width), height_(height), graph_(std::move(graph)), palette_(std::move(palette)),
          paints_(LabsOf(palette_)), options_(options), pool_(pool), paintOf_(static_cast<std::size_t>(graph_.Count())),
          place_(paintOf_.size()), box_(paintOf_.size()), rootOf_(paintOf_.size()) {
        std::iota(rootOf_.begin(), rootOf_.end(), 0);
        roots_ = rootOf_;
    }

    // Each region takes the paint nearest its colour; neighbours with the same paint join.
    void PaintAndJoin() {
        for (const int32_t r : roots_) {
            paintOf_[static_cast<std::size_t>(r)] = static_cast<int32_t>(Nearest(graph_.Colour(r), paints_));
        }
        graph_.ForEachEdge([&](int32_t a, int32_t b) {
            a = graph_.Find(a), b = graph_.Find(b);
            if (a != b && paintOf_[static_cast<std::size_t>(a)] == paintOf_[static_cast<std::size_t>(b)]) {
                graph_.Merge(a, b); // the root keeps the paint both have
            }
        });
        Settle();
    }

    // Renumbers the labels by root and finds every region's place and box.
    void MeasureAll() {
        RenumberMerged(labels_, graph_, width_, rootOf_, pool_);
        const std::vector<NumberPlace> places = NumberPlaces(labels_, width_, height_, Count(), pool_);
        const std::vector<Box> boxes = Boxes();
        for (std::size_t n = 0; n < rootOf_.size(); ++n) {
            place_[static_cast<std::size_t>(rootOf_[n])] = places[n];
            box_[static_cast<std::size_t>(rootOf_[n])] = boxes[n];
        }
    }

    // The paints numbered anew, "Colour 1" on, first those whose regions that hold a number of one
    // digit but not of two cover the most pixels: a number from 10 on needs a wider circle, and a
    // region that cannot hold its number is merged away. Otherwise in the order they had.
    void NumberPaintsByNarrowRegions() {
        std::vector<int64_t> narrow(palette_.size(), 0); // pixels, by paint
        for (const int32_t r : roots_) {
            if (Holds(r, 1) && !Holds(r, 2)) {
                narrow[static_cast<std::size_t>(paintOf_[static_cast<std::size_t>(r)])] += graph_.Size(r);
            }
        }
        std::vector<std::size_t> order(palette_.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return narrow[a] > narrow[b]; });
        std::vector<int32_t> numberOf(order.size());
        std::vector<Paint> palette;
        for (std::size_t n = 0; n < order.size(); ++n) {
            numberOf[order[n]] = static_cast<int32_t>(n);
            palette.push_back({ChosenPaintName(n + 1), palette_[order[n]].rgb});
        }
        Repaint(std::move(palette));
        for (const int32_t r : roots_) {
            paintOf_[static_cast<std::size_t>(r)] = numberOf[static_cast<std::size_t>(paintOf_[static_cast<std::size_t>(r)])];
        }
    }

    // Merges the regions too small for their number until every number fits.
    void FitNumbers() {
        for (int round = 0; round < kNumberRounds && Count() > 1; ++round) {
            std::vector<int32_t> tooSmall = TooSmall();
            if (tooSmall.empty()) {
                break;
            }
            Merge(std::move(tooSmall));
        }
    }

    // Each paint moved to the median of the pixels it now paints (steps of Weiszfeld's over a
    // sample of them): the regions as merged, not the bands first cut, are what is painted. Then
    // each region takes its nearest paint again, and the numbers are fitted again.
    void RefitPaints(std::span<const RichPixel> pixels) {
        std::vector<uint8_t> paintOfLabel(rootOf_.size());
        for (std::size_t n = 0; n < rootOf_.size(); ++n) {
            paintOfLabel[n] = static_cast<uint8_t>(paintOf_[static_cast<std::size_t>(graph_.Find(rootOf_[n]))]);
        }
        const auto step = static_cast<int32_t>(
            std::ceil(std::sqrt(static_cast<double>(labels_.size()) / static_cast<double>(kRefitSamples))));
        std::vector<std::pair<uint8_t, Lab>> samples;
        for (int32_t y = step / 2; y < height_; y += step) {
            for (int32_t x = step / 2; x < width_; x += step) {
                const std::size_t p = static_cast<std::size_t>(y) * width_ + x;
                samples.emplace_back(paintOfLabel[static_cast<std::size_t>(labels_[p])],
                                     LabOfLinear(kLinearLight[pixels[p].red], kLinearLight[pixels[p].green],
                                                 kLinearLight[pixels[p].blue]));
            }
        }
        std::vector<Lab> centres = paints_;
        for (int round = 0; round < kRefitRounds; ++round) {
            MedianSums sums(centres.size());
            for (const auto& [paint, colour] : samples) {
                sums.Add(paint, colour, 1, centres[paint]);
            }
            sums.MoveCentres(centres);
        }
        std::vector<Paint> palette = palette_;
        for (std::size_t c = 0; c < centres.size(); ++c) {
            palette[c].rgb = SrgbOfLab(centres[c]);
        }
        Repaint(std::move(palette));
        PaintAndJoin();
        FitNumbers();
    }

    // Each joins its cheapest neighbour (the least colour error); the merged regions keep the
    // larger circle of their parts, still inside them, or where that is too small for the
    // number, are measured again: the parts together may hold a larger one. Each is measured
    // in its box alone, the regions side by side on the pool.
    void Merge(std::vector<int32_t> tooSmall) {
        MergeSmall(graph_, std::move(tooSmall), 1, Count());
        Settle();
        PaintAndJoin();
        std::vector<int32_t> now(rootOf_.size());
        for (std::size_t g = 0; g < rootOf_.size(); ++g) {
            now[g] = graph_.Find(rootOf_[g]);
        }
        std::vector<int32_t> unfit;
        std::copy_if(roots_.begin(), roots_.end(), std::back_inserter(unfit), [&](int32_t r) { return !Fits(r); });
        RunTasks(pool_, static_cast<int>(unfit.size()), [&](int task) {
            const int32_t r = unfit[static_cast<std::size_t>(task)];
            const Box& box = box_[static_cast<std::size_t>(r)];
            const int32_t width = box.right - box.left, height = box.bottom - box.top;
            // Whether each pixel of the box is the region's, looked up once: the distance
            // transform reads each pixel five times.
            std::vector<int8_t> inside(static_cast<std::size_t>(width) * height);
            for (int32_t y = 0; y < height; ++y) {
                const int32_t* row = labels_.data() + static_cast<std::size_t>(box.top + y) * width_ + box.left;
                int8_t* to = inside.data() + static_cast<std::size_t>(y) * width;
                for (int32_t x = 0; x < width; ++x) {
                    to[x] = now[static_cast<std::size_t>(row[x])] == r ? int8_t{0} : int8_t{-1};
                }
            }
            place_[static_cast<std::size_t>(r)] = PlaceOf(FarthestPixels(
                0, 0, width, height, 1,
                [&](int32_t x, int32_t y) { return int32_t{inside[static_cast<std::size_t>(y) * width + x]}; },
                nullptr)[0]);
            place_[static_cast<std::size_t>(r)].x += box.left;
            place_[static_cast<std::size_t>(r)].y += box.top;
        });
    }

    int32_t Count() const { return static_cast<int32_t>(roots_.size()); }

    // The sheet: the labels renumbered by root, each region's paint and place, the shares.
    void Finish(PaintByNumber& sheet) {
        RenumberMerged(labels_, graph_, width_, rootOf_, pool_);
        sheet.palette = palette_;
        sheet.paintOf.clear();
        sheet.places.clear();
        sheet.share.assign(sheet.palette.size(), 0);
        for (const int32_t r : rootOf_) {
            sheet.paintOf.push_back(paintOf_[static_cast<std::size_t>(r)]);
            sheet.places.push_back(place_[static_cast<std::size_t>(r)]);
            sheet.share[static_cast<std::size_t>(sheet.paintOf.back())] +=
                static_cast<double>(graph_.Size(r)) / static_cast<double>(labels_.size());
        }
    }

  private:
    // Each group's bounding box, from the runs of each strip of rows on the pool.
    std::vector<Box> Boxes() const {
        const RowStrips strips(0, height_, pool_);
        std::vector<std::vector<Box>> stripBoxes(static_cast<std::size_t>(strips.Count()), std::vector<Box>(rootOf_.size()));
        RunTasks(pool_, strips.Count(), [&](int strip) {
            std::vector<Box>& boxes = stripBoxes[static_cast<std::size_t>(strip)];
            for (int32_t y = strips.First(strip); y < strips.End(strip); ++y) {
                const int32_t* row = labels_.data() + static_cast<std::size_t>(y) * width_;
                for (int32_t x = 0; x < width_;) {
                    const int32_t start = x;
                    while (x < width_ && row[x] == row[start]) {
                        ++x;
                    }
                    boxes[static_cast<std::size_t>(row[start])].Add({start, y, x, y + 1});
                }
            }
        });
        std::vector<Box> boxes(rootOf_.size());
        for (const std::vector<Box>& part : stripBoxes) {
            for (std::size_t g = 0; g < boxes.size(); ++g) {
                boxes[g].Add(part[g]);
            }
        }
        return boxes;
    }

    // The roots whose number does not fit their circle.
    std::vector<int32_t> TooSmall() const {
        std::vector<int32_t> small;
        for (const int32_t r : roots_) {
            if (!Fits(r)) {
                small.push_back(r);
            }
        }
        return small;
    }

    bool Fits(int32_t root) const {
        return Holds(root, DigitsOf(static_cast<std::size_t>(paintOf_[static_cast<std::size_t>(root)]) + 1));
    }
    bool Holds(int32_t root, int digits) const {
        const double radiusMm = place_[static_cast<std::size_t>(root)].radius * options_.mmPerPixel;
        return NumberHeightMm(radiusMm, digits, options_.clearanceMm) >= options_.smallestNumberMm;
    }

    void Repaint(std::vector<Paint> palette) {
        palette_ = std::move(palette);
        paints_ = LabsOf(palette_);
    }

    // After merges: each root takes on the box and the larger circle of the regions it took in.
    void Settle() {
        std::vector<int32_t> roots;
        for (const int32_t r : roots_) {
            const int32_t root = graph_.Find(r);
            if (root == r) {
                roots.push_back(r);
                continue;
            }
            box_[static_cast<std::size_t>(root)].Add(box_[static_cast<std::size_t>(r)]);
            if (place_[static_cast<std::size_t>(r)].radius > place_[static_cast<std::size_t>(root)].radius) {
                place_[static_cast<std::size_t>(root)] = place_[static_cast<std::size_t>(r)];
            }
        }
        roots_ = std::move(roots);
    }

    std::span<int32_t> labels_;
    int32_t width_, height_;
    RegionGraph graph_;
    std::vector<Paint> palette_;
    std::vector<Lab> paints_; // the palette's colours
    const PaintByNumberOptions& options_;
    ThreadPool* pool_;
    std::vector<int32_t> paintOf_;     // by root
    std::vector<NumberPlace> place_;   // by root
    std::vector<Box> box_;             // by root
    std::vector<int32_t> rootOf_;      // by label
    std::vector<int32_t> roots_;       // in order of their nodes
};


} // namespace

int32_t CompactGroups(std::span<const RichPixel> pixels, int32_t width, std::vector<int32_t>& labels,
                      ThreadPool* pool) {
    labels.resize(pixels.size());
    if (width <= 0 || pixels.empty()) {
        return 0;
    }
    // The groups copied in strips on the pool, with the least and the most of them.
    const RowStrips strips(0, static_cast<int32_t>(pixels.size() / static_cast<std::size_t>(width)), pool);
    std::vector<std::pair<int32_t, int32_t>> range(static_cast<std::size_t>(strips.Count()));
    RunTasks(pool, strips.Count(), [&](int strip) {
        int32_t least = std::numeric_limits<int32_t>::max(), most = std::numeric_limits<int32_t>::min();
        const std::size_t end = static_cast<std::size_t>(strips.End(strip)) * width;
        for (std::size_t p = static_cast<std::size_t>(strips.First(strip)) * width; p < end; ++p) {
            labels[p] = pixels[p].group;
            least = std::min(least, labels[p]), most = std::max(most, labels[p]);
        }
        range[static_cast<std::size_t>(strip)] = {least, most};
    });
    int32_t least = std::numeric_limits<int32_t>::max(), most = std::numeric_limits<int32_t>::min();
    for (const auto& [low, high] : range) {
        least = std::min(least, low), most = std::max(most, high);
    }
    if (least >= 0 && static_cast<std::size_t>(most) < pixels.size()) {
        // Grown and simplified groups are numbered by first pixel already: nothing is written.
        const std::vector<int32_t> number = RenumberByFirstPixel(labels, most + 1, width, pool);
        const auto numbered = std::count_if(number.begin(), number.end(), [](int32_t n) { return n >= 0; });
        return static_cast<int32_t>(numbered);
    }
    std::unordered_map<int32_t, int32_t> number;
    int32_t previous = 0, previousNumber = -1; // runs of one group are the usual case
    for (int32_t& label : labels) {
        if (label != previous || previousNumber < 0) {
            previous = label;
            previousNumber = number.try_emplace(label, static_cast<int32_t>(number.size())).first->second;
        }
        label = previousNumber;
    }
    return static_cast<int32_t>(number.size());
}

PaletteReading ParseGimpPalette(std::string_view text) {
    PaletteReading reading;
    int lineNumber = 0;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (lineNumber == 1) {
            if (line != "GIMP Palette") {
                return {{}, "line 1: not a GIMP palette (the first line must be \"GIMP Palette\")"};
            }
            continue;
        }
        if (line.empty() || line.front() == '#' || line.starts_with("Name:") || line.starts_with("Columns:")) {
            continue;
        }
        std::optional<Paint> paint = PaintOfLine(line);
        if (!paint) {
            return {{}, "line " + std::to_string(lineNumber) +
                            ": expected red, green and blue from 0 to 255, then a name"};
        }
        if (paint->name.empty()) {
            paint->name = "Paint " + std::to_string(reading.paints.size() + 1);
        }
        reading.paints.push_back(std::move(*paint));
        if (reading.paints.size() > kMostPaints) {
            return {{}, "line " + std::to_string(lineNumber) + ": more than " + std::to_string(kMostPaints) + " paints"};
        }
    }
    if (reading.paints.empty()) {
        reading.error = "no paints in the palette";
    }
    return reading;
}

PaletteFile ReadPaletteFile(const std::string& path) {
    PaletteFile file;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    file.read = in && (text << in.rdbuf());
    if (file.read) {
        file.text = text.str();
        file.palette = ParseGimpPalette(file.text);
    }
    return file;
}

namespace {

// The paints by k-medians over the regions' colours, each weighted by its pixels (see KMeansPalette).
std::vector<Paint> PaletteByKMeans(const RegionStats& stats, int32_t colours) {
    std::vector<std::size_t> present;
    for (std::size_t r = 0; r < stats.count.size(); ++r) {
        if (stats.count[r] > 0) {
            present.push_back(r);
        }
    }
    if (present.empty()) {
        return {};
    }
    // Seeds: the heaviest region, then each time the one farthest from the seeds, by weight.
    std::vector<Lab> centres{stats.lab[*std::max_element(present.begin(), present.end(), [&](std::size_t a, std::size_t b) {
        return stats.count[a] < stats.count[b];
    })]};
    std::vector<double> nearest(stats.count.size(), std::numeric_limits<double>::max());
    while (centres.size() < static_cast<std::size_t>(std::max(colours, 1))) {
        double best = 0;
        std::size_t choice = 0;
        for (const std::size_t r : present) {
            nearest[r] = std::min(nearest[r], SquaredDistance(stats.lab[r], centres.back()));
            const double weighted = nearest[r] * static_cast<double>(stats.count[r]);
            if (weighted > best) {
                best = weighted;
                choice = r;
            }
        }
        if (best == 0) {
            break; // fewer distinct colours than paints asked
        }
        centres.push_back(stats.lab[choice]);
    }
    std::vector<std::size_t> cluster(stats.count.size(), 0);
    for (int round = 0; round < kLloydRounds; ++round) {
        bool moved = round == 0;
        for (const std::size_t r : present) {
            const std::size_t c = Nearest(stats.lab[r], centres);
            moved = moved || c != cluster[r];
            cluster[r] = c;
        }
        if (!moved) {
            break;
        }
        MedianSums sums(centres.size());
        for (const std::size_t r : present) {
            sums.Add(cluster[r], stats.lab[r], static_cast<double>(stats.count[r]), centres[cluster[r]]);
        }
        sums.MoveCentres(centres);
    }
    // Lightest first: a deterministic order for the sheet to number them from.
    std::sort(centres.begin(), centres.end(), [](const Lab& a, const Lab& b) { return a.L > b.L; });
    std::vector<Paint> paints;
    for (const Lab& centre : centres) {
        paints.push_back({ChosenPaintName(paints.size() + 1), SrgbOfLab(centre)});
    }
    return paints;
}

// The paints chosen again over the regions' bands: each region's pixels split by their nearest
// paint of `first`, k-means over the bands' mean colours (each weighted by its pixels). The bands
// of a gradient need colours that the regions' means alone average away. Every second pixel of
// every second row is enough to weigh them; every fourth of every fourth where the blur is as
// wide as PaintField samples it.
std::vector<Paint> PaletteOfBands(std::span<const RichPixel> pixels, std::span<const int32_t> labels, int32_t width,
                                  int32_t height, int32_t regions,
                                  const std::vector<Paint>& first, int32_t colours, int32_t reach, ThreadPool* pool) {
    const int32_t step = reach >= kSampledReach ? 4 : 2;
    const std::vector<uint8_t> nearest =
        NearestPaints(pixels, width, height, LabsOf(first), std::max(reach / step, 1), pool, step);
    std::vector<int32_t> band(static_cast<std::size_t>(regions) * first.size(), -1); // by region and paint
    ColourSums sums;
    std::size_t sample = 0;
    for (int32_t y = 0; y < height; y += step) {
        for (int32_t x = 0; x < width; x += step, ++sample) {
            const std::size_t p = static_cast<std::size_t>(y) * width + x;
            int32_t& b = band[static_cast<std::size_t>(labels[p]) * first.size() + nearest[sample]];
            if (b < 0) {
                b = static_cast<int32_t>(sums.count.size());
            }
            sums.Add(b, pixels[p]);
        }
    }
    return PaletteByKMeans(sums.Means(), colours);
}

} // namespace

std::vector<Paint> KMeansPalette(std::span<const RichPixel> pixels, std::span<const int32_t> labels, int32_t regions,
                                 int32_t colours, ThreadPool* pool) {
    return PaletteByKMeans(StatsOf(pixels, labels, regions, pool), colours);
}

double NumberHeightMm(double radiusMm, int digits, double clearanceMm) {
    const double halfDiagonal = std::hypot(0.3 * digits, 0.36); // per mm of height
    return std::max(radiusMm - clearanceMm, 0.0) / halfDiagonal;
}

PaintByNumber MakePaintByNumber(std::span<const RichPixel> pixels, std::span<int32_t> labels, int32_t width,
                                int32_t height, int32_t regions, const PaintByNumberOptions& options,
                                ThreadPool* pool) {
    PaintByNumber sheet;
    const int32_t colours = std::clamp(options.colours, 2, 64);
    const int32_t reach = BlurReach(options.mmPerPixel);
    sheet.palette = options.palette.empty() ? KMeansPalette(pixels, labels, regions, colours, pool) : options.palette;
    if (sheet.palette.empty() || pixels.empty()) {
        return sheet;
    }
    if (options.palette.empty()) {
        sheet.palette = PaletteOfBands(pixels, labels, width, height, regions, sheet.palette, colours, reach, pool);
    }
    SheetRegions sheetRegions(
        labels, width, height,
        SplitByPaint(pixels, labels, width, height, PaintField(pixels, width, height, LabsOf(sheet.palette), reach, pool),
                     SmallestNumberArea(options), pool),
        sheet.palette, options, pool);
    sheetRegions.PaintAndJoin();
    sheetRegions.MeasureAll();
    if (options.palette.empty()) {
        sheetRegions.NumberPaintsByNarrowRegions();
    }
    sheetRegions.FitNumbers();
    if (options.palette.empty()) {
        sheetRegions.RefitPaints(pixels);
    }
    sheetRegions.Finish(sheet);
    return sheet;
}

} // namespace dravolin
