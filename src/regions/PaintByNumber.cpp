#include "regions/PaintByNumber.h"

#include "regions/Cielab.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <numeric>
#include <sstream>
#include <unordered_map>

namespace dravolin {
namespace {

constexpr int kMostPaints = 256;
constexpr int kLloydRounds = 100;
constexpr int kNumberRounds = 12;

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

RegionStats StatsOf(std::span<const RichPixel> pixels, int32_t regions) {
    std::vector<std::array<double, 3>> sums(static_cast<std::size_t>(regions), {0, 0, 0});
    RegionStats stats{std::vector<int64_t>(static_cast<std::size_t>(regions), 0), {}};
    for (const RichPixel& pixel : pixels) {
        auto& sum = sums[static_cast<std::size_t>(pixel.group)];
        sum[0] += kLinearLight[pixel.red];
        sum[1] += kLinearLight[pixel.green];
        sum[2] += kLinearLight[pixel.blue];
        ++stats.count[static_cast<std::size_t>(pixel.group)];
    }
    stats.lab.reserve(sums.size());
    for (std::size_t r = 0; r < sums.size(); ++r) {
        const double n = static_cast<double>(std::max<int64_t>(stats.count[r], 1));
        stats.lab.push_back(LabOfLinear(sums[r][0] / n, sums[r][1] / n, sums[r][2] / n));
    }
    return stats;
}

Lab LabOfPaint(const Paint& paint) {
    return LabOfLinear(kLinearLight[paint.rgb[0]], kLinearLight[paint.rgb[1]], kLinearLight[paint.rgb[2]]);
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

// Joins groups as `parent` (a union–find over them) says and renumbers them by their first
// pixel; gives each old group's new number.
std::vector<int32_t> Relabel(std::span<RichPixel> pixels, std::vector<int32_t>& parent) {
    const auto find = [&](int32_t r) {
        while (parent[static_cast<std::size_t>(r)] != r) {
            r = parent[static_cast<std::size_t>(r)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(r)])];
        }
        return r;
    };
    std::vector<int32_t> byRoot(parent.size(), -1);
    int32_t count = 0;
    for (RichPixel& pixel : pixels) {
        int32_t& n = byRoot[static_cast<std::size_t>(find(pixel.group))];
        if (n < 0) {
            n = count++;
        }
        pixel.group = n;
    }
    std::vector<int32_t> number(parent.size());
    for (std::size_t r = 0; r < parent.size(); ++r) {
        number[r] = byRoot[static_cast<std::size_t>(find(static_cast<int32_t>(r)))];
    }
    return number;
}

// Joins each pair of groups for which join(a, b) holds; gives each old group's new number.
template <class Join>
std::vector<int32_t> JoinPairs(std::span<RichPixel> pixels, int32_t width, int32_t height, int32_t regions, Join join);

// Calls visit(a, b) for each pair of side-by-side pixels of two different groups.
template <class Visit>
void ForEachNeighbourPair(std::span<const RichPixel> pixels, int32_t width, int32_t height, Visit visit) {
    for (int32_t y = 0; y < height; ++y) {
        const RichPixel* row = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            if (x + 1 < width && row[x].group != row[x + 1].group) {
                visit(row[x].group, row[x + 1].group);
            }
            if (y + 1 < height && row[x].group != row[x + width].group) {
                visit(row[x].group, row[x + width].group);
            }
        }
    }
}

template <class Join>
std::vector<int32_t> JoinPairs(std::span<RichPixel> pixels, int32_t width, int32_t height, int32_t regions, Join join) {
    std::vector<int32_t> parent(static_cast<std::size_t>(regions));
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](int32_t r) {
        while (parent[static_cast<std::size_t>(r)] != r) {
            r = parent[static_cast<std::size_t>(r)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(r)])];
        }
        return r;
    };
    ForEachNeighbourPair(pixels, width, height, [&](int32_t a, int32_t b) {
        if (join(a, b)) {
            const int32_t ra = find(a), rb = find(b);
            parent[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
        }
    });
    return Relabel(pixels, parent);
}

