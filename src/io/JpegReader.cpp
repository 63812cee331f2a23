#include "io/JpegReader.h"
#include "io/Progress.h"

#include "io/ImageLimits.h"
#include "io/ImageReadError.h"

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <sys/stat.h>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace dravolin {

namespace {

// libjpeg reports errors through error_exit, which must not return: it jumps back to the decode
// function's setjmp. Everything a decoder needs lives in this struct, owned by the caller, so the
// jump skips no destructor.
struct JpegDecoding {
    struct ErrorManager {
        jpeg_error_mgr base;
        std::jmp_buf jump;
        char message[JMSG_LENGTH_MAX];
    };

    jpeg_decompress_struct info{};
    ErrorManager errors{};
    std::vector<uint8_t> cmykRow;
    Progress* progress = nullptr; // rows decoded
};

// The whole decode: the file's bytes, the picture, and a second decoder for the lower rows.
struct JpegReading {
    std::vector<uint8_t> bytes;
    std::optional<Bitmap> image;
    bool tooLarge = false;
    JpegDecoding first;
    JpegDecoding second;
    std::thread lower;           // decodes the rows from `split` on, when started
    uint32_t split = 0;
    bool secondDecoded = false;
};

[[noreturn]] void ExitOnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegDecoding::ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// A file that ends early decodes as grey padding with only a warning; a cut-off picture is as
// much an error as an unreadable one, so that warning ends the decode too.
void EmitMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        ExitOnError(info);
    }
}

void CreateDecoder(JpegDecoding& d, Progress* progress) {
    d.progress = progress;
    d.info.err = jpeg_std_error(&d.errors.base);
    d.errors.base.error_exit = ExitOnError;
    d.errors.base.emit_message = EmitMessage;
    jpeg_create_decompress(&d.info);
}

// Adobe writes CMYK inverted (0 = full ink); the usual conversion multiplies by the black channel.
void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, int32_t width) {
    for (int32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const int k = cmyk[3];
        bgr[0] = static_cast<uint8_t>(cmyk[2] * k / 255);
        bgr[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
        bgr[2] = static_cast<uint8_t>(cmyk[0] * k / 255);
    }
}

// Reads the header from the file's bytes and chooses the output: B,G,R (CMYK converted after).
void ReadHeader(JpegDecoding& d, const std::vector<uint8_t>& bytes) {
    jpeg_mem_src(&d.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.info, TRUE);
    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&d.info);
}

// Decodes the rows [first, end) into `image`; the rows before `first` are skipped, their data
// read but not made into pixels. The decode is finished when it reaches the last row.
void ReadRows(JpegDecoding& d, Bitmap& image, uint32_t first, uint32_t end) {
    jpeg_start_decompress(&d.info);
    const bool cmyk = d.info.out_color_space == JCS_CMYK;
    if (cmyk) {
        d.cmykRow.resize(static_cast<std::size_t>(image.Width()) * 4);
    }
    if (first > 0) {
        jpeg_skip_scanlines(&d.info, first);
    }
    while (d.info.output_scanline < end) {
        uint8_t* row = image.ScanLine(static_cast<int32_t>(d.info.output_scanline));
        JSAMPROW target = cmyk ? d.cmykRow.data() : row;
        jpeg_read_scanlines(&d.info, &target, 1);
        if (cmyk) {
            CmykToBgr(d.cmykRow.data(), row, image.Width());
        }
        if (d.progress != nullptr) {
            d.progress->Advance(1);
        }
    }
    if (end == d.info.output_height) {
        jpeg_finish_decompress(&d.info);
    } else {
        jpeg_abort_decompress(&d.info);
    }
}

// The lower rows, on a decoder of their own. Returns false after a decoder error.
bool DecodeLower(JpegReading& r) {
    JpegDecoding& d = r.second;
    if (setjmp(d.errors.jump) != 0) {
        return false;
    }
    ReadHeader(d, r.bytes);
    ReadRows(d, *r.image, r.split, d.info.output_height);
    return true;
}

