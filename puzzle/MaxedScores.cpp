// Mozar::MaxedScores: the score file "levels/maxedscores.txt" and the history files "users/his%d".
#include "puzzle/MaxedScores.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "framework/util/Buffer.h"
#include "platform/Files.h"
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

bool _loadMaxedScores::ReadLines(const Quib::Buffer& theBuffer, MaxedScores::ScoreLines* theLines)
{
    std::vector<std::string> aGroup;
    bool aWhole = ForEachField(theBuffer, [&](const std::string& theField) {
        if (theField.empty())
            throw Utility::Exception("Mozar::_loadMaxedScores::Load() : empty field found");
        aGroup.push_back(theField);
        if (aGroup.size() < 3)
            return;
        Uuid aUuid = Uuid::String2Uuid(aGroup[0].c_str());
        theLines->emplace_back(aUuid, MaxedScore{ParseLeadingInt(aGroup[1]), std::move(aGroup[2])});
        aGroup.clear();
    });
    return aWhole && aGroup.empty();
}

bool _loadMaxedScores::Load(MaxedScores& theStore, const Quib::Buffer& theBuffer)
{
    MaxedScores::ScoreLines aLines;
    bool aWhole = ReadLines(theBuffer, &aLines);
    for (auto& [aUuid, aScore] : aLines) {
        auto it = theStore.mScores.find(aUuid);
        if (it == theStore.mScores.end() || it->second.mMoves > aScore.mMoves)
            theStore.mScores[aUuid] = std::move(aScore);
    }
    return aWhole;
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
    mDisplaced.clear();
    mScoreFileUnreadable = false;
    mUnflushed = true;
    // Under the player's folder the player's own file is read there alone: the shipped one
    // beneath is read apart, and never taken for the player's (nor moved aside as it).
    std::string anOwn = kScoreFile, aShipped;
    bool aLaid = Platform::OverlayCopies(kScoreFile, &anOwn, &aShipped);
    Quib::Buffer aBuffer;
    std::string aWhy;
    SaveRead aRead = ReadSaveFile(anOwn, &aBuffer, kMaxScoreFileSize, &aWhy, true);
    switch (aRead) {
    case SaveRead::Missing:
        if (aLaid)
            MergeShipped(aShipped);
        // The player's file starts as what is known.
        if (mScores.empty())
            WriteDataFile(kScoreFile, Quib::Buffer(), &mLastError);
        else
            Save();
        return;
    case SaveRead::NotPlain:
        // There but unreadable: kept rather than replaced with what this run knows.
        mScoreFileUnreadable = true;
        mLastError = ShownPath(kScoreFile) + " cannot be read (" + aWhy + "); it is left as it is and not written";
        ReportDataProblem(mLastError);
        if (aLaid)
            MergeShipped(aShipped);
        return;
    case SaveRead::TooLarge:
        SetAsideDamaged(aWhy, "the best solutions start afresh");
        if (aLaid)
            MergeShipped(aShipped);
        return;
    case SaveRead::Read:
        break;
    }
    ScoreLines aLines;
    bool aWhole = false;
    try {
        aWhole = _loadMaxedScores::ReadLines(aBuffer, &aLines);
    } catch (const Utility::Exception& anError) {
        // A record that does not read stops the start; the file is kept aside first, so that
        // the next start goes on without it.
        bool aKept = false;
        std::string aText = KeepDamagedSave(kScoreFile, WhatIsWrong(anError), &aKept);
        mScoreFileUnreadable = !aKept;
        throw Utility::Exception(aText);
    }
    std::map<Uuid, MaxedScore> aChosen;
    std::string aFalse = ChooseRecords(aLines, &aChosen);
    mScores.swap(aChosen);
    if (aLaid)
        MergeShipped(aShipped);
    // The records that read whole and prove true are kept; the file is set aside as it was.
    if (!aWhole)
        SetAsideDamaged("the file is cut short", "the records that read whole are kept");
    else if (!aFalse.empty())
        SetAsideDamaged(aFalse, "the records that replay true are kept");
}

