// What the music interfaces on a run-time library have in common: the table of loaded songs under
// one lock, and the operations that differ between libraries only in how one song is stopped,
// paused, asked whether it plays or given its volume.
#pragma once

#include "framework/sound/MusicInterface.h"

#include <map>
#include <mutex>

namespace Quib {

// Record carries the fade fields StepSongFade works on (mVolume, mVolumeAdd, mMaxVolume,
// mStopOnFade) beside the library's own handles. Every operation may be called from the loading
// thread and the main thread.
template <class Record>
class LibraryMusicInterface : public MusicInterface {
public:
    void StopMusic(int theSongId) override
    {
        WithSong(theSongId, [&](Record& theRecord) {
            theRecord.mVolume = 0.0;
            StopSongRecord(theSongId, theRecord);
        });
    }

    void StopAllMusic() override
    {
        std::lock_guard<std::recursive_mutex> aLock(mLock);
        for (auto& anEntry : mSongs) {
            anEntry.second.mVolume = 0.0;
            StopSongRecord(anEntry.first, anEntry.second);
        }
    }

    void PauseMusic(int theSongId) override
    {
        WithSong(theSongId, [&](Record& theRecord) { PauseSongRecord(theSongId, theRecord, true); });
    }

    void ResumeMusic(int theSongId) override
    {
        WithSong(theSongId, [&](Record& theRecord) { PauseSongRecord(theSongId, theRecord, false); });
    }

    void FadeOut(int theSongId, bool theStopSong, double theSpeed) override
    {
        WithSong(theSongId, [&](Record& theRecord) {
            theRecord.mStopOnFade = theStopSong;
            theRecord.mVolumeAdd = -theSpeed;
        });
    }

    void FadeOutAll(bool theStopSong, double theSpeed) override
    {
        std::lock_guard<std::recursive_mutex> aLock(mLock);
        for (auto& anEntry : mSongs) {
            anEntry.second.mStopOnFade = theStopSong;
            anEntry.second.mVolumeAdd = -theSpeed;
        }
    }

    void SetSongVolume(int theSongId, double theVolume) override
    {
        WithSong(theSongId, [&](Record& theRecord) {
            theRecord.mVolume = theVolume;
            ApplySongVolume(theSongId, theRecord);
        });
    }

    bool IsPlaying(int theSongId) override
    {
        bool aPlaying = false;
        WithSong(theSongId, [&](Record& theRecord) { aPlaying = IsSongRecordPlaying(theSongId, theRecord); });
        return aPlaying;
    }

    void Update() override
    {
        std::lock_guard<std::recursive_mutex> aLock(mLock);
        for (auto& anEntry : mSongs) {
            Record& aRecord = anEntry.second;
            if (aRecord.mVolumeAdd == 0.0)
                continue;
            if (StepSongFade(aRecord))
                StopSongRecord(anEntry.first, aRecord);
            ApplySongVolume(anEntry.first, aRecord);
        }
    }

    // A copy of a song's record; false when the id was never loaded (for tests).
    bool GetSongRecord(int theSongId, Record* theRecord)
    {
        return WithSong(theSongId, [&](Record& theFound) { *theRecord = theFound; });
    }

    std::map<int, Record> mSongs;

protected:
    // The library's side of one song. Called with the lock held, only for loaded songs.
    virtual void ApplySongVolume(int theSongId, const Record& theRecord) = 0;
    virtual void StopSongRecord(int theSongId, const Record& theRecord) = 0;
    virtual void PauseSongRecord(int theSongId, const Record& theRecord, bool thePaused) = 0;
    virtual bool IsSongRecordPlaying(int theSongId, const Record& theRecord) = 0;

    // Runs theAction on the song's record under the lock; false (and nothing run) when the id was
    // never loaded.
    template <class Action>
    bool WithSong(int theSongId, Action theAction)
    {
        std::lock_guard<std::recursive_mutex> aLock(mLock);
        auto anIt = mSongs.find(theSongId);
        if (anIt == mSongs.end())
            return false;
        theAction(anIt->second);
        return true;
    }

    // Files a loaded song under its id; false when the id already has a song, which it keeps.
    bool AddSong(int theSongId, const Record& theRecord)
    {
        std::lock_guard<std::recursive_mutex> aLock(mLock);
        return mSongs.emplace(theSongId, theRecord).second;
    }

    std::recursive_mutex mLock;
};

} // namespace Quib
