// The main window's form: actions, menus, toolbar, status bar, view area and dialogs.

#include "app/MainWindow.h"
#include "app/PicturePreview.h"
#include "app/PictureView.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

namespace dravolin {

namespace {

// The number is padded to two digits with a zero, so image 5 loads :/icons/05.svg and image 24
// loads :/icons/24.svg. createActions calls this for numbers from 0 up, so the −1 of an action
// without an image does not get here.
QIcon ImageListIcon(int index) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(index, 2, 10, QLatin1Char('0')));
}

// One row of the table below. createActions turns a row into a QAction owned by the frame and
// stores it in the member the row points to, so a new command starts with a row here and then
// needs a menu item or button and a handler bound in connectHandlers.
struct ActionEntry {
    // A pointer to member, not to an object: the table is constant data shared by any frame, and
    // createActions applies the pointer to its own frame with this->*.
    QAction* TApplicationFrame::*field;
    // Becomes the action's object name. Menu items get different names of their own, so a search
    // by name in assignShortcuts finds the item and not this action.
    const char* name;
    const char* category;
    // Kept untranslated here and passed to tr() when the action is made. An ampersand marks the
    // menu's access key; createToolBar strips it for accessible names.
    const char* caption;
    // Must point to a string even when there is no hint, because createActions reads its first
    // character.
    const char* hint; // empty: none
    int image;        // −1: none
};

// In the order of the action list.
const ActionEntry kActions[] = {
    {&TApplicationFrame::EditMoreAutoOutLine, "EditMoreAutoOutLine", "Edit", "More AutoOutLine", "Increase Automatic OutLine", 24},
    {&TApplicationFrame::FileOpenImage, "FileOpenImage", "File", "Open &Image", "Get image from file", 0},
    {&TApplicationFrame::EditLessAutoOutLine, "EditLessAutoOutLine", "Edit", "Less AutoOutLine", "Decrease Automatic OutLine", 17},
    {&TApplicationFrame::EditClearManualEdits, "EditClearManualEdits", "Edit", "Clear Manual Edits", "Clear manual edits", 25},
    {&TApplicationFrame::FileNewOutLine, "FileNewOutLine", "File", "&New OutLine", "Create new OutLine", 1},
    {&TApplicationFrame::FileOpenOutLine, "FileOpenOutLine", "File", "&Open OutLine", "Get OutLine from file", 2},
    {&TApplicationFrame::FileSaveOutLine, "FileSaveOutLine", "File", "&Save OutLine", "Save OutLine to file", 3},
    {&TApplicationFrame::FileSaveOutLineAs, "FileSaveOutLineAs", "File", "Save OutLine &As", "Save OutLine to named file", -1},
    {&TApplicationFrame::FilePrintOutLine, "FilePrintOutLine", "File", "&Print OutLine", "Print OutLine", 4},
    {&TApplicationFrame::FileSaveBMP, "FileSaveBMP", "File", "Save OutLine as &BMP", "Save OutLine alone in BMP file", 23},
    {&TApplicationFrame::Action1, "Action1", "File", "Action1", "", -1},
    {&TApplicationFrame::FileExit, "FileExit", "File", "&Exit", "Exit Dravolin!", 5},
    {&TApplicationFrame::EditSelectDrawMode, "EditSelectDrawMode", "Edit", "Draw Mode", "Draw the OutLine", 8},
    {&TApplicationFrame::EditSelectEraseMode, "EditSelectEraseMode", "Edit", "Erase Mode", "Erase the Outline", 9},
    {&TApplicationFrame::ViewSelectImageAlone, "ViewSelectImageAlone", "View", "View Image Alone", "View color image only", 10},
    {&TApplicationFrame::ViewSelectImageWithOutLine, "ViewSelectImageWithOutLine", "View", "View Image With OutLine", "View color image and OutLine", 11},
    {&TApplicationFrame::ViewSelectOutLineAlone, "ViewSelectOutLineAlone", "View", "View OutLine Alone", "View OutLine only", 12},
    {&TApplicationFrame::ZoomZoomIn, "ZoomZoomIn", "Zoom", "Zoom in", "Zoom in to see part of image in greater detail", 13},
    {&TApplicationFrame::ZoomZoomOut, "ZoomZoomOut", "Zoom", "Zoom out", "Zoom out to see more of image", 14},
    {&TApplicationFrame::HelpContents, "HelpContents", "Help", "&Contents", "Display Help", 15},
    {&TApplicationFrame::HelpIndex, "HelpIndex", "Help", "&Index", "Display Help Index", 16},
    {&TApplicationFrame::HelpAbout, "HelpAbout", "Help", "&About", "", 18},
    {&TApplicationFrame::EditSelectFineBrush, "EditSelectFineBrush", "Edit", "Fine Brush", "Fine Brush", 19},
    {&TApplicationFrame::EditSelectMediumBrush, "EditSelectMediumBrush", "Edit", "Medium Brush", "Medium Brush", 20},
    {&TApplicationFrame::EditSelectCoarseBrush, "EditSelectCoarseBrush", "Edit", "Coarse Brush", "Coarse Brush", 21},
    {&TApplicationFrame::EditAutoCleanUp, "EditAutoCleanUp", "Edit", "AutoCleanUp", "", 22},
    {&TApplicationFrame::EditRemoveSpecks, "EditRemoveSpecks", "Edit", "Remove Specks...", "", -1},
    {&TApplicationFrame::FileExportOutLine, "FileExportOutLine", "File", "&Export OutLine...", "Export OutLine as PNG, SVG or PDF", -1},
    {&TApplicationFrame::FilePrintPreview, "FilePrintPreview", "File", "Print Pre&view...", "Preview the printed pages, a poster over several sheets", -1},
    {&TApplicationFrame::EditSimplifyRegions, "EditSimplifyRegions", "Edit", "Simplify Regions...", "Regions a person can colour: none smaller than a size on paper, or a number of them", -1},
    {&TApplicationFrame::EditPreferences, "EditPreferences", "Edit", "Preferences...", "", -1},
    {&TApplicationFrame::EditPaintByNumber, "EditPaintByNumber", "Edit", "Paint by Number...", "A paint-by-number sheet: how many paints", -1},
    {&TApplicationFrame::ViewSelectColours, "ViewSelectColours", "View", "View Colours", "View the regions in their colours", 26},
    {&TApplicationFrame::ViewZoomToFit, "ViewZoomToFit", "View", "Zoom to &Fit", "Show the whole picture", -1},
    {&TApplicationFrame::ViewActualSize, "ViewActualSize", "View", "&Actual Size", "Show the picture at 100 %", -1},
};

