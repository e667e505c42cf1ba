// The eleven audio operations the game calls, under the names it knows them by.
// Handles are plain integers; 0 means "nothing loaded" and every operation
// accepts and ignores it. Without an audio device every call is a silent no-op.
#pragma once

namespace bf {

// Opens the mixer (mix rate in Hz, channel count, flags). Returns 1 when a
// device was opened, 0 when the game runs silent.
int FSOUND_Init(int mixRate, int channels, int flags);
void FSOUND_Close();
// Loads a sample (Ogg Vorbis or WAV); index -1 picks any free slot.
// Returns a handle > 0, or 0 when the file is missing, corrupt or there is no device.
int FSOUND_Sample_Load(int index, const char* path, int mode, int offset, int length);
// Starts a sample at once on a free channel (-1), overlapping earlier sounds.
int FSOUND_PlaySound(int channel, int sample);
// Called once a frame.
void FSOUND_Update();

// Loads an XM or IT module. Returns a handle > 0, or 0.
int FMUSIC_LoadSong(const char* path);
int FMUSIC_PlaySong(int song);
int FMUSIC_SetLooping(int song, int looping);
int FMUSIC_SetPaused(int song, int paused);
int FMUSIC_StopSong(int song);
int FMUSIC_FreeSong(int song);

}  // namespace bf
