#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace rorizu {

// The name an entry is shown under: a CUE sheet's track as "NN. Title" (its performer before the
// title when the sheet names one for the track), any other path as `fallback` makes it (ShownName
// for a loaded track, ExtractFileName for a loaded playlist's lines). A track whose sheet cannot be
// read is shown as the path would be.
std::string EntryShownName(const std::string& path, std::string (*fallback)(std::string_view));

// Files handed over (the command line, a second start, a drop, MPRIS OpenUri) with every CUE sheet
// among them replaced by its tracks, in order; a FLAC handed over alone that holds a sheet of its
// own, too. Raises the sheet's error (ECueSheetError) when one cannot be read.
std::vector<std::string> WithSheetsAsTracks(std::vector<std::string> paths);

// The paths a CUE sheet loaded as a playlist gives: its tracks.
std::vector<std::string> LoadCueSheetFile(const std::string& fileName);

}  // namespace rorizu
