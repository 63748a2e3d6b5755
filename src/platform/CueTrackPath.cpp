/*
 * Gives a CUE sheet's track a path of its own, the sheet's path with the track number as last
 * component, and turns such a path back into sheet and number. Looking up a track and listing a
 * sheet's tracks both read through one small cache under a mutex. Parsing checks that the sheet
 * file exists, not that it has the track: that shows only at the lookup, which throws.
 */
#include <sys/stat.h>

#include <cstdio>
#include <list>
#include <mutex>

#include "platform/CueSheet.h"

namespace rorizu {

namespace {

// Only the text is folded, so the suffix must be given in lower case.
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != suffix[i]) return false;
    }
    return true;
}

std::string FileName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

struct CachedSheet {
    std::string path;
    off_t size = 0;
    timespec modified{};
    CueSheet sheet;
};

// A few sheets, the last read first: a list of one album's tracks reads its sheet once.
class SheetCache {
public:
    // Size and time are taken before the sheet is read: if they change during the read, the kept
    // copy no longer matches and the next call reads anew. The read runs outside the lock, so a
    // slow file does not hold up other callers.
    CueSheet Read(const std::string& path)
    {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return ReadCueSheet(path);
        {
            std::lock_guard lock(lock_);
            for (auto it = sheets_.begin(); it != sheets_.end(); ++it) {
                if (it->path == path && it->size == info.st_size && it->modified.tv_sec == info.st_mtim.tv_sec &&
                    it->modified.tv_nsec == info.st_mtim.tv_nsec) {
                    sheets_.splice(sheets_.begin(), sheets_, it);
                    return sheets_.front().sheet;
                }
            }
        }
        CueSheet sheet = ReadCueSheet(path);
        std::lock_guard lock(lock_);
        sheets_.push_front({path, info.st_size, info.st_mtim, sheet});
        if (sheets_.size() > 4) sheets_.pop_back();
        return sheet;
    }

private:
    std::mutex lock_;
    std::list<CachedSheet> sheets_;
};

SheetCache& Cache()
{
    static SheetCache cache;
    return cache;
}

}  // namespace

std::string CueTrackPath(const std::string& sheetPath, int number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    return sheetPath + "/" + digits;
}

std::optional<CueTrackRef> ParseCueTrackPath(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    const std::string_view digits = path.substr(slash + 1);
    // At most three digits keep the number within 999, so the sum below cannot overflow;
    // "album.cue/3" is refused.
    if (digits.size() < 2 || digits.size() > 3) return std::nullopt;
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    std::string sheet(path.substr(0, slash));
    if (!EndsWithIgnoringAsciiCase(sheet, ".cue") && !EndsWithIgnoringAsciiCase(sheet, ".flac")) return std::nullopt;
    struct stat info {};
    // A folder may be named "album.cue" and hold a file "03": that stays a plain path.
    if (::stat(sheet.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return CueTrackRef{std::move(sheet), number};
}

CueTrackInfo FindCueTrack(const CueTrackRef& ref)
{
    CueSheet sheet = Cache().Read(ref.sheetPath);
    for (CueTrack& track : sheet.tracks) {
        // The sheet is this call's own copy, so moving parts out leaves the cached one whole. Of
        // two tracks with the same number the first is taken.
        if (track.number == ref.number) return {std::move(track), std::move(sheet.title), std::move(sheet.performer)};
    }
    throw ECueSheetError("The sheet \"" + ref.sheetPath + "\" has no track " + std::to_string(ref.number) + ".");
}

std::string CueTrackShownName(const CueTrack& track)
{
    char number[16];
    std::snprintf(number, sizeof number, "%02d. ", track.number);
    // Track 3 of "/music/a.wav" with neither title nor performer shows as "03. a.wav".
    const std::string title = track.title.empty() ? FileName(track.file) : track.title;
    return number + (track.performer.empty() ? title : track.performer + " - " + title);
}

std::vector<std::string> CueSheetEntries(const std::string& sheetPath)
{
    const CueSheet sheet = Cache().Read(sheetPath);
    std::vector<std::string> entries;
    entries.reserve(sheet.tracks.size());
    for (const CueTrack& track : sheet.tracks) entries.push_back(CueTrackPath(sheetPath, track.number));
    return entries;
}

}  // namespace rorizu
