#pragma once
#include <cstdint>
#include <string_view>

#include "platform/CdAudio.h"
#include "playback/Player.h"

namespace rorizu {

// The transport commands. Each does nothing unless a track is loaded (the CD tray excepted).
void PlayCommand(Player& p);      // BitBtn1Click; reopens a track whose load found no sound output
void StopCommand(Player& p);      // BitBtn2Click
void PauseCommand(Player& p);     // BitBtn3Click
void BackPressed(Player& p);      // BitBtn4MouseDown
void BackReleased(Player& p);     // BitBtn4MouseUp
void ForwardPressed(Player& p);   // BitBtn5MouseDown
void ForwardReleased(Player& p);  // BitBtn5MouseUp
void ToStartCommand(Player& p);   // BitBtn6Click
void ToEndCommand(Player& p);     // BitBtn7Click
// FormKeyPress with the typed character (a Unicode code point): "p", "§" and "з" toggle pause and
// play.
void KeyToggle(Player& p, char32_t character);
// For the desktop's media keys and media controls. Next is the tick's advance, at once;
// Previous its mirror image: the entry before the current one, the last from the first (or with
// none current), loaded and played from its start. Both need more than one entry, as the advance
// does.
void NextEntryCommand(Player& p);
void PreviousEntryCommand(Player& p);
// Presses of Next and Previous that came in a row, as one: `steps` is their net count (Next +1,
// Previous -1) and `firstStep` the first of them, which with none current chooses where the count
// starts. Only the entry they end on is loaded and played, from its start; one that cannot be
// opened is moved on past by the next tick when the steps went forward, as after Next.
void StepEntriesCommand(Player& p, int firstStep, std::int64_t steps);

// BitBtn11Click: opens the CD tray, or closes it when the player opened it last.
void CdTrayCommand(PlayerState& state, CdCommandSender& cd);

inline constexpr std::string_view kCdDoorOpen = "Set cdaudio door open wait";
inline constexpr std::string_view kCdDoorClosed = "Set cdaudio door closed wait";

}  // namespace rorizu
