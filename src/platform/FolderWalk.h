#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rorizu {

// Paths as a drop or the command line gives them, with each folder among them replaced by the files
// under it: recursively, only regular files whose extension is one of `extensions` (lower case,
// without the dot; compared without regard to ASCII case), hidden files and folders (a name
// starting with '.') skipped, a folder reached a second time (a symlink loop, two links to one
// folder) not entered again, in natural order of their paths (NaturalPathLess). Anything that is
// not a folder stays as it is, in its place: its open tells what is wrong with it. A folder that
// cannot be read adds what could be read of it, which may be nothing.
//
// Each path goes to `found` as soon as its place in that order is known: a folder is read whole and
// its entries handed on in order, each subfolder walked where it stands among them. `stopped` is
// asked between any two entries read or handed on; once it says yes the walk ends, having found
// only what it found so far. Runs on the caller's thread and calls back on it.
void WalkFolders(const std::vector<std::string>& paths, const std::vector<std::string>& extensions,
                 const std::function<void(std::string path)>& found, const std::function<bool()>& stopped);

// The same walk, whole, as one list.
std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths,
                                       const std::vector<std::string>& extensions);

// Whether any of the paths names a folder (or a link to one): a walk is needed.
bool AnyFolderAmong(const std::vector<std::string>& paths);

// Natural order of two paths, folder by folder: runs of digits compare as numbers ("track 2" before
// "track 10"), letters without regard to ASCII case, and two names that are the same so are told
// apart byte by byte, before the rest of the path is looked at ("A/z" before "a/b": a folder's
// files all come before those of the next folder).
bool NaturalPathLess(std::string_view a, std::string_view b);

}  // namespace rorizu
