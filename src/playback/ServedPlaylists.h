#pragma once
#include <string>
#include <vector>

#include "playback/Player.h"
#include "playlist/StationTitles.h"

namespace rorizu {

// Once the window has read the station's playlist that entry `index` named by `address` (its server
// sent one in place of a stream): the stations it lists take the entry's place, in their order,
// under the titles it gives them. The entry is found again by its address when the list moved it
// meanwhile; nothing is put anywhere once it is gone, nor when the playlist listed no station (it
// could not be read, which the window tells). The first station plays when the entry was the current
// one and the player still waits for it (its address loaded, no Stop or pause since); a playlist
// that gave none then goes past the entry as past a damaged file.
void PutStationsInPlace(Player& p, int index, const std::string& address, const std::vector<std::string>& stations,
                        const StationTitles& titles);

}  // namespace rorizu
