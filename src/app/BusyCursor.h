#pragma once

#include "document/Document.h"

#include <QCursor>
#include <QGuiApplication>

namespace dravolin {

// The wait cursor while it lives, shown at once: the work that follows holds the window's thread,
// so the cursor is sent to the window system before it starts. Inactive when `show` is false.
class BusyCursor {
  public:
    explicit BusyCursor(bool show = true) : shown_(show) {
        if (shown_) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            QGuiApplication::sync();
        }
    }
    ~BusyCursor() {
        if (shown_) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    bool shown_;
};

// From about eight million pixels a growth takes longer than a tenth of a second: the wait cursor.
inline bool GrowthTakesLong(const Document& document) {
    constexpr int64_t kBusyPixels = 8'000'000;
    return int64_t{document.Width()} * document.Height() >= kBusyPixels;
}

} // namespace dravolin
