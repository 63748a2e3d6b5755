#include "platform/FolderWalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

namespace rorizu {

namespace {

// Bytes outside A to Z pass unchanged, so UTF-8 sequences stay whole and no locale plays a part.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// -1, 0 or 1: one file or folder name against another, digits as numbers, letters without case.
int NaturalCompareName(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Leading zeros do not make a number larger: "007" and "7" are the same number here.
            std::size_t ie = i, je = j;
            while (ie < a.size() && IsDigit(a[ie])) ++ie;
            while (je < b.size() && IsDigit(b[je])) ++je;
            // Stops at the last digit, so "000" is compared as "0" and not as an empty run.
            std::size_t is = i, js = j;
            while (is + 1 < ie && a[is] == '0') ++is;
            while (js + 1 < je && b[js] == '0') ++js;
            const std::size_t alen = ie - is, blen = je - js;
            // With the zeros gone the longer run is the larger number ("10" over "9"), so no run
            // is converted and none can overflow.
            if (alen != blen) return alen < blen ? -1 : 1;
            if (const int c = a.substr(is, alen).compare(b.substr(js, blen)); c != 0) return c < 0 ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        // Unsigned, so that bytes above 0x7F sort after ASCII whether or not char is signed.
        const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiLower(b[j]));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// The order of two names in one folder: natural, and a tie broken byte by byte.
bool NaturalNameLess(std::string_view a, std::string_view b)
{
    if (const int c = NaturalCompareName(a, b); c != 0) return c < 0;
    return a < b;
}

bool HasExtension(std::string_view name, const std::vector<std::string>& extensions)
{
    const std::size_t dot = name.rfind('.');
    // A leading dot alone starts no extension: ".mp3" has none, while "a.b.mp3" has "mp3".
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view ext = name.substr(dot + 1);
    return std::any_of(extensions.begin(), extensions.end(), [&](const std::string& wanted) {
        // The sizes must match first, as std::equal reads as many characters of `wanted` as `ext`
        // has.
        return wanted.size() == ext.size() &&
               std::equal(ext.begin(), ext.end(), wanted.begin(), [](char x, char y) { return AsciiLower(x) == y; });
    });
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

using FolderId = std::pair<dev_t, ino_t>;

struct Entry {
    std::string name;
    // Known from the folder's listing to be a regular file: no stat needed. Anything else (a
    // folder, a link, a kind the file system does not tell) is looked at through stat.
    bool regularFile = false;
};

// One folder being walked: its entries in order, and how far the walk has come through them.
struct Folder {
    std::string prefix;  // the folder's path, ending in '/'
    std::vector<Entry> entries;
    std::size_t next = 0;
};

// Reads a folder's entries that may hold sound files, in natural order. Nothing when it cannot be
// read or the walk is stopped meanwhile.
Folder ReadFolder(const std::string& path, const std::vector<std::string>& extensions,
                  const std::function<bool()>& stopped)
{
    Folder folder;
    folder.prefix = path.ends_with('/') ? path : path + '/';
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) return folder;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (stopped()) return {};
        const std::string_view name = entry->d_name;
        if (name.empty() || name.front() == '.') continue;
        // Of the files the listing names, only those with a sound extension count; a link or a
        // folder is looked at later, whatever its name.
        const bool regular = entry->d_type == DT_REG;
        const bool other = entry->d_type != DT_REG && entry->d_type != DT_FIFO && entry->d_type != DT_SOCK &&
                           entry->d_type != DT_CHR && entry->d_type != DT_BLK;
        if ((regular && HasExtension(name, extensions)) || other)
            folder.entries.push_back({std::string(name), regular});
    }
    std::sort(folder.entries.begin(), folder.entries.end(),
              [](const Entry& a, const Entry& b) { return NaturalNameLess(a.name, b.name); });
    return folder;
}

// Depth first with a stack of its own, so that a deep tree cannot exhaust the call stack.
void WalkFolder(const std::string& root, const std::vector<std::string>& extensions, std::set<FolderId>& seen,
                const std::function<void(std::string)>& found, const std::function<bool()>& stopped)
{
    std::vector<Folder> stack;
    stack.push_back(ReadFolder(root, extensions, stopped));
    while (!stack.empty() && !stopped()) {
        Folder& folder = stack.back();
        if (folder.next == folder.entries.size()) {
            stack.pop_back();
            continue;
        }
        const Entry& entry = folder.entries[folder.next++];
        std::string path = folder.prefix + entry.name;
        if (entry.regularFile) {
            found(std::move(path));
            continue;
        }
        // Through symbolic links: a link to a file or a folder counts as what it names.
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (seen.insert({info.st_dev, info.st_ino}).second) stack.push_back(ReadFolder(path, extensions, stopped));
        } else if (S_ISREG(info.st_mode) && HasExtension(entry.name, extensions)) {
            found(std::move(path));
        }
    }
}

}  // namespace

bool NaturalPathLess(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        const bool aDone = i >= a.size(), bDone = j >= b.size();
        if (aDone || bDone) return aDone && !bDone;
        const std::size_t ae = std::min(a.find('/', i), a.size());
        const std::size_t be = std::min(b.find('/', j), b.size());
        const std::string_view an = a.substr(i, ae - i), bn = b.substr(j, be - j);
        if (an != bn) return NaturalNameLess(an, bn);
        i = ae + 1;
        j = be + 1;
    }
}

void WalkFolders(const std::vector<std::string>& paths, const std::vector<std::string>& extensions,
                 const std::function<void(std::string path)>& found, const std::function<bool()>& stopped)
{
    std::set<FolderId> seen;
    // Once told to stop, it stays stopped without asking again.
    bool stop = false;
    const std::function<bool()> stoppedNow = [&] { return stop || (stop = stopped()); };
    for (const std::string& path : paths) {
        if (stoppedNow()) return;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            found(path);
            continue;
        }
        if (seen.insert({info.st_dev, info.st_ino}).second) WalkFolder(path, extensions, seen, found, stoppedNow);
    }
}

std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths,
                                       const std::vector<std::string>& extensions)
{
    std::vector<std::string> out;
    WalkFolders(
        paths, extensions, [&](std::string path) { out.push_back(std::move(path)); }, [] { return false; });
    return out;
}

bool AnyFolderAmong(const std::vector<std::string>& paths)
{
    return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    });
}

}  // namespace rorizu
