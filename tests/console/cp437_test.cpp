#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace quirdal {
namespace {

// Bytes read from a stream: UTF-8 letters the code page holds become its bytes, letters it
// lacks are dropped, and bytes that are not UTF-8 are the code page's own.
TEST(StreamText, BecomesCodePage437) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string cp437;
    };
    const Case cases[] = {
        {"ASCII and control bytes", "aZ \t\x7F", "aZ \t\x7F"},
        {"letters of the code page", "\xC3\xA9\xE2\x95\x90\xCF\x80", "\x82\xCD\xE3"},  // é ═ π
        {"letters it lacks",
         "a\xE2\x82\xAC"
         "b\xF0\x9F\x98\x80",
         "ab"},  // € and an emoji
        {"a lone lead byte", "\xC3z", "\xC3z"},
        {"a sequence cut short at the end", "\xE2\x95", "\xE2\x95"},
        {"a continuation byte alone", "\xA9z", "\xA9z"},
        {"an overlong form", "\xC0\xAF", "\xC0\xAF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(streamTextToCp437(c.bytes), c.cp437);
        // A byte at a time, as a long line is read.
        StreamTextDecoder decoder;
        std::string pieces;
        for (char byte : c.bytes)
            if (auto ch = decoder.feed(byte)) pieces += static_cast<char>(*ch);
        EXPECT_EQ(pieces + decoder.finish(), c.cp437);
    }
}

}  // namespace
}  // namespace quirdal
