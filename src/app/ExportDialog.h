#pragma once

#include "io/OutLineExport.h"

#include <QString>

#include <optional>

class QWidget;

namespace dravolin {

// The Export OutLine dialog: the format; for SVG and PDF the line style and the line weight (as
// traced, or thickened to 0.25–2 mm); for PDF, the sheet it is laid out on. Gives the choice made
// with OK, or none for Cancel.
std::optional<ExportChoice> RunExportDialog(QWidget* parent, const ExportChoice& current,
                                            const QString& paper);

} // namespace dravolin