// A filter of "description|pattern|…" pairs, the patterns separated by "; ", as Qt name filters.
QStringList NameFilters(const QString& pairs) {
    // The string alternates description and patterns, so "PNG (*.png)|*.png" splits into two parts
    // and yields the single filter "PNG (*.png) (*.png)". The doubled pattern is not seen, since
    // MakeDialog hides the filter details.
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // Steps over whole pairs; a last description with no patterns after it is dropped, and the
    // index never runs past the end.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Qt wants patterns separated by spaces. "*.tif; *.tiff" splits into "*.tif" and "
        // *.tiff", joins with two spaces between them, and simplified() below brings that down to
        // one.
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return filters;
}

// Builds a file dialog that the parent owns and that is kept for repeated use, so what the user
// last chose in it can carry over to the next time it is shown.
QFileDialog* MakeDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode,
                        const QString& filter, const QString& defaultSuffix) {
    auto* dialog = new QFileDialog(parent);
    // More than a label: AskFileName stores the last folder in the settings under "folders/" plus
    // this name. Renaming a dialog loses the folder remembered for it.
    dialog->setObjectName(QLatin1String(name));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(QFileDialog::AnyFile); // a typed name need not exist; reading reports it
    // Our own dialog everywhere: the same behaviour on every desktop, and a preview can be added.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The descriptions already show their patterns.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(NameFilters(filter));
    // Qt adds this suffix to a typed name that has none: with "dvl", flower becomes flower.dvl. An
    // empty suffix, as for the picture dialog with its many formats, leaves the name as typed.
    dialog->setDefaultSuffix(defaultSuffix);
    // FileSaveOutLineExecute writes to the chosen name without a question of its own, so the
    // dialog has to ask before an existing file is replaced.
    if (mode == QFileDialog::AcceptSave) {
        dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    }
    return dialog;
}

} // namespace

// Has to run before the menus, the toolbar and connectHandlers, all of which read the action
// members filled here. Nothing is connected yet, so the actions do nothing until connectHandlers
// binds them.
void TApplicationFrame::createActions() {
    for (const ActionEntry& entry : kActions) {
        auto* action = new QAction(tr(entry.caption), this);
        action->setObjectName(QLatin1String(entry.name));
        action->setProperty("category", QLatin1String(entry.category));
        // Without a tooltip of its own, an action offers its caption as one. That is why
        // createToolBar passes separate hints for AutoCleanUp and About.
        if (*entry.hint != '\0') {
            action->setToolTip(tr(entry.hint));
            action->setStatusTip({});
        }
        // Zero is a real image number, used by FileOpenImage, so the test is for zero or more and
        // not for a true value.
        if (entry.image >= 0) {
            action->setIcon(ImageListIcon(entry.image));
        }
        // Fills the frame's member named by the row; for the second row this is the same as
        // FileOpenImage = action.
        this->*entry.field = action;
    }
    // An action group is exclusive by default: checking one of the four views unchecks the one
    // before, and the buttons and menu items tied to these actions follow.
    auto* viewGroup = new QActionGroup(this);
    for (QAction* action : {ViewSelectImageAlone, ViewSelectImageWithOutLine, ViewSelectOutLineAlone, ViewSelectColours}) {
        // Must be set before createMenus and createToolBar run: MenuItemFor reads isCheckable()
        // once, when it makes the item, and would otherwise make an item without a check mark.
        action->setCheckable(true);
        viewGroup->addAction(action);
    }
    auto* brushGroup = new QActionGroup(this);
    for (QAction* action : {EditSelectFineBrush, EditSelectMediumBrush, EditSelectCoarseBrush}) {
        action->setCheckable(true);
        brushGroup->addAction(action);
    }
    // Gives the view group its starting choice. setChecked emits no triggered signal, so the view
    // command itself does not run, whatever is connected.
    ViewSelectImageWithOutLine->setChecked(true);
}

