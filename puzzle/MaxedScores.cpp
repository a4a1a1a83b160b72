// Mozar::MaxedScores: the score file "levels/maxedscores.txt" and the history files "users/his%d".
#include "puzzle/MaxedScores.h"

#include <vector>

#include "framework/util/Buffer.h"
#include "puzzle/DataFiles.h"
#include "puzzle/Exception.h"
#include "puzzle/LevelData.h"
#include "puzzle/Replay.h"

namespace Mozar {

namespace {

const char* const kScoreFile = "levels/maxedscores.txt";

// Splits the bytes into '#'-ended fields, skipping CR and LF everywhere; calls theOnField with
// each finished field. A trailing field without its '#' is dropped.
template <typename OnField>
void ForEachField(const Quib::Buffer& theBuffer, OnField theOnField)
{
    const uint8_t* aData = theBuffer.GetData();
    std::string aField;
    for (int i = 0; i < theBuffer.GetByteSize(); ++i) {
        char aChar = char(aData[i]);
        if (aChar == 13 || aChar == 10)
            continue;
        if (aChar == '#') {
            theOnField(aField);
            aField.clear();
        } else {
            aField += aChar;
        }
    }
}

} // namespace

void _loadMaxedScores::Load(MaxedScores& theStore, const Quib::Buffer& theBuffer)
{
    std::vector<std::string> aGroup;
    ForEachField(theBuffer, [&](const std::string& theField) {
        if (theField.empty())
            throw Utility::Exception("Mozar::_loadMaxedScores::Load() : empty field found");
        aGroup.push_back(theField);
        if (aGroup.size() < 3)
            return;
        Uuid aUuid = Uuid::String2Uuid(aGroup[0].c_str());
        int32_t aMoves = ParseLeadingInt(aGroup[1]);
        auto it = theStore.mScores.find(aUuid);
        if (it == theStore.mScores.end() || it->second.mMoves > aMoves)
            theStore.mScores[aUuid] = MaxedScore{aMoves, aGroup[2]};
        aGroup.clear();
    });
}

MaxedScores::MaxedScores(const LevelData* theLevelData, bool theLoadNow) : mLevelData(theLevelData)
{
    if (theLoadNow)
        Load();
}

MaxedScores::~MaxedScores()
{
    if (mSaved)
        return;
    try {
        Save();
    } catch (...) { }
}

void MaxedScores::Load()
{
    Quib::Buffer aBuffer;
    if (!ReadDataFile(kScoreFile, &aBuffer)) {
        mScores.clear();
        if (DataFileExists(kScoreFile)) {
            // There but unreadable: keep it rather than replace it with what this run knows.
            mScoreFileUnreadable = true;
            mLastError = std::string("Mozar::MaxedScores::Load() : couldn't read ") + kScoreFile;
            return;
        }
        mScoreFileUnreadable = false;
        WriteDataFile(kScoreFile, Quib::Buffer(), &mLastError);
        return;
    }
    MaxedScores aScratch(nullptr, false);
    aScratch.mSaved = true;
    _loadMaxedScores::Load(aScratch, aBuffer);
    mScores.swap(aScratch.mScores);
    mScoreFileUnreadable = false;
}

bool MaxedScores::Save()
{
    if (mScoreFileUnreadable) {
        mLastError =
            std::string("Mozar::MaxedScores::Save() : ") + kScoreFile + " could not be read, so it is not replaced";
        return false;
    }
    // Records of puzzles the index does not list are written back as they were read: an index
    // that lost a line must not cost the player those records.
    Quib::Buffer aBuffer;
    for (const auto& [aUuid, aScore] : mScores) {
        aBuffer.WriteLine(Uuid::Uuid2String(aUuid) + "#" + std::to_string(aScore.mMoves) + "#" + aScore.mSolution +
                          "#");
    }
    return WriteDataFile(kScoreFile, aBuffer, &mLastError);
}

bool MaxedScores::Submit(const Uuid& theUuid, bool* theOutMaxed, const PuzzleResult& theResult)
{
    if (theOutMaxed != nullptr)
        *theOutMaxed = false;
    // A claimed solution must solve the puzzle, from its start, in the count it claims: a forged
    // save is no record.
    if (mLevelData != nullptr) {
        const char* aFile = mLevelData->FindPuzzleFile(theUuid);
        bool aSolves =
            theResult.mLevelText.empty()
                ? aFile != nullptr && SolvesIn(std::string("levels/") + aFile, theResult.mSolution, theResult.mMoves)
                : LevelSolvesIn(theResult.mLevelText, theResult.mSolution, theResult.mMoves);
        if (aFile == nullptr || !aSolves)
            return false;
    }
    bool aMaxed = false;
    auto it = mScores.find(theUuid);
    if (it != mScores.end()) {
        if (theResult.mMoves <= it->second.mMoves)
            aMaxed = true;
        if (theResult.mMoves < it->second.mMoves)
            it->second = MaxedScore{theResult.mMoves, theResult.mSolution};
    } else {
        mScores[theUuid] = MaxedScore{theResult.mMoves, theResult.mSolution};
    }
    if (theOutMaxed != nullptr)
        *theOutMaxed = aMaxed;
    return true;
}

int32_t MaxedScores::GetMoves(const Uuid& theUuid) const
{
    auto it = mScores.find(theUuid);
    return it == mScores.end() ? 0 : it->second.mMoves;
}

std::string MaxedScores::GetSolution(const Uuid& theUuid) const
{
    auto it = mScores.find(theUuid);
    return it == mScores.end() ? std::string() : it->second.mSolution;
}

std::string MaxedScores::HistoryPath(int32_t thePlayerId)
{
    return "users/his" + std::to_string(thePlayerId);
}

void MaxedScores::ParseHistory(const Quib::Buffer& theBuffer, std::map<Uuid, HistoryRecord>* theHistory)
{
    std::vector<std::string> aGroup;
    ForEachField(theBuffer, [&](const std::string& theField) {
        aGroup.push_back(theField);
        if (aGroup.size() < 5)
            return;
        Uuid aUuid = Uuid::String2Uuid(aGroup[0].c_str());
        (*theHistory)[aUuid] = HistoryRecord{aGroup[1], aGroup[2], aGroup[3], aGroup[4]};
        aGroup.clear();
    });
}

bool MaxedScores::LoadHistory(int32_t thePlayerId)
{
    mHistory.clear();
    std::string aPath = HistoryPath(thePlayerId);
    Quib::Buffer aBuffer;
    if (!ReadDataFile(aPath, &aBuffer)) {
        if (DataFileExists(aPath)) {
            mLastError = "Mozar::MaxedScores::LoadHistory() : couldn't read " + aPath;
            return false;
        }
        WriteDataFile(aPath, Quib::Buffer(), &mLastError);
        return true;
    }
    std::map<Uuid, HistoryRecord> aHistory;
    ParseHistory(aBuffer, &aHistory);
    mHistory.swap(aHistory);
    return true;
}

HistoryRecord* MaxedScores::GetHistory(int32_t thePlayerId, const Uuid& theUuid)
{
    LoadHistory(thePlayerId);
    auto it = mHistory.find(theUuid);
    return it == mHistory.end() ? nullptr : &it->second;
}

bool MaxedScores::SetHistory(int32_t thePlayerId, const Uuid& theUuid, const std::string& theMoves,
                             const std::string& theBoardState, const std::string& theUndoMoves,
                             const std::string& thePlayTime, bool theErase)
{
    if (!LoadHistory(thePlayerId))
        return false;
    if (theErase)
        mHistory.erase(theUuid);
    else
        mHistory[theUuid] = HistoryRecord{theMoves, theBoardState, theUndoMoves, thePlayTime};
    Quib::Buffer aBuffer;
    for (const auto& [aUuid, aRecord] : mHistory)
        aBuffer.WriteLine(Uuid::Uuid2String(aUuid) + "#" + aRecord.mMoves + "#" + aRecord.mBoardState + "#" +
                          aRecord.mUndoMoves + "#" + aRecord.mPlayTime + "#");
    return WriteDataFile(HistoryPath(thePlayerId), aBuffer, &mLastError);
}

bool MaxedScores::EraseHistory(int32_t thePlayerId, const Uuid& theUuid)
{
    return SetHistory(thePlayerId, theUuid, "", "", "", "", true);
}

bool MaxedScores::DeleteHistory(int32_t thePlayerId)
{
    return RemoveDataFile(HistoryPath(thePlayerId));
}

} // namespace Mozar
