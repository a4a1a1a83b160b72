// Mozar::MaxedScores: the score file "levels/maxedscores.txt" and the history files "users/his%d".
#include "puzzle/MaxedScores.h"

#include <algorithm>
#include <atomic>
#include <thread>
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
// each finished field. A trailing field without its '#' is not passed on: the result is false
// when there is one (the file was cut short).
template <typename OnField>
bool ForEachField(const Quib::Buffer& theBuffer, OnField theOnField)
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
    return aField.empty();
}

} // namespace

bool _loadMaxedScores::Load(MaxedScores& theStore, const Quib::Buffer& theBuffer)
{
    std::vector<std::string> aGroup;
    bool aWhole = ForEachField(theBuffer, [&](const std::string& theField) {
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
    return aWhole && aGroup.empty();
}

MaxedScores::MaxedScores(const LevelData* theLevelData, bool theLoadNow, bool theProveRecords)
    : mLevelData(theLevelData), mProveRecords(theProveRecords)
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
    mScores.clear();
    mScoreFileUnreadable = false;
    Quib::Buffer aBuffer;
    std::string aWhy;
    switch (ReadSaveFile(kScoreFile, &aBuffer, kMaxScoreFileSize, &aWhy, true)) {
    case SaveRead::Missing:
        WriteDataFile(kScoreFile, Quib::Buffer(), &mLastError);
        return;
    case SaveRead::NotPlain:
        // There but unreadable: kept rather than replaced with what this run knows.
        mScoreFileUnreadable = true;
        mLastError = ShownPath(kScoreFile) + " cannot be read (" + aWhy + "); it is left as it is and not written";
        ReportDataProblem(mLastError);
        return;
    case SaveRead::TooLarge:
        SetAsideDamaged(aWhy, "the best solutions start afresh");
        return;
    case SaveRead::Read:
        break;
    }
    MaxedScores aScratch(nullptr, false);
    aScratch.mSaved = true;
    bool aWhole = false;
    try {
        aWhole = _loadMaxedScores::Load(aScratch, aBuffer);
    } catch (const Utility::Exception& anError) {
        // A record that does not read stops the start; the file is kept aside first, so that
        // the next start goes on without it.
        bool aKept = false;
        std::string aText = KeepDamagedSave(kScoreFile, WhatIsWrong(anError), &aKept);
        mScoreFileUnreadable = !aKept;
        throw Utility::Exception(aText);
    }
    std::string aFalse = ProveRecords(&aScratch.mScores);
    mScores.swap(aScratch.mScores);
    // The records that read whole and prove true are kept; the file is set aside as it was.
    if (!aWhole)
        SetAsideDamaged("the file is cut short", "the records that read whole are kept");
    else if (!aFalse.empty())
        SetAsideDamaged(aFalse, "the records that replay true are kept");
}

void MaxedScores::SetAsideDamaged(const std::string& theWhat, const std::string& theThen)
{
    bool aKept = false;
    std::string aText = KeepDamagedSave(kScoreFile, theWhat, &aKept);
    mLastError = aText;
    ReportDataProblem(aText + "; " + theThen);
    if (aKept)
        Save();
    else
        mScoreFileUnreadable = true;
}

std::string MaxedScores::ProveRecords(std::map<Uuid, MaxedScore>* theScores) const
{
    if (mLevelData == nullptr || !mProveRecords)
        return std::string();
    // A record of a puzzle the index does not list, or whose file cannot be read, cannot be
    // replayed: it is kept as it is. One that replays wrong is no record. The puzzles are read
    // here; the replays, which touch nothing shared, run side by side to keep the start short.
    struct Proof {
        std::map<Uuid, MaxedScore>::iterator mRecord;
        std::string mLevelText;
        bool mFalse = false;
    };
    std::vector<Proof> aProofs;
    for (auto it = theScores->begin(); it != theScores->end(); ++it) {
        const char* aFile = mLevelData->FindPuzzleFile(it->first);
        Quib::Buffer aBuffer;
        if (aFile == nullptr || !ReadDataFile(std::string("levels/") + aFile, &aBuffer, true))
            continue;
        const uint8_t* aData = aBuffer.GetData();
        aProofs.push_back(Proof{
            it, aData != nullptr ? std::string(reinterpret_cast<const char*>(aData), size_t(aBuffer.GetByteSize()))
                                 : std::string()});
    }
    std::atomic<size_t> aNext{0};
    auto aWorker = [&]() {
        for (size_t i = aNext++; i < aProofs.size(); i = aNext++) {
            Proof& aProof = aProofs[i];
            const MaxedScore& aScore = aProof.mRecord->second;
            try {
                ReplayOutcome anOutcome = ReplayOnLevel(aProof.mLevelText, aScore.mSolution);
                aProof.mFalse = anOutcome.mLoaded && !anOutcome.SolvesIn(aScore.mMoves);
            } catch (...) {
                aProof.mFalse = false; // out of memory: nothing proven either way
            }
        }
    };
    size_t aThreadCount = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, aProofs.size()});
    std::vector<std::thread> aThreads;
    for (size_t t = 1; t < aThreadCount; ++t)
        aThreads.emplace_back(aWorker);
    aWorker();
    for (std::thread& aThread : aThreads)
        aThread.join();

    std::string aWhat;
    for (const Proof& aProof : aProofs) {
        if (!aProof.mFalse)
            continue;
        if (aWhat.empty())
            aWhat = "the solution of " + Uuid::Uuid2String(aProof.mRecord->first) + " does not solve it in " +
                    std::to_string(aProof.mRecord->second.mMoves) + " moves";
        theScores->erase(aProof.mRecord);
    }
    return aWhat;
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
    bool aWhole = ForEachField(theBuffer, [&](const std::string& theField) {
        aGroup.push_back(theField);
        if (aGroup.size() < 5)
            return;
        Uuid aUuid = Uuid::String2Uuid(aGroup[0].c_str());
        (*theHistory)[aUuid] = HistoryRecord{aGroup[1], aGroup[2], aGroup[3], aGroup[4]};
        aGroup.clear();
    });
    if (!aWhole || !aGroup.empty())
        throw Utility::Exception("Mozar::MaxedScores::ParseHistory() : the file is cut short");
}

