// File names are bytes: shown readably, and carried through a QString without loss.

#include "io/FileNames.h"
#include "io/QtFileNames.h"

#include <gtest/gtest.h>

namespace dravolin {
namespace {

TEST(FileNames, EveryNameSurvivesAQStringAndShowsReadably) {
    struct Case {
        std::string bytes;
        std::string readable;
    };
    const Case cases[] = {
        {"plain.png", "plain.png"},
        {"caf\xC3\xA9.png", "caf\xC3\xA9.png"},                        // UTF-8
        {"\xF0\x9F\x8E\xA8 art.jpg", "\xF0\x9F\x8E\xA8 art.jpg"},      // four bytes
        {"caf\xE9.png", "caf\\xE9.png"},                               // Latin-1
        {"\x80start", "\\x80start"},                                   // a stray continuation byte
        {"cut\xC3", "cut\\xC3"},                                       // cut at the end
        {"over\xC0\xAFlong", "over\\xC0\\xAFlong"},                    // overlong '/'
        {"sur\xED\xA0\x80rogate", "sur\\xED\\xA0\\x80rogate"},         // a UTF-16 surrogate
        {"big\xF4\x90\x80\x80", "big\\xF4\\x90\\x80\\x80"},            // past U+10FFFF
        {"mixed \xC3\xA9\xE9\xFF", "mixed \xC3\xA9\\xE9\\xFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadableName(c.bytes), c.readable);
        const QString text = PathToQString(c.bytes);
        EXPECT_EQ(PathFromQString(text), c.bytes) << c.readable;
        if (c.bytes == c.readable) { // valid UTF-8: the QString Qt itself would make
            EXPECT_EQ(text, QString::fromUtf8(c.bytes.c_str()));
        }
    }
    // A QString Qt made keeps its meaning, surrogate pairs included.
    const QString typed = QString::fromUtf8("\xF0\x9F\x8E\xA8 \xC3\xA9.dvl");
    EXPECT_EQ(PathFromQString(typed), typed.toStdString());
}

} // namespace
} // namespace dravolin