void MaxedScores::MergeShipped(const std::string& thePath)
{
    Quib::Buffer aBuffer;
    std::string aWhy;
    // The game's own data, as the puzzles: read outside any demo.
    SaveRead aRead = ReadSaveFile(thePath, &aBuffer, kMaxScoreFileSize, &aWhy, false, true);
    if (aRead == SaveRead::Missing)
        return;
    // Named as the data folder holds it, wherever that folder is.
    const std::string aShown = "the game's own " + ShownPath(kScoreFile);
    if (aRead != SaveRead::Read) {
        ReportDataProblem(aShown + " cannot be read (" + aWhy + "); the game's best solutions are left out");
        return;
    }
    ScoreLines aLines;
    bool aWhole = false;
    try {
        aWhole = _loadMaxedScores::ReadLines(aBuffer, &aLines);
    } catch (const Utility::Exception& anError) {
        ReportDataProblem(aShown + " is damaged (" + WhatIsWrong(anError) +
                          "); the game's best solutions are left out");
        return;
    }
    // The player's records were proven just now: a shipped line equal to one needs no replay.
    std::map<Uuid, MaxedScore> aShipped;
    std::string aFalse = ChooseRecords(aLines, &aShipped, &mScores);
    if (!aWhole)
        ReportDataProblem(aShown + " is damaged (the file is cut short); the records that read whole are used");
    else if (!aFalse.empty())
        ReportDataProblem(aShown + " is damaged (" + aFalse + "); the records that replay true are used");
    for (auto& [aUuid, aScore] : aShipped) {
        auto it = mScores.find(aUuid);
        if (it == mScores.end()) {
            mScores.emplace(aUuid, std::move(aScore));
        } else if (aScore.mMoves < it->second.mMoves) {
            mDisplaced[aUuid] = std::move(it->second);
            it->second = std::move(aScore);
        }
    }
}

void MaxedScores::SetAsideDamaged(const std::string& theWhat, const std::string& theThen)
{
    bool aKept = false;
    std::string aText = KeepDamagedSave(kScoreFile, theWhat, &aKept);
    mLastError = aText;
    // Written before it is said: a replay whose recording found the file whole (its puzzles were
    // others) goes out of step on this write, and the demo, not the score file, is then said to
    // be damaged.
    if (aKept)
        Save();
    else
        mScoreFileUnreadable = true;
    ReportDataProblem(aText + "; " + theThen);
}

