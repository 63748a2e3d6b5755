#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace rorizu {

// Paths as a drop or the command line gives them, with each folder among them replaced by the files
// under it: recursively, only regular files whose extension is one of `extensions` (lower case,
// without the dot; compared without regard to ASCII case), hidden files and folders (a name
// starting with '.') skipped, a folder reached a second time (a symlink loop, two links to one
// folder) not entered again, in natural order of their paths. Anything that is not a folder stays
// as it is, in its place: its open tells what is wrong with it. A folder that cannot be read adds
// what could be read of it, which may be nothing.
std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths,
                                       const std::vector<std::string>& extensions);

// Natural order of two paths, folder by folder: runs of digits compare as numbers ("track 2" before
// "track 10"), letters without regard to ASCII case, and a tie is broken byte by byte.
bool NaturalPathLess(std::string_view a, std::string_view b);

}  // namespace rorizu
