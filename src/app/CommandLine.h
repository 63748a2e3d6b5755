#pragma once
#include <string>
#include <vector>

namespace rorizu {

// What the command line asks for, once Qt has taken its own options out of it.
struct CommandLine {
    enum class Action { Play, Help, Version, Error };
    Action action = Action::Play;
    // Absolute paths, as file-system bytes, in the order given: each file or folder to play.
    std::vector<std::string> files;
    // What was refused and why, one line each (a web address, an unknown option).
    std::vector<std::string> complaints;
};

// Reads the arguments after the program's name. Every argument is a file or a folder, as bytes;
// a relative one is taken from `currentFolder`; a "file:" URI is decoded to the bytes of its path;
// any other URI is refused, since only local files are played. "--help", "--version" and "--" (the
// rest are files, even those starting with '-') are the player's own options.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments, const std::string& currentFolder);

// The text of --help.
std::string UsageText();

}  // namespace rorizu
