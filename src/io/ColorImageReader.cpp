#include "io/ColorImageReader.h"

#include "io/ImageLimits.h"
#include "io/ImageReadError.h"
#include "io/JpegReader.h"
#include "io/Orientation.h"

#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravolin {

namespace {

enum BmpCompression : uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitFields = 3, BiAlphaBitFields = 6 };

uint32_t LittleEndian(const QByteArray& bytes, int at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    }
    return value;
}

struct BmpHeader {
    int64_t width = 0;
    int64_t height = 0; // always positive; negative in the file means top-down rows
    uint32_t bitsPerPixel = 0;
    uint32_t compression = BiRgb;
    uint32_t pixelOffset = 0;
    uint32_t imageSize = 0;
};

// The few header fields needed to refuse a file before Qt allocates its picture.
BmpHeader ParseHeader(const std::string& path, const QByteArray& bytes) {
    constexpr int kFileHeaderSize = 14;
    if (bytes.size() < kFileHeaderSize + 12 || bytes[0] != 'B' || bytes[1] != 'M') {
        throw ImageReadError(path, "not a Windows bitmap");
    }
    BmpHeader header;
    header.pixelOffset = LittleEndian(bytes, 10, 4);
    const uint32_t infoSize = LittleEndian(bytes, kFileHeaderSize, 4);
    const int info = kFileHeaderSize;
    if (infoSize == 12) { // OS/2 1.x: 16-bit sizes
        header.width = LittleEndian(bytes, info + 4, 2);
        header.height = LittleEndian(bytes, info + 6, 2);
        header.bitsPerPixel = LittleEndian(bytes, info + 10, 2);
        return header;
    }
    if (infoSize < 16 || bytes.size() < info + std::min<int>(infoSize, 24)) {
        throw ImageReadError(path, "the bitmap header is damaged");
    }
    header.width = static_cast<int32_t>(LittleEndian(bytes, info + 4, 4));
    header.height = static_cast<int32_t>(LittleEndian(bytes, info + 8, 4));
    header.height = header.height < 0 ? -header.height : header.height;
    header.bitsPerPixel = LittleEndian(bytes, info + 14, 2);
    if (infoSize >= 24) {
        header.compression = LittleEndian(bytes, info + 16, 4);
        header.imageSize = LittleEndian(bytes, info + 20, 4);
    }
    return header;
}

// How many bytes the file must have for its header's promise to hold, where the header says.
int64_t PromisedFileSize(const BmpHeader& header) {
    switch (header.compression) {
    case BiRgb:
    case BiBitFields:
    case BiAlphaBitFields: {
        const int64_t stride = (header.width * header.bitsPerPixel + 31) / 32 * 4;
        return header.pixelOffset + stride * header.height;
    }
    case BiRle8:
    case BiRle4:
        return static_cast<int64_t>(header.pixelOffset) + header.imageSize;
    default:
        return 0;
    }
}

void CheckHeader(const std::string& path, const BmpHeader& header, int64_t fileSize) {
    if (header.width < 1 || header.height < 1) {
        throw ImageReadError(path, "the bitmap has no pixels");
    }
    if (!FitsInProject(header.width, header.height)) {
        throw ImageReadError(path, "the picture has " + std::to_string(header.width) + " × " +
                                       std::to_string(header.height) +
                                       " pixels, more than a Dravolin! project can hold");
    }
    if (fileSize < PromisedFileSize(header)) {
        throw ImageReadError(path, "the file is cut short");
    }
}

// A transparent picture as it looks on white paper: each colour mixed with white by its alpha.
Bitmap OverWhite(const QImage& argb) {
    Bitmap bitmap = Bitmap::ToBeFilled(argb.width(), argb.height());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uint8_t* to = bitmap.ScanLine(y);
        for (int x = 0; x < argb.width(); ++x, to += 3) {
            const int alpha = qAlpha(from[x]);
            const auto mix = [alpha](int colour) {
                return static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
            };
            to[0] = mix(qBlue(from[x]));
            to[1] = mix(qGreen(from[x]));
            to[2] = mix(qRed(from[x]));
        }
    }
    return bitmap;
}

// Qt gives a null picture when a conversion has no memory: never an empty picture that a writer
// would write.
QImage Converted(const std::string& path, const QImage& decoded, QImage::Format format) {
    QImage image = decoded.convertToFormat(format);
    if (image.isNull()) {
        throw ImageReadError(path, "there is not enough memory to open it");
    }
    return image;
}

Bitmap ToBitmap(const std::string& path, const QImage& decoded) {
    if (decoded.hasAlphaChannel()) {
        return OverWhite(Converted(path, decoded, QImage::Format_ARGB32));
    }
    // Palette, grey and 16-bit pictures all become 8-bit colour here.
    const QImage image = Converted(path, decoded, QImage::Format_BGR888);
    Bitmap bitmap = Bitmap::ToBeFilled(image.width(), image.height());
    const auto rowBytes = static_cast<std::size_t>(image.width()) * 3;
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(bitmap.ScanLine(y), image.constScanLine(y), rowBytes);
    }
    return bitmap;
}

// Qt refuses pictures above 256 MB by default; a project may hold more, as 32-bit pixels.
// The limit is global, so it is raised once, before any reader of any thread uses it.
void RaiseQtAllocationLimit() {
    static const bool raised = [] {
        QImageReader::setAllocationLimit(static_cast<int>(kMaxPixelCount * 4 / (1024 * 1024) + 1));
        return true;
    }();
    (void)raised;
}

