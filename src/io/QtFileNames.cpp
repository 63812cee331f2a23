/*
 * Carries file names between bytes and QString by copying runs of valid UTF-8 whole and turning
 * each other byte into one code unit of a reserved range. The way back looks for exactly those
 * units, so both functions must agree on the range.
 */
#include "io/QtFileNames.h"

#include "io/FileNames.h"

namespace dravolin {

namespace {
constexpr char16_t kEscapedByte = 0xDC00; // + a byte of 0x80 or more: U+DC80 … U+DCFF
}

QString PathToQString(const std::string& path) {
    QString text;
    std::size_t valid = 0; // where the pending run of valid UTF-8 starts
    for (std::size_t at = 0; at < path.size();) {
        if (const std::size_t length = Utf8SequenceLength(path, at)) {
            at += length;
            continue;
        }
        text += QString::fromUtf8(path.data() + valid, static_cast<qsizetype>(at - valid));
        // A byte 0xE9 outside valid UTF-8 becomes U+DCE9.
        text += QChar(static_cast<char16_t>(kEscapedByte + static_cast<uint8_t>(path[at])));
        valid = ++at;
    }
    return text + QString::fromUtf8(path.data() + valid, static_cast<qsizetype>(path.size() - valid));
}

std::string PathFromQString(const QString& path) {
    std::string bytes;
    qsizetype valid = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // A low surrogate after a high one is half of a real character: U+1F480 is D83D DC80, and
        // its second unit must not be taken for the byte 0x80.
        const bool escaped = unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF &&
                             (i == 0 || !path[i - 1].isHighSurrogate());
        if (escaped) {
            bytes += path.mid(valid, i - valid).toStdString();
            bytes += static_cast<char>(unit - kEscapedByte);
            valid = i + 1;
        }
    }
    return bytes + path.mid(valid).toStdString();
}

} // namespace dravolin
