/*
 * Turns a file name of arbitrary bytes into text that can be shown. ReadableName walks the name
 * and asks Utf8SequenceLength at each position whether to copy a whole character or to escape a
 * single byte.
 */
#include "io/FileNames.h"

#include <cstdint>
#include <cstdio>

namespace dravolin {

std::size_t Utf8SequenceLength(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    std::size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so no byte past the end is read. In a name ending in a lone 0xE9,
    // that lead asks for 3 bytes where 1 is left, so the answer is 0 and ReadableName shows \xE9.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

std::string ReadableName(const std::string& path) {
    std::string readable;
    for (std::size_t at = 0; at < path.size();) {
        if (const std::size_t length = Utf8SequenceLength(path, at)) {
            readable.append(path, at, length);
            at += length;
        } else {
            // Four characters and the terminating zero.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<uint8_t>(path[at]));
            readable += escaped;
            // Only one byte is passed over, so a valid character right after a bad byte is still
            // found.
            ++at;
        }
    }
    return readable;
}

} // namespace dravolin
