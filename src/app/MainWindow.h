#pragma once

#include "app/FrameSeams.h"
#include "app/Settings.h"
#include "document/Document.h"
#include "document/History.h"
#include "io/Bitmap.h"
#include "io/OutLineExport.h"
#include "io/ProjectFile.h"
#include "io/Progress.h"
#include "io/QtFileNames.h"
#include "view/ViewCompositing.h"
#include "view/ViewState.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QUrl;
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
inline const QString kUntitledProject = QString::fromLatin1(kUntitledProjectName);

// Whether a path names a project (.dvl, any case) rather than a picture.
inline bool NamesProject(const QString& path) {
    return path.endsWith(QLatin1String(".dvl"), Qt::CaseInsensitive);
}

class HelpViewer;
class PictureView;
class TAboutBox;

// The main window: shows the one Document and runs every command over it, through its History.
// It holds the window's own state: the controls, the view, the brush. The commands are defined
// one file per concern beside this one.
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
    void ViewZoomToFitExecute(QObject* Sender); // the largest zoom step that shows the whole picture
    void ViewActualSizeExecute(QObject* Sender); // 100 %
    void FormResize(QObject* Sender);
    void HorzScrollBarChange(QObject* Sender);
    void VertScrollBarChange(QObject* Sender);
    void ViewSelectImageAloneExecute(QObject* Sender);
    void ViewSelectImageWithOutLineExecute(QObject* Sender);
    void ViewSelectOutLineAloneExecute(QObject* Sender);
    void ViewSelectColoursExecute(QObject* Sender);
    void EditPaintByNumberExecute(QObject* Sender);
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
    void FilePrintPreviewExecute(QObject* Sender);
    void FileSaveBMPExecute(QObject* Sender);
    void FileExportOutLineExecute(QObject* Sender);
    void HelpContentsExecute(QObject* Sender);
    void HelpIndexExecute(QObject* Sender);
    void HelpAboutExecute(QObject* Sender);
    void EditClearManualEditsExecute(QObject* Sender);
    void EditAutoCleanUpExecute(QObject* Sender);
    void EditRemoveSpecksExecute(QObject* Sender);
    void EditPreferencesExecute(QObject* Sender);
    void EditSimplifyRegionsExecute(QObject* Sender);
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
    // Makes a document built whole on the side the window's: a new history, its sensitivity,
    // name and picture shown.
    void ShowNewDocument(Document document);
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
    // The notice of a command that needs a picture when there is none.
    void NoticeNoPicture();

    // --- sensitivity (SensitivityCommands.cpp) ---
    // The document's sensitivity set (regrown when its threshold changed), shown in the box and
    // the view redrawn.
    void SetSensitivity(int value);
    // Grows the document's groups anew, with the wait cursor on a large picture.
    void ComputeAutoOutLine();
    void SetSmallestPiece(int pixels); // Remove Specks' setting, and the OutLine drawn anew with it
    // The simplification's setting, and the OutLine drawn anew with it; gives the regions.
    int SetPaintChoice(const PaintChoice& choice); // shows it; gives the sheet's regions
    int SetSimplification(const SimplifyChoice& choice);
    // The paper page sizes are measured on: the printer's, or the locale's.
    void SyncPaper();
    static Paper PaperOf(const QPageLayout& layout);
    bool IsHistoryKey(const QKeyEvent& key) const; // one of the Undo or Redo keys

    // --- view (ViewCommands.cpp) ---
    QSize RoomForPicture() const; // the view area's pixels the picture may take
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

    // --- files (FileCommands.cpp) ---
    // Runs a file dialog through the seam; the folder of a chosen file is remembered for next time.
    QString AskFileName(QFileDialog& dialog);
    void OpenDropped(const QList<QUrl>& urls);
    void OpenRecent(const QString& path);
    void RememberRecent(const QString& path);
    void RefreshRecentMenu();
    bool WriteOutLineFile(); // false when the file could not be written
    // A project file already read (OpenProject reads it) made the window's document; false, after
    // saying why, when it could not be read.
    bool ReadOutLineFile(const QString& path, ProjectReadResult read);
    // The project's and the picture's names, as the window shows them.
    QString OutLineFileName() const { return PathToQString(document_.outLineFileName()); }
    void SetOutLineFileName(const QString& path) { document_.SetOutLineFileName(PathFromQString(path)); }
    // The printed pages: the OutLine on one page, or over a poster's sheets with
    // registration crosses and each sheet's "row, column", lines thickened as chosen.
    void PrintPages(QPrinter& printer, const PrintOptions& options);
    QPrinter& PreviewPrinter(); // the current printer, or a PDF printer when there is none
    void WriteOutLineBMP();
    void ExportOutLineTo(const QString& path, const ExportChoice& choice, const Paper& paper);
    QString ExportBaseName() const;
    // Writes an OutLine file atomically on a worker (RunInBackground); a failure becomes the
    // command's "Cannot write the OutLine" message.
    void WriteOutLineInBackground(const QString& path, const std::function<bool(std::FILE*)>& write);

    // --- long reads and writes (BackgroundWork.cpp) ---
    // Runs `work` on a worker thread; meanwhile the window repaints but takes no input, and after
    // half a second a bar in the status bar shows `label` and the work's progress. A failure of
    // the work is raised again here.
    void RunInBackground(const QString& label, const std::function<void(Progress&)>& work);
    // The labels of reading and writing the file at `path`.
    static QString OpeningLabel(const QString& path);
    static QString SavingLabel(const QString& path);
    void ShowProgress(const QString& label, const Progress& progress);
    QPageLayout ExportPageLayout();

    // --- help (HelpCommands.cpp) ---
    HelpViewer& HelpWindow();

    // --- editing (EditCommands.cpp) ---
    void SelectBrush(int radius, QAction* action);
    void ApplyBrushAt(int x, int y);
    // A drag's move: the brush at (x, y), and along the way from the last position when the
    // preferences join them.
    void DragBrushTo(int x, int y);
    // Runs a change of the document as one undo step (see History::Record); when it fails, the
    // document is back as it was and so are the box and the view.
    void RecordStep(const QString& name, const std::function<void()>& change);
    // The sensitivity in its box, without running the box's handler.
    void ShowSensitivity();
    // Undo or redo, and the document shown as the step left it.
    void StepThroughHistory(bool undo);

    std::shared_ptr<FrameSeams> seams_;

  public:
    // Form components, named as in the layout, so tests and assistive tools can find them.
    QAction* FileOpenImage = nullptr;
    QAction* FileNewOutLine = nullptr;
    QAction* FileOpenOutLine = nullptr;
    QAction* FileSaveOutLine = nullptr;
    QAction* FileSaveOutLineAs = nullptr;
    QAction* FilePrintOutLine = nullptr;
    QAction* FilePrintPreview = nullptr; // File > Print Preview…, after Print OutLine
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
    QAction* EditPreferences = nullptr;   // Edit > Preferences…, last
    QAction* EditSimplifyRegions = nullptr; // Edit > Simplify Regions…, after Remove Specks
    QAction* ViewZoomToFit = nullptr;     // View > Zoom to Fit, after the three views
    QAction* ViewActualSize = nullptr;    // View > Actual Size
    QAction* ViewSelectImageAlone = nullptr;
    QAction* ViewSelectImageWithOutLine = nullptr;
    QAction* ViewSelectOutLineAlone = nullptr;
    QAction* ViewSelectColours = nullptr;
    QAction* EditPaintByNumber = nullptr;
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
    QToolButton* ViewColoursButton = nullptr;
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

    Document document_;
    History* history_ = nullptr; // beside the document, a child of the window

    // The window's own state.
    QString bmpFileName;
    BitmapSlot viewImage;
    ViewState view_;
    int viewAreaWidth = 0;
    int viewAreaHeight = 0;
    bool eraseMode = false;
    ViewMode viewMode = vmImageWithOutLine;
    int brushRadius = 2;
    int fineBrushRadius = 0;
    int mediumBrushRadius = 2;
    int coarseBrushRadius = 4;
    ExportChoice exportChoice_; // the last choice in the Export OutLine dialog
    Preferences preferences_;
    PrintOptions printOptions_;           // the last choices in the print preview
    std::unique_ptr<QPrinter> pdfPrinter_; // the preview's printer when none is installed
    std::optional<QPoint> lastBrushAt_; // the image point the brush last painted in a drag

    RecentFiles recentFiles_;
    int handlersRunning_ = 0;          // handlers on the stack
    bool backgroundWork_ = false;      // RunInBackground is waiting for its worker
    std::exception_ptr handlerFailure_; // a nested handler's failure, waiting to be raised

    friend class FrameInspector; // read access for the GUI tests
};

} // namespace dravolin
