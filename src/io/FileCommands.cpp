// The frame's file commands: opening a colour image, and opening and saving projects.

#include "app/DravolinMainForm.h"
#include "io/ColorImageReader.h"
#include "io/ProjectFile.h"

#include <QFileDialog>

namespace dravolin {

void TApplicationFrame::FileOpenImageExecute(QObject*) {
    const QString path = seams_->AskFileName(*OpenImageDialog);
    if (path.isEmpty() || !QuerySaveEdits()) {
        return;
    }
    ReplaceDocument([this, &path] {
        imageFileName = path;
        LoadColorImage();
        return true;
    });
}

void TApplicationFrame::LoadColorImage() {
    // Read first: a file that cannot be read leaves the open document as it was (the error
    // reaches the user through the application's error box).
    Bitmap image = ReadColorImage(imageFileName.toStdString());
    colorImage = std::move(image);
    imageLoaded = true;
    viewImage.reset();
    AllocatePixels();
    CopyImageToPixels();
    ResetOutLineImage();
    ResetEditStates();
    SetSensitivity(50);
    ComputeAutoOutLine();
    LayoutView();
}

void TApplicationFrame::FileOpenOutLineExecute(QObject*) {
    const QString path = seams_->AskFileName(*OpenOutLineDialog);
    if (path.isEmpty() || !QuerySaveEdits()) {
        return;
    }
    OpenProject(path);
}

void TApplicationFrame::OpenProject(const QString& path) {
    // A project that cannot be read leaves the name too: the next Save must not write over the
    // file the user is trying to recover.
    ReplaceDocument([this, &path] {
        outLineFileName = path;
        return ReadOutLineFile();
    });
}

void TApplicationFrame::FileSaveOutLineExecute(QObject* Sender) {
    if (outLineFileName == kUntitledProject || Sender == nullptr) {
        const QString path = seams_->AskFileName(*FileSaveOutLineAsDialog);
        if (!path.isEmpty()) {
            outLineFileName = path;
            WriteOutLineFile();
        }
    } else {
        WriteOutLineFile();
    }
    ShowFileName();
}

void TApplicationFrame::FileSaveOutLineAsExecute(QObject*) { FileSaveOutLineExecute(nullptr); }

void TApplicationFrame::WriteOutLineFile() {
    if (!imageLoaded) {
        ShowNotice(tr("No information to save!"));
        outLineFileName = kUntitledProject;
        ShowFileName();
        return;
    }
    // Written beside the target and renamed over it when complete: a failed save keeps the old
    // file whole.
    const ProjectWriteStatus status =
        WriteProjectFile(outLineFileName.toStdString(), fileVersion, colorImage->Width(),
                         colorImage->Height(), richPixels, sensitivity);
    switch (status) {
    case ProjectWriteStatus::Written:
        outLineEdited = false;
        break;
    case ProjectWriteStatus::CannotOpen:
        ShowFailure(tr("Cannot open Dravolin! file for writing"));
        break;
    default:
        ShowFailure(tr("Failure writing Dravolin! file"));
        break;
    }
}

bool TApplicationFrame::ReadOutLineFile() {
    // The whole file is read and checked before anything of the open document is replaced.
    ProjectReadResult read = ReadProjectFile(outLineFileName.toStdString());
    if (read.status == ProjectReadStatus::CannotOpen) {
        ShowFailure(tr("Cannot open Dravolin! file for reading"));
        return false;
    }
    if (read.status != ProjectReadStatus::Read) {
        ShowFailure(tr("Failure reading Dravolin! file"));
        return false;
    }
    Project& project = read.project;
    colorImage.emplace(project.width, project.height);
    FreePixels();
    richPixels = std::move(project.pixels);
    CopyPixelsToImage();
    imageLoaded = true;
    viewImage.reset();
    outLineImage.reset();
    MakeWhiteBitmap(outLineImage, project.width, project.height);
    MeasureMaxColorDistance();
    sensitivity = project.sensitivity;
    SetSensitivity(project.sensitivity);
    DrawOutLine();
    LayoutView();
    ShowFileName();
    return true;
}

} // namespace dravolin
