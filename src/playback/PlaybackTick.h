#pragma once
#include "playback/Player.h"

namespace rorizu {

// Timer1Timer: the one place that polls the device. Brings the labels and thumbs in line with the
// device, ends a track that stopped at its end (the next entry plays, or a lone track rewinds),
// follows playback into the position store, and carries out held scans.
void Timer1Timer(Player& p);

// Whether the tick has anything to follow quickly: a playing track, a held scan button or thumb.
bool TickIsBusy(Player& p);

}  // namespace rorizu
