/*
 * Fetches a small document with a hand-written HTTP/1.0 GET over a GIO socket, using TLS for
 * https. FetchFromWeb makes one Request per hop and turns a redirect's Location into the next
 * address. Request reads until the server closes the connection, then splits head from body at the
 * first blank line. One deadline, set before the first hop, spans them all; it and the cancel flag
 * are looked at before each read.
 */
#include "platform/HttpFetch.h"

#include <gio/gio.h>

#include <memory>
#include <optional>

#include "platform/GstHandles.h"

namespace rorizu {

namespace {

// Each read waits this long at most, so that the overall bound and a cancel are looked at often.
constexpr guint kStepSeconds = 1;

// Request hands this back only for a status from 200 to 399, so the caller has just success and
// redirect to tell apart.
struct Response {
    int status = 0;
    std::string location;
    std::string body;
};

// Gives the value of the first header line of this name, in any letter case, without its leading
// spaces; empty when there is none. The search begins after the first line break, which keeps the
// status line out of it.
std::string Header(const std::string& head, const std::string& name)
{
    for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
        const std::size_t end = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        const std::size_t colon = line.find(':');
        // The comparison covers only the name's own length, so the colon must follow directly: for
        // "Location" it has to stand at index 8, and "Locations: x", with its colon at 9, is
        // passed over.
        if (colon == std::string::npos || g_ascii_strncasecmp(line.c_str(), name.c_str(), name.size()) != 0 ||
            colon != name.size())
            continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(value.begin());
        return value;
    }
    return {};
}

// One request and its answer; nothing when it failed, with `error` saying why.
std::optional<Response> Request(GUri* uri, std::size_t limit, std::chrono::steady_clock::time_point deadline,
                                const std::atomic<bool>& cancelled, std::string& error)
{
    const bool secure = g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0;
    // GLib gives -1 when the address names no port, and the scheme's usual one is then taken.
    const int port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : (secure ? 443 : 80);
    GObjectPtr<GSocketClient> client(g_socket_client_new());
    // Connecting may wait longer than a read: five seconds for a blocking step, until the socket's
    // own timeout is cut to one second below.
    g_socket_client_set_timeout(client.get(), kStepSeconds * 5);
    g_socket_client_set_tls(client.get(), secure);
    GError* raw = nullptr;
    GObjectPtr<GSocketConnection> connection(
        g_socket_client_connect_to_host(client.get(), g_uri_get_host(uri), static_cast<guint16>(port), nullptr, &raw));
    GErrorPtr failure(raw);
    if (!connection) {
        error = failure && failure->message ? failure->message : "Could not connect";
        return std::nullopt;
    }
    GSocket* socket = g_socket_connection_get_socket(connection.get());
    g_socket_set_timeout(socket, kStepSeconds);
    const char* path = g_uri_get_path(uri);
    std::string target = path && *path ? path : "/";
    if (const char* query = g_uri_get_query(uri)) target += std::string("?") + query;
    // HTTP/1.0 with "Connection: close" lets the end of the stream mark the end of the body, so
    // the read loop needs neither a content length nor chunk decoding.
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: " + g_uri_get_host(uri) +
                                "\r\nUser-Agent: Rorizu Player\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
    // A successful connect left `raw` null, as GLib requires of an error it is about to fill.
    if (!g_output_stream_write_all(out, request.data(), request.size(), nullptr, nullptr, &raw)) {
        failure.reset(raw);
        error = failure && failure->message ? failure->message : "Could not send the request";
        return std::nullopt;
    }
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection.get()));
    std::string received;
    char buffer[16384];
    for (;;) {
        if (cancelled) {
            error = "The fetch was cancelled";
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            error = "The server did not send it within its time";
            return std::nullopt;
        }
        // `failure` owns the error of the round before, so the raw pointer must be cleared before
        // GLib may fill it again.
        raw = nullptr;
        const gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, &raw);
        failure.reset(raw);
        if (n < 0) {
            // A timeout only means that a second passed with no data; going round again looks at
            // the cancel flag and the deadline.
            if (failure && g_error_matches(failure.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) continue;
            error = failure && failure->message ? failure->message : "Could not read the answer";
            return std::nullopt;
        }
        if (n == 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
        const std::size_t headEnd = received.find("\r\n\r\n");
        // Only the body counts against the limit, less the 4 bytes of the blank line. With a limit
        // of 1024 and the head ending at 200, 1229 bytes received make 1229 - 200 - 4 = 1025,
        // which is refused.
        if (headEnd != std::string::npos && received.size() - headEnd - 4 > limit) {
            error = "It is larger than " + std::to_string(limit / 1024) + " KiB";
            return std::nullopt;
        }
        // A head that has not ended within 64 KiB is given up, which bounds what is held before
        // the body limit can apply.
        if (headEnd == std::string::npos && received.size() > 65536) {
            error = "The server's answer is not HTTP";
            return std::nullopt;
        }
    }
    const std::size_t headEnd = received.find("\r\n\r\n");
    Response response;
    if (headEnd == std::string::npos || !received.starts_with("HTTP/") || received.find(' ') == std::string::npos) {
        error = "The server's answer is not HTTP";
        return std::nullopt;
    }
    const std::string head = received.substr(0, headEnd);
    // In "HTTP/1.1 404 Not Found" the space is at 8, so the number is read from index 9 and ends
    // at the next space: 404.
    response.status = std::atoi(head.c_str() + head.find(' ') + 1);
    response.location = Header(head, "Location");
    response.body = received.substr(headEnd + 4);
    if (response.status < 200 || response.status >= 400) {
        const std::size_t lineEnd = head.find("\r\n");
        // The error is the status line from its code on: with the line ending at 22 and the space
        // at 8, 22 - 8 - 1 = 13 characters, "404 Not Found".
        error = head.substr(head.find(' ') + 1,
                            lineEnd == std::string::npos ? std::string::npos : lineEnd - head.find(' ') - 1);
        return std::nullopt;
    }
    return response;
}

}  // namespace