// A menu item bound to an action: it shows the action's caption (or its own), image and check
// state and runs the action when chosen. An item that does not follow the action's check state
// is marked by the commands themselves.
QAction* TApplicationFrame::MenuItemFor(QMenu* menu, QAction* action, const char* name,
                                        const QString& caption, bool followsCheck) {
    // The item is a second QAction, owned by the menu. Caption and icon are copied this once, so a
    // later change to the action's text or icon does not reach the item; the connection below
    // carries over the check mark and the enabled state alone.
    auto* item = menu->addAction(action->icon(), caption.isEmpty() ? action->text() : caption);
    item->setObjectName(QLatin1String(name));
    // An item that keeps its own mark must be checkable even when its action is not: the draw and
    // erase actions are not checkable, yet their items show a mark.
    item->setCheckable(action->isCheckable() || !followsCheck);
    item->setChecked(action->isChecked());
    if (followsCheck) {
        // The item is the context object, so Qt drops the connection when the item is destroyed,
        // before the lambda could use a dead pointer.
        connect(action, &QAction::changed, item, [item, action] {
            item->setChecked(action->isChecked());
            item->setEnabled(action->isEnabled());
        });
    }
    // Qt has already flipped a checkable item when this signal arrives, and checked is the new
    // state. Take an unmarked Fine Brush item: it arrives with true and is set back to false, then
    // the action is triggered and checked by its group, and its changed signal marks the item if
    // it follows.
    connect(item, &QAction::triggered, action, [item, action](bool checked) {
        // Choosing an item never marks it by itself: the command sets the marks.
        if (item->isCheckable()) {
            // Also matters for the item already marked: a click would clear it, as the item itself
            // is in no group. Here checked is false, so the mark is put back.
            item->setChecked(!checked);
        }
        // Goes through the action, so a menu item, a toolbar button and a shortcut all end in the
        // one handler bound in connectHandlers.
        action->trigger();
    });
    return item;
}

// Must run before createMenus, which puts the two actions straight into the Edit menu. They are
// not in kActions and do not go through MenuItemFor, because their text changes with the next step
// and MenuItemFor copies a caption just once.
void TApplicationFrame::createHistory() {
    history_ = new History(document_, this);
    const QUndoStack* stack = &history_->Stack();
    EditUndo = new QAction(tr("&Undo"), this);
    EditUndo->setObjectName(QStringLiteral("EditUndo"));
    // Takes all the key sequences the platform has for undo, not a single one.
    EditUndo->setShortcuts(QKeySequence::Undo);
    EditRedo = new QAction(tr("&Redo"), this);
    EditRedo->setObjectName(QStringLiteral("EditRedo"));
    // Both common redo keys are given by hand, so both work whatever the platform's own choice.
    // The first in the list is the one the menu shows.
    EditRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* action : {EditUndo, EditRedo}) {
        // The stack's signals report changes alone. A new stack has nothing to undo or redo and
        // sends no signal to say so, so the starting state is set here.
        action->setEnabled(false);
    }
    connect(stack, &QUndoStack::canUndoChanged, EditUndo, &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, EditRedo, &QAction::setEnabled);
    // The stack sends the name of the step that would be undone next, and an empty name when there
    // is none. A step called Erase gives "Undo Erase"; with no step left the plain caption
    // returns.
    connect(stack, &QUndoStack::undoTextChanged, EditUndo, [this](const QString& step) {
        EditUndo->setText(step.isEmpty() ? tr("&Undo") : tr("&Undo %1").arg(step));
    });
    connect(stack, &QUndoStack::redoTextChanged, EditRedo, [this](const QString& step) {
        EditRedo->setText(step.isEmpty() ? tr("&Redo") : tr("&Redo %1").arg(step));
    });
    connect(history_, &History::EditedMarkChanged, this, [this] { ShowFileName(); });
}

