// Construction, the unsaved-edits question, New OutLine, Exit and the status bar's file panel.

#include "app/DravolinMainForm.h"
#include "app/DravolinApplication.h"
#include "io/ColorImageReader.h"
#include "segment/PixelRecords.h"
#include "view/PictureView.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUndoStack>

#include <new>
#include <utility>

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
    createHistory();
    createMenus();
    createToolBar();
    createStatusBar();
    createView();
    createDialogs();
    connectHandlers();
    assignShortcuts();
    setAcceptDrops(true);
    RefreshRecentMenu();
    RestoreSettings();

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
    // The history, a child, is cleared after this frame's fields are gone: it must not report.
    history_->disconnect();
    ZoomedImage->ShowPicture(nullptr, {});
}

void TApplicationFrame::OpenCommandLineFile(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments.constFirst().isEmpty()) {
        return;
    }
    const QString& path = arguments.constFirst();
    // A picture named on the command line opens as Open Image does; anything else as a project.
    if (!NamesProject(path) &&
        LooksLikePicture(path.toStdString())) {
        OpenImage(path);
        return;
    }
    OpenProject(path);
}

namespace {

// Counts a handler or document replacement as running for as long as it is on the stack.
class Running {
  public:
    explicit Running(int& count) : count_(++count) {}
    ~Running() { --count_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

  private:
    int& count_;
};

} // namespace

void TApplicationFrame::RunHandler(const std::function<void()>& handler) {
    const Running running(handlersRunning_);
    try {
        handler();
    } catch (const std::exception& error) {
        if (handlersRunning_ > 1) {
            handlerFailure_ = std::current_exception();
        } else {
            DravolinApplication::ShowException(error);
        }
    }
}

void TApplicationFrame::RaiseHandlerFailure() {
    if (handlerFailure_) {
        std::rethrow_exception(std::exchange(handlerFailure_, nullptr));
    }
}

bool TApplicationFrame::ReplaceDocument(const std::function<bool()>& steps) {
    const Running running(handlersRunning_);
    historyPaused_ = true; // building a document is no step of the old one's history
    struct Resume {
        bool& paused;
        ~Resume() { paused = false; }
    } resume{historyPaused_};
    // The view shows the bitmap in place: it lets go before the bitmap moves aside.
    ZoomedImage->ShowPicture(nullptr, {});
    BitmapSlot previousColor = std::exchange(colorImage, std::nullopt);
    std::vector<RichPixel> previousPixels = std::exchange(richPixels, {});
    BitmapSlot previousOutLine = std::exchange(outLineImage, std::nullopt);
    BitmapSlot previousView = std::exchange(viewImage, std::nullopt);
    const QString previousImageName = imageFileName;
    const QString previousProjectName = outLineFileName;
    const QString previousBoxText = SensitivityEdit->text();
    const bool previousLoaded = imageLoaded;
    const int previousGroupCount = pixGroupCount;
    const int previousSensitivity = sensitivity;
    const int previousSmallestPiece = smallestPiece_;
    const int previousThreshold = joinThreshold;
    const int previousMaxColorDistance = maxColorDistance;
    const int previousOriginX = viewOriginX;
    const int previousOriginY = viewOriginY;
    const auto restore = [&] {
        ZoomedImage->ShowPicture(nullptr, {});
        colorImage = std::move(previousColor);
        richPixels = std::move(previousPixels);
        outLineImage = std::move(previousOutLine);
        viewImage = std::move(previousView);
        imageFileName = previousImageName;
        outLineFileName = previousProjectName;
        {
            const QSignalBlocker quiet(SensitivityEdit); // the groups are the old ones already
            SensitivityEdit->setText(previousBoxText);
        }
        imageLoaded = previousLoaded;
        pixGroupCount = previousGroupCount;
        sensitivity = previousSensitivity;
        smallestPiece_ = previousSmallestPiece;
        joinThreshold = previousThreshold;
        maxColorDistance = previousMaxColorDistance;
        viewOriginX = previousOriginX;
        viewOriginY = previousOriginY;
        handlerFailure_ = nullptr;
        ShowFileName();
        ZoomedImage->ShowPicture(viewImage ? &*viewImage : nullptr, ZoomedImage->rect());
        try {
            LayoutView(); // the failed steps may have laid out the new picture's size
        } catch (const std::bad_alloc&) {
            // The old view bitmap is shown as it is.
        }
    };
    bool replaced = false;
    try {
        replaced = steps();
    } catch (...) {
        restore();
        throw;
    }
    if (!replaced) {
        restore();
        return false;
    }
    ResetHistory();
    return true;
}

void TApplicationFrame::ClearOutLineAfterFailure() {
    handlerFailure_ = nullptr;
    pixGroupCount = 0;
    groupsGrownAt_ = -1;
    ResetGroups(richPixels);
    if (outLineImage) {
        outLineImage->FillWhite();
    }
    RedrawViewAfterFailure();
}

void TApplicationFrame::RedrawViewAfterFailure() {
    try {
        RedrawView();
    } catch (const std::bad_alloc&) {
        // Still no memory to compose the view: it shows the last one made.
        ZoomedImage->ShowPicture(viewImage ? &*viewImage : nullptr, ZoomedImage->rect());
    }
}

void TApplicationFrame::ShowNotice(const QString& text) {
    seams_->ShowMessage(this, text, tr("Notice"), FrameSeams::Buttons::Ok, FrameSeams::Icon::None);
}

void TApplicationFrame::ShowFailure(const QString& text) {
    seams_->ShowMessage(this, text, {}, FrameSeams::Buttons::Ok, FrameSeams::Icon::None);
}

bool TApplicationFrame::QuerySaveEdits() {
    if (!outLineEdited) {
        return true;
    }
    const FrameSeams::Answer answer =
        seams_->ShowMessage(this, tr("Do you want to save your edited OutLine first?"),
                            tr("Question"), FrameSeams::Buttons::YesNo, FrameSeams::Icon::None);
    if (answer == FrameSeams::Answer::Yes) {
        FileSaveOutLineExecute(nullptr);
        // A cancelled dialog or a failed write: the edits exist nowhere else, so the command
        // that asked stops here.
        if (outLineEdited) {
            return false;
        }
    }
    MarkSaved(); // "No": the edits are let go, and the history's present counts as unedited
    return true;
}

void TApplicationFrame::ShowFileName() {
    FilePanel->setText(outLineEdited ? outLineFileName + QLatin1Char('*') : outLineFileName);
}

void TApplicationFrame::FileNewOutLineExecute(QObject*) {
    if (!QuerySaveEdits()) {
        return;
    }
    try {
        RecordStep(tr("New OutLine"), [this] {
            ResetOutLineImage();
            ResetEditStates();
            RedrawView();
            SetSensitivity(1);
        });
    } catch (const std::bad_alloc&) {
        ClearOutLineAfterFailure();
        throw;
    }
    outLineFileName = kUntitledProject;
    ShowFileName();
}

void TApplicationFrame::FileExitExecute(QObject* Sender) {
    if (!QuerySaveEdits()) {
        return;
    }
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
    if (backgroundWork_) { // a file is being read or written: the window waits for it
        event->ignore();
        return;
    }
    FileExitExecute(nullptr);
    // Edits that could not be saved keep the window open.
    if (outLineEdited) {
        event->ignore();
        return;
    }
    SaveWindowSettings();
    event->accept();
}

void TApplicationFrame::RestoreSettings() {
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    // Damaged or missing: the first start's 640 × 480, centred, stays.
    restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray());
    for (QFileDialog* dialog : {OpenImageDialog, OpenOutLineDialog, FileSaveOutLineAsDialog,
                                FileSaveOutLineAsBMPDialog, FileExportOutLineDialog}) {
        const QString folder =
            settings.value(QStringLiteral("folders/") + dialog->objectName()).toString();
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            dialog->setDirectory(folder);
        }
    }
}

void TApplicationFrame::SaveWindowSettings() {
    QSettings settings(kSettingsOrganization, kSettingsApplication);
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
}

} // namespace dravolin
