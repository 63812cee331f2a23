#include "io/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace dravolin {

namespace {

void WhitenRow(uint8_t* row, int32_t width) {
    std::memset(row, 255, static_cast<std::size_t>(width) * 3);
}

} // namespace

Bitmap::Bitmap(int32_t width, int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), stride_(StrideFor(width_)),
      data_(stride_ * static_cast<std::size_t>(height_), 255) {
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
    if (rowBytes == stride_) {
        return;
    }
    for (int32_t y = 0; y < height_; ++y) {
        std::memset(ScanLine(y) + rowBytes, 0, stride_ - rowBytes);
    }
}

void Bitmap::Resize(int32_t width, int32_t height) {
    if (width == width_ && height == height_) {
        return;
    }
    Bitmap resized(width, height);
    const int32_t sharedWidth = std::min(width_, resized.width_);
    const int32_t sharedHeight = std::min(height_, resized.height_);
    for (int32_t y = 0; y < sharedHeight; ++y) {
        std::memcpy(resized.ScanLine(y), ScanLine(y), static_cast<std::size_t>(sharedWidth) * 3);
    }
    *this = std::move(resized);
}

void Bitmap::FillWhite() {
    for (int32_t y = 0; y < height_; ++y) {
        WhitenRow(ScanLine(y), width_);
    }
}

void MakeWhiteBitmap(BitmapSlot& slot, int32_t width, int32_t height) {
    if (!slot) {
        slot.emplace(width, height);
        return;
    }
    slot->Resize(width, height);
    slot->FillWhite();
}

} // namespace dravolin
