#pragma once
#include <string>
#include <string_view>

namespace rorizu {

// A sheet's text as UTF-8: UTF-8 (its byte-order mark dropped) stays as it is; anything that is not
// valid UTF-8 is read as Windows-1251, the encoding of most sheets written by Russian rippers.
std::string CueTextAsUtf8(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);

}  // namespace rorizu
