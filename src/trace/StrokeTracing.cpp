#include "trace/StrokeTracing.h"

#include "trace/PolylineSmoothing.h"
#include "trace/Thinning.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>

namespace dravolin {
namespace {

// Directions north, then clockwise; odd ones are diagonal.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

constexpr int Opposite(int direction) { return (direction + 4) % 8; }

// Black neighbours of a pixel that are its links: those touching by a side, and those touching by
// a corner that no black pixel between them already bridges — so a staircase is one line, not a
// chain of little triangles. A bit for each direction.
uint8_t LinksOf(const std::vector<uint8_t>& lines, int32_t width, int32_t height, int32_t x, int32_t y) {
    const auto black = [&](int32_t px, int32_t py) {
        return px >= 0 && py >= 0 && px < width && py < height && lines[static_cast<std::size_t>(py) * width + px];
    };
    bool around[8];
    for (int d = 0; d < 8; ++d) {
        around[d] = black(x + kDx[d], y + kDy[d]);
    }
    uint8_t links = 0;
    for (int d = 0; d < 8; ++d) {
        const bool bridged = d % 2 == 1 && (around[d - 1] || around[(d + 1) % 8]);
        links |= static_cast<uint8_t>((around[d] && !bridged) << d);
    }
    return links;
}

// The middle lines as a graph of pixels, linked as LinksOf says.
class LineGraph {
  public:
    LineGraph(const std::vector<uint8_t>& lines, int32_t width, int32_t height)
        : lines_(lines), width_(width), height_(height),
          drawn_(static_cast<std::size_t>(width) * height) {}

    std::vector<Polyline> Trace() {
        std::vector<Polyline> polylines;
        // First every line that starts at an end or a junction, then the loops that are left.
        for (bool loops : {false, true}) {
            for (int32_t y = 0; y < height_; ++y) {
                for (int32_t x = 0; x < width_; ++x) {
                    if (!Black(x, y)) {
                        continue;
                    }
                    const uint8_t links = Links(x, y);
                    if ((std::popcount(links) == 2) != loops) {
                        continue;
                    }
                    if (links == 0) {
                        polylines.push_back({{Centre(x, y)}, false, {}});
                    }
                    for (uint8_t open = links & ~Drawn(x, y); open; open = links & ~Drawn(x, y)) {
                        polylines.push_back(Follow(x, y, std::countr_zero(open)));
                        polylines.back().closed = loops;
                    }
                }
            }
        }
        return polylines;
    }

  private:
    bool Black(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_ && lines_[Index(x, y)];
    }
    std::size_t Index(int32_t x, int32_t y) const {
        return static_cast<std::size_t>(y) * width_ + x;
    }
    static Point Centre(int32_t x, int32_t y) { return {x + 0.5, y + 0.5}; }
    uint8_t Drawn(int32_t x, int32_t y) const { return drawn_[Index(x, y)]; }

    uint8_t Links(int32_t x, int32_t y) const { return LinksOf(lines_, width_, height_, x, y); }

    // Walks from (x, y) along `direction` through pixels of two links until a line end, a
    // junction or a link already drawn; marks every link it takes at both of its pixels.
    Polyline Follow(int32_t x, int32_t y, int direction) {
        Polyline line;
        line.points.push_back(Centre(x, y));
        for (;;) {
            drawn_[Index(x, y)] |= static_cast<uint8_t>(1 << direction);
            x += kDx[direction];
            y += kDy[direction];
            drawn_[Index(x, y)] |= static_cast<uint8_t>(1 << Opposite(direction));
            line.points.push_back(Centre(x, y));
            const uint8_t links = Links(x, y);
            const uint8_t open = links & ~Drawn(x, y);
            if (std::popcount(links) != 2 || open == 0) {
                return line;
            }
            direction = std::countr_zero(open);
        }
    }

