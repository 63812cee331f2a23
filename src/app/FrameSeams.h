#pragma once

#include "app/Preferences.h"
#include "app/PrintPreview.h"
#include "app/PaintByNumberDialog.h"
#include "app/SimplifyDialog.h"
#include "io/OutLineExport.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QPrinter;
class QUrl;
class QWidget;

namespace dravolin {

// The few places where the frame reaches the user: message boxes and file dialogs. Tests replace
// them with scripted answers; everything else the frame does runs on the real widgets.
class FrameSeams {
  public:
    enum class Buttons { Ok, YesNo, YesNoCancel };
    enum class Icon { None, Information, Error };
    enum class Answer { Ok, Yes, No, Cancel };

    virtual ~FrameSeams() = default;

    // A modal message box over `parent`. An empty caption shows the application's name.
    virtual Answer ShowMessage(QWidget* parent, const QString& text, const QString& caption,
                               Buttons buttons, Icon icon) = 0;

    // Runs a file dialog; gives the chosen path, or an empty text when the user cancelled.
    virtual QString AskFileName(QFileDialog& dialog) = 0;

    // The current printer, with its settings. Throws std::runtime_error when there is none.
    virtual QPrinter& Printer() = 0;

    // Hands a web address to the browser; failures are not reported.
    virtual void OpenUrl(const QUrl& address) = 0;

    // The Remove Specks dialog: a slider and a number box starting at `current`; `preview` gets
    // every value as it moves. Gives the value chosen with OK, or none for Cancel.
    virtual std::optional<int> AskSmallestPiece(QWidget* parent, int current,
                                                const std::function<void(int)>& preview) = 0;

    // The Simplify Regions dialog (see RunSimplifyDialog).
    virtual std::optional<SimplifyChoice> AskSimplification(QWidget* parent, const SimplifyChoice& current,
                                                            const PreviewSimplify& preview) = 0;

    // The Paint by Number dialog (see RunPaintByNumberDialog).
    virtual std::optional<PaintChoice> AskPaintColours(QWidget* parent, const PaintChoice& current,
                                                       const PreviewPaints& preview) = 0;

    // The Export OutLine dialog: format, line style and weight, starting at `current`; `paper`
    // names the sheet a PDF is laid out on. Gives the choice made with OK, or none for Cancel.
    virtual std::optional<ExportChoice> AskExportChoice(QWidget* parent, const ExportChoice& current,
                                                        const QString& paper) = 0;

    // The Preferences dialog, starting at `current`: the choices made with OK, or none for Cancel.
    virtual std::optional<Preferences> AskPreferences(QWidget* parent, const Preferences& current) = 0;

    // The print preview (see RunPrintPreview): `paint` draws the pages for it and for printing.
    virtual void ShowPrintPreview(QWidget* parent, QPrinter& printer, PrintOptions& options,
                                  const PaintPages& paint) = 0;
};

// The seams of the real desktop: QMessageBox and the dialogs' own event loops.
class DesktopSeams : public FrameSeams {
  public:
    DesktopSeams();
    ~DesktopSeams() override;

    Answer ShowMessage(QWidget* parent, const QString& text, const QString& caption,
                       Buttons buttons, Icon icon) override;
    QString AskFileName(QFileDialog& dialog) override;
    QPrinter& Printer() override;
    void OpenUrl(const QUrl& address) override;
    std::optional<int> AskSmallestPiece(QWidget* parent, int current,
                                        const std::function<void(int)>& preview) override;
    std::optional<ExportChoice> AskExportChoice(QWidget* parent, const ExportChoice& current,
                                                const QString& paper) override;
    std::optional<SimplifyChoice> AskSimplification(QWidget* parent, const SimplifyChoice& current,
                                                    const PreviewSimplify& preview) override;
    std::optional<Preferences> AskPreferences(QWidget* parent, const Preferences& current) override;
    std::optional<PaintChoice> AskPaintColours(QWidget* parent, const PaintChoice& current,
                                               const PreviewPaints& preview) override;
    void ShowPrintPreview(QWidget* parent, QPrinter& printer, PrintOptions& options,
                          const PaintPages& paint) override;

  private:
    std::unique_ptr<QPrinter> printer_;
};

} // namespace dravolin
