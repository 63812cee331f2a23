#pragma once

// What the GUI tests need around the real main window: scripted answers for message boxes and
// file dialogs, read access to the frame's fields, and small pictures on disk.

#include "app/DravolinApplication.h"
#include "app/MainWindow.h"
#include "io/BmpWriter.h"

#include <QDir>
#include <QFileDialog>
#include <QPrinter>
#include <QUndoStack>
#include <QSettings>
#include <QUrl>

#include <stdexcept>
#include <QTemporaryDir>

#include <deque>
#include <memory>

namespace dravolin {

struct ShownMessage {
    QString text;
    QString caption;
};

// Answers every message box with the next scripted answer (Yes when none is left) and every file
// dialog with the next scripted path (cancel when none is left); remembers what was shown.
class ScriptedSeams : public FrameSeams {
  public:
    Answer ShowMessage(QWidget*, const QString& text, const QString& caption, Buttons buttons,
                       Icon) override {
        messages.push_back({text, caption});
        if (buttons == Buttons::Ok) {
            return Answer::Ok;
        }
        if (answers.empty()) {
            return Answer::Yes;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    QString AskFileName(QFileDialog& dialog) override {
        dialogsShown.push_back(dialog.objectName());
        if (paths.empty()) {
            return {};
        }
        const QString path = paths.front();
        paths.pop_front();
        return path;
    }

    // A printer that writes PDF into `printerOutput`; none when `printerOutput` is empty.
    QPrinter& Printer() override {
        if (printerOutput.isEmpty()) {
            throw std::runtime_error("No printer is installed");
        }
        if (!printer) {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setResolution(72);
        }
        printer->setOutputFileName(printerOutput);
        return *printer;
    }

    void OpenUrl(const QUrl& address) override { opened.push_back(address); }

    // Moves the Remove Specks dialog through `specksPreviews`, then answers `specksAnswer`.
    std::optional<int> AskSmallestPiece(QWidget*, int current, const std::function<void(int)>& preview) override {
        specksAsked.push_back(current);
        for (int pixels : specksPreviews) {
            preview(pixels);
            specksShown.push_back(pixels);
        }
        return specksAnswer;
    }
    // Answers the Export OutLine dialog with `exportAnswer`, noting the choice it started from.
    std::optional<ExportChoice> AskExportChoice(QWidget*, const ExportChoice& current, const QString& paper) override {
        exportAsked.push_back(current);
        exportPaper = paper;
        return exportAnswer;
    }
    // Moves the Simplify Regions dialog through `simplifyPreviews` (noting the regions each
    // made), then answers `simplifyAnswer`.
    std::optional<SimplifyChoice> AskSimplification(QWidget*, const SimplifyChoice& current,
                                                    const PreviewSimplify& preview) override {
        simplifyAsked.push_back(current);
        for (const SimplifyChoice& choice : simplifyPreviews) {
            simplifyMade.push_back(preview(choice));
        }
        return simplifyAnswer;
    }
    // Moves the Paint by Number dialog through `paintPreviews` (noting the regions each made),
    // then answers `paintAnswer`.
    std::optional<PaintChoice> AskPaintColours(QWidget*, const PaintChoice& current, const PreviewPaints& preview) override {
        paintAsked.push_back(current);
        for (const PaintChoice& choice : paintPreviews) {
            paintMade.push_back(preview(choice));
        }
        return paintAnswer;
    }
    std::vector<PaintChoice> paintPreviews;
    std::optional<PaintChoice> paintAnswer;
    std::vector<PaintChoice> paintAsked;
    std::vector<int> paintMade;

    std::vector<SimplifyChoice> simplifyPreviews;
    std::optional<SimplifyChoice> simplifyAnswer;
    std::vector<SimplifyChoice> simplifyAsked;
    std::vector<int> simplifyMade;

    // Answers the Preferences dialog with `preferencesAnswer`.
    std::optional<Preferences> AskPreferences(QWidget*, const Preferences& current) override {
        preferencesAsked.push_back(current);
        return preferencesAnswer;
    }
    // The print preview: its choices become `previewOptions`, and its pages are painted on the
    // printer it was given, into `previewOutput` when that is set.
    void ShowPrintPreview(QWidget*, QPrinter& printer, PrintOptions& options, const PaintPages& paint) override {
        previewsShown.push_back(options);
        options = previewOptions;
        if (!previewOutput.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(previewOutput);
        }
        paint(printer, options);
    }
    PrintOptions previewOptions;
    QString previewOutput;
    std::vector<PrintOptions> previewsShown;

    std::optional<Preferences> preferencesAnswer;
    std::vector<Preferences> preferencesAsked;

    std::optional<ExportChoice> exportAnswer;
    std::vector<ExportChoice> exportAsked;
    QString exportPaper;

    std::vector<int> specksPreviews;
    std::optional<int> specksAnswer;
    std::vector<int> specksAsked;
    std::vector<int> specksShown;

    std::deque<Answer> answers;
    std::deque<QString> paths;
    QString printerOutput;
    std::unique_ptr<QPrinter> printer;
    std::vector<QUrl> opened;
    std::vector<ShownMessage> messages;
    std::vector<QString> dialogsShown;
};

// Read access to the frame's private state for assertions.
class FrameInspector {
  public:
    explicit FrameInspector(TApplicationFrame& frame) : f(frame) {}

    void runInBackground(const QString& label, const std::function<void(Progress&)>& work) {
        f.RunInBackground(label, work);
    }
    QProgressBar* progressBar() const { return f.ProgressBar; }
    const Document& document() const { return f.document_; }
    QString outLineFileName() const { return QString::fromStdString(document().outLineFileName()); }
    QString imageFileName() const { return QString::fromStdString(document().imageFileName()); }
    const BitmapSlot& colorImage() const { return document().colorImage(); }
    const BitmapSlot& outLineImage() const { return document().outLineImage(); }
    const BitmapSlot& viewImage() const { return f.viewImage; }
    const std::vector<RichPixel>& richPixels() const { return document().richPixels(); }
    int pixGroupCount() const { return document().pixGroupCount(); }
    bool imageLoaded() const { return document().HasPicture(); }
    bool zoomMagnifies() const { return f.view_.zoom.magnifies; }
    int zoomFactor() const { return f.view_.zoom.factor; }
    int viewOriginX() const { return f.view_.originX; }
    int viewOriginY() const { return f.view_.originY; }
    bool eraseMode() const { return f.eraseMode; }
    ViewMode viewMode() const { return f.viewMode; }
    int brushRadius() const { return f.brushRadius; }
    bool outLineEdited() const { return document().outLineEdited(); }
    int sensitivity() const { return document().sensitivity(); }
    int joinThreshold() const { return document().joinThreshold(); }
    int maxColorDistance() const { return document().maxColorDistance(); }
    int fileVersion() const { return document().fileVersion(); }
    const QString& bmpFileName() const { return f.bmpFileName; }
    const ExportChoice& exportChoice() const { return f.exportChoice_; }
    QUndoStack* history() const { return &f.history_->Stack(); }
    void setHistoryLimit(std::size_t bytes) const { f.history_->SetLimitBytes(bytes); }
    std::size_t historyBytes() const { return f.history_->Bytes(); }

  private:
    TApplicationFrame& f;
};

// A picture whose pixels all differ: blue = x, green = y, red = x + y (each modulo 256).
inline Bitmap GradientPicture(int width, int height) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* at = picture.ScanLine(y) + 3 * x;
            at[0] = static_cast<uint8_t>(x);
            at[1] = static_cast<uint8_t>(y);
            at[2] = static_cast<uint8_t>((x + y) * 8);
        }
    }
    return picture;
}