    const std::vector<uint8_t>& lines_;
    int32_t width_, height_;
    std::vector<uint8_t> drawn_; // per pixel, a bit for each direction whose link is drawn
};

constexpr double kShortestSpur = 3;         // pixels from a line end to its junction
constexpr int kSmallestHole = 4;            // white pixels: smaller holes a pen would draw as loops
constexpr double kStraightOn = 0.7;         // the cosine two lines through a junction need to be one

// Thinning can wipe out a small shape whole (a 2 × 2 block): each 8-connected shape of `black`
// with no pixel left in `lines` keeps the pixel nearest its middle, drawn as a dot. `black` is
// used up (its shapes are marked as they are looked at).
void KeepEveryShape(std::vector<uint8_t>& black, std::vector<uint8_t>& lines, int32_t width, int32_t height) {
    constexpr uint8_t kLookedAt = 2;
    std::vector<std::size_t> shape;
    for (std::size_t start = 0; start < black.size(); ++start) {
        if (black[start] != 1) {
            continue;
        }
        black[start] = kLookedAt;
        shape.assign(1, start);
        bool kept = false;
        double sumX = 0, sumY = 0;
        for (std::size_t next = 0; next < shape.size(); ++next) {
            const std::size_t p = shape[next];
            kept = kept || lines[p];
            const auto x = static_cast<int32_t>(p % width), y = static_cast<int32_t>(p / width);
            sumX += x;
            sumY += y;
            for (int d = 0; d < 8; ++d) {
                const int32_t nx = x + kDx[d], ny = y + kDy[d];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
                    continue;
                }
                const std::size_t q = static_cast<std::size_t>(ny) * width + nx;
                if (black[q] == 1) {
                    black[q] = kLookedAt;
                    shape.push_back(q);
                }
            }
        }
        if (!kept) {
            const double cx = sumX / shape.size(), cy = sumY / shape.size();
            const auto nearest = std::min_element(shape.begin(), shape.end(), [&](std::size_t a, std::size_t b) {
                const auto d = [&](std::size_t p) {
                    return std::hypot(static_cast<double>(p % width) - cx, static_cast<double>(p / width) - cy);
                };
                return d(a) < d(b);
            });
            lines[*nearest] = 1;
        }
    }
}

// A spur: a line from a free end to a junction that lies within kShortestSpur pixels of it (as the
// smoothed curve will run), the tick a one-pixel bump leaves after thinning. Its pixels go (the junction stays). Gives whether any
// went: a pruned spur can leave another line a free end, looked at in the next pass.
bool PruneSpurs(std::vector<uint8_t>& lines, int32_t width, int32_t height) {
    bool pruned = false;
    std::vector<std::size_t> walked;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (!lines[static_cast<std::size_t>(y) * width + x] ||
                std::popcount(LinksOf(lines, width, height, x, y)) != 1) {
                continue;
            }
            walked.assign(1, static_cast<std::size_t>(y) * width + x);
            int32_t px = x, py = y, from = -1;
            double length = 0;
            for (;;) {
                const uint8_t links = LinksOf(lines, width, height, px, py);
                const uint8_t onward = from < 0 ? links : static_cast<uint8_t>(links & ~(1 << Opposite(from)));
                if (std::popcount(links) > 2 || length >= 2 * kShortestSpur) {
                    break; // at a junction (not part of the spur) or long enough
                }
                if (onward == 0) {
                    walked.clear(); // a short line on its own: a speck, drawn
                    break;
                }
                from = std::countr_zero(onward);
                px += kDx[from];
                py += kDy[from];
                length += from % 2 ? std::sqrt(2.0) : 1.0;
                walked.push_back(static_cast<std::size_t>(py) * width + px);
            }
            if (!walked.empty() && std::hypot(px - x, py - y) < kShortestSpur &&
                std::popcount(LinksOf(lines, width, height, px, py)) > 2) {
                walked.pop_back(); // the junction
                for (const std::size_t p : walked) {
                    lines[p] = 0;
                }
                pruned = true;
            }
        }
    }
    return pruned;
}

// Thinning wears a thick line's free end down by about its half width: each end grows back along
// the line's own direction while the OutLine under it is black and no other line is near.
void ExtendLineEnds(const std::vector<uint8_t>& black, std::vector<uint8_t>& lines, int32_t width, int32_t height) {
    constexpr int kBack = 4; // pixels back along the line that give its direction
    const auto at = [&](const std::vector<uint8_t>& mask, int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < width && y < height && mask[static_cast<std::size_t>(y) * width + x] != 0;
    };
    std::vector<std::pair<int32_t, int32_t>> ends;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (at(lines, x, y) && std::popcount(LinksOf(lines, width, height, x, y)) == 1) {
                ends.push_back({x, y});
            }
        }
    }
    for (const auto& [ex, ey] : ends) {
        // Back along the line a few pixels.
        int32_t bx = ex, by = ey, from = -1;
        for (int step = 0; step < kBack; ++step) {
            const uint8_t links = LinksOf(lines, width, height, bx, by);
            const uint8_t onward = from < 0 ? links : static_cast<uint8_t>(links & ~(1 << Opposite(from)));
            if (std::popcount(links) > 2 || onward == 0) {
                break;
            }
            from = std::countr_zero(onward);
            bx += kDx[from];
            by += kDy[from];
        }
        const double dx = ex - bx, dy = ey - by, length = std::hypot(dx, dy);
        if (length < 2) {
            continue; // too short a line to have a direction
        }
        int32_t px = ex, py = ey;
        for (int t = 1;; ++t) {
            const auto qx = static_cast<int32_t>(std::lround(ex + t * dx / length));
            const auto qy = static_cast<int32_t>(std::lround(ey + t * dy / length));
            if ((qx == px && qy == py)) {
                continue;
            }
            if (!at(black, qx, qy) || at(lines, qx, qy)) {
                break;
            }
            bool crowded = false; // a line pixel next to it but the end: it would join, not end
            for (int d = 0; d < 8 && !crowded; ++d) {
                const int32_t nx = qx + kDx[d], ny = qy + kDy[d];
                crowded = at(lines, nx, ny) && (nx != px || ny != py);
            }
            if (crowded) {
                break;
            }
            lines[static_cast<std::size_t>(qy) * width + qx] = 1;
            px = qx;
            py = qy;
        }
    }
}

