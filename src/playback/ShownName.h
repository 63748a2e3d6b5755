#pragma once
#include <string>
#include <string_view>

namespace rorizu {

// The text after the last '/' or '\' of a path; the whole path when it has neither; empty when
// the path ends with one. Playlists written on other systems use '\'.
std::string ShownName(std::string_view path);

}  // namespace rorizu