HttpFetchResult FetchFromWeb(const std::string& address, std::size_t limit, std::chrono::milliseconds bound,
                             const std::atomic<bool>& cancelled)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::string current = address;
    // Up to three redirects are followed, which makes four requests at most; a redirect in the
    // fourth answer ends the loop with an error.
    for (int redirects = 0; redirects <= 3; ++redirects) {
        // Escapes kept as the address has them: decoded, a space or ';' in the query would be sent
        // as it is, and a server takes it for a broken request.
        GUriPtr uri(g_uri_parse(current.c_str(), G_URI_FLAGS_ENCODED, nullptr));
        if (!uri || !g_uri_get_host(uri.get())) return {{}, "Not a web address"};
        std::string error;
        std::optional<Response> response = Request(uri.get(), limit, deadline, cancelled, error);
        if (!response) return {{}, error};
        if (response->status < 300) return {std::move(response->body), {}};
        if (response->location.empty()) return {{}, "A redirect to nowhere"};
        // Location may be relative: "/new" keeps the scheme and host of the address just asked.
        GUriPtr next(g_uri_parse_relative(uri.get(), response->location.c_str(), G_URI_FLAGS_ENCODED, nullptr));
        if (!next) return {{}, "A redirect to nowhere"};
        GCharPtr text(g_uri_to_string(next.get()));
        current = text.get();
        // A redirect away from the web (to a file:) is not followed.
        const char* scheme = g_uri_get_scheme(next.get());
        if (g_ascii_strcasecmp(scheme, "http") != 0 && g_ascii_strcasecmp(scheme, "https") != 0)
            return {{}, "A redirect away from the web"};
    }
    return {{}, "Too many redirects"};
}

}  // namespace rorizu
