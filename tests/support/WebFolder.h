#pragma once
// A plain web server of a test's own on 127.0.0.1 (scripts/radio-http.py on a free port): the files
// of a folder the test writes, with the server's misbehaving links (/listen?of=FILE&as=TYPE, with
// &late=SECONDS or &once=1). Stopped with the object.
#include <signal.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "TestKit.h"

namespace rorizu::test {

class WebFolder {
public:
    explicit WebFolder(std::string folder) : folder_(std::move(folder))
    {
        const std::string portFile = folder_ + "/.port";
        const std::optional<std::string> pid =
            CommandOutput("python3 '" + (ScriptsDir() / "radio-http.py").string() + "' '" + folder_ + "' 0 '" +
                          portFile + "' >'" + folder_ + "/.log' 2>&1 & echo $!");
        if (!pid || pid->empty()) throw std::runtime_error("the web server did not start for " + folder_);
        pid_ = std::stoi(*pid);
        if (!WaitUntil([&] { return !ReadText(portFile).empty(); }, std::chrono::seconds(20),
                       std::chrono::milliseconds(20))) {
            ::kill(pid_, SIGTERM);
            throw std::runtime_error("the web server did not listen for " + folder_);
        }
        port_ = std::stoi(ReadText(portFile));
    }
    ~WebFolder() { ::kill(pid_, SIGTERM); }
    WebFolder(const WebFolder&) = delete;
    WebFolder& operator=(const WebFolder&) = delete;

    const std::string& Folder() const { return folder_; }
    // "http://127.0.0.1:PORT" and `path` after it.
    std::string Address(const std::string& path = "") const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::string folder_;
    int pid_ = 0;
    int port_ = 0;
};

}  // namespace rorizu::test
