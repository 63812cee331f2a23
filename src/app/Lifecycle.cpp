// Construction, the unsaved-edits question, New OutLine, Exit and the status bar's file panel.

#include "app/DravolinMainForm.h"
#include "view/PictureView.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

namespace dravolin {

TApplicationFrame::TApplicationFrame(std::shared_ptr<FrameSeams> seams,
                                     const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), seams_(std::move(seams)) {
    setObjectName(QStringLiteral("ApplicationFrame"));
    setWindowTitle(tr("Dravolin!"));
    setMinimumSize(185, 150);
    resize(640, 480);
    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    createView();
    createDialogs();
    connectHandlers();

    imageFileName.clear();
    outLineFileName.clear();
    bmpFileName.clear();
    fileVersion = 1;
    imageLoaded = false;
    viewImage.reset();
    zoomMagnifies = true;
    zoomFactor = 1;
    viewOriginY = 0;
    viewOriginX = 0;
    colorImage.reset();
    richPixels.clear();
    pixGroupCount = 0;
    outLineImage.reset();
    eraseMode = false;
    EditSelectDraw->setChecked(true);
    EditSelectErase->setChecked(false);
    EditDrawButton->setChecked(true);
    viewMode = vmImageWithOutLine;
    ViewSelectImageAlone->setChecked(false);
    ViewSelectOutLineAlone->setChecked(false);
    ViewSelectImageWithOutLine->setChecked(true);
    outLineFileName = kUntitledProject;
    fineBrushRadius = 0;
    mediumBrushRadius = 2;
    coarseBrushRadius = 4;
    brushRadius = mediumBrushRadius;
    EditSelectFineBrush->setChecked(false);
    EditSelectCoarseBrush->setChecked(false);
    EditSelectMediumBrush->setChecked(true);
    maxColorDistance = kLargestColorDistance;
    SetSensitivity(50);
    outLineEdited = false;
    ShowFileName();
    OpenCommandLineFile(arguments);
    // The pen hand, its tip (the hot spot) at the top-left corner.
    const QPixmap hand(QStringLiteral(":/cursors/CRHANDDRAW.svg"));
    if (!hand.isNull()) {
        ZoomedImage->setCursor(QCursor(hand, 0, 0));
    }
}

TApplicationFrame::~TApplicationFrame() {
    ZoomedImage->ShowPicture(nullptr, {});
}

void TApplicationFrame::OpenCommandLineFile(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments.constFirst().isEmpty()) {
        return;
    }
    outLineFileName = arguments.constFirst();
    ReadOutLineFile();
}

void TApplicationFrame::ShowNotice(const QString& text) {
    seams_->ShowMessage(this, text, tr("Notice"), FrameSeams::Buttons::Ok, FrameSeams::Icon::None);
}

void TApplicationFrame::ShowFailure(const QString& text) {
    seams_->ShowMessage(this, text, {}, FrameSeams::Buttons::Ok, FrameSeams::Icon::None);
}

void TApplicationFrame::QuerySaveEdits() {
    if (!outLineEdited) {
        return;
    }
    const FrameSeams::Answer answer =
        seams_->ShowMessage(this, tr("Do you want to save your edited OutLine first?"),
                            tr("Question"), FrameSeams::Buttons::YesNo, FrameSeams::Icon::None);
    if (answer == FrameSeams::Answer::Yes) {
        FileSaveOutLineExecute(nullptr);
    }
    outLineEdited = false;
    ShowFileName();
}

void TApplicationFrame::ShowFileName() {
    FilePanel->setText(outLineEdited ? outLineFileName + QLatin1Char('*') : outLineFileName);
}

void TApplicationFrame::FileNewOutLineExecute(QObject*) {
    QuerySaveEdits();
    ResetOutLineImage();
    ResetEditStates();
    RedrawView();
    SetSensitivity(1);
    outLineFileName = kUntitledProject;
    ShowFileName();
}

void TApplicationFrame::FileExitExecute(QObject* Sender) {
    QuerySaveEdits();
    if (colorImage) {
        colorImage.reset();
        imageLoaded = false;
    }
    FreePixels();
    outLineImage.reset();
    if (Sender != nullptr) {
        close();
    }
}

void TApplicationFrame::closeEvent(QCloseEvent* event) {
    FileExitExecute(nullptr);
    event->accept();
}

} // namespace dravolin