// Opens a picture file by its name's bytes (a Linux name need not be UTF-8, which Qt's names
// cannot always carry), or throws what keeps it from being read.
void OpenToRead(const std::string& path, QFile& file) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw ImageReadError(path, std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw ImageReadError(path, "it is not a file");
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw ImageReadError(path, "the file cannot be opened");
    }
    if (file.size() == 0) {
        throw ImageReadError(path, "the file is empty");
    }
}

} // namespace

Bitmap ReadBmpFile(const std::string& path) {
    QFile file;
    OpenToRead(path, file);
    CheckHeader(path, ParseHeader(path, file.peek(64)), file.size());

    RaiseQtAllocationLimit();
    QImageReader reader(&file, "bmp");
    QImage image;
    if (!reader.read(&image)) {
        throw ImageReadError(path, "not a readable Windows bitmap (" +
                                       reader.errorString().toStdString() + ")");
    }
    return ToBitmap(path, image);
}

namespace {

// The formats Dravolin! opens through Qt's readers. Others Qt can read (SVG, which loads the
// files it names, XBM, XPM, ICO …) are not pictures to trace.
bool OpensFormat(const QByteArray& format) {
    static const QByteArray kFormats[] = {"png", "tif", "tiff", "webp", "gif", "pbm", "pgm", "ppm"};
    return std::find(std::begin(kFormats), std::end(kFormats), format.toLower()) != std::end(kFormats);
}

// The EXIF orientation (1 to 8) that Qt's JPEG reader finds in a file's header; 1 without one or
// with a broken one.
int32_t JpegOrientation(const std::string& path) {
    QFile file;
    OpenToRead(path, file);
    QImageReader reader(&file, "jpeg");
    switch (reader.transformation()) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
    }
}

// Whether a GIF file ends with its trailer byte, as every whole one does.
bool EndsWithGifTrailer(QFile& file) {
    const qint64 at = file.pos();
    char last = 0;
    const bool read = file.seek(file.size() - 1) && file.getChar(&last);
    file.seek(at);
    return read && last == ';';
}

// Whether Qt refuses to decode a picture of this size and format: it holds a decoded picture
// (16 bits a channel, say) to a limit of its own.
bool OverAllocationLimit(QSize size, QImage::Format format) {
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    const double megabytes = static_cast<double>(size.width()) * size.height() * std::max(bits, 32) / 8 / (1024 * 1024);
    return megabytes > QImageReader::allocationLimit();
}

// Every other format through Qt's readers, chosen by the content, turned upright by Qt.
Bitmap ReadWithQt(const std::string& path, QFile& file) {
    RaiseQtAllocationLimit();
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead() || !OpensFormat(reader.format())) {
        throw ImageReadError(path, "not a picture Dravolin! can open (a Windows bitmap, JPEG, "
                                   "PNG, TIFF, WebP, GIF or PNM file)");
    }
    const QByteArray format = reader.format().toLower();
    if (format == "gif" && !EndsWithGifTrailer(file)) {
        // Qt shows the rows a cut GIF still has and paints the rest: a false border across.
        throw ImageReadError(path, "the GIF picture is damaged: its data ends early");
    }
    const QSize size = reader.size();
    if (size.isValid() && !FitsInProject(size.width(), size.height())) {
        throw ImageReadError(path, "the picture has " + std::to_string(size.width()) + " × " +
                                       std::to_string(size.height()) +
                                       " pixels, more than a Dravolin! project can hold");
    }
    const QImage::Format decodedFormat = reader.imageFormat();
    QImage image;
    if (!reader.read(&image)) {
        if (size.isValid() && OverAllocationLimit(size, decodedFormat)) {
            throw ImageReadError(path, "the picture has " + std::to_string(size.width()) + " × " +
                                           std::to_string(size.height()) +
                                           " pixels, too large for the memory allowed");
        }
        throw ImageReadError(path, "not a readable " + format.toUpper().toStdString() +
                                       " picture (" + reader.errorString().toStdString() + ")");
    }
    // Qt turns TIFF upright, but leaves the EXIF of PNG and WebP unread.
    const int32_t orientation = format == "png" ? PngOrientation(path) : format == "webp" ? WebpOrientation(path) : 1;
    return Upright(ToBitmap(path, image), orientation);
}

} // namespace

bool LooksLikePicture(const std::string& path) {
    QFile file;
    try {
        OpenToRead(path, file);
    } catch (const ImageReadError&) {
        return false;
    }
    const QByteArray head = file.peek(3);
    if (head.startsWith("\xFF\xD8\xFF") || head.startsWith("BM")) {
        return true;
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() && OpensFormat(reader.format());
}

Bitmap ReadColorImage(const std::string& path, Progress* progress) {
    QFile file;
    OpenToRead(path, file);
    // The content decides, not the name: a JPEG named .jpeg or .bmp is still a JPEG.
    const QByteArray head = file.peek(3);
    if (head.startsWith("\xFF\xD8\xFF")) {
        file.close();
        Bitmap stored = ReadJpegFile(path, progress); // first: only a whole JPEG is asked for its turn
        return Upright(std::move(stored), JpegOrientation(path));
    }
    if (head.startsWith("BM")) {
        file.close();
        return ReadBmpFile(path);
    }
    return ReadWithQt(path, file);
}

} // namespace dravolin
