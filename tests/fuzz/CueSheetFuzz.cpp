// libFuzzer target for the CUE sheet reader: any bytes must parse or be refused with the sheet's
// own error, and a parsed sheet must keep the properties below. The sheet's folder holds a few
// audio files (made once), so that FILE lines that name them, or their base names, resolve.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/CueSheet.h"
#include "platform/CueText.h"

namespace {

void Require(bool holds)
{
    if (!holds) std::abort();
}

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/rorizu-cue-fuzz-XXXXXX";
        Require(::mkdtemp(pattern) != nullptr);
        const std::string dir = pattern;
        ::mkdir((dir + "/cd1").c_str(), 0755);
        for (const char* name : {"album.flac", "Album.WV", "cd1/b.ape", "a.wav"}) {
            FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
            Require(f != nullptr);
            std::fputs("x", f);
            std::fclose(f);
        }
        ::mkfifo((dir + "/fifo.wav").c_str(), 0600);
        return dir;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Require(rorizu::IsValidUtf8(rorizu::CueTextAsUtf8(bytes)));
    rorizu::CueSheet sheet;
    try {
        sheet = rorizu::ParseCueSheet(bytes, Folder());
    } catch (const rorizu::ECueSheetError&) {
        return 0;
    }
    Require(!sheet.tracks.empty() && sheet.tracks.size() <= 99);
    Require(rorizu::IsValidUtf8(sheet.title) && rorizu::IsValidUtf8(sheet.performer));
    int number = 0;
    for (const rorizu::CueTrack& track : sheet.tracks) {
        Require(track.number > number);
        number = track.number;
        Require(track.startMs >= 0);
        if (track.endMs) Require(*track.endMs > track.startMs);
        // Inside the folder, a regular file, never reached through "..".
        Require(track.file.starts_with(Folder() + "/"));
        Require(track.file.find("/../") == std::string::npos && !track.file.ends_with("/.."));
        struct stat info {};
        Require(::stat(track.file.c_str(), &info) == 0 && S_ISREG(info.st_mode));
        Require(rorizu::IsValidUtf8(track.title) && rorizu::IsValidUtf8(track.performer));
        Require(!rorizu::CueTrackShownName(track).empty());
    }
    return 0;
}
