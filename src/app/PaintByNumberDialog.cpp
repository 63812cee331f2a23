#include "app/PaintByNumberDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace dravolin {

std::optional<int> RunPaintByNumberDialog(QWidget* parent, int current, const PreviewPaints& preview) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PaintByNumberDialog"));
    dialog.setWindowTitle(QObject::tr("Paint by Number"));
    auto* paints = new QSpinBox;
    paints->setObjectName(QStringLiteral("PaintByNumberColours"));
    paints->setAccessibleName(QObject::tr("Number of paints"));
    paints->setRange(1, 64); // 1 shows as "Off": a sheet needs two paints at least
    paints->setSpecialValueText(QObject::tr("Off"));
    paints->setValue(current >= 2 ? current : 16);
    auto* made = new QLabel;
    made->setObjectName(QStringLiteral("PaintByNumberRegionsMade"));
    const auto chosen = [&] { return paints->value() >= 2 ? paints->value() : 0; };
    const auto show = [&] {
        const int regions = preview(chosen());
        made->setText(chosen() == 0 ? QObject::tr("Off: the Colours view shows each region in its own colour")
                                    : QObject::tr("%1 regions, each with its number").arg(regions));
    };
    QObject::connect(paints, &QSpinBox::valueChanged, &dialog, show);
    show();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QObject::tr("&Paints:"), paints);
    form->addRow(made);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return chosen();
}

} // namespace dravolin
