/*
 * Runs a modal print preview whose controls write straight into the caller's printer and options.
 * After a change the preview is told to update, which makes it ask for its pages again through
 * paintRequested; that calls the caller's paint function with the options as they are at that
 * moment. Choices therefore take effect at once, and closing the dialog in whatever way does not
 * take them back.
 */
#include "app/PrintPreview.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace dravolin {

namespace {

// In millimetres; the 0 entry is the one labelled "As traced".
const double kWeights[] = {0, 0.25, 0.5, 1, 2};

// The weight travels as the item's data, so the handler reads a number and never parses the
// translated label. The exact comparison works because these values have exact binary forms. A
// weight outside the list leaves the first entry, "As traced", selected.
QComboBox* LineWeightBox(const PrintOptions& options) {
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("PrintLineWeight"));
    box->setAccessibleName(QObject::tr("Line weight"));
    for (const double weight : kWeights) {
        box->addItem(weight == 0 ? QObject::tr("As traced") : QObject::tr("%1 mm").arg(weight), weight);
        if (weight == options.lineWeightMm) {
            box->setCurrentIndex(box->count() - 1);
        }
    }
    return box;
}

QSpinBox* SheetsBox(const char* name, const QString& accessibleName, int value) {
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(accessibleName);
    // The range has to come before the value, because a spin box clamps what it is given: with a
    // largest of 10, a stored 12 shows as 10.
    box->setRange(1, kPosterLargest);
    box->setValue(value);
    return box;
}

} // namespace

// The handlers below capture locals and parameters by reference. That holds because exec() blocks
// until the dialog closes, so they all outlive the last signal; a dialog shown without blocking
// would need other captures.
void RunPrintPreview(QWidget* parent, QPrinter& printer, PrintOptions& options, const PaintPages& paint) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PrintPreviewDialog"));
    dialog.setWindowTitle(QObject::tr("Print Preview"));
    dialog.resize(900, 700);
    auto* preview = new QPrintPreviewWidget(&printer, &dialog);
    preview->setViewMode(QPrintPreviewWidget::AllPagesView); // a poster's sheets side by side
    preview->setZoomMode(QPrintPreviewWidget::FitInView);
    // The target comes from the preview widget, so the same function serves the screen and the
    // paper.
    QObject::connect(preview, &QPrintPreviewWidget::paintRequested, &dialog,
                     [&](QPrinter* target) { paint(*target, options); });

    auto* setup = new QPushButton(QObject::tr("Page Setup..."));
    QObject::connect(setup, &QPushButton::clicked, &dialog, [&] {
        QPageSetupDialog pageSetup(&printer, &dialog);
        if (pageSetup.exec() == QDialog::Accepted) {
            preview->updatePreview();
        }
    });
    auto* orientation = new QComboBox;
    orientation->setAccessibleName(QObject::tr("Orientation"));
    orientation->addItems({QObject::tr("Portrait"), QObject::tr("Landscape")});
    // The starting index is set before the signal is connected, so opening the dialog does not
    // count as a change. The weight and sheet boxes follow the same order.
    orientation->setCurrentIndex(printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0);
    QObject::connect(orientation, &QComboBox::currentIndexChanged, &dialog, [&, preview](int index) {
        printer.setPageOrientation(index == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
        preview->updatePreview();
    });
    QComboBox* weight = LineWeightBox(options);
    QObject::connect(weight, &QComboBox::currentIndexChanged, &dialog, [&, weight, preview] {
        options.lineWeightMm = weight->currentData().toDouble();
        preview->updatePreview();
    });
    QSpinBox* rows = SheetsBox("PosterRows", QObject::tr("Poster rows"), options.rows);
    QSpinBox* columns = SheetsBox("PosterColumns", QObject::tr("Poster columns"), options.columns);
    for (QSpinBox* box : {rows, columns}) {
        // Whichever box changed, both numbers are copied, so one handler serves the two.
        QObject::connect(box, &QSpinBox::valueChanged, &dialog, [&, rows, columns, preview] {
            options.rows = rows->value();
            options.columns = columns->value();
            preview->updatePreview();
        });
    }
    auto* print = new QPushButton(QObject::tr("Print..."));
    QObject::connect(print, &QPushButton::clicked, &dialog, [&, preview] {
        QPrintDialog choose(&printer, &dialog);
        // Accepting the print dialog leaves its choices on the shared printer, which the preview
        // was built on and now prints to. The preview stays open afterwards.
        if (choose.exec() == QDialog::Accepted) {
            preview->print();
        }
    });
    auto* close = new QPushButton(QObject::tr("Close"));
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);

    auto* controls = new QHBoxLayout;
    controls->addWidget(setup);
    controls->addWidget(orientation);
    auto* weightLabel = new QLabel(QObject::tr("Line weight:"));
    weightLabel->setBuddy(weight);
    controls->addWidget(weightLabel);
    controls->addWidget(weight);
    auto* posterLabel = new QLabel(QObject::tr("Poster:"));
    posterLabel->setBuddy(rows);
    controls->addWidget(posterLabel);
    controls->addWidget(rows);
    controls->addWidget(new QLabel(QStringLiteral("×")));
    controls->addWidget(columns);
    controls->addStretch(1);
    controls->addWidget(print);
    controls->addWidget(close);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(controls);
    // The stretch factor gives the preview the height left over by the row of controls.
    layout->addWidget(preview, 1);
    dialog.exec();
}

} // namespace dravolin
