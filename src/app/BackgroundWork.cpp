// Long reads and writes on a worker thread, while the window repaints and shows their progress.

#include "app/BusyCursor.h"
#include "app/MainWindow.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QProgressBar>
#include <QStatusBar>
#include <QScopedValueRollback>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace dravolin {

namespace {

// A bar appears only for work that lasts; shorter work would make it flicker.
constexpr int kProgressAfterMs = 500;
constexpr int kProgressEveryMs = 50;

} // namespace

QString TApplicationFrame::OpeningLabel(const QString& path) {
    return tr("Opening %1").arg(QFileInfo(path).fileName());
}

QString TApplicationFrame::SavingLabel(const QString& path) {
    return tr("Saving %1").arg(QFileInfo(path).fileName());
}

void TApplicationFrame::RunInBackground(const QString& label,
                                        const std::function<void(Progress&)>& work) {
    Progress progress;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    QEventLoop waiting;
    const BusyCursor busy;
    const QScopedValueRollback<bool> running(backgroundWork_, true);
    // The work reads only what it was given; until it ends, no input reaches the window, so
    // nothing it reads can change.
    std::jthread worker([&] { // joined on every way out
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(kProgressEveryMs);
    connect(&tick, &QTimer::timeout, this, [&] {
        if (clock.elapsed() >= kProgressAfterMs) {
            ShowProgress(label, progress);
        }
    });
    tick.start();
    if (!finished) {
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
    }
    worker.join();
    if (ProgressBar) {
        ProgressBar->hide();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void TApplicationFrame::ShowProgress(const QString& label, const Progress& progress) {
    if (!ProgressBar) {
        ProgressBar = new QProgressBar;
        ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
        ProgressBar->setMaximumWidth(260);
        statusBar()->addPermanentWidget(ProgressBar);
    }
    const int64_t total = progress.total.load(std::memory_order_relaxed);
    const int64_t done = progress.done.load(std::memory_order_relaxed);
    if (total > 0) {
        ProgressBar->setRange(0, 1000);
        ProgressBar->setValue(static_cast<int>(std::min<int64_t>(done * 1000 / total, 1000)));
        ProgressBar->setFormat(label + QStringLiteral(" %p%"));
    } else {
        ProgressBar->setRange(0, 0); // moving to and fro: how far is not known
        ProgressBar->setFormat(label);
    }
    ProgressBar->show();
}

} // namespace dravolin
