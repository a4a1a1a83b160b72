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

// One update's fade step on a song record (mVolume, mVolumeAdd, mMaxVolume, mStopOnFade): the
// volume moves by mVolumeAdd and the fade ends at mMaxVolume or 0. True when a fade-out has just
// reached 0 on a song that should then stop.
template <class Record>
bool StepSongFade(Record& theRecord)
{
    double aVolume = theRecord.mVolume + theRecord.mVolumeAdd;
    if (aVolume > theRecord.mMaxVolume) {
        theRecord.mVolume = theRecord.mMaxVolume;
        theRecord.mVolumeAdd = 0.0;
    } else if (aVolume < 0.0) {
        theRecord.mVolume = 0.0;
        theRecord.mVolumeAdd = 0.0;
        return theRecord.mStopOnFade;
    } else {
        theRecord.mVolume = aVolume;
    }
    return false;
}

} // namespace Quib
