#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace dravolin {

// What the Paint by Number dialog sets: the number of paints (0: no sheet), and the text of the
// GIMP palette file the paints come from (empty: chosen from the picture).
struct PaintChoice {
    int colours = 0;
    std::string palette{};

    friend bool operator==(const PaintChoice&, const PaintChoice&) = default;
};

// Shows a choice in the Colours view and gives how many regions the sheet has.
using PreviewPaints = std::function<int(const PaintChoice&)>;

// Edit > Paint by Number…: off, or a sheet of 2 to 64 paints chosen from the picture, or the
// paints of a palette file; starts at `current`, shows each choice as it changes, and gives the
// one chosen with OK, or none for Cancel.
std::optional<PaintChoice> RunPaintByNumberDialog(QWidget* parent, const PaintChoice& current,
                                                  const PreviewPaints& preview);

} // namespace dravolin
