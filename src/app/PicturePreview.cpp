#include "app/PicturePreview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>

namespace dravolin {

namespace {

constexpr int kPreviewSize = 160;

void ShowPreview(QLabel& preview, const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true); // as the picture will be opened, whatever its name
    reader.setAutoTransform(true);           // and upright
    const QSize size = reader.size();
    // Decoded at preview size: JPEG decodes a reduced picture directly, fast for large photos.
    if (!QFileInfo(path).isFile() || !size.isValid() || size.isEmpty()) {
        preview.setPixmap({});
        preview.setText(QObject::tr("No preview"));
        return;
    }
    reader.setScaledSize(size.scaled(kPreviewSize, kPreviewSize, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        preview.setPixmap({});
        preview.setText(QObject::tr("No preview"));
        return;
    }
    preview.setPixmap(QPixmap::fromImage(image));
    preview.setToolTip(QObject::tr("%1 × %2 pixels").arg(size.width()).arg(size.height()));
}

} // namespace

void AddPicturePreview(QFileDialog& dialog) {
    auto* layout = qobject_cast<QGridLayout*>(dialog.layout());
    if (layout == nullptr) {
        return;
    }
    auto* preview = new QLabel(QObject::tr("No preview"), &dialog);
    preview->setObjectName(QStringLiteral("PicturePreview"));
    preview->setAccessibleDescription(QObject::tr("Preview")); // reads "No preview" when it says so
    preview->setAlignment(Qt::AlignCenter);
    preview->setFixedSize(kPreviewSize + 8, kPreviewSize + 8);
    preview->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(preview, 1, layout->columnCount(), Qt::AlignTop);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) { ShowPreview(*preview, path); });
}

} // namespace dravolin
