#include "playback/ShownName.h"

namespace rorizu {

std::string ShownName(std::string_view path)
{
    const auto cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace rorizu
