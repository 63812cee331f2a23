#pragma once

#include "app/FrameSeams.h"
#include "app/Settings.h"
#include "edit/DocumentStep.h"
#include "io/Bitmap.h"
#include "io/OutLineExport.h"
#include "io/ProjectFile.h"
#include "io/Progress.h"
#include "segment/RichPixel.h"
#include "view/ViewCompositing.h"
#include "view/ZoomMapping.h"

#include <QMainWindow>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QUrl;
class QUndoStack;
class QActionGroup;
class QButtonGroup;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPageLayout;
class QPainter;
class QProgressBar;
class QPrinter;
class QMenu;
class QScrollBar;
class QToolBar;
class QToolButton;

namespace dravolin {

// The name of a project that has no file yet: saving it asks for a name.
inline const QString kUntitledProject = QStringLiteral("Untitled.dvl");

// Whether a path names a project (.dvl, any case) rather than a picture.
inline bool NamesProject(const QString& path) {
    return path.endsWith(QLatin1String(".dvl"), Qt::CaseInsensitive);
}

class HelpViewer;
class PictureView;
class TAboutBox;

// The main window: holds the one document (colour image, pixel records, OutLine, view) and runs
// every command over it. Each command is defined in the folder of its subsystem; this class only
// declares them.
class TApplicationFrame : public QMainWindow {
    Q_OBJECT

  public:
    // `arguments` are those after the program's name; the first, when given and not empty,
    // names a project that is opened before the window is first shown.
    explicit TApplicationFrame(std::shared_ptr<FrameSeams> seams, const QStringList& arguments = {},
                               QWidget* parent = nullptr);

    // The About box, created once at start and shown by the About command.
    void SetAboutBox(TAboutBox* box) { aboutBox = box; }
    HelpViewer* Help() const { return helpViewer; }
    QMenu* createPopupMenu() override; // none: the toolbar is fixed and cannot be hidden
    ~TApplicationFrame() override;