// Where a second decoder takes over, or 0 for one decoder alone. A file of one scan decodes its
// rows in order, so the second skips the upper rows' data (about a third of the work of
// decoding them) while the first decodes them: a large picture comes about a quarter sooner on
// two cores. A progressive file decodes every scan before its first row: each decoder would.
uint32_t SplitRow(jpeg_decompress_struct& info) {
    constexpr uint32_t kSplitRows = 512;
    if (jpeg_has_multiple_scans(&info) || info.output_height < kSplitRows || std::thread::hardware_concurrency() < 2) {
        return 0;
    }
    const auto imcuRows = static_cast<uint32_t>(info.max_v_samp_factor * DCTSIZE);
    return info.output_height * 2 / 3 / imcuRows * imcuRows;
}

// Returns false after a decoder error; the first decoder's message then says what went wrong.
bool Decode(JpegReading& r) {
    JpegDecoding& d = r.first;
    if (setjmp(d.errors.jump) != 0) {
        return false;
    }
    ReadHeader(d, r.bytes);
    if (!FitsInProject(d.info.output_width, d.info.output_height)) {
        r.tooLarge = true;
        return false;
    }
    // Not whitened first: rows are only touched as they are decoded, so a file that fails
    // early has cost little even when its header promised a huge picture.
    r.image.emplace(Bitmap::ToBeFilled(static_cast<int32_t>(d.info.output_width),
                                       static_cast<int32_t>(d.info.output_height)));
    if (d.progress != nullptr) {
        d.progress->Start(d.info.output_height);
    }
    r.split = SplitRow(d.info);
    if (r.split > 0) {
        try {
            r.lower = std::thread([&r] { r.secondDecoded = DecodeLower(r); });
        } catch (const std::exception&) {
            r.split = 0; // no thread to be had: one decoder does it all
        }
    }
    ReadRows(d, *r.image, 0, r.split > 0 ? r.split : d.info.output_height);
    return true;
}

std::string OpenFailure(const std::string& path, std::FILE*& file) {
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::strerror(errno);
    }
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        return "it is not a file";
    }
    if (info.st_size == 0) {
        return "the file is empty";
    }
    return {};
}

bool ReadAll(std::FILE* file, std::vector<uint8_t>& bytes) {
    struct stat info {};
    if (::fstat(::fileno(file), &info) == 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    std::array<uint8_t, 1 << 16> chunk{};
    for (std::size_t read = 0; (read = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(read));
    }
    return std::ferror(file) == 0;
}

} // namespace

Bitmap ReadJpegFile(const std::string& path, Progress* progress) {
    std::FILE* file = nullptr;
    std::string failure = OpenFailure(path, file);
    JpegReading r;
    if (failure.empty() && !ReadAll(file, r.bytes)) {
        failure = std::strerror(errno);
    }
    if (file != nullptr) {
        std::fclose(file);
    }
    if (!failure.empty()) {
        throw ImageReadError(path, failure);
    }
    CreateDecoder(r.first, progress);
    CreateDecoder(r.second, progress);
    const bool decoded = Decode(r);
    if (r.lower.joinable()) {
        r.lower.join();
    }
    const uint32_t width = r.first.info.output_width, height = r.first.info.output_height;
    jpeg_destroy_decompress(&r.first.info);
    jpeg_destroy_decompress(&r.second.info);
    if (r.tooLarge) {
        throw ImageReadError(path, "the picture has " + std::to_string(width) + " × " + std::to_string(height) +
                                       " pixels, more than a Dravolin! project can hold");
    }
    const bool lowerFailed = r.split > 0 && !r.secondDecoded;
    if (!decoded || lowerFailed) {
        throw ImageReadError(path, std::string("not a readable JPEG picture (") +
                                       (decoded ? r.second.errors.message : r.first.errors.message) + ")");
    }
    return std::move(*r.image);
}

} // namespace dravolin
