/*
 * Lets the user choose how regions are simplified, showing the effect while the dialog is open.
 * The selected list entry decides which field counts; choice() turns the widgets into a
 * SimplifyChoice, and show() brings the fields into line and passes that choice to the preview
 * callback, whose result fills the label. Cancel returns nothing and does not call the callback
 * again, so undoing the last preview is left to the caller.
 */
#include "app/SimplifyDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

namespace dravolin {

namespace {

// The list's entries: what each stands for (an area, a count, or off).
enum Entry { kOff, kLarge, kMedium, kFine, kArea, kCount };
// Indexed by Entry, so the order must match the enum. kArea and kCount have no element here and
// must be handled before any lookup.
constexpr int kPresetAreas[] = {0, 400, 100, 25}; // hundredths of mm², by entry

} // namespace

std::optional<SimplifyChoice> RunSimplifyDialog(QWidget* parent, const SimplifyChoice& current,
                                                const PreviewSimplify& preview) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SimplifyRegionsDialog"));
    dialog.setWindowTitle(QObject::tr("Simplify Regions"));
    auto* kind = new QComboBox;
    kind->setObjectName(QStringLiteral("SimplifyKind"));
    kind->setAccessibleName(QObject::tr("Regions"));
    // The item order must follow Entry too, because the current index is used directly as one.
    kind->addItems({QObject::tr("Off"), QObject::tr("Large (children): 4 mm²"), QObject::tr("Medium: 1 mm²"),
                    QObject::tr("Fine: 0.25 mm²"), QObject::tr("Smallest region in mm²"),
                    QObject::tr("Number of regions")});
    auto* area = new QDoubleSpinBox;
    area->setObjectName(QStringLiteral("SimplifyArea"));
    area->setAccessibleName(QObject::tr("Smallest region in mm²"));
    area->setRange(0.01, 10000);
    area->setDecimals(2);
    area->setSuffix(QObject::tr(" mm²"));
    // Stored hundredths become mm², so 250 shows as 2.5. Without a stored size the field starts at
    // 4.
    area->setValue(current.smallestRegionHundredthsMm2 > 0 ? current.smallestRegionHundredthsMm2 / 100.0 : 4);
    auto* count = new QSpinBox;
    count->setObjectName(QStringLiteral("SimplifyCount"));
    count->setAccessibleName(QObject::tr("Number of regions"));
    count->setRange(2, 100000);
    count->setValue(current.regionCount > 0 ? current.regionCount : 300);
    auto* made = new QLabel;
    made->setObjectName(QStringLiteral("SimplifyRegionsMade"));

    int start = kOff;
    // A count takes precedence over an area. An area equal to a preset opens on that preset, so
    // 100 selects Medium, while 250 matches none and stays on the user's own size.
    if (current.regionCount > 0) {
        start = kCount;
    } else if (current.smallestRegionHundredthsMm2 > 0) {
        start = kArea;
        for (int e = kLarge; e <= kFine; ++e) {
            start = kPresetAreas[e] == current.smallestRegionHundredthsMm2 ? e : start;
        }
    }
    kind->setCurrentIndex(start);
    // At most one of the two fields is non-zero, and Off gives 0 for both through the first preset
    // element.
    const auto choice = [&]() -> SimplifyChoice {
        const int e = kind->currentIndex();
        if (e == kCount) {
            return {count->value(), 0};
        }
        if (e == kArea) {
            // Rounding matters because the product may fall just short of the whole number: 0.29 *
            // 100 is slightly below 29 in binary, and a plain cast would give 28.
            return {0, static_cast<int>(std::lround(area->value() * 100))};
        }
        return {0, kPresetAreas[e]};
    };
    // The size field reads the size in force: a preset's while one is chosen (greyed), the
    // user's own when they choose to give one, kept while they look at the presets.
    double ownArea = area->value();
    const auto show = [&] {
        const int e = kind->currentIndex();
        if (e == kArea || (e >= kLarge && e <= kFine)) {
            // Without the blocker, setting the field would run the valueChanged handler below,
            // which would overwrite ownArea with the preset's size and call show() a second time.
            const QSignalBlocker quiet(area);
            area->setValue(e == kArea ? ownArea : kPresetAreas[e] / 100.0);
        }
        area->setEnabled(e == kArea);
        count->setEnabled(e == kCount);
        const int regions = preview(choice());
        made->setText(kind->currentIndex() == kOff ? QObject::tr("Off: the regions as the sensitivity grows them (%1)").arg(regions)
                                                   : QObject::tr("%1 regions").arg(regions));
    };
    QObject::connect(kind, &QComboBox::currentIndexChanged, &dialog, show);
    // Since show() blocks its own change to the field, a value arriving here is the user's, and it
    // is remembered for the return from a preset.
    QObject::connect(area, &QDoubleSpinBox::valueChanged, &dialog, [&](double value) {
        ownArea = value;
        show();
    });
    QObject::connect(count, &QSpinBox::valueChanged, &dialog, show);
    // Called by hand once, because the starting values were set before the signals were connected.
    // It enables the right field and fills the label.
    show();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QObject::tr("Regions:"), kind);
    form->addRow(QObject::tr("Smallest region:"), area);
    form->addRow(QObject::tr("Number of regions:"), count);
    form->addRow(made);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The widgets still exist after exec() returns, so the result is read from them exactly as the
    // last preview was.
    return choice();
}

} // namespace dravolin
