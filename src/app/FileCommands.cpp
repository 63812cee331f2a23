// The frame's file commands: opening a colour image, and opening and saving projects.

#include "app/MainWindow.h"
#include "io/ColorImageReader.h"
#include "io/ProjectFile.h"
#include "io/QtFileNames.h"
#include "segment/JoinThreshold.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

#include <new>
#include <stdexcept>

namespace dravolin {

QString TApplicationFrame::AskFileName(QFileDialog& dialog) {
    const QString path = seams_->AskFileName(dialog);
    if (!path.isEmpty()) {
        QSettings settings(kSettingsOrganization, kSettingsApplication);
        settings.setValue(QStringLiteral("folders/") + dialog.objectName(),
                          QFileInfo(path).absolutePath());
    }
    return path;
}

void TApplicationFrame::FileOpenImageExecute(QObject*) {
    const QString path = AskFileName(*OpenImageDialog);
    if (path.isEmpty() || !QuerySaveEdits()) {
        return;
    }
    OpenImage(path);
}

void TApplicationFrame::OpenImage(const QString& path) {
    // Decoded first, on a worker: the open document stays on screen meanwhile, and a picture
    // that cannot be read changes nothing (the error reaches the user through the error box).
    std::optional<Bitmap> decoded;
    RunInBackground(OpeningLabel(path), [&](Progress& progress) {
        decoded = ReadColorImage(PathFromQString(path), &progress);
    });
    SyncPaper(); // a smallest region on paper is measured on this picture's page
    ShowNewDocument(Document::FromPicture(std::move(*decoded), PathFromQString(path), document_));
    RememberRecent(path);
}

void TApplicationFrame::FileOpenOutLineExecute(QObject*) {
    const QString path = AskFileName(*OpenOutLineDialog);
    if (path.isEmpty() || !QuerySaveEdits()) {
        return;
    }
    OpenProject(path);
}

bool TApplicationFrame::OpenProject(const QString& path) {
    // A project that cannot be read leaves the name too: the next Save must not write over the
    // file the user is trying to recover.
    // Read first, on a worker: the open document stays on screen meanwhile.
    ProjectReadResult read;
    RunInBackground(OpeningLabel(path),
                    [&](Progress& progress) { read = ReadProjectFile(PathFromQString(path), &progress); });
    const bool opened = ReadOutLineFile(path, std::move(read));
    if (opened) {
        RememberRecent(path);
    }
    return opened;
}

void TApplicationFrame::OpenRecent(const QString& path) {
    if (!QuerySaveEdits()) {
        return;
    }
    // An entry that no longer opens gets the usual message and leaves the list.
    if (NamesProject(path)) {
        if (!OpenProject(path)) {
            recentFiles_.Remove(path);
            RefreshRecentMenu();
        }
        return;
    }
    try {
        OpenImage(path);
    } catch (const std::exception&) {
        recentFiles_.Remove(path);
        RefreshRecentMenu();
        throw;
    }
}

void TApplicationFrame::RememberRecent(const QString& path) {
    // A convenience: when memory runs out here, the document is open all the same.
    try {
        recentFiles_.Add(path);
        RefreshRecentMenu();
    } catch (const std::bad_alloc&) {
    }
}

void TApplicationFrame::RefreshRecentMenu() {
    OpenRecentMenu->clear();
    const QStringList items = recentFiles_.Items();
    for (int i = 0; i < items.size(); ++i) {
        const QString path = items[i];
        QAction* entry = OpenRecentMenu->addAction(
            QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(QDir::toNativeSeparators(path)));
        entry->setObjectName(QStringLiteral("OpenRecentEntry%1").arg(i + 1));
        connect(entry, &QAction::triggered, this,
                [this, path] { RunHandler([this, path] { OpenRecent(path); }); });
    }
    OpenRecentMenu->addSeparator();
    QAction* clear = OpenRecentMenu->addAction(tr("Clear List"));
    clear->setObjectName(QStringLiteral("ClearRecentList1"));
    clear->setEnabled(!items.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        recentFiles_.Clear();
        RefreshRecentMenu();
    });
}

void TApplicationFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TApplicationFrame::dropEvent(QDropEvent* event) {
    if (backgroundWork_) {
        event->ignore();
        return;
    }
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    RunHandler([this, &urls] { OpenDropped(urls); });
}

void TApplicationFrame::OpenDropped(const QList<QUrl>& urls) {
    if (urls.size() != 1 || !urls.constFirst().isLocalFile()) {
        ShowFailure(tr("Please drop one picture or one Dravolin! project at a time."));
        return;
    }
    const QString path = urls.constFirst().toLocalFile();
    const bool project = NamesProject(path);
    if (!project && !LooksLikePicture(PathFromQString(path))) {
        ShowFailure(tr("\"%1\" is neither a picture nor a Dravolin! project.")
                        .arg(QFileInfo(path).fileName()));
        return;
    }
    if (!QuerySaveEdits()) {
        return;
    }
    if (project) {
        OpenProject(path);
    } else {
        OpenImage(path);
    }
}

void TApplicationFrame::FileSaveOutLineExecute(QObject* Sender) {
    if (OutLineFileName() == kUntitledProject || Sender == nullptr) {
        const QString path = AskFileName(*FileSaveOutLineAsDialog);
        if (!path.isEmpty()) {
            // A file that was never written does not become the project's name.
            const QString previous = OutLineFileName();
            SetOutLineFileName(path);
            if (!WriteOutLineFile()) {
                SetOutLineFileName(previous);
            }
        }
    } else {
        WriteOutLineFile();
    }
    ShowFileName();
}

void TApplicationFrame::FileSaveOutLineAsExecute(QObject*) { FileSaveOutLineExecute(nullptr); }

bool TApplicationFrame::WriteOutLineFile() {
    if (!document_.HasPicture()) {
        ShowNotice(tr("No information to save!"));
        SetOutLineFileName(kUntitledProject);
        ShowFileName();
        return true;
    }
    // Written beside the target and renamed over it when complete: a failed save keeps the old
    // file whole.
    const QString path = OutLineFileName();
    ProjectWriteStatus status = ProjectWriteStatus::WriteFailed;
    RunInBackground(SavingLabel(path), [&](Progress& progress) {
        status = document_.WriteProjectFile(PathFromQString(path), &progress);
    });
    switch (status) {
    case ProjectWriteStatus::Written:
        history_->MarkSaved();
        RememberRecent(path);
        return true;
    case ProjectWriteStatus::CannotOpen:
        ShowFailure(tr("Cannot open Dravolin! file for writing"));
        return false;
    default:
        ShowFailure(tr("Failure writing Dravolin! file"));
        return false;
    }
}

bool TApplicationFrame::ReadOutLineFile(const QString& path, ProjectReadResult read) {
    // The whole file is read and checked, and the new document built, before the open one is
    // replaced.
    if (read.status == ProjectReadStatus::CannotOpen) {
        ShowFailure(tr("Cannot open Dravolin! file for reading"));
        return false;
    }
    if (read.status != ProjectReadStatus::Read) {
        ShowFailure(tr("Failure reading Dravolin! file"));
        return false;
    }
    const bool sensitivityShown =
        SensitivityEdit->text() == QString::number(ClampSensitivity(read.project.sensitivity));
    ShowNewDocument(Document::FromProject(std::move(read.project), PathFromQString(path), document_,
                                          sensitivityShown));
    return true;
}

} // namespace dravolin