// Each group becomes as many groups as it has 4-connected parts (a part touching the rest only
// at a corner is a place of its own to paint): runs of a group along each row, joined to the
// runs of the same group they touch in the row above. Gives the count, numbered by first pixel.
int32_t SplitIntoConnectedParts(std::span<RichPixel> pixels, int32_t width, int32_t height) {
    struct Run {
        int32_t start, end, part; // [start, end) of its row
    };
    std::vector<int32_t> parent;
    const auto find = [&](int32_t r) {
        while (parent[static_cast<std::size_t>(r)] != r) {
            r = parent[static_cast<std::size_t>(r)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(r)])];
        }
        return r;
    };
    std::vector<Run> above, here;
    std::vector<int32_t> partOfRun; // the parts, run by run in scan order
    for (int32_t y = 0; y < height; ++y) {
        const RichPixel* row = pixels.data() + static_cast<std::size_t>(y) * width;
        here.clear();
        for (int32_t x = 0; x < width;) {
            int32_t end = x + 1;
            while (end < width && row[end].group == row[x].group) {
                ++end;
            }
            here.push_back({x, end, static_cast<int32_t>(parent.size())});
            parent.push_back(static_cast<int32_t>(parent.size()));
            x = end;
        }
        std::size_t j = 0;
        for (const Run& run : here) {
            while (j < above.size() && above[j].end <= run.start) {
                ++j;
            }
            for (std::size_t k = j; k < above.size() && above[k].start < run.end; ++k) {
                if (row[run.start].group == row[above[k].start - width].group) {
                    const int32_t a = find(run.part), b = find(above[k].part);
                    parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
                }
            }
        }
        for (const Run& run : here) {
            partOfRun.push_back(run.part);
        }
        std::swap(above, here);
    }
    std::vector<int32_t> number(parent.size(), -1);
    int32_t count = 0;
    std::size_t run = 0;
    for (int32_t y = 0; y < height; ++y) {
        RichPixel* row = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int32_t x = 0; x < width; ++run) {
            int32_t end = x + 1;
            while (end < width && row[end].group == row[x].group) {
                ++end;
            }
            int32_t& n = number[static_cast<std::size_t>(find(partOfRun[run]))];
            if (n < 0) {
                n = count++;
            }
            for (; x < end; ++x) {
                row[x].group = n;
            }
        }
    }
    return count;
}

int32_t CountOf(const std::vector<int32_t>& number) {
    return number.empty() ? 0 : *std::max_element(number.begin(), number.end()) + 1;
}

// The squared distance of f's lower envelope of parabolas (Felzenszwalb and Huttenlocher), in
// place along one line of n values spaced `stride` apart.
void DistanceAlongLine(float* f, std::size_t n, std::size_t stride, std::vector<float>& d, std::vector<int>& v,
                       std::vector<float>& z) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    d.resize(n);
    v.resize(n);
    z.resize(n + 1);
    int k = 0;
    v[0] = 0;
    z[0] = -kInfinity;
    z[1] = kInfinity;
    const auto at = [&](std::size_t i) { return f[i * stride]; };
    for (int q = 1; q < static_cast<int>(n); ++q) {
        if (at(static_cast<std::size_t>(q)) == kInfinity) {
            continue;
        }
        if (at(static_cast<std::size_t>(v[0])) == kInfinity) {
            v[0] = q;
            continue;
        }
        float s = 0;
        for (;;) {
            const int p = v[static_cast<std::size_t>(k)];
            s = ((at(static_cast<std::size_t>(q)) + float(q) * float(q)) - (at(static_cast<std::size_t>(p)) + float(p) * float(p))) /
                (2.0f * float(q - p));
            if (s > z[static_cast<std::size_t>(k)] || k == 0) {
                break;
            }
            --k;
        }
        if (s <= z[static_cast<std::size_t>(k)]) {
            v[0] = q; // k == 0 and q's parabola lies under p's everywhere it matters
            continue;
        }
        ++k;
        v[static_cast<std::size_t>(k)] = q;
        z[static_cast<std::size_t>(k)] = s;
        z[static_cast<std::size_t>(k) + 1] = kInfinity;
    }
    if (at(static_cast<std::size_t>(v[0])) == kInfinity) {
        return; // nothing on this line
    }
    k = 0;
    for (int q = 0; q < static_cast<int>(n); ++q) {
        while (z[static_cast<std::size_t>(k) + 1] < float(q)) {
            ++k;
        }
        const int p = v[static_cast<std::size_t>(k)];
        d[static_cast<std::size_t>(q)] = float(q - p) * float(q - p) + at(static_cast<std::size_t>(p));
    }
    for (std::size_t q = 0; q < n; ++q) {
        f[q * stride] = d[q];
    }
}

