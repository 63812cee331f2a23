#pragma once

#include "io/FileNames.h"

#include <stdexcept>
#include <string>

namespace dravolin {

// A colour image could not be read. The message names the file and says why, ready to show.
class ImageReadError : public std::runtime_error {
  public:
    ImageReadError(const std::string& path, const std::string& reason)
        : std::runtime_error("Cannot read the image \"" + ReadableName(path) + "\": " + reason) {}
};

} // namespace dravolin