// The direction a line leaves its end point `atStart` (or its last point), over a few points.
Point Heading(const Polyline& line, bool atStart) {
    const std::size_t n = line.points.size();
    const std::size_t reach = std::min<std::size_t>(4, n - 1);
    const Point& end = atStart ? line.points.front() : line.points.back();
    const Point& inside = atStart ? line.points[reach] : line.points[n - 1 - reach];
    const double dx = inside.x - end.x, dy = inside.y - end.y;
    const double length = std::hypot(dx, dy);
    return length > 0 ? Point{dx / length, dy / length} : Point{};
}

// Where a line goes on through a junction, its two pieces become one path: at each junction the
// pair of open lines ending there that run most nearly straight on (cosine past kStraightOn) join,
// then the next pair. The junction stays a pinned point of the joined line.
std::vector<Polyline> JoinThroughJunctions(std::vector<Polyline> lines) {
    struct End {
        std::size_t line;
        bool atStart;
    };
    const auto key = [](const Point& p) { return std::pair<double, double>{p.x, p.y}; };
    std::map<std::pair<double, double>, std::vector<End>> junctions;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].closed && lines[i].points.size() >= 2) {
            junctions[key(lines[i].points.front())].push_back({i, true});
            junctions[key(lines[i].points.back())].push_back({i, false});
        }
    }
    // partner[2 * line + (atStart ? 0 : 1)] is the end it joins, as 2 * line + side, or -1.
    std::vector<int64_t> partner(2 * lines.size(), -1);
    const auto id = [](const End& e) { return static_cast<int64_t>(2 * e.line + (e.atStart ? 0 : 1)); };
    for (auto& [point, ends] : junctions) {
        if (ends.size() < 3) {
            continue; // a line end, or two lines that already meet as one
        }
        for (;;) {
            double best = kStraightOn;
            std::pair<std::size_t, std::size_t> pair{0, 0};
            for (std::size_t a = 0; a < ends.size(); ++a) {
                for (std::size_t b = a + 1; b < ends.size(); ++b) {
                    if (partner[id(ends[a])] >= 0 || partner[id(ends[b])] >= 0 || ends[a].line == ends[b].line) {
                        continue;
                    }
                    const Point ha = Heading(lines[ends[a].line], ends[a].atStart);
                    const Point hb = Heading(lines[ends[b].line], ends[b].atStart);
                    const double straight = -(ha.x * hb.x + ha.y * hb.y);
                    if (straight > best) {
                        best = straight;
                        pair = {a, b};
                    }
                }
            }
            if (best == kStraightOn) {
                break;
            }
            partner[id(ends[pair.first])] = id(ends[pair.second]);
            partner[id(ends[pair.second])] = id(ends[pair.first]);
        }
    }
    std::vector<Polyline> joined;
    std::vector<bool> used(lines.size(), false);
    const auto chain = [&](std::size_t first, bool enterAtStart) {
        Polyline path;
        std::size_t line = first;
        bool atStart = enterAtStart;
        for (;;) {
            used[line] = true;
            std::vector<Point> points = lines[line].points;
            if (!atStart) {
                std::reverse(points.begin(), points.end());
            }
            if (!path.points.empty()) {
                path.pinned.push_back(path.points.size() - 1);
                path.points.insert(path.points.end(), points.begin() + 1, points.end());
            } else {
                path.points = std::move(points);
            }
            const int64_t out = partner[2 * line + (atStart ? 1 : 0)];
            if (out < 0) {
                break;
            }
            line = static_cast<std::size_t>(out / 2);
            atStart = out % 2 == 0;
            if (used[line]) { // round to the first line: a loop through a junction
                path.closed = true;
                path.pinned.push_back(path.points.size() - 1);
                break;
            }
        }
        joined.push_back(std::move(path));
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].closed || lines[i].points.size() < 2) {
            joined.push_back(std::move(lines[i]));
            used[i] = true;
        } else if (!used[i] && (partner[2 * i] < 0 || partner[2 * i + 1] < 0)) {
            chain(i, partner[2 * i] < 0); // from its free end
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!used[i]) {
            chain(i, true); // lines joined all round
        }
    }
    return joined;
}

