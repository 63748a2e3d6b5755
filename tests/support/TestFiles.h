#pragma once
// Media and playlists a test writes for itself: short tones of any length, playlists as the player
// writes them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestKit.h"

namespace rorizu::test {

// A 16-bit stereo PCM WAV file of a sine lasting `ms` milliseconds at 44.1 kHz, written byte by
// byte so that a test can make as many short tracks as it likes without an encoder.
inline std::vector<char> ToneWavBytes(int ms, double frequency)
{
    constexpr std::uint32_t rate = 44100;
    constexpr std::uint16_t channels = 2;
    constexpr std::uint16_t bytesPerFrame = channels * 2;
    const std::uint32_t frames =
        static_cast<std::uint32_t>(std::uint64_t{rate} * static_cast<std::uint32_t>(ms) / 1000);
    const std::uint32_t dataBytes = frames * bytesPerFrame;

    std::vector<char> out;
    out.reserve(44 + dataBytes);
    auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    auto tag = [&out](const char* text) { out.insert(out.end(), text, text + 4); };
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(channels, 2);
    put(rate, 4);
    put(rate * bytesPerFrame, 4);
    put(bytesPerFrame, 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto sample =
            static_cast<std::int16_t>(std::lround(6000.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
        for (int c = 0; c < channels; ++c) put(static_cast<std::uint16_t>(sample), 2);
    }
    return out;
}

inline std::string WriteToneWav(const TempDir& dir, const std::string& name, int ms, double frequency = 440)
{
    const std::string path = dir / name;
    WriteBytes(path, ToneWavBytes(ms, frequency));
    return path;
}

// A playlist file as the player writes it: one path a line, CR LF.
inline void WritePlaylistFile(const std::string& path, const std::vector<std::string>& entries)
{
    std::string text;
    for (const auto& entry : entries) text += entry + "\r\n";
    WriteBytes(path, {text.begin(), text.end()});
}

// A folder of hundreds of thousands of files, removed at its end by rm: what rm does in a second,
// the sanitized program's own removal takes half a minute for.
class LargeFolder {
public:
    explicit LargeFolder(std::string path) : path_(std::move(path)) { std::filesystem::create_directories(path_); }
    ~LargeFolder()
    {
        std::string quoted = "'";
        for (const char c : path_) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        CommandOutput("rm -rf -- " + quoted + "'");
    }
    LargeFolder(const LargeFolder&) = delete;
    LargeFolder& operator=(const LargeFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// An empty file: enough for the folder walk, and cheap to make by the hundred thousand.
inline void MakeEmptyFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot make " + path);
    ::close(fd);
}

// A folder as large as a user's whole music collection, for the folder walk: its first file in
// natural order is `first` (a real medium, linked), then `files` - 1 empty files with sound names,
// "track 1.mp3" to "track N.mp3" among them, so that natural order is not byte order ("track 2"
// before "track 10"), and a folder "cd 2" with two files in the middle. Returns every file in the
// order the walk finds them.
inline std::vector<std::string> MakeMusicCollection(const LargeFolder& folder, const std::string& first, int files)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder / "cd 2");
    const std::string linked = folder / ("0 first" + fs::path(first).extension().string());
    fs::create_symlink(first, linked);
    std::vector<std::string> order;
    order.reserve(static_cast<std::size_t>(files));
    order = {linked, folder / "cd 2/a.wav", folder / "cd 2/b.MP3"};
    // One allocation a name: under the sanitizers each costs a stack unwind.
    std::string name = folder / "track ";
    const std::size_t stem = name.size();
    for (int i = 1; static_cast<int>(order.size()) < files; ++i) {
        name.resize(stem);
        name += std::to_string(i);
        name += ".mp3";
        order.push_back(name);
    }
    for (std::size_t i = 1; i < order.size(); ++i) MakeEmptyFile(order[i]);
    // What the walk leaves out.
    for (const char* other : {"cover.jpg", ".hidden.mp3", "notes.txt"}) std::ofstream(folder / other) << "x";
    return order;
}

}  // namespace rorizu::test
