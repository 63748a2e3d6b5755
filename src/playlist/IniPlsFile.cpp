#include "playlist/IniPlsFile.h"

#include <map>
#include <string>

#include "playlist/AsciiCase.h"
#include "playlist/TextLines.h"

namespace rorizu {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The number after `name` in a key such as "File12", without its leading zeros; nothing when the
// key is another.
bool NumberAfter(std::string_view key, std::string_view name, std::string& number)
{
    if (key.size() <= name.size() || !EqualsIgnoringAsciiCase(key.substr(0, name.size()), name)) return false;
    std::string_view digits = key.substr(name.size());
    for (const char c : digits)
        if (c < '0' || c > '9') return false;
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    number = std::string(digits);
    return true;
}

// Numbers of any length in their order: a shorter one (without leading zeros) is smaller.
struct NumberLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
};

}  // namespace

bool IsIniPlsText(std::string_view text)
{
    for (const std::string_view line : SplitLines(text)) {
        const std::string_view trimmed = Trimmed(line);
        if (trimmed.empty()) continue;
        return EqualsIgnoringAsciiCase(trimmed, "[playlist]");
    }
    return false;
}

PlaylistContents ParseIniPlsText(std::string_view bytes, std::string_view folder)
{
    const std::string text = DecodePlaylistText(bytes).text;
    std::map<std::string, std::string, NumberLess> files;
    std::map<std::string, std::string, NumberLess> titles;
    for (const std::string_view line : SplitLines(text)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        // A NUL cannot be part of a name or a title: the line is damaged, the others are not.
        if (value.find('\0') != std::string_view::npos) continue;
        std::string number;
        if (NumberAfter(key, "file", number)) {
            files[number] = std::string(value);
        } else if (NumberAfter(key, "title", number)) {
            titles[number] = std::string(value);
        }
    }
    PlaylistContents contents;
    for (const auto& [number, file] : files) {
        const auto title = titles.find(number);
        AddPlaylistEntry(contents, file, folder, title == titles.end() ? std::string_view() : title->second);
    }
    return contents;
}

}  // namespace rorizu
