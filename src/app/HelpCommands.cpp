// The frame's help commands and the About command.

#include "about/About.h"
#include "about/HelpViewer.h"
#include "app/MainWindow.h"

namespace dravolin {

// Creates the viewer on first use, so Contents and Index share one window; until then Help() gives
// null.
HelpViewer& TApplicationFrame::HelpWindow() {
    if (helpViewer == nullptr) {
        helpViewer = new HelpViewer(this);
    }
    return *helpViewer;
}

void TApplicationFrame::HelpContentsExecute(QObject*) {
    HelpWindow().ShowAt(HelpViewer::Tab::Contents);
}

void TApplicationFrame::HelpIndexExecute(QObject*) { HelpWindow().ShowAt(HelpViewer::Tab::Index); }

void TApplicationFrame::HelpAboutExecute(QObject*) {
    // The box comes from SetAboutBox; until one is set, the command does nothing.
    if (aboutBox != nullptr) {
        aboutBox->exec();
    }
}

} // namespace dravolin