    // Handlers (Sender: the action or control that raised the command, or null when another
    // command calls the handler directly).
    void FileNewOutLineExecute(QObject* Sender);
    void FileExitExecute(QObject* Sender);
    void EditMoreAutoOutLineExecute(QObject* Sender);
    void EditLessAutoOutLineExecute(QObject* Sender);
    void SensitivityEditChange(QObject* Sender);
    void SensitivityEditEnter(QObject* Sender);
    void SensitivityEditExit(QObject* Sender);
    void ZoomZoomInExecute(QObject* Sender);
    void ZoomZoomOutExecute(QObject* Sender);
    void FormResize(QObject* Sender);
    void HorzScrollBarChange(QObject* Sender);
    void VertScrollBarChange(QObject* Sender);
    void ViewSelectImageAloneExecute(QObject* Sender);
    void ViewSelectImageWithOutLineExecute(QObject* Sender);
    void ViewSelectOutLineAloneExecute(QObject* Sender);
    void EditSelectDrawModeExecute(QObject* Sender);
    void EditSelectEraseModeExecute(QObject* Sender);
    void EditSelectFineBrushExecute(QObject* Sender);
    void EditSelectMediumBrushExecute(QObject* Sender);
    void EditSelectCoarseBrushExecute(QObject* Sender);
    void FileOpenImageExecute(QObject* Sender);
    void FileOpenOutLineExecute(QObject* Sender);
    void FileSaveOutLineExecute(QObject* Sender);
    void FileSaveOutLineAsExecute(QObject* Sender);
    void FilePrintOutLineExecute(QObject* Sender);
    void FileSaveBMPExecute(QObject* Sender);
    void FileExportOutLineExecute(QObject* Sender);
    void HelpContentsExecute(QObject* Sender);
    void HelpIndexExecute(QObject* Sender);
    void HelpAboutExecute(QObject* Sender);
    void EditClearManualEditsExecute(QObject* Sender);
    void EditAutoCleanUpExecute(QObject* Sender);
    void EditRemoveSpecksExecute(QObject* Sender);
    void EditUndoExecute(QObject* Sender);
    void EditRedoExecute(QObject* Sender);
    // Mouse events of the picture: the button that changed, the buttons held, the position in
    // the picture's coordinates.
    void ZoomedImageMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::MouseButtons Shift, int X, int Y);
    void ZoomedImageMouseMove(QObject* Sender, Qt::MouseButtons Shift, int X, int Y);
    void ZoomedImageMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::MouseButtons Shift, int X, int Y);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // --- form layout (src/app/FormLayout.cpp) ---
    void createActions();
    void createHistory();
    void assignShortcuts();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createView();
    void createDialogs();
    void connectHandlers();
    QAction* MenuItemFor(QMenu* menu, QAction* action, const char* name,
                         const QString& caption = {}, bool followsCheck = true);

    // --- lifecycle (src/app/Lifecycle.cpp) ---
    // Gives false when the user wanted the edits saved and they were not: the caller stops.
    bool QuerySaveEdits();
    bool OpenProject(const QString& path); // false when it could not be read (the user was told)
    void OpenImage(const QString& path);   // throws when it cannot be read
    // Runs `steps`, which build a new document in the frame's fields and give true, or give
    // false when they found nothing to open. Until they succeed the open document is kept aside,
    // not copied; when they give false or throw, it comes back whole, its name and view included.
    bool ReplaceDocument(const std::function<bool()>& steps);
    // After New OutLine failed halfway: no groups and a white OutLine, of the document's size.
    void ClearOutLineAfterFailure();
    // Redraws the view after a failure; when even that has no memory, shows the last view made.
    void RedrawViewAfterFailure();
    // Runs a handler bound to an action or control. Its failure is shown in the error box; it
    // never crosses Qt's signal frames. A handler run by a signal that our own code emitted
    // (setting the box's text, moving a scroll bar) keeps its failure for that code, which
    // raises it again with RaiseHandlerFailure once the signal has returned.
    void RunHandler(const std::function<void()>& handler);
    void RaiseHandlerFailure();
    void ShowFileName();
    void OpenCommandLineFile(const QStringList& arguments);
    void RestoreSettings(); // window geometry and the dialogs' folders, from the last run
    void SaveWindowSettings();
    void ShowNotice(const QString& text);
    void ShowFailure(const QString& text);

    // --- pixel records, groups, sensitivity (src/segment/SegmentCommands.cpp) ---
    void AllocatePixels();
    void CopyImageToPixels();
    void CopyPixelsToImage();
    void ResetPixGroups();
    void FreePixels();
    void ResetEditStates();
    void MeasureMaxColorDistance();
    void ComputeAutoOutLine();
    void SetSensitivity(int value);
    int ComputeJoinThreshold() const;
    void MakeWhiteBitmap(BitmapSlot& slot, int width, int height);
    void ResetOutLineImage();
    void DrawOutLine();
    void SetSmallestPiece(int pixels); // Remove Specks' setting, and the OutLine drawn anew with it

    // --- view (src/view/ViewCommands.cpp) ---
    Zoom CurrentZoom() const { return {zoomMagnifies, zoomFactor}; }
    int ImageToScreenLength(int length) const;
    int ScreenToImage(int s, int origin) const;
    int ScreenToImageX(int x) const;
    int ScreenToImageY(int y) const;
    int ImageToScreen(int i, int origin) const;
    int ImageToScreenX(int x) const;
    int ImageToScreenY(int y) const;
    void LayoutView();
    void ArrangeScrollBars();
    void RedrawView();
    void RedrawBrushArea(int x, int y, int radius);
    void RedrawViewRect(int left, int top, int right, int bottom);
    void SelectViewMode(ViewMode mode, QAction* action);
    void GetViewCenter(int& x, int& y);
    void CenterViewOn(int x, int y);
    void StepZoom(Zoom next);
    void ZoomIn();
    void ZoomOut();
    void ZoomAtPoint(bool in, QPoint at); // Ctrl+wheel, a pinch: keeps the point under the pointer
    void ScrollViewBy(QPoint pixels);     // the wheel, a middle-button drag, the arrow keys
    void ScrollViewToEnd(bool last);      // Home, End
    void ShowZoomPercent();
    int VisibleWidth() const;
    int VisibleHeight() const;

    // --- files (src/io/FileCommands.cpp) ---
    // Runs a file dialog through the seam; the folder of a chosen file is remembered for next time.
    QString AskFileName(QFileDialog& dialog);
    void OpenDropped(const QList<QUrl>& urls);
    void OpenRecent(const QString& path);
    void RememberRecent(const QString& path);
    void RefreshRecentMenu();
    void LoadColorImage(Bitmap image); // a picture already read (OpenImage reads it)
    void WriteOutLineFile();
    // A project file already read (OpenProject reads it); false, after saying why, when it could
    // not be read.
    bool ReadOutLineFile(ProjectReadResult read);
    void PrintOutLineImage(QPainter& painter, QPrinter& printer);
    void WriteOutLineBMP();
    void ExportOutLineTo(const QString& path, const ExportChoice& choice, const Paper& paper);
    // Writes an OutLine file atomically on a worker (RunInBackground); a failure becomes the
    // command's "Cannot write the OutLine" message.
    void WriteOutLineInBackground(const QString& path, const std::function<bool(std::FILE*)>& write);

    // --- long reads and writes (src/app/BackgroundWork.cpp) ---
    // Runs `work` on a worker thread; meanwhile the window repaints but takes no input, and after
    // half a second a bar in the status bar shows `label` and the work's progress. A failure of
    // the work is raised again here.
    void RunInBackground(const QString& label, const std::function<void(Progress&)>& work);
    // The labels of reading and writing the file at `path`.
    static QString OpeningLabel(const QString& path);
    static QString SavingLabel(const QString& path);
    void ShowProgress(const QString& label, const Progress& progress);
    QPageLayout ExportPageLayout();

    // --- help (src/about/HelpCommands.cpp) ---
    HelpViewer& HelpWindow();

    // --- editing (src/edit/EditCommands.cpp) ---
    void SelectBrush(int radius, QAction* action);
    void ApplyBrushAt(int x, int y);

    // --- history (src/edit/EditCommands.cpp) ---
    // Runs a change that may touch any pixel (AutoCleanUp, a regrowth …) and keeps what it
    // changed as one undo step; a change run inside another is part of the outer step.
    void RecordStep(const QString& name, const std::function<void()>& change);
    // Whether a change replaced the document since the snapshot was taken.
    bool ReplacedSince(const PixelSnapshot& before) const;
    // A change that failed halfway: the document as it was before, and the sensitivity box.
    void PutBackAfterFailure(const PixelSnapshot& before, const GroupState& groups,
                             const DocumentStep& step);
    // The groups of `groups` back after a failed change; if even that runs out of memory, none.
    void RestoreGroupsAfterFailure(const GroupState& groups);
    // The sensitivity in its box, without running the box's handler.
    void ShowSensitivity();
    void PushStep(const QString& name, DocumentStep step);
    void ApplyStep(const DocumentStep& step, bool undo);
    GroupState CurrentGroups() const;
    void RestoreGroups(const GroupState& groups);
    void ResetHistory();     // a new document starts a new history, unedited
    void MarkSaved();        // the document now equals its file
    void ShowEditedMark();   // the edited mark from where the history stands
    void KeepHistoryBounded();
    std::size_t HistoryBytes() const; // what the undo steps hold

    std::shared_ptr<FrameSeams> seams_;

  public:
    // Form components, named as in the layout, so tests and assistive tools can find them.
    QAction* FileOpenImage = nullptr;
    QAction* FileNewOutLine = nullptr;
    QAction* FileOpenOutLine = nullptr;
    QAction* FileSaveOutLine = nullptr;
    QAction* FileSaveOutLineAs = nullptr;
    QAction* FilePrintOutLine = nullptr;
    QAction* FileSaveBMP = nullptr;
    QAction* Action1 = nullptr;
    QAction* FileExit = nullptr;
    QAction* EditMoreAutoOutLine = nullptr;
    QAction* EditLessAutoOutLine = nullptr;
    QAction* EditClearManualEdits = nullptr;
    QAction* EditSelectDrawMode = nullptr;
    QAction* EditSelectEraseMode = nullptr;
    QAction* EditSelectFineBrush = nullptr;
    QAction* EditSelectMediumBrush = nullptr;
    QAction* EditSelectCoarseBrush = nullptr;
    QAction* EditAutoCleanUp = nullptr;
    QAction* EditRemoveSpecks = nullptr; // Edit > Remove Specks…, after AutoCleanUp
    QAction* FileExportOutLine = nullptr; // File > Export OutLine…, after Save OutLine as BMP
    QAction* ViewSelectImageAlone = nullptr;
    QAction* ViewSelectImageWithOutLine = nullptr;
    QAction* ViewSelectOutLineAlone = nullptr;
    QAction* ZoomZoomIn = nullptr;
    QAction* ZoomZoomOut = nullptr;
    QAction* HelpContents = nullptr;
    QAction* HelpIndex = nullptr;
    QAction* HelpAbout = nullptr;
    QAction* EditUndo = nullptr; // the first two entries of the Edit menu
    QAction* EditRedo = nullptr;

    QAction* EditSelectDraw = nullptr; // menu items marked by the draw/erase commands themselves
    QAction* EditSelectErase = nullptr;

    QToolBar* ToolBar1 = nullptr;
    QLineEdit* SensitivityEdit = nullptr;
    QToolButton* EditDrawButton = nullptr;
    QToolButton* EditEraseButton = nullptr;
    QToolButton* EditFineBrushButton = nullptr;
    QToolButton* EditMediumBrushButton = nullptr;
    QToolButton* EditCoarseBrushButton = nullptr;
    QToolButton* ViewImageAloneButton = nullptr;
    QToolButton* ViewImageWithOutLineButton = nullptr;
    QToolButton* ViewOutLineAloneButton = nullptr;
    QLabel* ZoomPanel = nullptr; // status bar panel 0
    QLabel* FilePanel = nullptr; // status bar panel 1
    PictureView* ZoomedImage = nullptr;
    QScrollBar* HorzScrollBar = nullptr;
    QScrollBar* VertScrollBar = nullptr;
    QFileDialog* OpenImageDialog = nullptr;
    QFileDialog* OpenOutLineDialog = nullptr;
    QFileDialog* FileSaveOutLineAsDialog = nullptr;
    QFileDialog* FileSaveOutLineAsBMPDialog = nullptr;
    QFileDialog* FileExportOutLineDialog = nullptr; // its filter follows the chosen format
    QMenu* OpenRecentMenu = nullptr; // File > Open Recent: the entries, then "Clear List"
    QProgressBar* ProgressBar = nullptr; // in the status bar while a long read or write runs

  private:
    QButtonGroup* drawEraseButtons = nullptr;
    TAboutBox* aboutBox = nullptr;
    HelpViewer* helpViewer = nullptr;
    QWidget* viewArea = nullptr; // holds the picture and the scroll bars below the toolbar

    // Document and view state, in the order the program has always kept it.
    QString imageFileName;
    QString outLineFileName;
    QString bmpFileName;
    BitmapSlot colorImage;
    std::vector<RichPixel> richPixels;
    int pixGroupCount = 0; // the members of each group are derived on demand (PixGroupTable)
    BitmapSlot outLineImage;
    BitmapSlot viewImage;
    bool imageLoaded = false;
    bool zoomMagnifies = true;
    int zoomFactor = 1;
    int viewOriginX = 0;
    int viewOriginY = 0;
    int viewAreaWidth = 0;
    int viewAreaHeight = 0;
    bool eraseMode = false;
    ViewMode viewMode = vmImageWithOutLine;
    int brushRadius = 2;
    int fineBrushRadius = 0;
    int mediumBrushRadius = 2;
    int coarseBrushRadius = 4;
    bool outLineEdited = false;
    int sensitivity = 50;
    int joinThreshold = 469;
    int maxColorDistance = kLargestColorDistance;
    int fileVersion = 1;
    int smallestPiece_ = 0; // Remove Specks: black pieces below this size are painted white (0: off)
    ExportChoice exportChoice_; // the last choice in the Export OutLine dialog

    RecentFiles recentFiles_;
    QUndoStack* history_ = nullptr;
    StrokeRecorder stroke_;
    PixelSnapshot snapshot_;          // RecordStep's view of the pixels before a change, reused
    int recordingSteps_ = 0;          // RecordStep calls on the stack
    bool historyPaused_ = false;      // while a document is being replaced
    int groupsGrownAt_ = -1;          // the threshold the groups were grown at; -1: as stored
    std::size_t growths_ = 0;         // counts growths, so a step knows whether the groups changed
    std::size_t historyLimitBytes_ = std::size_t{256} << 20;
    int handlersRunning_ = 0;          // handlers and document replacements on the stack
    bool backgroundWork_ = false;      // RunInBackground is waiting for its worker
    std::exception_ptr handlerFailure_; // a nested handler's failure, waiting to be raised

    friend class FrameInspector; // read access for the GUI tests
    friend class StepCommand;
};

} // namespace dravolin
