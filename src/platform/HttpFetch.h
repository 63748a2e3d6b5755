#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace rorizu {

// What a fetch of a small document from the web brought: its body, or why there is none.
struct HttpFetchResult {
    std::string body;
    std::string error;  // empty on success
};

// Fetches `address` (http or https, a few redirects followed) on the calling thread: at most
// `limit` bytes of body, all within `bound`; a longer body, a slower server or one that does not
// answer is an error. `cancelled`, set from another thread, ends the fetch within a moment.
HttpFetchResult FetchFromWeb(const std::string& address, std::size_t limit, std::chrono::milliseconds bound,
                             const std::atomic<bool>& cancelled);

}  // namespace rorizu
