#pragma once

#include "batch/BatchOptions.h"

#include <ostream>
#include <string>

namespace dravolin {

// Turns one image into its outputs. Gives an empty text on success, otherwise one line that
// names the image and says what went wrong; a failed image leaves no output file behind.
std::string ProcessImage(const std::string& image, const BatchOptions& options);

// Throws UsageError when two images would write the same output file, naming both.
void CheckDistinctOutputs(const BatchOptions& options);

// Processes every image of the options, options.jobs at a time. Failures go to `errors`, one
// line each; progress lines too, when `showProgress`. Gives the exit status: 0 when every image
// succeeded, 1 otherwise.
int RunBatch(const BatchOptions& options, std::ostream& errors, bool showProgress);

} // namespace dravolin
