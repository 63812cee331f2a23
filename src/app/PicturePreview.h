#pragma once

class QFileDialog;

namespace dravolin {

// Adds a preview of the selected picture beside the file list of a (non-native) file dialog.
void AddPicturePreview(QFileDialog& dialog);

} // namespace dravolin
