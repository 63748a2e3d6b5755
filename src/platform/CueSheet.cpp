#include "platform/CueSheet.h"

#include <dirent.h>
#include <fcntl.h>
#include <libcue.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/CueText.h"
#include "platform/FlacCueSheet.h"
#include "platform/UniqueFd.h"

namespace rorizu {

namespace {

// A real sheet of 99 tracks holds a few kilobytes; libcue's parser takes some 40 ms a megabyte, so
// nothing bigger is handed to it (the user-interface thread waits for it).
constexpr off_t kMaxSheetBytes = 1 << 20;
// libcue keeps 99 tracks and drops the rest with a line on the standard error each.
constexpr int kMaxTracks = 99;

// The extensions of the audio files a sheet is written for, in the order a missing name is looked
// for by its base name.
constexpr std::array<std::string_view, 12> kAudioExtensions = {"flac", "wv",   "ape", "wav",  "tta", "m4a",
                                                               "ogg",  "opus", "mp3", "aiff", "aif", "wma"};

struct CdDelete {
    void operator()(Cd* cd) const { cd_delete(cd); }
};
using CdHandle = std::unique_ptr<Cd, CdDelete>;

// libcue's parser keeps its state in globals.
std::mutex& ParserLock()
{
    static std::mutex lock;
    return lock;
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::string Text(const char* s)
{
    return s != nullptr ? std::string(s) : std::string();
}

std::int32_t FramesToMs(long frames)
{
    // 75 frames a second; to the nearest millisecond.
    return static_cast<std::int32_t>((static_cast<long long>(frames) * 40 + 1) / 3);
}

// Counts the lines that start a track, so that a sheet of thousands is refused before libcue keeps
// its first 99 without a word.
int CountTrackLines(std::string_view text)
{
    int count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (text.size() - i > 5 && EqualIgnoringAsciiCase(text.substr(i, 5), "track") &&
            (text[i + 5] == ' ' || text[i + 5] == '\t'))
            ++count;
        const std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) break;
        i = end + 1;
    }
    return count;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The folder's regular file whose name matches `base` with one of the audio extensions, in any case.
std::optional<std::string> FindByBaseName(const std::string& folder, std::string_view base)
{
    std::unique_ptr<DIR, DirClose> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    std::size_t bestRank = kAudioExtensions.size();
    while (dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        const std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || !EqualIgnoringAsciiCase(name.substr(0, dot), base)) continue;
        const std::string_view ext = name.substr(dot + 1);
        for (std::size_t rank = 0; rank < bestRank; ++rank) {
            if (!EqualIgnoringAsciiCase(ext, kAudioExtensions[rank])) continue;
            const std::string path = folder + "/" + std::string(name);
            if (IsRegularFile(path)) {
                best = path;
                bestRank = rank;
            }
            break;
        }
    }
    return best;
}

// Where a FILE line points: inside the sheet's folder or its subfolders, and nowhere else.
std::string FileInFolder(const std::string& folder, std::string name)
{
    // Sheets written on Windows separate folders with backslashes.
    std::replace(name.begin(), name.end(), '\\', '/');
    const bool absolute = name.starts_with('/') || (name.size() >= 2 && name[1] == ':');
    bool climbs = false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        if (name.compare(start, slash - start, "..") == 0 && slash - start == 2) climbs = true;
        start = slash + 1;
    }
    if (absolute || climbs || name.empty())
        throw ECueSheetError("The sheet's file \"" + name + "\" lies outside the sheet's folder.");
    return folder + "/" + name;
}

// The audio file a FILE line names, or none when it is missing.
std::optional<std::string> ResolveFile(const std::string& folder, const std::string& name)
{
    const std::string path = FileInFolder(folder, name);
    if (Exists(path)) {
        if (!IsRegularFile(path)) throw ECueSheetError("The sheet's file \"" + name + "\" is not a regular file.");
        return path;
    }
    const std::size_t slash = path.rfind('/');
    const std::string where = path.substr(0, slash);
    std::string_view base = std::string_view(path).substr(slash + 1);
    if (const std::size_t dot = base.rfind('.'); dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    return FindByBaseName(where, base);
}

}  // namespace

bool IsCueSheetFileName(std::string_view fileName)
{
    return fileName.size() >= 4 && EqualIgnoringAsciiCase(fileName.substr(fileName.size() - 4), ".cue");
}

