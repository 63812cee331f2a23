#include "io/Deflate.h"

#include "segment/ThreadPool.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <thread>
#include <vector>

namespace dravolin {
namespace {

constexpr std::size_t kPartBytes = std::size_t{2} << 20; // less is not worth a thread
constexpr std::size_t kWindowBytes = std::size_t{32} << 10;

std::string DeflatedWhole(std::string_view text) {
    uLongf size = compressBound(text.size());
    std::string packed(size, '\0');
    const int status = compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                                 reinterpret_cast<const Bytef*>(text.data()), text.size(), Z_BEST_SPEED);
    if (status != Z_OK) {
        throw std::bad_alloc();
    }
    packed.resize(size);
    return packed;
}

// One part as raw deflate blocks: primed with the text before it, ended by a flush (the last
// part by the final block). Gives false when zlib has no memory.
bool DeflatePart(std::string_view text, std::size_t begin, std::size_t end, std::string& packed) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    const std::size_t primed = std::min(begin, kWindowBytes);
    bool done = primed == 0 || deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(text.data() + begin - primed),
                                                    static_cast<uInt>(primed)) == Z_OK;
    if (done) {
        packed.resize(deflateBound(&stream, end - begin) + 16); // a flush's few bytes more
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + begin));
        stream.avail_in = static_cast<uInt>(end - begin);
        stream.next_out = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_out = static_cast<uInt>(packed.size());
        const bool last = end == text.size();
        const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        done = (last ? status == Z_STREAM_END : status == Z_OK) && stream.avail_in == 0;
        packed.resize(stream.total_out);
    }
    deflateEnd(&stream);
    return done;
}

} // namespace

std::string Deflated(std::string_view text) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = std::min(cores, text.size() / kPartBytes);
    if (parts < 2) {
        return DeflatedWhole(text);
    }
    std::vector<std::string> packed(parts);
    std::vector<uLong> checksums(parts);
    // Threads of their own: a writer deflating runs as one of the pool's tasks.
    RunOnThreadsOfTheirOwn(static_cast<int>(parts), [&](int task) {
        const auto part = static_cast<std::size_t>(task);
        const std::size_t begin = text.size() * part / parts, end = text.size() * (part + 1) / parts;
        checksums[part] = adler32(1L, reinterpret_cast<const Bytef*>(text.data() + begin), static_cast<uInt>(end - begin));
        if (!DeflatePart(text, begin, end, packed[part])) {
            throw std::bad_alloc();
        }
    });
    // The zlib header of the fastest level, the parts, then the checksum of the whole.
    std::string stream = "\x78\x01";
    uLong checksum = checksums[0];
    for (std::size_t p = 0; p < parts; ++p) {
        stream += packed[p];
        if (p > 0) {
            const std::size_t length = text.size() * (p + 1) / parts - text.size() * p / parts;
            checksum = adler32_combine(checksum, checksums[p], static_cast<z_off_t>(length));
        }
    }
    for (const int shift : {24, 16, 8, 0}) {
        stream += static_cast<char>((checksum >> shift) & 0xFF);
    }
    return stream;
}

} // namespace dravolin
