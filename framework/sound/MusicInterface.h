// Music: songs by small integer ids, played, paused and faded. The base class is complete and
// silent: every operation does nothing, loading and IsPlaying answer false.
#pragma once

#include <string>

namespace Quib {

class MusicInterface {
public:
    virtual ~MusicInterface() = default;
    virtual bool LoadMusic(int theSongId, const std::string& theFileName);
    // theOffset -1: go on from where the song is; another value starts it over.
    virtual void PlayMusic(int theSongId, int theOffset, bool theNoLoop);
    virtual void StopMusic(int theSongId);
    virtual void PauseMusic(int theSongId);
    virtual void ResumeMusic(int theSongId);
    virtual void StopAllMusic();
    // Starts the song at its current volume and raises it by theSpeed every update.
    virtual void FadeIn(int theSongId, int theOffset, double theSpeed, bool theNoLoop);
    virtual void FadeOut(int theSongId, bool theStopSong, double theSpeed);
    virtual void FadeOutAll(bool theStopSong, double theSpeed);
    virtual void SetSongVolume(int theSongId, double theVolume);
    virtual void SetSongMaxVolume(int theSongId, double theMaxVolume);
    virtual bool IsPlaying(int theSongId);
    // The music volume 0..1, over every song.
    virtual void SetVolume(double theVolume);
    virtual void SetMusicAmplify(int theSongId, double theAmp);
    // Once per update (10 ms): advances the fades.
    virtual void Update();
};

} // namespace Quib
