#pragma once
// A station on 127.0.0.1 whose network is slow at first: an HTTP server that sends a file as a
// stream of no length, slower than it plays for a while and then faster, so that playbin buffers.
// One listener at a time, on a thread of its own; every wait is bounded, and the server ends with
// the object.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/UniqueFd.h"

namespace rorizu::test {

class ThrottledStream {
public:
    struct Pace {
        std::size_t slowBytesPerSecond;
        std::chrono::milliseconds slowFor;
        std::size_t fastBytesPerSecond;
    };

    ThrottledStream(std::vector<char> bytes, const char* contentType, Pace pace)
        : bytes_(std::move(bytes)), contentType_(contentType), pace_(pace),
          listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_.Get() < 0 ||
            ::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            ::listen(listener_.Get(), 4) != 0)
            throw std::runtime_error("no loopback socket for the throttled stream");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ThrottledStream()
    {
        stop_ = true;
        thread_.join();
    }
    ThrottledStream(const ThrottledStream&) = delete;
    ThrottledStream& operator=(const ThrottledStream&) = delete;

    std::string Address(const std::string& path = "/slow.mp3") const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // How many listeners have connected so far.
    int Connections() const { return connections_; }

private:
    static constexpr std::chrono::milliseconds kLook{50};
    static constexpr std::size_t kChunk = 1024;

    // Whether `fd` is ready within a look, the server not being stopped meanwhile.
    bool Ready(int fd, short events) const
    {
        pollfd entry{fd, events, 0};
        return !stop_ && ::poll(&entry, 1, static_cast<int>(kLook.count())) == 1;
    }

    void Serve()
    {
        while (!stop_) {
            if (!Ready(listener_.Get(), POLLIN)) continue;
            UniqueFd client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client.Get() < 0) continue;
            ++connections_;
            Answer(client.Get());
        }
    }

    // The request is read and not looked at: whatever is asked, the stream is sent.
    void Answer(int fd)
    {
        std::string request;
        const auto asked = std::chrono::steady_clock::now();
        while (request.find("\r\n\r\n") == std::string::npos &&
               std::chrono::steady_clock::now() - asked < std::chrono::seconds(5)) {
            if (!Ready(fd, POLLIN)) continue;
            char buffer[1024];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string head =
            "HTTP/1.0 200 OK\r\nContent-Type: " + contentType_ + "\r\nCache-Control: no-cache\r\n\r\n";
        if (!SendAll(fd, head.data(), head.size())) return;
        const auto start = std::chrono::steady_clock::now();
        std::size_t sent = 0;
        double due = 0;  // seconds after the start at which the next chunk goes
        while (!stop_ && sent < bytes_.size()) {
            const auto now = std::chrono::steady_clock::now();
            if (std::chrono::duration<double>(now - start).count() < due) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const std::size_t n = std::min(kChunk, bytes_.size() - sent);
            if (!SendAll(fd, bytes_.data() + sent, n)) return;
            sent += n;
            const bool slow = now - start < pace_.slowFor;
            due += static_cast<double>(n) /
                   static_cast<double>(slow ? pace_.slowBytesPerSecond : pace_.fastBytesPerSecond);
        }
    }

    bool SendAll(int fd, const char* data, std::size_t size) const
    {
        while (size > 0) {
            if (!Ready(fd, POLLOUT)) {
                if (stop_) return false;
                continue;
            }
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    const std::vector<char> bytes_;
    const std::string contentType_;
    const Pace pace_;
    UniqueFd listener_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace rorizu::test
