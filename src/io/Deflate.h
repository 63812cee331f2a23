#pragma once

#include <string>
#include <string_view>

namespace dravolin {

// `text` as a zlib stream at zlib's fastest level (a third of the default level's time for a
// quarter more bytes). A text of a few megabytes is deflated in parts side by side, one on each
// core: each part ends on a byte with a flush and starts from the last 32 KB before it, and the
// whole is one stream. A shorter text: as compress2 writes it. Throws std::bad_alloc when zlib
// has no memory.
std::string Deflated(std::string_view text);

} // namespace dravolin
