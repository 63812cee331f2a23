/*
 * Shows bundled help pages, picked from a topic list or a keyword index. Two static tables pair
 * each title with a page, and the constructor copies them into list items that carry the page name
 * as item data. Selection drives everything: a change of the current item in either list calls
 * OpenPage, and the search field merely moves the index selection, which then opens the page. The
 * constructor ends by selecting the first topic, so a page is loaded before the window is first
 * shown.
 */
#include "about/HelpViewer.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dravolin {

namespace {

// `title` goes through tr() when the lists are filled. `page` is relative to the browser's search
// path and may end in #place to open part way down.
struct Topic {
    const char* title;
    const char* page;
};

// Shown in this order, and the first entry is the page the viewer starts on.
const Topic kTopics[] = {
    {"Welcome to Dravolin!", "welcome.html"},
    {"Opening a photograph", "opening.html"},
    {"Sensitivity: how much OutLine", "sensitivity.html"},
    {"The three views", "views.html"},
    {"Zooming and scrolling", "zoom.html"},
    {"Correcting the OutLine with the brush", "brush.html"},
    {"AutoCleanUp", "autocleanup.html"},
    {"Projects: saving and opening your work", "projects.html"},
    {"Printing and exporting", "printing.html"},
    {"Preferences", "preferences.html"},
    {"Commands at a glance", "commands.html"},
    {"Keys and mouse", "keys.html"},
};

// Index keywords and the page (and place) each leads to.
const Topic kIndex[] = {
    {"AutoCleanUp", "autocleanup.html"},
    {"BMP export", "printing.html#export"},
    {"Brush sizes", "brush.html#sizes"},
    {"Clear Manual Edits", "brush.html#clear"},
    {"Decrease AutoOutLine", "sensitivity.html"},
    {"Drag and drop", "opening.html"},
    {"Draw mode", "brush.html"},
    {"Erase mode", "brush.html"},
    {"Exit", "projects.html#exit"},
    {"Export OutLine (PNG, SVG, PDF)", "printing.html#vector"},
    {"Fit new pictures to the window", "preferences.html#fit"},
    {"Increase AutoOutLine", "sensitivity.html"},
    {"JPEG", "opening.html"},
    {"Join the brush positions of a drag", "preferences.html#join"},
    {"Keep hand strokes over lines", "preferences.html#keep"},
    {"Keys", "keys.html"},
    {"New OutLine", "projects.html#new"},
    {"Open Image", "opening.html"},
    {"Open OutLine", "projects.html"},
    {"Open Recent", "opening.html"},
    {"OutLine", "welcome.html"},
    {"PNG, TIFF, WebP, GIF, PNM", "opening.html"},
    {"Preferences", "preferences.html"},
    {"Paint by Number", "autocleanup.html#paintbynumber"},
    {"Poster", "printing.html#preview"},
    {"Print OutLine", "printing.html"},
    {"Print Preview", "printing.html#preview"},
    {"Project file (.dvl)", "projects.html"},
    {"Recent files", "opening.html"},
    {"Redo", "keys.html"},
    {"Regions export", "printing.html#vector"},
    {"Regions to colour", "autocleanup.html#regions"},
    {"Save OutLine", "projects.html"},
    {"Remove Specks", "autocleanup.html#specks"},
    {"Save OutLine as BMP", "printing.html#export"},
    {"Scroll bars", "zoom.html"},
    {"Simplify Regions", "autocleanup.html#regions"},
    {"Single strokes", "printing.html#vector"},
    {"Sensitivity", "sensitivity.html"},
    {"Shortcuts", "keys.html"},
    {"Undo", "keys.html"},
    {"Unsaved edits", "projects.html#unsaved"},
    {"View Colours", "views.html"},
    {"View Image Alone", "views.html"},
    {"View Image With OutLine", "views.html"},
    {"View OutLine Alone", "views.html"},
    {"Windows bitmap", "opening.html"},
    {"Zoom in, Zoom out", "zoom.html"},
    {"Zoom to Fit, Actual Size", "zoom.html"},
};

// Both lists store the page name under this role, so the code that fills them and the code that
// reads them must agree on it.
constexpr int kPageRole = Qt::UserRole;

} // namespace

