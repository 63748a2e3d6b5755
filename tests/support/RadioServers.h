#pragma once
// The internet-radio servers the tests play from (scripts/radio-up.sh): the shared ones the set-up
// started, or a set of a test's own that it may kill and start again. Also two listeners that
// misbehave on purpose: one that accepts and never answers, and a port that refuses.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestKit.h"

namespace rorizu::test {

class RadioServers {
public:
    // The shared servers: $RORIZU_RADIO_DIR, which the test command sets.
    RadioServers() : dir_(SharedDir()) {}
    // A set of the test's own in `dir`, started now and stopped with the object.
    explicit RadioServers(std::string dir) : dir_(std::move(dir)), own_(true) { Start(); }
    ~RadioServers()
    {
        if (own_) CommandOutput((ScriptsDir() / "radio-down.sh").string() + " '" + dir_ + "'");
    }
    RadioServers(const RadioServers&) = delete;
    RadioServers& operator=(const RadioServers&) = delete;

    // The folder of their configuration, logs and the web server's files (www/).
    const std::string& Dir() const { return dir_; }
    std::string Icecast() const { return "http://127.0.0.1:" + ReadLine(dir_ + "/icecast.port"); }
    std::string Http() const { return "http://127.0.0.1:" + ReadLine(dir_ + "/http.port"); }
    std::string Mp3Stream() const { return Icecast() + "/live.mp3"; }
    std::string OggStream() const { return Icecast() + "/live.ogg"; }

    // The song on air of a mount, through icecast's admin interface, as a station's software sets it.
    bool SetTitle(const std::string& mount, const std::string& title) const
    {
        return CommandOutput((ScriptsDir() / "radio-title.sh").string() + " '" + dir_ + "' '" + mount + "' '" + title +
                             "'")
            .has_value();
    }

    // The streaming server gone, as a crash takes it (the HTTP server stays).
    void KillIcecast() const
    {
        CommandOutput("kill -9 $(cat '" + dir_ + "/icecast.pid') $(cat '" + dir_ + "/feed-mp3.pid') $(cat '" + dir_ +
                      "/feed-ogg.pid')");
    }
    // Everything started again on the same ports.
    void Start() const
    {
        const std::string said = dir_ + "/radio-up.err";
        if (!CommandOutput("(RORIZU_RADIO_PORTS=keep " + (ScriptsDir() / "radio-up.sh").string() + " '" + dir_ +
                           "' 2>'" + said + "')"))
            throw std::runtime_error("the radio servers did not start in " + dir_ + ": " + ReadText(said));
    }

private:
    static std::string SharedDir()
    {
        const char* dir = std::getenv("RORIZU_RADIO_DIR");
        if (!dir || !*dir) throw std::runtime_error("RORIZU_RADIO_DIR is not set: run the tests through ctest");
        return dir;
    }
    static std::string ReadLine(const std::string& path)
    {
        std::string text = ReadText(path);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    std::string dir_;
    bool own_ = false;
};

// A socket on 127.0.0.1 bound to a free port. Listening, it takes connections into its backlog and
// never answers them (a server that accepts and then sends nothing); closed, its port refuses.
class LoopbackSocket {
public:
    explicit LoopbackSocket(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            (listening && ::listen(fd_, 16) != 0))
            throw std::runtime_error("no loopback socket");
        port_ = ntohs(address.sin_port);
        if (!listening) Close();
    }
    ~LoopbackSocket()
    {
        Close();
        for (const Taken& t : taken_) ::close(t.fd);
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    std::string Address(const std::string& path = "/live.mp3") const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // How many connections a listener has been given so far, and how many of them the other side
    // has let go since. What they send is read and dropped; nothing is ever answered.
    struct Counts {
        int opened = 0;
        int closed = 0;
    };
    Counts Connections()
    {
        for (int fd; fd_ >= 0 && (fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
            taken_.push_back({fd, false});
        Counts counts;
        for (Taken& t : taken_) {
            char bytes[4096];
            ssize_t n = 0;
            while (!t.closed && (n = ::recv(t.fd, bytes, sizeof bytes, 0)) > 0) {}
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) t.closed = true;
            ++counts.opened;
            counts.closed += t.closed ? 1 : 0;
        }
        return counts;
    }

private:
    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    struct Taken {
        int fd;
        bool closed;
    };
    int fd_;
    int port_ = 0;
    std::vector<Taken> taken_;
};

}  // namespace rorizu::test