// Keys shown in the menus, from Qt's standard sequences where one exists. The one-key ones are
// text to the sensitivity box, so they do not fire while it has the focus.
void TApplicationFrame::assignShortcuts() {
    // Keys go on the menu items, found by the object names given in createMenus, so that must have
    // run first. The names here and there have to match exactly, since the item found is used at
    // once. Pressing a key triggers the item, which triggers its action.
    const auto keys = [this](const char* item, const QList<QKeySequence>& sequences) {
        findChild<QAction*>(QLatin1String(item))->setShortcuts(sequences);
    };
    // Ctrl+O on most platforms, which is why opening a project takes the same key with Shift on
    // the next line.
    keys("Openimage1", QKeySequence::keyBindings(QKeySequence::Open));
    keys("OpenOutLine1", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)});
    keys("SaveOutLine1", QKeySequence::keyBindings(QKeySequence::Save));
    keys("SaveOutLineAs1", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    keys("PrintOutLine1", QKeySequence::keyBindings(QKeySequence::Print));
    keys("NewOutLine1", QKeySequence::keyBindings(QKeySequence::New));
    // Written out because Qt's standard Quit sequence has no key on some platforms, Windows among
    // them.
    keys("Exit1", {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    // On many keyboards plus is Shift with the equals key; the second sequence lets Ctrl and that
    // key zoom in without Shift.
    keys("N1x1", {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    keys("N2x1", {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    keys("ZoomToFit1", {QKeySequence(Qt::CTRL | Qt::Key_0)});
    keys("ActualSize1", {QKeySequence(Qt::CTRL | Qt::Key_1)});
    keys("Contents1", {QKeySequence(Qt::Key_F1)});
    // From here on the keys have no modifier. While the sensitivity box has the focus it takes
    // them as typing, so Enter in that box hands the focus to the picture, as set up in
    // connectHandlers.
    keys("AutoOutLine1", {QKeySequence(Qt::Key_BracketRight)});
    keys("LessAutoOutLine1", {QKeySequence(Qt::Key_BracketLeft)});
    keys("EditSelectDraw", {QKeySequence(Qt::Key_D)});
    keys("EditSelectErase", {QKeySequence(Qt::Key_E)});
    // The bare digits choose a brush and are separate from Ctrl+0 and Ctrl+1 above, which set the
    // zoom.
    keys("FineBrush1", {QKeySequence(Qt::Key_1)});
    keys("MediumBrush1", {QKeySequence(Qt::Key_2)});
    keys("CoarseBrush1", {QKeySequence(Qt::Key_3)});
    keys("ViewImageAloneAction", {QKeySequence(Qt::Key_I)});
    keys("ViewImageWithOutLineAction", {QKeySequence(Qt::Key_W)});
    keys("ViewOutLineAlone1", {QKeySequence(Qt::Key_O)});
}

// Needs the actions from createActions and createHistory. The item names are looked up again by
// assignShortcuts, so renaming an item here means renaming it there as well. An item without a
// caption of its own shows its action's text.
void TApplicationFrame::createMenus() {
    const auto separator = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QLatin1String(name));
    };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    MenuItemFor(file, FileOpenImage, "Openimage1");
    separator(file, "N1");
    MenuItemFor(file, FileOpenOutLine, "OpenOutLine1");
    // Left empty here. RefreshRecentMenu clears and refills it from recentFiles_ and adds the
    // Clear List entry at the end.
    OpenRecentMenu = file->addMenu(tr("Open &Recent"));
    OpenRecentMenu->setObjectName(QStringLiteral("OpenRecent1"));
    MenuItemFor(file, FileSaveOutLine, "SaveOutLine1");
    MenuItemFor(file, FileSaveOutLineAs, "SaveOutLineAs1");
    MenuItemFor(file, FilePrintOutLine, "PrintOutLine1");
    MenuItemFor(file, FilePrintPreview, "PrintPreview1");
    MenuItemFor(file, FileSaveBMP, "SaveOutLineasBMP1");
    MenuItemFor(file, FileExportOutLine, "ExportOutLine1");
    separator(file, "N7");
    MenuItemFor(file, FileNewOutLine, "NewOutLine1");
    separator(file, "N2");
    MenuItemFor(file, FileExit, "Exit1");

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    // The actions themselves, not copies, so the menu shows the changing step name and the enabled
    // state without further connections.
    edit->addAction(EditUndo);
    edit->addAction(EditRedo);
    separator(edit, "N10");
    MenuItemFor(edit, EditMoreAutoOutLine, "AutoOutLine1", tr("Increase AutoOutLine"));
    MenuItemFor(edit, EditLessAutoOutLine, "LessAutoOutLine1", tr("Decrease AutoOutLine"));
    separator(edit, "N8");
    MenuItemFor(edit, EditClearManualEdits, "ClearEdits1");
    separator(edit, "N4");
    // The draw and erase items carry their own check marks, set by the two commands.
    EditSelectDraw = MenuItemFor(edit, EditSelectDrawMode, "EditSelectDraw", {}, false);
    // Kept in a member, like the draw item above, so that the commands can set the two marks; with
    // false as the last argument, changes of the action do not reach the item.
    EditSelectErase = MenuItemFor(edit, EditSelectEraseMode, "EditSelectErase", {}, false);
    separator(edit, "N5");
    MenuItemFor(edit, EditSelectFineBrush, "FineBrush1");
    MenuItemFor(edit, EditSelectMediumBrush, "MediumBrush1");
    MenuItemFor(edit, EditSelectCoarseBrush, "CoarseBrush1");
    separator(edit, "N6");
    MenuItemFor(edit, EditAutoCleanUp, "AutoCleanUp1");
    MenuItemFor(edit, EditRemoveSpecks, "RemoveSpecks1");
    MenuItemFor(edit, EditSimplifyRegions, "SimplifyRegions1");
    MenuItemFor(edit, EditPaintByNumber, "PaintByNumber1");
    separator(edit, "N12");
    MenuItemFor(edit, EditPreferences, "Preferences1");

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    // The captions here are shorter than the actions' own and carry access keys: I, W, O and C,
    // which do not clash with the F and A of the two zoom items below.
    MenuItemFor(view, ViewSelectImageAlone, "ViewImageAloneAction", tr("&Image Alone"));
    MenuItemFor(view, ViewSelectImageWithOutLine, "ViewImageWithOutLineAction", tr("Image &With OutLine"));
    MenuItemFor(view, ViewSelectOutLineAlone, "ViewOutLineAlone1", tr("&OutLine Alone"));
    MenuItemFor(view, ViewSelectColours, "ViewColours1", tr("&Colours"));
    separator(view, "N11");
    MenuItemFor(view, ViewZoomToFit, "ZoomToFit1");
    MenuItemFor(view, ViewActualSize, "ActualSize1");

    QMenu* zoom = menuBar()->addMenu(tr("&Zoom"));
    zoom->setObjectName(QStringLiteral("Zoom1"));
    MenuItemFor(zoom, ZoomZoomIn, "N1x1");
    MenuItemFor(zoom, ZoomZoomOut, "N2x1");

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    MenuItemFor(help, HelpContents, "Contents1");
    MenuItemFor(help, HelpIndex, "Index1");
    separator(help, "N3");
    MenuItemFor(help, HelpAbout, "About1");
}

// The main window would otherwise offer a right-click menu for hiding its toolbars. With no menu
// returned, the toolbar cannot be switched off that way.
QMenu* TApplicationFrame::createPopupMenu() { return nullptr; }

// Two kinds of button are made here. Most have an action as their default action and mirror its
// icon, tooltip, check mark and enabled state; the draw and erase buttons keep a check mark of
// their own. The actions must exist already.
void TApplicationFrame::createToolBar() {
    ToolBar1 = addToolBar(tr("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    // Buttons sit edge to edge from 4 pixels in, as laid out; the gaps are separators.
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding-left: 4px; }"));
    const auto button = [this](QAction* action, const char* name, const QString& hint = {}) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setDefaultAction(action);
        b->setFixedSize(23, 22);
        b->setAutoRaise(true);
        // Comes after setDefaultAction, which puts the action's tooltip on the button and would
        // overwrite the hint.
        if (!hint.isEmpty()) {
            b->setToolTip(hint);
        }
        // A screen reader should not meet the access key mark: "Open &Image" becomes "Open Image".
        // The text is copied first, as remove() changes the string it is called on.
        b->setAccessibleName(QString(action->text()).remove(QLatin1Char('&')));
        ToolBar1->addWidget(b);
        return b;
    };
    // An empty widget 8 pixels wide. As spacing is zero, the buttons on either side of a gap start
    // 23 + 8 = 31 pixels apart.
    const auto gap = [this](const char* name) {
        auto* spacer = new QWidget(ToolBar1);
        spacer->setObjectName(QLatin1String(name));
        spacer->setFixedWidth(8);
        ToolBar1->addWidget(spacer);
    };
    // Draw and erase: check buttons in one group, put down by their commands.
    const auto checkButton = [this](QAction* action, const char* name) {
        // No default action here: it would make the button take over the action's check state, and
        // the draw and erase actions are not checkable. Icon and tooltip are therefore copied by
        // hand, once.
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setIcon(action->icon());
        b->setToolTip(action->toolTip());
        b->setAccessibleName(action->text());
        b->setCheckable(true);
        b->setFixedSize(23, 22);
        b->setAutoRaise(true);
        // Listens to clicked and not to toggled: a command that sets the button down in code does
        // not set itself off again.
        connect(b, &QToolButton::clicked, action, [action] { action->trigger(); });
        ToolBar1->addWidget(b);
        return b;
    };

    button(FileOpenImage, "OpenImageButton");
    gap("ToolButton2");
    button(FileOpenOutLine, "ToolButton4");
    button(FileSaveOutLine, "ToolButton5");
    button(FilePrintOutLine, "ToolButton6");
    button(FileSaveBMP, "ToolButton3");
    gap("ToolButton11");
    button(FileNewOutLine, "NewOutLineButton");
    gap("ToolButton7");
    button(EditMoreAutoOutLine, "ToolButton8");
    // The starting text is set before any handler is connected, so it causes no call of
    // SensitivityEditChange.
    SensitivityEdit = new QLineEdit(QStringLiteral("50"), ToolBar1);
    SensitivityEdit->setObjectName(QStringLiteral("SensitivityEdit"));
    // Room for three characters, enough for 100. Nothing here limits them to digits, so the change
    // handler can be given empty or non-numeric text while the user types.
    SensitivityEdit->setMaxLength(3);
    SensitivityEdit->setToolTip(tr("AutoOutLine sensitivity"));
    SensitivityEdit->setAccessibleName(tr("AutoOutLine sensitivity"));
    SensitivityEdit->setFixedWidth(36);
    ToolBar1->addWidget(SensitivityEdit);
    button(EditLessAutoOutLine, "ToolButton15");
    gap("ToolButton9");
    button(EditClearManualEdits, "ToolButton12");
    gap("ToolButton13");
    EditDrawButton = checkButton(EditSelectDrawMode, "EditDrawButton");
    EditEraseButton = checkButton(EditSelectEraseMode, "EditEraseButton");
    drawEraseButtons = new QButtonGroup(this);
    // One button is down at a time, and a click on the one already down leaves it down. Neither is
    // down yet; the first choice is left to the draw or erase command.
    drawEraseButtons->setExclusive(true);
    drawEraseButtons->addButton(EditDrawButton);
    drawEraseButtons->addButton(EditEraseButton);
    gap("ToolButton14");
    // The pressed look of the brush and view buttons comes from their checkable actions, whose
    // groups let one go when another is checked; no button group is needed for them.
    EditFineBrushButton = button(EditSelectFineBrush, "EditFineBrushButton");
    EditMediumBrushButton = button(EditSelectMediumBrush, "EditMediumBrushButton");
    EditCoarseBrushButton = button(EditSelectCoarseBrush, "EditCoarseBrushButton");
    gap("ToolButton10");
    // This action has no hint in the table, so without the text given here the tooltip would be
    // its bare caption.
    button(EditAutoCleanUp, "EditAutoCleanUpButton", tr("Automatically clean up OutLine"));
    gap("ToolButton1");
    ViewImageAloneButton = button(ViewSelectImageAlone, "ViewImageAloneButton");
    ViewImageWithOutLineButton = button(ViewSelectImageWithOutLine, "ViewImageWithOutLineButton");
    ViewOutLineAloneButton = button(ViewSelectOutLineAlone, "ViewOutLineAloneButton");
    ViewColoursButton = button(ViewSelectColours, "ViewColoursButton");
    gap("ToolButton18");
    button(ZoomZoomIn, "ToolButton19");
    button(ZoomZoomOut, "ToolButton20");
    gap("ToolButton21");
    button(HelpAbout, "ToolButton22", tr("About Dravolin!..."));
}

void TApplicationFrame::createStatusBar() {
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(true);
    ZoomPanel = new QLabel(tr("Zoom: 100%"), statusBar());
    ZoomPanel->setObjectName(QStringLiteral("ZoomPanel"));
    // A fixed width keeps the file panel in its place when the zoom text grows, as from 50% to
    // 100%.
    ZoomPanel->setFixedWidth(100);
    ZoomPanel->setAccessibleDescription(tr("Zoom")); // the name is the text it shows
    FilePanel = new QLabel(tr("Dravolin! file:"), statusBar());
    FilePanel->setObjectName(QStringLiteral("FilePanel"));
    FilePanel->setFixedWidth(200);
    FilePanel->setAccessibleDescription(tr("Dravolin! file"));
    // Widgets added this way are covered while the status bar shows a temporary message. A status
    // tip shown on hover would hide both panels; createActions sets the actions' status tips
    // empty.
    statusBar()->addWidget(ZoomPanel);
    statusBar()->addWidget(FilePanel);
}

void TApplicationFrame::createView() {
    // The widgets inside have no layout: they stay where setGeometry puts them until code moves
    // them, and resizing the window does not arrange them by itself.
    viewArea = new QWidget(this);
    viewArea->setObjectName(QStringLiteral("ViewArea"));
    setCentralWidget(viewArea);
    ZoomedImage = new PictureView(viewArea);
    ZoomedImage->setObjectName(QStringLiteral("ZoomedImage"));
    ZoomedImage->setGeometry(4, 4, 105, 105);
    HorzScrollBar = new QScrollBar(Qt::Horizontal, viewArea);
    HorzScrollBar->setObjectName(QStringLiteral("HorzScrollBar"));
    HorzScrollBar->setAccessibleName(tr("Scroll the picture sideways"));
    HorzScrollBar->setFixedHeight(16);
    // Starts at zero, and the bar starts hidden, as there is no picture to scroll yet. The page
    // step gives the thumb its size; how far a click on the track goes is a separate figure, read
    // in connectHandlers.
    HorzScrollBar->setPageStep(0);
    HorzScrollBar->hide();
    VertScrollBar = new QScrollBar(Qt::Vertical, viewArea);
    VertScrollBar->setObjectName(QStringLiteral("VertScrollBar"));
    VertScrollBar->setAccessibleName(tr("Scroll the picture up and down"));
    VertScrollBar->setFixedWidth(17);
    VertScrollBar->setPageStep(0);
    VertScrollBar->hide();
}

// The dialogs are made once and owned by the frame. The first filter in a list is the one selected
// at the start, so the picture dialog opens showing all the image formats together.
void TApplicationFrame::createDialogs() {
    OpenImageDialog = MakeDialog(this, "OpenImageDialog", QFileDialog::AcceptOpen,
                                 QStringLiteral("All Image Files (*.bmp, *.jpg, *.jpeg, *.jpe, *.jfif, *.png, *.tif, *.tiff, *.webp, *.gif, *.pbm, *.pgm, *.ppm, *.pnm)|"
                                                "*.bmp; *.jpg; *.jpeg; *.jpe; *.jfif; *.png; *.tif; *.tiff; *.webp; *.gif; *.pbm; *.pgm; *.ppm; *.pnm|"
                                                "Windows Bitmap (*.bmp)|*.bmp|"
                                                "JPEG (*.jpg, *.jpeg, *.jpe, *.jfif)|*.jpg; *.jpeg; *.jpe; *.jfif|"
                                                "PNG (*.png)|*.png|"
                                                "TIFF (*.tif, *.tiff)|*.tif; *.tiff|"
                                                "WebP (*.webp)|*.webp|"
                                                "GIF (*.gif)|*.gif|"
                                                "PNM (*.pbm, *.pgm, *.ppm, *.pnm)|*.pbm; *.pgm; *.ppm; *.pnm|"
                                                "All Files (*)|*"),
                                 {});
    OpenOutLineDialog = MakeDialog(this, "OpenOutLineDialog", QFileDialog::AcceptOpen,
                                   QStringLiteral("Dravolin! (*.dvl)|*.dvl"), QStringLiteral("dvl"));
    FileSaveOutLineAsDialog = MakeDialog(this, "FileSaveOutLineAsDialog", QFileDialog::AcceptSave,
                                         QStringLiteral("Dravolin! file (*.dvl)|*.dvl"), QStringLiteral("dvl"));
    FileSaveOutLineAsBMPDialog = MakeDialog(this, "FileSaveOutLineAsBMPDialog", QFileDialog::AcceptSave,
                                            QStringLiteral("Windows Bitmap (*.bmp)|*.bmp"), QStringLiteral("bmp"));
    FileExportOutLineDialog = MakeDialog(this, "FileExportOutLineDialog", QFileDialog::AcceptSave,
                                         QStringLiteral("PNG (*.png)|*.png"), QStringLiteral("png"));
    AddPicturePreview(*OpenImageDialog);
}

} // namespace dravolin

namespace dravolin {

// Runs after the actions, toolbar and view have been made, since it connects to all of them. The
// frame is the receiver, so the connections end with it.
void TApplicationFrame::connectHandlers() {
    // Every handler runs through RunHandler: the one place where a command's failure is caught
    // and shown, before it could cross Qt's signal frames.
    const auto bind = [this](QAction* action, void (TApplicationFrame::*handler)(QObject*)) {
        // The handler gets the action as its sender. FileSaveOutLineExecute depends on that: a
        // sender means save under the known name, while a null sender, passed by
        // FileSaveOutLineAsExecute, means ask for a name.
        connect(action, &QAction::triggered, this, [this, action, handler] {
            RunHandler([this, action, handler] { (this->*handler)(action); });
        });
    };
    bind(FileOpenImage, &TApplicationFrame::FileOpenImageExecute);
    bind(FileNewOutLine, &TApplicationFrame::FileNewOutLineExecute);
    bind(FileOpenOutLine, &TApplicationFrame::FileOpenOutLineExecute);
    bind(FileSaveOutLine, &TApplicationFrame::FileSaveOutLineExecute);
    bind(FileSaveOutLineAs, &TApplicationFrame::FileSaveOutLineAsExecute);
    bind(FileExit, &TApplicationFrame::FileExitExecute);
    bind(EditMoreAutoOutLine, &TApplicationFrame::EditMoreAutoOutLineExecute);
    bind(EditLessAutoOutLine, &TApplicationFrame::EditLessAutoOutLineExecute);
    bind(EditSelectDrawMode, &TApplicationFrame::EditSelectDrawModeExecute);
    bind(EditSelectEraseMode, &TApplicationFrame::EditSelectEraseModeExecute);
    bind(EditSelectFineBrush, &TApplicationFrame::EditSelectFineBrushExecute);
    bind(EditSelectMediumBrush, &TApplicationFrame::EditSelectMediumBrushExecute);
    bind(EditSelectCoarseBrush, &TApplicationFrame::EditSelectCoarseBrushExecute);
    bind(ViewSelectImageAlone, &TApplicationFrame::ViewSelectImageAloneExecute);
    bind(ViewSelectImageWithOutLine, &TApplicationFrame::ViewSelectImageWithOutLineExecute);
    bind(ViewSelectOutLineAlone, &TApplicationFrame::ViewSelectOutLineAloneExecute);
    bind(ViewSelectColours, &TApplicationFrame::ViewSelectColoursExecute);
    bind(EditPaintByNumber, &TApplicationFrame::EditPaintByNumberExecute);
    bind(ZoomZoomIn, &TApplicationFrame::ZoomZoomInExecute);
    bind(ZoomZoomOut, &TApplicationFrame::ZoomZoomOutExecute);
    bind(EditClearManualEdits, &TApplicationFrame::EditClearManualEditsExecute);
    bind(FilePrintOutLine, &TApplicationFrame::FilePrintOutLineExecute);
    bind(FileSaveBMP, &TApplicationFrame::FileSaveBMPExecute);
    bind(HelpContents, &TApplicationFrame::HelpContentsExecute);
    bind(HelpIndex, &TApplicationFrame::HelpIndexExecute);
    bind(HelpAbout, &TApplicationFrame::HelpAboutExecute);
    bind(EditAutoCleanUp, &TApplicationFrame::EditAutoCleanUpExecute);
    bind(EditRemoveSpecks, &TApplicationFrame::EditRemoveSpecksExecute);
    bind(FileExportOutLine, &TApplicationFrame::FileExportOutLineExecute);
    bind(FilePrintPreview, &TApplicationFrame::FilePrintPreviewExecute);
    bind(EditSimplifyRegions, &TApplicationFrame::EditSimplifyRegionsExecute);
    bind(EditPreferences, &TApplicationFrame::EditPreferencesExecute);
    bind(ViewZoomToFit, &TApplicationFrame::ViewZoomToFitExecute);
    bind(ViewActualSize, &TApplicationFrame::ViewActualSizeExecute);
    // Undo and redo come from createHistory, not from the table, but run through the same failure
    // handling as the rest.
    bind(EditUndo, &TApplicationFrame::EditUndoExecute);
    bind(EditRedo, &TApplicationFrame::EditRedoExecute);

    // The view passes the key modifiers too; they are dropped here, as the handler does not take
    // them. The inner lambda refers to the signal's arguments by reference, so RunHandler must
    // call it before returning and not store it.
    connect(ZoomedImage, &PictureView::MouseDown, this,
            [this](Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint at) {
                RunHandler([&] { ZoomedImageMouseDown(ZoomedImage, button, buttons, at.x(), at.y()); });
            });
    connect(ZoomedImage, &PictureView::MouseMove, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint at) {
                RunHandler([&] { ZoomedImageMouseMove(ZoomedImage, buttons, at.x(), at.y()); });
            });
    connect(ZoomedImage, &PictureView::MouseUp, this,
            [this](Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint at) {
                RunHandler([&] { ZoomedImageMouseUp(ZoomedImage, button, buttons, at.x(), at.y()); });
            });

    connect(ZoomedImage, &PictureView::ScrollBy, this,
            [this](QPoint pixels) { RunHandler([&] { ScrollViewBy(pixels); }); });
    connect(ZoomedImage, &PictureView::ZoomAt, this,
            [this](bool in, QPoint at) { RunHandler([&] { ZoomAtPoint(in, at); }); });
    connect(ZoomedImage, &PictureView::ScrollToEnd, this,
            [this](bool last) { RunHandler([&] { ScrollViewToEnd(last); }); });

    // Sent whenever the value changes, by the user or by setValue in code, so scrolling done by a
    // command reaches the same handler. Setting the value it already has sends nothing.
    connect(HorzScrollBar, &QScrollBar::valueChanged, this,
            [this] { RunHandler([this] { HorzScrollBarChange(HorzScrollBar); }); });
    connect(VertScrollBar, &QScrollBar::valueChanged, this,
            [this] { RunHandler([this] { VertScrollBarChange(VertScrollBar); }); });
    // A track click moves by a quarter of the visible part; Qt's page value sizes the thumb.
    for (QScrollBar* bar : {HorzScrollBar, VertScrollBar}) {
        // Qt sends this after moving the slider position by a page but before taking it over as
        // the value, so a position set here wins. At value 40 with largeChange 25, a click goes to
        // 65, or to 60 if that is the maximum. Arrow clicks and dragging match neither case and
        // keep Qt's own step.
        connect(bar, &QAbstractSlider::actionTriggered, this, [bar](int action) {
            // The value is still the one before the click; the slider clamps what is set.
            const int largeChange = bar->property("largeChange").toInt();
            // A bar whose largeChange property is not set yet reads as 0, and a track click then
            // leaves the value as it is.
            if (action == QAbstractSlider::SliderPageStepAdd) {
                bar->setSliderPosition(bar->value() + largeChange);
            } else if (action == QAbstractSlider::SliderPageStepSub) {
                bar->setSliderPosition(bar->value() - largeChange);
            }
        });
    }
    // Sent for text set in code as well as for typing, so putting a new number in the box also
    // runs the handler, provided the text differs.
    connect(SensitivityEdit, &QLineEdit::textChanged, this,
            [this] { RunHandler([this] { SensitivityEditChange(SensitivityEdit); }); });
    // The frame's eventFilter now sees the box's events before the box does, which lets it act on
    // more than the text, such as the box losing the focus.
    SensitivityEdit->installEventFilter(this);
    // Enter applies the value (as leaving the box does) and gives the keyboard to the picture,
    // so the one-key commands work again.
    connect(SensitivityEdit, &QLineEdit::returnPressed, this,
            [this] { ZoomedImage->setFocus(Qt::OtherFocusReason); });
}

} // namespace dravolin
