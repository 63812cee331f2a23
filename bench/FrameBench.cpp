// How interactive the window stays on a large photograph: opening a 12-megapixel JPEG up to the
// first painted picture, and one full redraw at 100 % and at 400 %. Runs offscreen.

#include "../tests/engine/ImageFiles.h"
#include "../tests/gui/FrameTestSupport.h"
#include "PhotoLikeImage.h"
#include "app/PictureView.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace dravolin::bench {
namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

// A photo-like JPEG, written once per size.
QString PhotoJpeg(int width, int height) {
    const QString file = Folder().filePath(QStringLiteral("photo%1x%2.jpg").arg(width).arg(height));
    if (!QFile::exists(file)) {
        testing::JpegEncoding encoding;
        encoding.quality = 90;
        testing::WriteJpeg(file.toStdString(), MakePhotoLikeImage(width, height), encoding);
    }
    return file;
}

QString TwelveMegapixelJpeg() { return PhotoJpeg(4000, 3000); }

struct Window {
    std::shared_ptr<ScriptedSeams> seams = std::make_shared<ScriptedSeams>();
    TApplicationFrame frame{seams};

    Window() {
        frame.resize(1024, 768);
        frame.show();
    }
    void Open(const QString& path) {
        seams->paths.push_back(path);
        frame.FileOpenImage->trigger();
        frame.ZoomedImage->repaint();
    }
};

void OpenToFirstPaint(benchmark::State& state) {
    const QString path = TwelveMegapixelJpeg();
    Window window;
    for (auto _ : state) {
        window.Open(path);
    }
}
BENCHMARK(OpenToFirstPaint)->Unit(benchmark::kMillisecond);

// One full recomposition and repaint of the window's picture at 100 % × the argument.
void FullRedraw(benchmark::State& state) {
    Window window;
    window.Open(TwelveMegapixelJpeg());
    for (int step = 1; step < state.range(0); ++step) {
        window.frame.ZoomZoomIn->trigger();
    }
    for (auto _ : state) {
        window.frame.FormResize(nullptr); // lays out and recomposes the whole view
        window.frame.ZoomedImage->repaint();
    }
    state.counters["picture_pixels"] =
        window.frame.ZoomedImage->width() * window.frame.ZoomedImage->height();
}
BENCHMARK(FullRedraw)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// One application of the coarse brush with its redraw and repaint, on a 24-megapixel photo.
void BrushApplication(benchmark::State& state) {
    Window window;
    window.Open(PhotoJpeg(6000, 4000));
    for (int step = 1; step < state.range(0); ++step) {
        window.frame.ZoomZoomIn->trigger();
    }
    window.frame.EditSelectCoarseBrush->trigger();
    PictureView* picture = window.frame.ZoomedImage;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), picture->mapToGlobal(QPointF(100, 100)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &press);
    int x = 100;
    for (auto _ : state) {
        x = x == 100 ? 300 : 100;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 120), picture->mapToGlobal(QPointF(x, 120)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(picture, &move);
        picture->repaint(QRect(x - 50, 70, 100, 100));
    }
    if (!window.seams->messages.empty()) {
        state.SkipWithError("the brush found no picture to paint on");
    }
}
BENCHMARK(BrushApplication)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// One keystroke in the sensitivity box on a 24 MP photo-like picture, until the window is
// redrawn: the box goes from "7" to "75" and back, each a regrowth of the whole picture.
void TypedSensitivityDigit(benchmark::State& state) {
    Window window;
    window.Open(PhotoJpeg(6000, 4000));
    QLineEdit* box = window.frame.SensitivityEdit;
    box->setText(QStringLiteral("7"));
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        box->setText(longer ? QStringLiteral("75") : QStringLiteral("7"));
        window.frame.ZoomedImage->repaint();
    }
    if (!window.seams->messages.empty() || window.frame.SensitivityEdit->text().isEmpty()) {
        state.SkipWithError("the picture did not open");
    }
}
BENCHMARK(TypedSensitivityDigit)->Unit(benchmark::kMillisecond)->UseRealTime();

// A coarse-brush stroke of the argument's number of moves across a 24-megapixel photo: undoing and
// redoing it (with the redraw), and the memory its step holds.
void UndoRedoStroke(benchmark::State& state) {
    Window window;
    window.Open(PhotoJpeg(6000, 4000));
    window.frame.EditSelectCoarseBrush->trigger();
    PictureView* picture = window.frame.ZoomedImage;
    const auto send = [picture](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at) {
        QMouseEvent event(type, at, picture->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(picture, &event);
    };
    const int moves = static_cast<int>(state.range(0));
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {20, 20});
    for (int i = 1; i <= moves; ++i) {
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {20.0 + i % 900, 20.0 + 9 * (i / 900)});
    }
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {20, 20});
    const FrameInspector inspect(window.frame);
    if (inspect.history()->count() != 1) {
        state.SkipWithError("the stroke made no step");
        return;
    }
    for (auto _ : state) {
        window.frame.EditUndo->trigger();
        window.frame.EditRedo->trigger();
    }
    state.counters["step_bytes"] = static_cast<double>(inspect.historyBytes());
    state.counters["bytes_per_move"] = static_cast<double>(inspect.historyBytes()) / moves;
}
BENCHMARK(UndoRedoStroke)->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dravolin::bench

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of a first run: what a user chose last (simplification, say) must not change what
    // is measured, and the windows' recent files must not land in the user's own.
    const QTemporaryDir settings;
    dravolin::FrameFixture::UseSettingsIn(settings.path());
    dravolin::DravolinApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