bool MaxedScores::LoadHistory(int32_t thePlayerId)
{
    mHistory.clear();
    std::string aPath = HistoryPath(thePlayerId);
    Quib::Buffer aBuffer;
    std::string aWhy;
    switch (ReadSaveFile(aPath, &aBuffer, kMaxHistoryFileSize, &aWhy, true)) {
    case SaveRead::Missing:
        WriteDataFile(aPath, Quib::Buffer(), &mLastError);
        return true;
    case SaveRead::NotPlain:
        mLastError = ShownPath(aPath) + " cannot be read (" + aWhy + "); it is left as it is and not written";
        return false;
    case SaveRead::TooLarge:
        break;
    case SaveRead::Read:
        try {
            std::map<Uuid, HistoryRecord> aHistory;
            ParseHistory(aBuffer, &aHistory);
            mHistory.swap(aHistory);
            return true;
        } catch (const Utility::Exception& anError) {
            aWhy = WhatIsWrong(anError);
        }
        break;
    }
    // Kept aside before anything is written in its place; the caller says it to the player.
    mLastError = KeepDamagedSave(aPath, aWhy, &mHistoryKeptAside);
    throw Utility::Exception(mLastError);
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
    mHistoryKeptAside = false;
    try {
        if (!LoadHistory(thePlayerId))
            return false;
    } catch (const Utility::Exception& anError) {
        // The damaged file is safe beside it: the puzzle being stored is not lost for it.
        if (!mHistoryKeptAside)
            throw;
        ReportDataProblem(std::string(anError.what()) + "; the puzzles it held start afresh");
    }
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