std::string MaxedScores::ChooseRecords(const ScoreLines& theLines, std::map<Uuid, MaxedScore>* theChosen,
                                       const std::map<Uuid, MaxedScore>* theKnownTrue) const
{
    // Each puzzle's lines, fewest moves first (the file's order on ties), without repeats.
    std::map<Uuid, std::vector<const MaxedScore*>> aByPuzzle;
    std::map<Uuid, std::set<std::pair<int32_t, std::string_view>>> aSeen;
    std::string aLong, aFalse, aCapped, aUnchecked;
    for (const auto& [aUuid, aScore] : theLines) {
        // A line longer than any best solution is left out unreplayed: it bounds the check.
        if (aScore.mMoves > kMaxRecordMoves || aScore.mSolution.size() > 6 * size_t(kMaxRecordMoves)) {
            if (aLong.empty())
                aLong = "the solution of " + Uuid::Uuid2String(aUuid) + " is longer than " +
                        std::to_string(kMaxRecordMoves) + " moves";
            continue;
        }
        if (aSeen[aUuid].emplace(aScore.mMoves, aScore.mSolution).second)
            aByPuzzle[aUuid].push_back(&aScore);
    }
    for (auto& [aUuid, aList] : aByPuzzle)
        std::stable_sort(aList.begin(), aList.end(),
                         [](const MaxedScore* a, const MaxedScore* b) { return a->mMoves < b->mMoves; });

    // A record of a puzzle the index does not list, or whose file cannot be read, cannot be
    // replayed: its fewest moves are kept as they are. The puzzles are read here.
    struct Proof {
        const Uuid* mUuid = nullptr;
        const std::vector<const MaxedScore*>* mLines = nullptr;
        std::string mLevelText;
        const MaxedScore* mChosen = nullptr;
        bool mDone = false;
    };
    std::vector<Proof> aProofs;
    for (const auto& [aUuid, aList] : aByPuzzle) {
        const char* aFile = mLevelData != nullptr && mProveRecords ? mLevelData->FindPuzzleFile(aUuid) : nullptr;
        Quib::Buffer aBuffer;
        if (aFile == nullptr || !ReadDataFile(std::string("levels/") + aFile, &aBuffer, true)) {
            (*theChosen)[aUuid] = *aList.front();
            continue;
        }
        const uint8_t* aData = aBuffer.GetData();
        Proof aProof;
        aProof.mUuid = &aUuid;
        aProof.mLines = &aList;
        if (aData != nullptr)
            aProof.mLevelText.assign(reinterpret_cast<const char*>(aData), size_t(aBuffer.GetByteSize()));
        aProofs.push_back(std::move(aProof));
    }

    // In rounds: each puzzle's lowest line not yet found false, while the moves replayed stay
    // within kReplayBudgetMoves. Which lines are replayed is decided before each round in uuid
    // order, so the outcome does not depend on the threads; the replays, which touch nothing
    // shared, run side by side.
    struct Replay {
        Proof* mProof;
        const MaxedScore* mLine;
        bool mTrue = false;
    };
    auto aDescribe = [](const Uuid& theUuid, const MaxedScore& theLine) {
        return "the solution of " + Uuid::Uuid2String(theUuid) + " does not solve it in " +
               std::to_string(theLine.mMoves) + " moves";
    };
    size_t aBudget = kReplayBudgetMoves;
    for (size_t aRound = 0;; ++aRound) {
        std::vector<Replay> aReplays;
        for (Proof& aProof : aProofs) {
            if (aProof.mDone)
                continue;
            const std::vector<const MaxedScore*>& aLines = *aProof.mLines;
            if (aRound >= aLines.size()) {
                aProof.mDone = true;
                continue;
            }
            const MaxedScore* aLine = aLines[aRound];
            if (aRound == kMaxTriedRecords) {
                if (aCapped.empty())
                    aCapped = std::to_string(kMaxTriedRecords) + " lines of " + Uuid::Uuid2String(*aProof.mUuid) +
                              " with the fewest moves do not replay true";
                aProof.mDone = true;
                continue;
            }
            if (theKnownTrue != nullptr) {
                auto it = theKnownTrue->find(*aProof.mUuid);
                if (it != theKnownTrue->end() && it->second.mMoves == aLine->mMoves &&
                    it->second.mSolution == aLine->mSolution) {
                    aProof.mChosen = aLine;
                    aProof.mDone = true;
                    continue;
                }
            }
            // Every move a replay accepts counts one: moves that are not the count never solve in it.
            if (aLine->mMoves < 0 || aLine->mSolution.size() != 6 * size_t(aLine->mMoves)) {
                if (aFalse.empty())
                    aFalse = aDescribe(*aProof.mUuid, *aLine);
                continue;
            }
            if (size_t(aLine->mMoves) > aBudget) {
                if (aUnchecked.empty())
                    aUnchecked = "the check replays at most " + std::to_string(kReplayBudgetMoves) +
                                 " moves, and the lines of " + Uuid::Uuid2String(*aProof.mUuid) + " were not reached";
                aProof.mDone = true;
                continue;
            }
            aBudget -= size_t(aLine->mMoves);
            aReplays.push_back(Replay{&aProof, aLine});
        }
        bool aLeft = std::any_of(aProofs.begin(), aProofs.end(), [](const Proof& p) { return !p.mDone; });
        if (aReplays.empty() && !aLeft)
            break;
        std::atomic<size_t> aNext{0};
        auto aWorker = [&]() {
            for (size_t i = aNext++; i < aReplays.size(); i = aNext++) {
                Replay& aReplay = aReplays[i];
                try {
                    ReplayOutcome anOutcome = ReplayOnLevel(aReplay.mProof->mLevelText, aReplay.mLine->mSolution);
                    aReplay.mTrue = !anOutcome.mLoaded || anOutcome.SolvesIn(aReplay.mLine->mMoves);
                } catch (...) {
                    aReplay.mTrue = true; // out of memory: nothing proven either way
                }
            }
        };
        size_t aThreadCount = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, aReplays.size()});
        std::vector<std::thread> aThreads;
        // A thread the system refuses leaves its share to the others: the calling thread alone
        // finishes the check.
        try {
            for (size_t t = 1; t < aThreadCount; ++t)
                aThreads.emplace_back(aWorker);
        } catch (const std::exception&) { }
        aWorker();
        for (std::thread& aThread : aThreads)
            aThread.join();
        for (const Replay& aReplay : aReplays) {
            if (aReplay.mTrue) {
                aReplay.mProof->mChosen = aReplay.mLine;
                aReplay.mProof->mDone = true;
            } else if (aFalse.empty()) {
                aFalse = aDescribe(*aReplay.mProof->mUuid, *aReplay.mLine);
            }
        }
    }

    for (const Proof& aProof : aProofs)
        if (aProof.mChosen != nullptr)
            (*theChosen)[*aProof.mUuid] = *aProof.mChosen;
    for (const std::string* aWhat : {&aLong, &aCapped, &aUnchecked, &aFalse})
        if (!aWhat->empty())
            return *aWhat;
    return std::string();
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
    for (const auto& [aUuid, aBest] : mScores) {
        auto aMine = mDisplaced.find(aUuid);
        const MaxedScore& aScore = aMine != mDisplaced.end() ? aMine->second : aBest;
        aBuffer.WriteLine(Uuid::Uuid2String(aUuid) + "#" + std::to_string(aScore.mMoves) + "#" + aScore.mSolution +
                          "#");
    }
    return WriteDataFile(kScoreFile, aBuffer, &mLastError);
}