// The order a pen draws the lines in: from where it is, the nearest start of a line not drawn
// yet (an open line may be drawn from either end), looked up in a grid of cells.
void OrderForThePen(std::vector<Polyline>& lines, int32_t width, int32_t height) {
    constexpr int32_t kCell = 32;
    const int32_t columns = width / kCell + 1, rows = height / kCell + 1;
    std::vector<std::vector<std::pair<std::size_t, bool>>> cells(static_cast<std::size_t>(columns) * rows);
    const auto cellOf = [&](const Point& p) {
        const int32_t cx = std::clamp(static_cast<int32_t>(p.x) / kCell, 0, columns - 1);
        const int32_t cy = std::clamp(static_cast<int32_t>(p.y) / kCell, 0, rows - 1);
        return std::pair<int32_t, int32_t>{cx, cy};
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const bool atStart : {true, false}) {
            if (atStart || !lines[i].closed) {
                const auto [cx, cy] = cellOf(atStart ? lines[i].points.front() : lines[i].points.back());
                cells[static_cast<std::size_t>(cy) * columns + cx].push_back({i, atStart});
            }
        }
    }
    std::vector<bool> drawn(lines.size(), false);
    std::vector<Polyline> ordered;
    ordered.reserve(lines.size());
    Point pen{0, 0};
    for (std::size_t left = lines.size(); left > 0; --left) {
        const auto [px, py] = cellOf(pen);
        double best = std::numeric_limits<double>::max();
        std::pair<std::size_t, bool> choice{0, true};
        for (int32_t ring = 0; ring <= std::max(columns, rows); ++ring) {
            if (best <= (ring - 1) * static_cast<double>(kCell)) {
                break; // nothing nearer further out
            }
            for (int32_t cy = py - ring; cy <= py + ring; ++cy) {
                for (int32_t cx = px - ring; cx <= px + ring; ++cx) {
                    if (cx < 0 || cy < 0 || cx >= columns || cy >= rows ||
                        std::max(std::abs(cx - px), std::abs(cy - py)) != ring) {
                        continue;
                    }
                    auto& cell = cells[static_cast<std::size_t>(cy) * columns + cx];
                    std::erase_if(cell, [&](const auto& end) { return drawn[end.first]; });
                    for (const auto& [line, atStart] : cell) {
                        const Point& p = atStart ? lines[line].points.front() : lines[line].points.back();
                        const double distance = std::hypot(p.x - pen.x, p.y - pen.y);
                        if (distance < best) {
                            best = distance;
                            choice = {line, atStart};
                        }
                    }
                }
            }
        }
        Polyline& line = lines[choice.first];
        drawn[choice.first] = true;
        if (!choice.second) {
            std::reverse(line.points.begin(), line.points.end());
            for (std::size_t& i : line.pinned) {
                i = line.points.size() - 1 - i;
            }
        }
        pen = line.points.back();
        ordered.push_back(std::move(line));
    }
    lines = std::move(ordered);
}

} // namespace

VectorDrawing TraceSingleStrokes(const Bitmap& outLine) {
    const int32_t width = outLine.Width(), height = outLine.Height();
    VectorDrawing drawing{width, height, LineStyle::SingleStrokes, {}};
    std::vector<uint8_t> black = BlackMask(outLine);
    FillSmallHoles(black, width, height, kSmallestHole);
    std::vector<uint8_t> lines = black;
    ThinToMiddleLines(lines, width, height);
    KeepEveryShape(black, lines, width, height);
    for (int pass = 0; pass < 3 && PruneSpurs(lines, width, height); ++pass) {
    }
    ExtendLineEnds(black, lines, width, height);
    std::vector<Polyline> polylines = JoinThroughJunctions(LineGraph(lines, width, height).Trace());
    OrderForThePen(polylines, width, height);
    for (Polyline& line : polylines) {
        if (line.points.size() == 1) {
            drawing.groups.push_back({VectorPath{line.points.front(), {}, false}});
            continue;
        }
        drawing.groups.push_back({SmoothCurve(std::move(line))});
    }
    return drawing;
}

} // namespace dravolin
