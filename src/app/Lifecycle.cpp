// Construction, the unsaved-edits question, New OutLine, Exit and the status bar's file panel.

#include "app/MainWindow.h"
#include "app/DravolinApplication.h"
#include "document/ScopedCount.h"
#include "io/ColorImageReader.h"
#include "io/FreedMemory.h"
#include "io/QtFileNames.h"
#include "segment/PixelRecords.h"
#include "app/PictureView.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPrinter>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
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

    bmpFileName.clear();
    viewImage.reset();
    view_ = ViewState();
    eraseMode = false;
    EditSelectDraw->setChecked(true);
    EditSelectErase->setChecked(false);
    EditDrawButton->setChecked(true);
    viewMode = vmImageWithOutLine;
    ViewSelectImageAlone->setChecked(false);
    ViewSelectOutLineAlone->setChecked(false);
    ViewSelectImageWithOutLine->setChecked(true);
    fineBrushRadius = 0;
    mediumBrushRadius = 2;
    coarseBrushRadius = 4;
    brushRadius = mediumBrushRadius;
    EditSelectFineBrush->setChecked(false);
    EditSelectCoarseBrush->setChecked(false);
    EditSelectMediumBrush->setChecked(true);
    ShowSensitivity();
    ShowFileName();
    OpenCommandLineFile(arguments);
    // The pen hand, its tip (the hot spot) at the top-left corner.
    const QPixmap hand(QStringLiteral(":/cursors/CRHANDDRAW.svg"));
    if (!hand.isNull()) {
        ZoomedImage->setCursor(QCursor(hand, 0, 0));
    }
}

TApplicationFrame::~TApplicationFrame() {
    // The history holds the document, a field: it goes first, not with the window's children.
    delete history_;
    ZoomedImage->ShowPicture(nullptr, {});
}

void TApplicationFrame::OpenCommandLineFile(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments.constFirst().isEmpty()) {
        return;
    }
    const QString& path = arguments.constFirst();
    // A picture named on the command line opens as Open Image does; anything else as a project.
    // A picture that cannot be read is said over the window, which stays open and empty.
    try {
        if (!NamesProject(path) && LooksLikePicture(PathFromQString(path))) {
            OpenImage(path);
            return;
        }
        OpenProject(path);
    } catch (const std::exception&) {
        QTimer::singleShot(0, this, [failure = std::current_exception()] {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                DravolinApplication::ShowException(error);
            }
        });
    }
}

void TApplicationFrame::RunHandler(const std::function<void()>& handler) {
    const ScopedCount running(handlersRunning_);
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

void TApplicationFrame::ShowNewDocument(Document document) {
    // The view shows its bitmap in place: it lets go before the bitmap goes aside.
    ZoomedImage->ShowPicture(nullptr, {});
    std::swap(document_, document); // the open one stays whole until the new one is shown
    BitmapSlot previousView = std::exchange(viewImage, std::nullopt);
    const ViewState previousState = view_;
    try {
        ShowSensitivity();
        ShowFileName();
        LayoutView();
    } catch (...) {
        ZoomedImage->ShowPicture(nullptr, {});
        std::swap(document_, document);
        viewImage = std::move(previousView);
        view_ = previousState;
        handlerFailure_ = nullptr;
        ShowSensitivity();
        ShowFileName();
        try {
            LayoutView(); // the scroll bars may have been laid out for the new picture's size
        } catch (const std::bad_alloc&) {
            ZoomedImage->ShowPicture(viewImage ? &*viewImage : nullptr, ZoomedImage->rect());
        }
        throw;
    }
    history_->Reset();
    // The document shown before goes now, after its steps, with its view: the memory they held
    // goes back to the system. (Moved out, not replaced: nothing is allocated past this point.)
    {
        const Document gone = std::move(document);
    }
    previousView.reset();
    ReturnFreedMemory();
    if (preferences_.fitNewPictures) {
        ViewZoomToFitExecute(nullptr);
    }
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

void TApplicationFrame::NoticeNoPicture() { ShowNotice(tr("Please load a color image first")); }

bool TApplicationFrame::QuerySaveEdits() {
    if (!document_.outLineEdited()) {
        return true;
    }
    const FrameSeams::Answer answer =
        seams_->ShowMessage(this, tr("Do you want to save your edited OutLine first?"), tr("Question"),
                            FrameSeams::Buttons::YesNoCancel, FrameSeams::Icon::None);
    if (answer == FrameSeams::Answer::Cancel) {
        return false; // the command stops; nothing changes
    }
    if (answer == FrameSeams::Answer::Yes) {
        FileSaveOutLineExecute(nullptr);
        // A cancelled dialog or a failed write: the edits exist nowhere else, so the command
        // that asked stops here.
        if (document_.outLineEdited()) {
            return false;
        }
    }
    history_->MarkSaved(); // "No": the edits are let go, and the history's present counts as unedited
    return true;
}

void TApplicationFrame::ShowFileName() {
    const QString name = OutLineFileName();
    FilePanel->setText(document_.outLineEdited() ? name + QLatin1Char('*') : name);
}

void TApplicationFrame::FileNewOutLineExecute(QObject*) {
    if (!QuerySaveEdits()) {
        return;
    }
    try {
        RecordStep(tr("New OutLine"), [this] {
            const bool hadPicture = document_.NewOutLine();
            ShowSensitivity();
            RedrawView();
            if (!hadPicture) {
                NoticeNoPicture();
            }
        });
    } catch (const std::bad_alloc&) {
        // No groups and a white OutLine rather than half-linked groups.
        handlerFailure_ = nullptr;
        document_.ClearGroupsAfterFailure();
        RedrawViewAfterFailure();
        throw;
    }
    SetOutLineFileName(kUntitledProject);
    ShowFileName();
}

void TApplicationFrame::FileExitExecute(QObject* Sender) {
    if (!QuerySaveEdits()) {
        return;
    }
    ZoomedImage->ShowPicture(nullptr, {});
    document_.Release();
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
    if (document_.outLineEdited()) {
        event->ignore();
        return;
    }
    SaveWindowSettings();
    event->accept();
}

void TApplicationFrame::RestoreSettings() {
    preferences_ = Preferences::Load();
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    // New pictures open with the simplification chosen last (none on a first start).
    document_.SetSimplification(settings.value(kRegionCountSetting, 0).toInt(),
                                settings.value(kSmallestRegionSetting, 0).toInt());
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