inline QByteArray Bytes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

inline QString WritePicture(const QTemporaryDir& dir, const QString& name, const Bitmap& picture) {
    const QString path = dir.filePath(name);
    WriteBmpFile(path.toStdString(), picture);
    return path;
}

} // namespace dravolin

#include "app/PictureView.h"

#include <QAction>
#include <QFile>
#include <QMouseEvent>
#include <QTest>

namespace dravolin {

// A started main window with scripted seams, and the steps most tests take.
struct FrameFixture {
    // Each test starts as on a first run and leaves the user's settings alone. Declared first so
    // that it goes last: the window writes its settings as it closes.
    QTemporaryDir settingsDir;
    QString outerSettings = CurrentSettings(); // a fixture's windows within another's

    std::shared_ptr<ScriptedSeams> seams = std::make_shared<ScriptedSeams>();
    std::unique_ptr<TApplicationFrame> frame;
    QTemporaryDir dir;
    QStringList errors;

    FrameFixture() {
        DravolinApplication::showError = [this](const QString& message) { errors << message; };
        UseSettingsIn(settingsDir.path());
    }

    ~FrameFixture() {
        frame.reset();
        CurrentSettings() = outerSettings;
        if (!outerSettings.isEmpty()) {
            UseSettingsIn(outerSettings);
        }
    }

    static QString& CurrentSettings() {
        static QString folder;
        return folder;
    }

    static void UseSettingsIn(const QString& folder) {
        CurrentSettings() = folder;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }

    void Start(const QStringList& arguments = {}) {
        frame = std::make_unique<TApplicationFrame>(seams, arguments);
        frame->resize(640, 480);
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get())) {
            qWarning("the main window was not shown");
        }
    }

    FrameInspector State() const { return FrameInspector(*frame); }

    void Open(const QString& path) {
        seams->paths.push_back(path);
        frame->FileOpenImage->trigger();
    }

    // Runs an action as the event loop would, so an error reaches the application's error box.
    void TriggerFromEventLoop(QAction* action) {
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }

    // A mouse event on the picture, in its own coordinates.
    void SendMouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at) {
        PictureView* picture = frame->ZoomedImage;
        QMouseEvent event(type, at, picture->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(picture, &event);
    }

    // A left click on the picture: one application of the brush, and its end.
    void Stroke(int x, int y) {
        SendMouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {x, y});
        SendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {x, y});
    }

    // A left-button drag through the points: press at the first, moves, release at the last.
    void Drag(const std::vector<QPoint>& points, Qt::MouseButton button = Qt::LeftButton) {
        SendMouse(QEvent::MouseButtonPress, button, button, points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            SendMouse(QEvent::MouseMove, Qt::NoButton, button, points[i]);
        }
        SendMouse(QEvent::MouseButtonRelease, button, Qt::NoButton, points.back());
    }

    std::vector<QString> MessageTexts() const {
        std::vector<QString> texts;
        for (const ShownMessage& message : seams->messages) {
            texts.push_back(message.text);
        }
        return texts;
    }
};

} // namespace dravolin
