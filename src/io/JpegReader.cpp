#include "io/JpegReader.h"
#include "io/Progress.h"

#include "io/ImageLimits.h"
#include "io/ImageReadError.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace dravolin {

namespace {

// libjpeg reports errors through error_exit, which must not return: it jumps back to the decode
// function's setjmp. Everything the decode needs lives in this struct, owned by the caller, so the
// jump skips no destructor.
struct JpegDecoding {
    struct ErrorManager {
        jpeg_error_mgr base;
        std::jmp_buf jump;
        char message[JMSG_LENGTH_MAX];
    };

    jpeg_decompress_struct info{};
    ErrorManager errors{};
    std::FILE* file = nullptr;
    std::optional<Bitmap> image;
    std::vector<uint8_t> cmykRow;
    bool tooLarge = false;
    Progress* progress = nullptr; // rows decoded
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

// Adobe writes CMYK inverted (0 = full ink); the usual conversion multiplies by the black channel.
void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, int32_t width) {
    for (int32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const int k = cmyk[3];
        bgr[0] = static_cast<uint8_t>(cmyk[2] * k / 255);
        bgr[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
        bgr[2] = static_cast<uint8_t>(cmyk[0] * k / 255);
    }
}

void ReadRows(JpegDecoding& d) {
    Bitmap& image = *d.image;
    const bool cmyk = d.info.out_color_space == JCS_CMYK;
    if (cmyk) {
        d.cmykRow.resize(static_cast<std::size_t>(image.Width()) * 4);
    }
    if (d.progress != nullptr) {
        d.progress->Start(d.info.output_height);
    }
    while (d.info.output_scanline < d.info.output_height) {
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
}

// Returns false after a decoder error; d.errors.message then says what went wrong.
bool Decode(JpegDecoding& d) {
    if (setjmp(d.errors.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&d.info);
    jpeg_stdio_src(&d.info, d.file);
    jpeg_read_header(&d.info, TRUE);
    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&d.info);
    if (!FitsInProject(d.info.output_width, d.info.output_height)) {
        d.tooLarge = true;
        return false;
    }
    // Not whitened first: rows are only touched as they are decoded, so a file that fails
    // early has cost little even when its header promised a huge picture.
    d.image.emplace(Bitmap::ToBeFilled(static_cast<int32_t>(d.info.output_width),
                                       static_cast<int32_t>(d.info.output_height)));
    jpeg_start_decompress(&d.info);
    ReadRows(d);
    jpeg_finish_decompress(&d.info);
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

} // namespace

Bitmap ReadJpegFile(const std::string& path, Progress* progress) {
    JpegDecoding d;
    d.progress = progress;
    d.info.err = jpeg_std_error(&d.errors.base);
    d.errors.base.error_exit = ExitOnError;
    d.errors.base.emit_message = EmitMessage;
    const std::string openFailure = OpenFailure(path, d.file);
    if (!openFailure.empty()) {
        if (d.file != nullptr) {
            std::fclose(d.file);
        }
        throw ImageReadError(path, openFailure);
    }
    const bool decoded = Decode(d);
    jpeg_destroy_decompress(&d.info);
    std::fclose(d.file);
    if (d.tooLarge) {
        throw ImageReadError(path, "the picture has " + std::to_string(d.info.output_width) +
                                       " × " + std::to_string(d.info.output_height) +
                                       " pixels, more than a Dravolin! project can hold");
    }
    if (!decoded) {
        throw ImageReadError(path, std::string("not a readable JPEG picture (") +
                                       d.errors.message + ")");
    }
    return std::move(*d.image);
}

} // namespace dravolin
