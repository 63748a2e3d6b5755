#pragma once
#include "playback/Player.h"

namespace rorizu {

// Timer1Timer: the one place that polls the device (its Pump, first). Brings the labels and thumbs in line with the
// device, ends a track that stopped at its end (the next entry plays, or a lone track rewinds),
// follows playback into the position store, and carries out held scans.
void Timer1Timer(Player& p);

// The tick's advance: makes the next entry current (the first after the last, or with none
// current), loads it and plays it from its start. An entry that cannot be opened is told, and the
// next tick moves on past it.
void AdvanceToNextEntry(Player& p);
// The same for the entry at `index`, where the advance lands after several steps at once.
void AdvanceToEntry(Player& p, int index);

// Whether the tick has anything to follow quickly: a playing track, a held scan button or thumb, or
// what the last tick changed and could not show yet.
bool TickIsBusy(Player& p);
// Whether what moves is playback alone: no scan button or thumb held.
bool TickFollowsOnlyPlayback(Player& p);

}  // namespace rorizu