namespace {

// The sheet's tracks with their FILE names as written.
CueSheet ParseUnresolved(std::string_view bytes)
{
    // libcue reads up to a NUL; a sheet holds none.
    if (bytes.find('\0') != std::string_view::npos) throw ECueSheetError("The file is not a CUE sheet.");
    const std::string text = CueTextAsUtf8(bytes);
    if (CountTrackLines(text) > kMaxTracks)
        throw ECueSheetError("The sheet lists more than " + std::to_string(kMaxTracks) + " tracks.");

    CdHandle cd;
    {
        std::lock_guard lock(ParserLock());
        cd.reset(cue_parse_string(text.c_str()));
    }
    if (!cd || cd_get_ntrack(cd.get()) < 1) throw ECueSheetError("The file is not a CUE sheet.");

    CueSheet sheet;
    if (Cdtext* cdtext = cd_get_cdtext(cd.get())) {
        sheet.title = Text(cdtext_get(PTI_TITLE, cdtext));
        sheet.performer = Text(cdtext_get(PTI_PERFORMER, cdtext));
    }

    const int count = cd_get_ntrack(cd.get());
    for (int i = 1; i <= count; ++i) {
        Track* track = cd_get_track(cd.get(), i);
        if (track == nullptr) throw ECueSheetError("The file is not a CUE sheet.");
        const std::string name = Text(track_get_filename(track));
        if (name.empty()) throw ECueSheetError("The sheet's track " + std::to_string(i) + " names no file.");
        const long start = track_get_index(track, 1);
        if (start < 0) throw ECueSheetError("The sheet's track " + std::to_string(i) + " has no INDEX 01.");
        if (static_cast<long long>(start) * 40 / 3 > INT32_MAX)
            throw ECueSheetError("The sheet's track " + std::to_string(i) + " starts too late.");
        CueTrack entry;
        entry.number = i;
        entry.file = name;
        entry.startMs = FramesToMs(start);
        if (Cdtext* cdtext = track_get_cdtext(track)) {
            entry.title = Text(cdtext_get(PTI_TITLE, cdtext));
            entry.performer = Text(cdtext_get(PTI_PERFORMER, cdtext));
        }
        if (entry.performer == sheet.performer) entry.performer.clear();
        if (!sheet.tracks.empty() && sheet.tracks.back().file == name) {
            CueTrack& before = sheet.tracks.back();
            if (entry.startMs <= before.startMs)
                throw ECueSheetError("The sheet's track " + std::to_string(i) + " starts before track " +
                                     std::to_string(i - 1) + ".");
            before.endMs = entry.startMs;
        }
        sheet.tracks.push_back(std::move(entry));
    }
    return sheet;
}

}  // namespace

CueSheet ParseCueSheet(std::string_view bytes, const std::string& folder)
{
    CueSheet sheet = ParseUnresolved(bytes);

    // Each file is looked for once; the tracks of a missing one are left out.
    std::string firstMissing;
    std::vector<CueTrack> found;
    std::string lastName;
    std::optional<std::string> lastPath;
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        if (i == 0 || sheet.tracks[i].file != lastName) {
            lastName = sheet.tracks[i].file;
            lastPath = ResolveFile(folder, lastName);
            if (!lastPath && firstMissing.empty()) firstMissing = lastName;
        }
        if (!lastPath) continue;
        sheet.tracks[i].file = *lastPath;
        found.push_back(std::move(sheet.tracks[i]));
    }
    if (found.empty()) throw ECueSheetError("The sheet's file \"" + firstMissing + "\" is missing.");
    sheet.tracks = std::move(found);
    return sheet;
}

namespace {

CueSheet ReadSheetFile(const std::string& path)
{
    if (!IsCueSheetFileName(path)) {
        CueSheet sheet = ParseUnresolved(ReadEmbeddedCueSheet(path));
        // The sheet inside a FLAC is that file's: whatever its FILE lines say, the tracks are ranges of it.
        for (CueTrack& track : sheet.tracks) track.file = path;
        return sheet;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw ECueSheetError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw ECueSheetError("\"" + path + "\" is not a regular file.");
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0)
        throw ECueSheetError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw ECueSheetError("\"" + path + "\" is not a regular file.");
    if (info.st_size > kMaxSheetBytes) throw ECueSheetError("The sheet \"" + path + "\" is larger than 1 MiB.");
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ECueSheetError("Cannot read file \"" + path + "\". " + std::strerror(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    return ParseCueSheet(bytes, folder == "/" ? "" : folder);
}

}  // namespace

CueSheet ReadCueSheet(const std::string& path)
{
    try {
        return ReadSheetFile(path);
    } catch (const ECueSheetError& error) {
        const std::string what = error.what();
        // The box names the sheet, once.
        if (what.find(path) != std::string::npos) throw;
        throw ECueSheetError("\"" + path + "\": " + what);
    }
}

}  // namespace rorizu
