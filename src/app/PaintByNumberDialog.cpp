/*
 * Lets the user choose a number of paints or a palette file, and shows the effect of each change
 * at once through the caller's preview function. The choice lives in two places, the spin box and
 * a local copy of the palette's text, which one lambda joins into a PaintChoice and another uses
 * to refresh the labels, the buttons and the preview. The same joined value is returned on OK, so
 * the result is what was last shown. The palette is kept as text and parsed again wherever its
 * paints are counted.
 */
#include "app/PaintByNumberDialog.h"

#include "io/QtFileNames.h"
#include "regions/PaintByNumber.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace dravolin {

namespace {

// The palette file's text, or none (said in a message box) when it cannot be read or is not a
// palette.
std::optional<std::string> PaletteText(QWidget* parent, const QString& path) {
    PaletteFile file = ReadPaletteFile(PathFromQString(path));
    if (!file.read || !file.palette.error.empty()) {
        QMessageBox::warning(parent, QObject::tr("Paint by Number"),
                             QObject::tr("Cannot use the palette file \"%1\": %2")
                                 .arg(path, file.read ? QString::fromStdString(file.palette.error)
                                                      : QObject::tr("it cannot be read")));
        return std::nullopt;
    }
    // A member is not moved from implicitly on return, so the move is spelled out to spare a copy
    // of the text.
    return std::move(file.text);
}

QString PaletteShown(const std::string& palette) {
    if (palette.empty()) {
        return QObject::tr("None: the paints are chosen from the picture");
    }
    const std::size_t count = ParseGimpPalette(palette).paints.size();
    return count == 1 ? QObject::tr("1 paint, numbered as in the file")
                      : QObject::tr("%1 paints, numbered as in the file").arg(count);
}

} // namespace

std::optional<PaintChoice> RunPaintByNumberDialog(QWidget* parent, const PaintChoice& current,
                                                  const PreviewPaints& preview) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PaintByNumberDialog"));
    dialog.setWindowTitle(QObject::tr("Paint by Number"));
    auto* paints = new QSpinBox;
    paints->setObjectName(QStringLiteral("PaintByNumberColours"));
    paints->setAccessibleName(QObject::tr("Number of paints"));
    paints->setRange(1, 64); // 1 shows as "Off": a sheet needs two paints at least
    paints->setSpecialValueText(QObject::tr("Off"));
    // Without a sheet so far, the dialog opens at 16 paints and not at "Off", and the first
    // refresh already previews them.
    paints->setValue(current.colours >= 2 ? current.colours : 16);
    std::string palette = current.palette;
    auto* paletteShown = new QLabel;
    paletteShown->setObjectName(QStringLiteral("PaintByNumberPalette"));
    auto* choosePalette = new QPushButton(QObject::tr("Palette &File..."));
    auto* dropPalette = new QPushButton(QObject::tr("&No Palette"));
    auto* made = new QLabel;
    made->setObjectName(QStringLiteral("PaintByNumberRegionsMade"));
    // Reads the box and the palette at the time of the call. The box's 1 becomes 0, the value
    // PaintChoice uses for no sheet.
    const auto chosen = [&] { return PaintChoice{paints->value() >= 2 ? paints->value() : 0, palette}; };
    const auto show = [&] {
        paletteShown->setText(PaletteShown(palette));
        dropPalette->setEnabled(!palette.empty());
        paints->setEnabled(palette.empty()); // a palette's paints are all there are
        const int regions = preview(chosen());
        made->setText(chosen().colours == 0 ? QObject::tr("Off: the Colours view shows each region in its own colour")
                                            : QObject::tr("%1 regions, each with its number").arg(regions));
    };
    // Connected after the starting value is set, so that value does not trigger a refresh; the
    // direct call further down makes the first one.
    QObject::connect(paints, &QSpinBox::valueChanged, &dialog, show);
    QObject::connect(choosePalette, &QPushButton::clicked, &dialog, [&] {
        const QString path = QFileDialog::getOpenFileName(&dialog, QObject::tr("Palette File"), QString(),
                                                          QObject::tr("GIMP palettes (*.gpl);;All files (*)"));
        if (const std::optional<std::string> text = path.isEmpty() ? std::nullopt : PaletteText(&dialog, path)) {
            palette = *text;
            const QSignalBlocker quiet(paints); // shown once, below
            // Keeps the count in the range of a real sheet: a palette of 1 paint gives 2, which is
            // not taken for "Off", and one of 100 gives 64. The refresh is called directly because
            // the box's signal is blocked, and would not come anyway if the number stayed the
            // same.
            paints->setValue(std::clamp(static_cast<int>(ParseGimpPalette(palette).paints.size()), 2, 64));
            show();
        }
    });
    QObject::connect(dropPalette, &QPushButton::clicked, &dialog, [&] {
        // The box keeps the number the palette gave it and can be edited again.
        palette.clear();
        show();
    });
    show();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* paletteRow = new QHBoxLayout;
    paletteRow->addWidget(paletteShown, 1);
    paletteRow->addWidget(choosePalette);
    paletteRow->addWidget(dropPalette);
    // The widgets were made without a parent. Adding them to this layout hands them to the dialog,
    // which deletes them when it goes out of scope.
    auto* form = new QFormLayout(&dialog);
    form->addRow(QObject::tr("&Paints:"), paints);
    form->addRow(QObject::tr("Palette:"), paletteRow);
    form->addRow(made);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return chosen();
}

} // namespace dravolin
