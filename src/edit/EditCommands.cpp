// The frame's brush mode and size commands.

#include "app/DravolinMainForm.h"
#include "edit/AutoCleanUp.h"
#include "edit/Brush.h"

#include <QAction>
#include <QToolButton>

namespace dravolin {

void TApplicationFrame::EditSelectDrawModeExecute(QObject*) {
    if (!eraseMode) {
        return;
    }
    eraseMode = false;
    EditSelectDraw->setChecked(true);
    EditSelectErase->setChecked(false);
    EditDrawButton->setChecked(true);
}

void TApplicationFrame::EditSelectEraseModeExecute(QObject*) {
    if (eraseMode) {
        return;
    }
    eraseMode = true;
    EditSelectDraw->setChecked(false);
    EditSelectErase->setChecked(true);
    EditEraseButton->setChecked(true);
}

// The size commands always run: choosing the current size again still resets the marks.
void TApplicationFrame::SelectBrush(int radius, QAction* action) {
    brushRadius = radius;
    for (QAction* each : {EditSelectFineBrush, EditSelectMediumBrush, EditSelectCoarseBrush}) {
        each->setChecked(each == action); // the toolbar buttons follow their actions
    }
}

void TApplicationFrame::EditSelectFineBrushExecute(QObject*) {
    SelectBrush(fineBrushRadius, EditSelectFineBrush);
}

void TApplicationFrame::EditSelectMediumBrushExecute(QObject*) {
    SelectBrush(mediumBrushRadius, EditSelectMediumBrush);
}

void TApplicationFrame::EditSelectCoarseBrushExecute(QObject*) {
    SelectBrush(coarseBrushRadius, EditSelectCoarseBrush);
}

void TApplicationFrame::ZoomedImageMouseDown(QObject*, Qt::MouseButton, Qt::MouseButtons Shift,
                                             int X, int Y) {
    if (Shift & Qt::LeftButton) {
        ApplyBrushAt(ScreenToImageX(X), ScreenToImageY(Y));
    }
}

void TApplicationFrame::ZoomedImageMouseMove(QObject*, Qt::MouseButtons Shift, int X, int Y) {
    if (Shift & Qt::LeftButton) {
        ApplyBrushAt(ScreenToImageX(X), ScreenToImageY(Y));
    }
}

void TApplicationFrame::ZoomedImageMouseUp(QObject*, Qt::MouseButton, Qt::MouseButtons, int, int) {
    ShowFileName(); // the edited mark appears once the stroke is finished
}

void TApplicationFrame::ApplyBrushAt(int x, int y) {
    if (!colorImage) {
        ShowNotice(tr("Please load a color image first"));
        return;
    }
    if (!outLineImage) {
        ResetOutLineImage();
    }
    const ImageRect square =
        BrushSquare(x, y, brushRadius, outLineImage->Width(), outLineImage->Height());
    if (!square.IsEmpty()) {
        PaintBrushRect(richPixels, *outLineImage, square, eraseMode ? esErased : esDrawn);
    }
    RedrawBrushArea(x, y, brushRadius);
    outLineEdited = true;
}

void TApplicationFrame::EditClearManualEditsExecute(QObject*) {
    if (!QuerySaveEdits()) {
        return;
    }
    ResetOutLineImage();
    ResetEditStates();
    DrawOutLine();
    RedrawView();
}

void TApplicationFrame::EditAutoCleanUpExecute(QObject*) {
    if (imageLoaded && outLineImage) {
        AutoCleanUp(*outLineImage, richPixels);
    }
    RedrawView();
}

} // namespace dravolin