// Each region's number place: the pixel farthest from the region's edge pixels (those with a
// side neighbour in another region or beyond the picture), by the exact Euclidean distance
// transform. The circle reaches to the edge pixels' far side: half a pixel more.
std::vector<NumberPlace> NumberPlaces(std::span<const RichPixel> pixels, int32_t width, int32_t height,
                                      int32_t regions) {
    std::vector<float> distance(pixels.size(), std::numeric_limits<float>::infinity());
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * width + x;
            const int32_t g = pixels[p].group;
            const bool edge = x == 0 || y == 0 || x + 1 == width || y + 1 == height || pixels[p - 1].group != g ||
                              pixels[p + 1].group != g || pixels[p - width].group != g || pixels[p + width].group != g;
            if (edge) {
                distance[p] = 0;
            }
        }
    }
    std::vector<float> d, z;
    std::vector<int> v;
    // Columns a block at a time, copied out row by row: each row of the block is one cache line.
    constexpr int32_t kBlock = 16;
    std::vector<float> columns(static_cast<std::size_t>(kBlock) * height);
    for (int32_t left = 0; left < width; left += kBlock) {
        const int32_t block = std::min(kBlock, width - left);
        for (int32_t y = 0; y < height; ++y) {
            const float* row = distance.data() + static_cast<std::size_t>(y) * width + left;
            for (int32_t c = 0; c < block; ++c) {
                columns[static_cast<std::size_t>(c) * height + y] = row[c];
            }
        }
        for (int32_t c = 0; c < block; ++c) {
            DistanceAlongLine(columns.data() + static_cast<std::size_t>(c) * height, static_cast<std::size_t>(height), 1, d, v, z);
        }
        for (int32_t y = 0; y < height; ++y) {
            float* row = distance.data() + static_cast<std::size_t>(y) * width + left;
            for (int32_t c = 0; c < block; ++c) {
                row[c] = columns[static_cast<std::size_t>(c) * height + y];
            }
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        DistanceAlongLine(distance.data() + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width), 1, d, v, z);
    }
    std::vector<NumberPlace> places(static_cast<std::size_t>(regions));
    std::vector<float> farthest(static_cast<std::size_t>(regions), -1);
    for (std::size_t p = 0; p < pixels.size(); ++p) {
        const auto r = static_cast<std::size_t>(pixels[p].group);
        if (distance[p] > farthest[r]) {
            farthest[r] = distance[p];
            places[r] = {static_cast<double>(p % width) + 0.5, static_cast<double>(p / width) + 0.5,
                         std::sqrt(static_cast<double>(distance[p])) + 0.5};
        }
    }
    return places;
}

int DigitsOf(std::size_t number) { return number >= 10 ? 1 + DigitsOf(number / 10) : 1; }

} // namespace

