#pragma once

#include <functional>
#include <optional>

class QWidget;

namespace dravolin {

// Shows a number of paints (0: no sheet) in the Colours view and gives how many regions the
// sheet has.
using PreviewPaints = std::function<int(int)>;

// Edit > Paint by Number…: off, or a sheet of 2 to 64 paints, starting at `current`; each value
// is shown as it changes; gives the value chosen with OK, or none for Cancel.
std::optional<int> RunPaintByNumberDialog(QWidget* parent, int current, const PreviewPaints& preview);

} // namespace dravolin
