#pragma once

#include <string>
#include <string_view>

namespace dravolin {

// `text` as a zlib stream at zlib's fastest level (a third of the default level's time for a
// quarter more bytes). A text of 4 MB or more is deflated in parts of 2 MB or more side by side,
// one a core: each part starts from the 32 KB before it and ends on a byte with a flush, and the
// whole is one stream. A shorter text: as compress2 writes it. Throws std::bad_alloc when zlib
// has no memory.
std::string Deflated(std::string_view text);

} // namespace dravolin
