#pragma once
#include <sys/stat.h>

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

namespace rorizu::test {

namespace fs = std::filesystem;

// A folder of its own under the temporary folder, removed with everything in it, whatever
// permissions a test left on its contents.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "rorizu-rel-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

inline std::vector<char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A 16-bit stereo PCM WAV file of a sine lasting `ms` milliseconds at 44.1 kHz, written byte by
// byte so that a test can make as many short tracks as it likes without an encoder.
inline std::vector<char> ToneWavBytes(int ms, double frequency)
{
    constexpr std::uint32_t rate = 44100;
    constexpr std::uint16_t channels = 2;
    constexpr std::uint16_t bytesPerFrame = channels * 2;
    const std::uint32_t frames = static_cast<std::uint32_t>(std::uint64_t{rate} * static_cast<std::uint32_t>(ms) / 1000);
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
        const auto sample = static_cast<std::int16_t>(std::lround(6000.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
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

}  // namespace rorizu::test
