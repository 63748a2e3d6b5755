#pragma once
#include "playback/Player.h"

namespace rorizu {

// The tick of a station on air, in place of a track's: a stream has no length and no end of its
// own. The title label follows the song on air and the caption the station (or how far its buffer
// has filled); the position time code counts the time listened, the length shows 00:00:00:00 and
// the seek bar rests at the left. The list goes past the stream only when the server ended it.
// False, doing nothing, when what is loaded is no live stream.
bool FollowStream(Player& p);

// The list goes on past the loaded station, which broke for good, as past a damaged file: once
// round, as the advance over files that do not open goes; a lone one, or the last of a round, stops.
void GoPastBrokenStation(Player& p);

// Whether what is loaded is a station on air: the seek bar, Back, Forward, To start and To end
// then do nothing.
bool OnAir(Player& p);

// The caption while a stream that dropped is connected again.
inline constexpr const char* kReconnectingCaption = "Переподключение…";

// The caption while a stream fills its buffer.
std::string BufferingCaption(int percent);

}  // namespace rorizu
