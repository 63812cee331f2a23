#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace dravolin {

// A 24-bit picture: rows of width pixels of three bytes in the order blue, green, red, each
// row padded to a multiple of 4 bytes, row 0 at the top. The row layout is that of a Windows
// bitmap, so rows go to a BMP file or a QImage (Format_BGR888) without conversion.
// A new bitmap, and any area a resize adds, is white. Padding bytes carry no meaning.
class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(int32_t width, int32_t height);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;

    // A bitmap whose pixels the caller is about to overwrite, every one: nothing is written
    // (or touched in memory) until then, which matters for a decoder that may still fail.
    static Bitmap ToBeFilled(int32_t width, int32_t height);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Bytes from one row to the next: 3 × width rounded up to a multiple of 4.
    std::size_t Stride() const { return stride_; }
    bool IsEmpty() const { return width_ == 0 || height_ == 0; }

    uint8_t* ScanLine(int32_t y) { return data_.get() + static_cast<std::size_t>(y) * stride_; }
    const uint8_t* ScanLine(int32_t y) const {
        return data_.get() + static_cast<std::size_t>(y) * stride_;
    }

    // Keeps the pixels of the top-left area both sizes share; the rest becomes white.
    void Resize(int32_t width, int32_t height);
    void FillWhite();

    static std::size_t StrideFor(int32_t width) {
        return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    }

    // Same size and the same pixels.
    friend bool operator==(const Bitmap& a, const Bitmap& b);

  private:
    struct Unfilled {};
    Bitmap(int32_t width, int32_t height, Unfilled);
    std::size_t ByteCount() const { return stride_ * static_cast<std::size_t>(height_); }

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::size_t stride_ = 0;
    std::unique_ptr<uint8_t[]> data_;
};

// An owned bitmap field of the main frame or the batch pipeline: a bitmap or none.
using BitmapSlot = std::optional<Bitmap>;

// Afterwards the slot holds a bitmap of exactly width × height, white in every pixel.
void MakeWhiteBitmap(BitmapSlot& slot, int32_t width, int32_t height);

// Afterwards the slot holds a bitmap of exactly width × height whose every pixel the caller is
// about to write: what the slot held if it had that size, a ToBeFilled bitmap otherwise.
void SizeBitmapToBeFilled(BitmapSlot& slot, int32_t width, int32_t height);

} // namespace dravolin
