#pragma once

#include <functional>
#include <optional>

class QWidget;

namespace dravolin {

// Edit > Simplify Regions…: off, a smallest region on paper (hundredths of mm²), or a number of
// regions. Both 0: off.
struct SimplifyChoice {
    int regionCount = 0;
    int smallestRegionHundredthsMm2 = 0;

    friend bool operator==(const SimplifyChoice&, const SimplifyChoice&) = default;
};

// Shows a choice on the drawing and gives how many regions it made.
using PreviewSimplify = std::function<int(const SimplifyChoice&)>;

// The dialog, starting at `current`: each choice is shown as it changes, with the regions it
// makes; gives the choice made with OK, or none for Cancel.
std::optional<SimplifyChoice> RunSimplifyDialog(QWidget* parent, const SimplifyChoice& current,
                                                const PreviewSimplify& preview);

} // namespace dravolin
