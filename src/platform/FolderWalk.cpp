/*
 * Turns a list of paths into a flat list of files, walking each folder among them and sorting its
 * finds before they are appended, so the caller's order of arguments holds. One set of device and
 * inode pairs serves all the walks of a call: a folder that is named twice, or lies inside one
 * already walked, gives its files only at the first place. Sorting works in two layers,
 * NaturalPathLess cutting paths at their slashes and NaturalCompareName ranking the pieces.
 */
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

// Depth first with a stack of its own, so that a deep tree cannot exhaust the call stack.
void CollectFiles(const std::string& root, const struct stat& rootInfo, const std::vector<std::string>& extensions,
                  std::set<FolderId>& seen, std::vector<std::string>& files)
{
    std::vector<std::string> folders;
    // Folders are marked when stacked, not when opened, so two links to one folder cannot both be
    // waiting.
    if (seen.insert({rootInfo.st_dev, rootInfo.st_ino}).second) folders.push_back(root);
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
        if (!dir) continue;
        const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            // This drops "." and ".." too; following ".." would climb out of the root.
            if (name.empty() || name.front() == '.') continue;
            const std::string path = prefix + std::string(name);
            // Through symbolic links: a link to a file or a folder counts as what it names.
            struct stat info {};
            if (::stat(path.c_str(), &info) != 0) continue;
            if (S_ISDIR(info.st_mode)) {
                if (seen.insert({info.st_dev, info.st_ino}).second) folders.push_back(path);
            } else if (S_ISREG(info.st_mode) && HasExtension(name, extensions)) {
                files.push_back(path);
            }
        }
    }
}

}  // namespace

bool NaturalPathLess(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        const bool aDone = i >= a.size(), bDone = j >= b.size();
        if (aDone || bDone) {
            if (aDone != bDone) return aDone;
            break;
        }
        // Without a further slash find gives npos, which min turns into the path's end; i then
        // lands one past it, and the test above stops before substr could throw.
        const std::size_t ae = std::min(a.find('/', i), a.size());
        const std::size_t be = std::min(b.find('/', j), b.size());
        // By pieces "a/z" comes before "a b/c", since "a" is the shorter name; by bytes the space
        // would sort before the slash.
        if (const int c = NaturalCompareName(a.substr(i, ae - i), b.substr(j, be - j)); c != 0) return c < 0;
        i = ae + 1;
        j = be + 1;
    }
    // Reached by paths such as "Track 1" and "track 01", equal by nature but still needing a fixed
    // order.
    return a < b;
}

std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths,
                                       const std::vector<std::string>& extensions)
{
    std::vector<std::string> out;
    std::set<FolderId> seen;
    for (const std::string& path : paths) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            out.push_back(path);
            continue;
        }
        std::vector<std::string> files;
        CollectFiles(path, info, extensions, seen, files);
        std::sort(files.begin(), files.end(),
                  [](const std::string& a, const std::string& b) { return NaturalPathLess(a, b); });
        for (std::string& file : files) out.push_back(std::move(file));
    }
    return out;
}

}  // namespace rorizu
