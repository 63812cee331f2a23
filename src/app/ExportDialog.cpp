/*
 * Asks how to export the OutLine and returns the choice, or nothing when the dialog is dismissed.
 * The controls start from the caller's current choice, and one update function enables those that
 * matter for the chosen format. Nothing is written or remembered here: the result is read from the
 * controls after the dialog closes, and the caller acts on it.
 */
#include "app/ExportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace dravolin {

std::optional<ExportChoice> RunExportDialog(QWidget* parent, const ExportChoice& current,
                                            const QString& paper) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ExportOutLineDialog"));
    dialog.setWindowTitle(QObject::tr("Export OutLine"));

    auto* format = new QComboBox;
    format->setObjectName(QStringLiteral("ExportFormat"));
    format->addItem(QObject::tr("PNG picture, black and white"), int(ExportFormat::Png));
    format->addItem(QObject::tr("SVG drawing"), int(ExportFormat::Svg));
    format->addItem(QObject::tr("PDF page"), int(ExportFormat::Pdf));
    // Each row carries its enum value as data, and both the lookup here and the final result use
    // that value, so the order of the rows can change freely.
    format->setCurrentIndex(format->findData(int(current.format)));

    auto* style = new QComboBox;
    style->setObjectName(QStringLiteral("ExportLineStyle"));
    style->addItem(QObject::tr("Outlines: the black shapes, filled"), int(LineStyle::Outlines));
    style->addItem(QObject::tr("Single strokes: each line drawn once"), int(LineStyle::SingleStrokes));
    style->addItem(QObject::tr("Regions: each filled with its colour, borders drawn once"), int(LineStyle::Regions));
    style->addItem(QObject::tr("Paint by number: the sheet and its legend (PNG: the solution)"),
                   int(LineStyle::PaintByNumber));
    style->setCurrentIndex(style->findData(int(current.style)));

    auto* thicken = new QCheckBox(QObject::tr("Thicken lines to"));
    thicken->setObjectName(QStringLiteral("ExportThicken"));
    // A weight of 0 stands for no thickening. The box then starts unchecked and the field offers
    // 0.5, which counts only if the box is checked.
    thicken->setChecked(current.lineWeightMm > 0);
    auto* weight = new QDoubleSpinBox;
    weight->setObjectName(QStringLiteral("ExportLineWeight"));
    weight->setAccessibleName(QObject::tr("Line weight"));
    // The range is set before the value, and setValue clamps to it: a current weight outside the
    // limits is shown as the nearest limit.
    weight->setRange(kThinnestLineMm, kThickestLineMm);
    weight->setSingleStep(0.05);
    weight->setSuffix(QObject::tr(" mm"));
    weight->setValue(current.lineWeightMm > 0 ? current.lineWeightMm : 0.5);
    auto* weightRow = new QHBoxLayout;
    weightRow->addWidget(thicken);
    weightRow->addWidget(weight);
    weightRow->addStretch();

    auto* page = new QLabel(QObject::tr("%1, fitted and turned as printing does").arg(paper));
    page->setObjectName(QStringLiteral("ExportPage"));

    auto* form = new QFormLayout;
    form->addRow(QObject::tr("&Format:"), format);
    form->addRow(QObject::tr("&Lines:"), style);
    form->addRow(QObject::tr("Line weight:"), weightRow);
    form->addRow(QObject::tr("Page:"), page);
    // The pointers are captured by value, so the copies of this function kept by the connections
    // stay usable after the local variables go out of scope.
    const auto update = [=] {
        const auto chosen = ExportFormat(format->currentData().toInt());
        // A PNG is the OutLine's pixels, or with paint by number the coloured solution.
        style->setEnabled(chosen != ExportFormat::Png || style->currentData().toInt() == int(LineStyle::PaintByNumber));
        thicken->setEnabled(chosen != ExportFormat::Png);
        // The weight needs both a format other than PNG and a checked box, which is why the box's
        // toggled signal runs this update too.
        weight->setEnabled(chosen != ExportFormat::Png && thicken->isChecked());
        page->setEnabled(chosen == ExportFormat::Pdf);
    };
    QObject::connect(format, &QComboBox::currentIndexChanged, &dialog, update);
    QObject::connect(thicken, &QCheckBox::toggled, &dialog, update);
    // The starting values were set before the signals were connected, so the first update has to
    // be called by hand.
    update();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The controls were created without a parent; adding them to the dialog's layout makes the
    // dialog their owner, and they are deleted with it on return.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Cancel, Escape and closing the window all end here.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // Disabled controls are read as well. With PNG chosen and the box still checked at 0.7, the
    // result carries 0.7, so the weight is kept for a later choice of format.
    return ExportChoice{ExportFormat(format->currentData().toInt()),
                        LineStyle(style->currentData().toInt()),
                        thicken->isChecked() ? weight->value() : 0.0};
}

} // namespace dravolin
