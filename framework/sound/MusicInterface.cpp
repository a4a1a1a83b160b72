// The silent music interface.
#include "framework/sound/MusicInterface.h"

namespace Quib {

// Gives each music operation a do-nothing default, so a program without a music library can call
// them all; a derived class overrides what it supports, and here FModMusicInterface leaves
// SetSongMaxVolume and SetMusicAmplify as these empty versions.
bool MusicInterface::LoadMusic(int, const std::string&)
{
    return false;
}

void MusicInterface::PlayMusic(int, int, bool) { }
void MusicInterface::StopMusic(int) { }
void MusicInterface::PauseMusic(int) { }
void MusicInterface::ResumeMusic(int) { }
void MusicInterface::StopAllMusic() { }
void MusicInterface::FadeIn(int, int, double, bool) { }
void MusicInterface::FadeOut(int, bool, double) { }
void MusicInterface::FadeOutAll(bool, double) { }
void MusicInterface::SetSongVolume(int, double) { }
void MusicInterface::SetSongMaxVolume(int, double) { }

bool MusicInterface::IsPlaying(int)
{
    return false;
}

void MusicInterface::SetVolume(double) { }
void MusicInterface::SetMusicAmplify(int, double) { }
void MusicInterface::Update() { }

} // namespace Quib