// Qt::Window keeps this a separate window even when it has a parent, which then still owns it.
HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(tr("Dravolin! Help"));
    resize(760, 520);

    ContentsList = new QTreeWidget;
    ContentsList->setObjectName(QStringLiteral("ContentsList"));
    ContentsList->setAccessibleName(tr("Help topics"));
    ContentsList->header()->hide();
    for (const Topic& topic : kTopics) {
        auto* item = new QTreeWidgetItem(ContentsList, {tr(topic.title)});
        item->setData(0, kPageRole, QLatin1String(topic.page));
    }
    // Listening to the current item, not to clicks, makes the arrow keys turn pages too. The item
    // is null when the list is left without a current one; the page then stays.
    connect(ContentsList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr) {
            OpenPage(item->data(0, kPageRole).toString());
        }
    });

    IndexSearch = new QLineEdit;
    IndexSearch->setObjectName(QStringLiteral("IndexSearch"));
    IndexSearch->setPlaceholderText(tr("Type the word you are looking for"));
    IndexSearch->setAccessibleName(tr("Type the word you are looking for"));
    IndexList = new QListWidget;
    IndexList->setObjectName(QStringLiteral("IndexList"));
    IndexList->setAccessibleName(tr("Index"));
    for (const Topic& entry : kIndex) {
        auto* item = new QListWidgetItem(tr(entry.title), IndexList);
        item->setData(kPageRole, QLatin1String(entry.page));
    }
    // Selects the first row that starts with the text, in list order and ignoring case. With the
    // untranslated titles, "p" finds "PNG, TIFF, WebP, GIF, PNM", "pr" finds "Preferences" and
    // "pri" finds "Print OutLine". Empty text matches the first row; text without a match leaves
    // the selection alone.
    connect(IndexSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        for (int i = 0; i < IndexList->count(); ++i) {
            QListWidgetItem* item = IndexList->item(i);
            if (item->text().startsWith(text, Qt::CaseInsensitive)) {
                IndexList->setCurrentItem(item);
                return;
            }
        }
    });
    connect(IndexList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item != nullptr) {
            OpenPage(item->data(kPageRole).toString());
        }
    });
    auto* index = new QWidget;
    auto* indexLayout = new QVBoxLayout(index);
    indexLayout->addWidget(IndexSearch);
    indexLayout->addWidget(IndexList);

    Tabs = new QTabWidget;
    Tabs->setObjectName(QStringLiteral("HelpTabs"));
    // The order of these two calls fixes Contents as 0 and Index as 1, which ShowAt and CurrentTab
    // rely on. The tab widget takes ownership of both pages.
    Tabs->addTab(ContentsList, tr("Contents"));
    Tabs->addTab(index, tr("Index"));

    Page = new QTextBrowser;
    Page->setObjectName(QStringLiteral("HelpPage"));
    Page->setAccessibleName(tr("Help page"));
    // Lets the bare page names in the tables, and relative links between pages, be found among the
    // program's resources.
    Page->setSearchPaths({QStringLiteral(":/help")});

    auto* splitter = new QSplitter;
    splitter->addWidget(Tabs);
    splitter->addWidget(Page);
    // Extra width goes to the page when the window grows. The starting sizes, 240 and 520, add up
    // to the window's 760.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 520});
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(splitter);

    // Must stay last: it fires the connection above, and OpenPage needs `Page` to exist and its
    // search path to be set.
    ContentsList->setCurrentItem(ContentsList->topLevelItem(0));
}

void HelpViewer::OpenPage(const QString& page) {
    // QUrl splits off the part after #, so "printing.html#export" loads printing.html and scrolls
    // to the place named export.
    Page->setSource(QUrl(page));
}

void HelpViewer::ShowAt(Tab tab) {
    Tabs->setCurrentIndex(tab == Tab::Contents ? 0 : 1);
    // show() does nothing for a window that is already open, perhaps behind others, so raising and
    // activating bring it forward. The page and selection from last time are kept.
    show();
    raise();
    activateWindow();
    if (tab == Tab::Index) {
        // Focus goes to the search field, so the user can type a keyword at once.
        IndexSearch->setFocus(Qt::OtherFocusReason);
    } else {
        ContentsList->setFocus(Qt::OtherFocusReason);
    }
}

HelpViewer::Tab HelpViewer::CurrentTab() const {
    return Tabs->currentIndex() == 0 ? Tab::Contents : Tab::Index;
}

// Follows links clicked inside a page as well, so it can differ from the page of the selected
// item.
QString HelpViewer::CurrentPage() const { return Page->source().toString(); }

} // namespace dravolin