int32_t CompactGroups(std::span<RichPixel> pixels) {
    std::unordered_map<int32_t, int32_t> number;
    int32_t previous = 0, previousNumber = -1; // runs of one group are the usual case
    for (RichPixel& pixel : pixels) {
        if (pixel.group != previous || previousNumber < 0) {
            previous = pixel.group;
            previousNumber = number.try_emplace(pixel.group, static_cast<int32_t>(number.size())).first->second;
        }
        pixel.group = previousNumber;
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

std::vector<Paint> KMeansPalette(std::span<const RichPixel> pixels, int32_t regions, int32_t colours) {
    const RegionStats stats = StatsOf(pixels, regions);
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
        std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
        for (const std::size_t r : present) {
            const double w = static_cast<double>(stats.count[r]);
            auto& sum = sums[cluster[r]];
            sum[0] += w * stats.lab[r].L, sum[1] += w * stats.lab[r].a, sum[2] += w * stats.lab[r].b, sum[3] += w;
        }
        for (std::size_t c = 0; c < centres.size(); ++c) {
            if (sums[c][3] > 0) {
                centres[c] = {sums[c][0] / sums[c][3], sums[c][1] / sums[c][3], sums[c][2] / sums[c][3]};
            }
        }
    }
    // Lightest first: the legend reads from pale to dark.
    std::sort(centres.begin(), centres.end(), [](const Lab& a, const Lab& b) { return a.L > b.L; });
    std::vector<Paint> paints;
    for (const Lab& centre : centres) {
        paints.push_back({"Colour " + std::to_string(paints.size() + 1), SrgbOfLab(centre)});
    }
    return paints;
}

double NumberHeightMm(double radiusMm, int digits, double clearanceMm) {
    const double halfDiagonal = std::hypot(0.3 * digits, 0.36); // per mm of height
    return std::max(radiusMm - clearanceMm, 0.0) / halfDiagonal;
}

PaintByNumber MakePaintByNumber(std::span<RichPixel> pixels, int32_t width, int32_t height, int32_t regions,
                                const PaintByNumberOptions& options) {
    PaintByNumber sheet;
    sheet.palette = options.palette.empty() ? KMeansPalette(pixels, regions, std::clamp(options.colours, 2, 64))
                                            : options.palette;
    if (sheet.palette.empty() || pixels.empty()) {
        return sheet;
    }
    std::vector<Lab> paints;
    for (const Paint& paint : sheet.palette) {
        paints.push_back(LabOfPaint(paint));
    }
    regions = SplitIntoConnectedParts(pixels, width, height);
    for (int round = 0;; ++round) {
        // Each region takes its nearest paint; neighbours with the same paint become one region.
        const RegionStats stats = StatsOf(pixels, regions);
        std::vector<int32_t> paintOf(static_cast<std::size_t>(regions));
        for (int32_t r = 0; r < regions; ++r) {
            paintOf[static_cast<std::size_t>(r)] = static_cast<int32_t>(Nearest(stats.lab[static_cast<std::size_t>(r)], paints));
        }
        const std::vector<int32_t> joined = JoinPairs(pixels, width, height, regions, [&](int32_t a, int32_t b) {
            return paintOf[static_cast<std::size_t>(a)] == paintOf[static_cast<std::size_t>(b)];
        });
        regions = CountOf(joined);
        sheet.paintOf.assign(static_cast<std::size_t>(regions), 0);
        for (std::size_t r = 0; r < joined.size(); ++r) {
            sheet.paintOf[static_cast<std::size_t>(joined[r])] = paintOf[r];
        }
        sheet.places = NumberPlaces(pixels, width, height, regions);
        std::vector<bool> tooSmall(static_cast<std::size_t>(regions), false);
        bool any = false;
        for (int32_t r = 0; r < regions; ++r) {
            const int digits = DigitsOf(static_cast<std::size_t>(sheet.paintOf[static_cast<std::size_t>(r)]) + 1);
            const double radiusMm = sheet.places[static_cast<std::size_t>(r)].radius * options.mmPerPixel;
            tooSmall[static_cast<std::size_t>(r)] =
                NumberHeightMm(radiusMm, digits, options.clearanceMm) < options.smallestNumberMm;
            any = any || tooSmall[static_cast<std::size_t>(r)];
        }
        if (!any || regions < 2 || round + 1 == kNumberRounds) {
            break;
        }
        // A region too small for its number joins its most alike neighbour.
        const RegionStats now = StatsOf(pixels, regions);
        std::vector<int32_t> into(static_cast<std::size_t>(regions), -1);
        std::vector<double> closest(static_cast<std::size_t>(regions), std::numeric_limits<double>::max());
        const auto consider = [&](int32_t small, int32_t other) {
            const double d = SquaredDistance(now.lab[static_cast<std::size_t>(small)], now.lab[static_cast<std::size_t>(other)]);
            if (tooSmall[static_cast<std::size_t>(small)] && d < closest[static_cast<std::size_t>(small)]) {
                closest[static_cast<std::size_t>(small)] = d;
                into[static_cast<std::size_t>(small)] = other;
            }
        };
        ForEachNeighbourPair(pixels, width, height, [&](int32_t a, int32_t b) {
            consider(a, b);
            consider(b, a);
        });
        regions = CountOf(JoinPairs(pixels, width, height, regions, [&](int32_t a, int32_t b) {
            return into[static_cast<std::size_t>(a)] == b || into[static_cast<std::size_t>(b)] == a;
        }));
    }
    const RegionStats final = StatsOf(pixels, regions);
    sheet.share.assign(sheet.palette.size(), 0);
    for (int32_t r = 0; r < regions; ++r) {
        sheet.share[static_cast<std::size_t>(sheet.paintOf[static_cast<std::size_t>(r)])] +=
            static_cast<double>(final.count[static_cast<std::size_t>(r)]) / static_cast<double>(pixels.size());
    }
    return sheet;
}

} // namespace dravolin
