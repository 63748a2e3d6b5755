#include <gtest/gtest.h>

#include <string>

#include "playback/NameEncoding.h"

namespace rorizu {
namespace {

// Names are read whole: UTF-8 when they are, else Windows-1251. A message is read byte by byte:
// its UTF-8 (the system's words, maybe Russian) as it is, the bytes around it as Windows-1251.
TEST(NameEncoding, ANameIsUtf8OrElseWindows1251AndAMessageKeepsItsUtf8)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string asName;
        std::string asMessage;
    };
    const Case cases[] = {
        {"ASCII", "song.mp3", "song.mp3", "song.mp3"},
        {"UTF-8", "\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F", "Песня", "Песня"},
        {"Windows-1251", "\xCF\xE5\xF1\xED\xFF", "Песня", "Песня"},
        {"Windows-1251 punctuation, the unassigned 0x98", "\xAB\xB9\x96\x98\xBB", "«№–\xEF\xBF\xBD»",
         "«№–\xEF\xBF\xBD»"},
        // "Жё" is also the well-formed UTF-8 of U+01B8: read as a name it is Windows-1251 with the
        // rest, in a message it stays UTF-8.
        {"bytes that happen to be UTF-8 inside a Windows-1251 name", "\xC6\xB8 \xCF", "Жё П", "\xC6\xB8 П"},
        {"a message in Russian UTF-8 quoting a Windows-1251 name",
         "\xD0\x9D\xD0\xB5\xD1\x82 \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xB0: /m/\xC7\xE2\xF3\xEA.wav",
         "РќРµС‚ С„Р°Р№Р»Р°: /m/Звук.wav",  // as a name: all of it Windows-1251
         "Нет файла: /m/Звук.wav"},
        {"overlong and surrogate forms are no UTF-8", "\xC0\xAF \xED\xA0\x80", "АЇ н\xC2\xA0Ђ", "АЇ н\xC2\xA0Ђ"},
        {"a character cut at the end is no UTF-8", "ab\xD0", "abР", "abР"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameAsUtf8(c.bytes), c.asName);
        EXPECT_EQ(MessageAsUtf8(c.bytes), c.asMessage);
    }
}

}  // namespace
}  // namespace rorizu
