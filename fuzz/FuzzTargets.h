#pragma once

// What each fuzz target does with one input. The libFuzzer entry points call these, and the
// regression test runs every kept input through them in the normal build.

#include <cstddef>
#include <cstdint>

namespace dravolin::fuzz {

// Reads the input as a project file and does with it what opening it in the window does.
void ProjectFile(const uint8_t* data, std::size_t size);

// Reads the input as a JPEG, and as a Windows bitmap.
void JpegImage(const uint8_t* data, std::size_t size);
void BmpImage(const uint8_t* data, std::size_t size);

// Reads the input as opening a picture does, whatever its format: PNG, TIFF, WebP, GIF and PNM
// through Qt's readers (and JPEG and bitmaps as above).
void QtImage(const uint8_t* data, std::size_t size);

// Builds a small picture with edit states from the input and runs the region growing (against
// the literal merging algorithm), the rendering, the brush, AutoCleanUp (against the whole-sweep
// algorithm) and the view compositing over it.
void Engine(const uint8_t* data, std::size_t size);

} // namespace dravolin::fuzz
