#pragma once

#include <cstddef>
#include <string>

namespace dravolin {

// File names on Linux are bytes, not always UTF-8 (a name from an old Latin-1 disk, say).

// The length of the valid UTF-8 sequence that starts at `at` in `text`, or 0 when the byte there
// does not start one (a stray continuation byte, a cut, overlong or surrogate sequence).
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at);

// A file name as text to show: valid UTF-8 as it is, each other byte as \xNN.
std::string ReadableName(const std::string& path);

} // namespace dravolin
