#include "playlist/WebAddress.h"

#include "playlist/AsciiCase.h"

namespace rorizu {

bool IsWebAddress(std::string_view entry)
{
    // A host must follow: "http://" alone names nothing.
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (StartsWithIgnoringAsciiCase(entry, scheme))
            return entry.size() > scheme.size() && entry[scheme.size()] != '/';
    }
    return false;
}

std::string HostAndPath(std::string_view address)
{
    const std::size_t scheme = address.find("://");
    std::string_view rest = scheme == std::string_view::npos ? address : address.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Credentials in the address are nobody's business on the screen.
    const std::size_t slash = rest.find('/');
    const std::size_t at = rest.substr(0, slash).rfind('@');
    if (at != std::string_view::npos) rest.remove_prefix(at + 1);
    while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
    return std::string(rest);
}

}  // namespace rorizu
