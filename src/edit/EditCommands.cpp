// The frame's brush mode and size commands.

#include "app/DravolinMainForm.h"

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

} // namespace dravolin
