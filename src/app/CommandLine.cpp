/*
 * Sorts the program's arguments into options, things to play and complaints, and holds the help
 * text. Each argument passes a fixed chain of tests, options first and plain paths last, and the
 * first match settles it. A refused argument adds a complaint and reading goes on, so one call
 * gathers them all.
 */
#include "app/CommandLine.h"

#include "playlist/FileUri.h"
#include "playlist/WebAddress.h"

namespace rorizu {

namespace {

bool StartsWithFileScheme(const std::string& text)
{
    // Keeps the indexing below in range, as "file:" has five characters.
    if (text.size() < 5) return false;
    static constexpr char kScheme[] = "file:";
    for (std::size_t i = 0; i < 5; ++i) {
        char c = text[i];
        // Folds ASCII capitals only, whatever the locale, so "FILE:" matches too.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i]) return false;
    }
    return true;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments, const std::string& currentFolder)
{
    CommandLine line;
    bool optionsOver = false;
    for (const std::string& argument : arguments) {
        // A lone "-" fails the size test and is taken as a file name.
        if (!optionsOver && argument.size() > 1 && argument.front() == '-') {
            if (argument == "--") {
                optionsOver = true;
            } else if (argument == "--help" || argument == "-h") {
                line.action = CommandLine::Action::Help;
            } else if (argument == "--version") {
                line.action = CommandLine::Action::Version;
            } else {
                line.complaints.push_back("unknown option " + argument);
                line.action = CommandLine::Action::Error;
            }
            continue;
        }
        // From here on front() needs at least one character.
        if (argument.empty()) continue;
        if (StartsWithFileScheme(argument)) {
            if (auto path = LocalPathFromFileUri(argument)) {
                line.files.push_back(std::move(*path));
            } else {
                line.complaints.push_back("not a local file: " + argument);
            }
            continue;
        }
        // Must come before the general URI test, which refuses what it matches.
        if (IsWebAddress(argument)) {
            line.files.push_back(argument);
            continue;
        }
        if (LooksLikeUri(argument)) {
            line.complaints.push_back("not a local file: " + argument);
            continue;
        }
        // With no current folder a relative name is kept as given; this also keeps back() below
        // off an empty string.
        if (argument.front() == '/' || currentFolder.empty()) {
            line.files.push_back(argument);
        } else {
            // "/music" and "a.mp3" give "/music/a.mp3"; "/" gives "/a.mp3", without a doubled
            // slash.
            line.files.push_back(currentFolder + (currentFolder.back() == '/' ? "" : "/") + argument);
        }
    }
    return line;
}

std::string UsageText()
{
    // The options listed here are kept in step with ReadCommandLine by hand.
    return "Usage: rorizu [OPTION]... [FILE|FOLDER|file:URI|http(s)://ADDRESS]...\n"
           "Plays sound and video files from a playlist.\n"
           "\n"
           "The files are added to the playlist and the first one plays; a folder stands for the\n"
           "sound files under it, and an http:// or https:// address a station or a file on the\n"
           "web. When the player already runs in this desktop session, the files\n"
           "go to it.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "      --         take every argument after it as a file\n"
           "\n"
           "Qt's own options (-platform, -display, -style, ...) are understood too.\n";
}

}  // namespace rorizu