bool MaxedScores::Flush()
{
    if (!mUnflushed)
        return true;
    if (!Save())
        return false;
    mUnflushed = false;
    return true;
}

bool MaxedScores::Submit(const Uuid& theUuid, bool* theOutMaxed, const PuzzleResult& theResult, std::string* theWhy)
{
    if (theOutMaxed != nullptr)
        *theOutMaxed = false;
    // A claimed solution must solve the puzzle, from its start, in the count it claims: a forged
    // save is no record.
    if (mLevelData != nullptr) {
        const char* aFile = mLevelData->FindPuzzleFile(theUuid);
        std::string aWhy;
        if (aFile == nullptr) {
            aWhy = "the puzzle is not in the level index";
        } else {
            ReplayOutcome anOutcome = theResult.mLevelText.empty()
                                          ? ReplayFromStart(std::string("levels/") + aFile, theResult.mSolution)
                                          : ReplayOnLevel(theResult.mLevelText, theResult.mSolution);
            if (!anOutcome.mLoaded)
                aWhy = "the puzzle cannot be read";
            else if (!anOutcome.mPlayed)
                aWhy = "its moves do not replay: " + anOutcome.mError;
            else if (!anOutcome.mSolved)
                aWhy = "its moves do not solve the puzzle";
            else if (anOutcome.mMoves != theResult.mMoves)
                aWhy =
                    "it took " + std::to_string(anOutcome.mMoves) + " moves, not " + std::to_string(theResult.mMoves);
        }
        if (!aWhy.empty()) {
            if (theWhy != nullptr)
                *theWhy = aWhy;
            return false;
        }
    }
    bool aMaxed = false;
    auto it = mScores.find(theUuid);
    if (it != mScores.end()) {
        if (theResult.mMoves <= it->second.mMoves)
            aMaxed = true;
        if (theResult.mMoves < it->second.mMoves) {
            it->second = MaxedScore{theResult.mMoves, theResult.mSolution};
            mDisplaced.erase(theUuid);
            mUnflushed = true;
        }
    } else {
        mScores[theUuid] = MaxedScore{theResult.mMoves, theResult.mSolution};
        mUnflushed = true;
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
