/*
 * Allocates, copies and compares the pixel buffers of 24-bit pictures and sizes the slots that
 * hold them. Sized and copied bitmaps all go through the Unfilled constructor, which clamps
 * negative sizes to zero and sets the stride; they differ only in what is written next: white,
 * another bitmap's bytes or nothing. A resize to another size moves a new buffer in, so row
 * pointers taken before it no longer hold.
 */
#include "io/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace dravolin {

Bitmap::Bitmap(int32_t width, int32_t height, Unfilled)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), stride_(StrideFor(width_)),
      // Default-initialised on purpose: the pages stay untouched until they are written.
      data_(new uint8_t[stride_ * static_cast<std::size_t>(height_)]) {}

Bitmap::Bitmap(int32_t width, int32_t height) : Bitmap(width, height, Unfilled{}) {
    FillWhite();
}

Bitmap Bitmap::ToBeFilled(int32_t width, int32_t height) {
    return Bitmap(width, height, Unfilled{});
}

Bitmap::Bitmap(const Bitmap& other) : Bitmap(other.width_, other.height_, Unfilled{}) {
    std::memcpy(data_.get(), other.data_.get(), ByteCount());
}

// The copy is complete before anything here changes, so a failed allocation leaves this bitmap as
// it was.
Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this != &other) {
        *this = Bitmap(other);
    }
    return *this;
}

bool operator==(const Bitmap& a, const Bitmap& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_) {
        return false;
    }
    // Padding is left out because equal pictures may differ there: at width 5 a row compares 15 of
    // its 16 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(a.width_) * 3;
    for (int32_t y = 0; y < a.height_; ++y) {
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

void Bitmap::Resize(int32_t width, int32_t height) {
    if (width == width_ && height == height_) {
        return;
    }
    Bitmap resized(width, height);
    // Measured against the new bitmap's clamped width: a negative argument would turn into a huge
    // byte count in the cast below.
    const int32_t sharedWidth = std::min(width_, resized.width_);
    const int32_t sharedHeight = std::min(height_, resized.height_);
    for (int32_t y = 0; y < sharedHeight; ++y) {
        std::memcpy(resized.ScanLine(y), ScanLine(y), static_cast<std::size_t>(sharedWidth) * 3);
    }
    *this = std::move(resized);
}

void Bitmap::FillWhite() {
    // Whole rows, padding included: one straight pass.
    std::memset(data_.get(), 255, ByteCount());
}

void MakeWhiteBitmap(BitmapSlot& slot, int32_t width, int32_t height) {
    if (!slot) {
        slot.emplace(width, height);
        return;
    }
    slot->Resize(width, height);
    slot->FillWhite();
}

void SizeBitmapToBeFilled(BitmapSlot& slot, int32_t width, int32_t height) {
    if (!slot || slot->Width() != width || slot->Height() != height) {
        slot.reset(); // the old pixels go before the new ones come
        slot.emplace(Bitmap::ToBeFilled(width, height));
    }
}

} // namespace dravolin
