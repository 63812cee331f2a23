// Texts deflated whole or in parts side by side: one zlib stream that inflates to the text.

#include "io/Deflate.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstddef>
#include <random>
#include <string>

namespace dravolin {
namespace {

std::string Inflated(const std::string& stream, std::size_t size) {
    std::string text(size, '\0');
    uLongf length = size;
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(text.data()), &length, reinterpret_cast<const Bytef*>(stream.data()),
                         stream.size()),
              Z_OK);
    text.resize(length);
    return text;
}

// Page content as drawings write it: numbers and operators, repeating at random.
std::string PathText(std::size_t bytes) {
    std::mt19937 random(7);
    std::string text;
    while (text.size() < bytes) {
        text += std::to_string(random() % 6000) + '.' + std::to_string(random() % 100) + ' ' +
                std::to_string(random() % 4000) + (random() % 3 == 0 ? " c\n" : " l\n");
    }
    return text;
}

std::string Compress2(const std::string& text) {
    uLongf size = compressBound(text.size());
    std::string whole(size, '\0');
    compress2(reinterpret_cast<Bytef*>(whole.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(),
              Z_BEST_SPEED);
    whole.resize(size);
    return whole;
}

TEST(Deflated, InflatesToTheTextAndAShortOneIsWhatCompress2Writes) {
    // Under 4 MB one part (a part is 2 MB at least); 9 MB in parts on a machine of two cores.
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{1000}, std::size_t{3} << 20, std::size_t{9} << 20}) {
        const std::string text = PathText(bytes);
        const std::string stream = Deflated(text);
        EXPECT_EQ(Inflated(stream, text.size()), text) << bytes << " bytes";
        EXPECT_LT(stream.size(), text.size() / 2 + 64) << bytes << " bytes";
        if (bytes < (std::size_t{4} << 20)) {
            EXPECT_EQ(stream, Compress2(text)) << bytes << " bytes";
        }
    }
}

} // namespace
} // namespace dravolin
