#pragma once
#include <string>
#include <string_view>

namespace rorizu {

// Whether an entry is an address on the web ("http://" or "https://", the scheme in any case)
// rather than a path: the device then plays it from the network. Every other scheme stays refused.
bool IsWebAddress(std::string_view entry);

// What names a station when nothing better is known: the address's host and path, without the
// scheme, the query or the fragment ("radio.example.org:8000/live.mp3").
std::string HostAndPath(std::string_view address);

}  // namespace rorizu
