// Proving the shipped best counts.
#include "tools/puzzles/Proof.h"

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace PuzzleTools {

// Proves that the recorded move counts are the shortest and that the level data agrees with
// itself. One set of limits serves the proofs here as well as the solving and grading in the
// command line tool, so a change to it affects them together. ProveLayout wraps a single solver
// run; CheckLevelSet first makes the cheap comparisons of index, layouts and records on the
// calling thread, then replays and proves each record on several threads, and returns the findings
// of both parts in one list.
SolveLimits ProofLimits()
{
    SolveLimits aLimits;
    aLimits.mNodeLimit = 20'000'000;
    aLimits.mTableBits = 19;
    aLimits.mExhaustivePositions = 2000;
    return aLimits;
}

// The solution is copied whatever the status, so a caller must look at mProven before calling its
// length the best. Only the solver run itself is timed.
ProofReport ProveLayout(const Layout& theLayout)
{
    ProofReport aReport;
    auto aStart = std::chrono::steady_clock::now();
    SolveResult aResult = Solve(theLayout, ProofLimits());
    aReport.mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - aStart).count();
    aReport.mProven = aResult.mStatus == SolveResult::OPTIMAL;
    aReport.mSolution = aResult.mSolution;
    aReport.mLowerBound = aResult.mLowerBound;
    aReport.mNodes = aResult.mNodes;
    return aReport;
}

namespace {

// Upper-case digits are refused, and the version and variant digits are not looked at.
bool IsUuidText(const std::string& theText)
{
    if (theText.size() != 36)
        return false;
    for (size_t i = 0; i < theText.size(); i++) {
        char ch = theText[i];
        bool aDash = i == 8 || i == 13 || i == 18 || i == 23;
        if (aDash ? ch != '-' : !((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')))
            return false;
    }
    return true;
}

} // namespace

// Needs mIndex and mLayouts to run in parallel: entry i of one belongs to entry i of the other.
std::vector<std::string> CheckLevelSet(const LevelSet& theSet, int theJobs, std::vector<double>* theSeconds)
{
    std::vector<std::string> aProblems;
    // Lists rather than single records, so that duplicates show up. The pointers lead into theSet,
    // which must not change during the check.
    std::map<std::string, std::vector<const ScoreRecord*>> aRecords;
    for (const ScoreRecord& aRecord : theSet.mScores)
        aRecords[aRecord.mUuid].push_back(&aRecord);
    std::set<std::string> aUuids;
    for (size_t i = 0; i < theSet.mIndex.size(); i++) {
        const Layout& aLayout = theSet.mLayouts[i];
        const std::string& aFile = theSet.mIndex[i].mFile;
        if (!IsUuidText(aLayout.mUuid))
            aProblems.push_back(aFile + ": \"" + aLayout.mUuid + "\" is no lower-case uuid");
        // insert reports false when the uuid is already there, so the later of two puzzles is the
        // one named.
        if (!aUuids.insert(aLayout.mUuid).second)
            aProblems.push_back(aFile + ": its uuid is another puzzle's too");
        if (aLayout.mName.empty() || aLayout.mTitle.empty())
            aProblems.push_back(aFile + ": no picture name or no title");
        if (aLayout.mDifficulty < 1 || aLayout.mDifficulty > 7)
            aProblems.push_back(aFile + ": difficulty out of 1..7");
        if ((aLayout.mTarget & ~aLayout.mStart).None())
            aProblems.push_back(aFile + ": no empty target");
        // Compares tiles that don't start on a target with targets that start empty: 3 such tiles
        // for 2 empty targets are reported, 2 for 3 are not.
        if ((aLayout.mStart & ~aLayout.mTarget).Count() > (aLayout.mTarget & ~aLayout.mStart).Count())
            aProblems.push_back(aFile + ": more loose tiles than empty targets");
        auto it = aRecords.find(aLayout.mUuid);
        if (it == aRecords.end())
            aProblems.push_back(aFile + ": no score record");
        else if (it->second.size() > 1)
            aProblems.push_back(aFile + ": more than one score record");
    }
    // Has to follow the loop above, which completes aUuids.
    for (const ScoreRecord& aRecord : theSet.mScores)
        if (!aUuids.count(aRecord.mUuid))
            aProblems.push_back("score record " + aRecord.mUuid + " names no puzzle of the index");

    // Replays with our rules, then the proofs, on theJobs threads.
    std::vector<std::string> aFound(theSet.mIndex.size());
    // One slot per entry, written only by the thread that took that entry. This needs no lock and
    // keeps the findings in index order, however the threads finish.
    std::vector<double> aSeconds(theSet.mIndex.size(), 0.0);
    std::atomic<size_t> aNext{0};
    auto Work = [&]() {
        // The atomic increment hands each index to exactly one thread; a thread ends when it draws
        // one past the end.
        for (size_t i = aNext++; i < theSet.mIndex.size(); i = aNext++) {
            const Layout& aLayout = theSet.mLayouts[i];
            const std::string& aFile = theSet.mIndex[i].mFile;
            auto it = aRecords.find(aLayout.mUuid);
            // Already reported above as a missing record.
            if (it == aRecords.end())
                continue;
            const ScoreRecord& aRecord = *it->second.front();
            std::vector<Move> aMoves;
            std::string anError;
            Position aPosition(aLayout);
            // The moves are played only if they could be parsed, so anError holds the reason of
            // whichever step failed.
            if (!ParseMoves(aRecord.mSolution, &aMoves, &anError) || !aPosition.Play(aMoves, &anError)) {
                aFound[i] = aFile + ": the record does not replay: " + anError;
                continue;
            }
            if (static_cast<int>(aMoves.size()) != aRecord.mMoves) {
                aFound[i] = aFile + ": the record counts " + std::to_string(aRecord.mMoves) + " moves but holds " +
                            std::to_string(aMoves.size());
                continue;
            }
            // The costly step comes last, for records that replay and whose count matches their
            // moves.
            ProofReport aProof = ProveLayout(aLayout);
            aSeconds[i] = aProof.mSeconds;
            if (!aProof.mProven)
                aFound[i] = aFile + ": the solver gave up; no count below " + std::to_string(aProof.mLowerBound) +
                            " exists, the record has " + std::to_string(aRecord.mMoves);
            else if (aProof.mSolution.size() != aMoves.size())
                aFound[i] = aFile + ": the solver proves " + std::to_string(aProof.mSolution.size()) +
                            " moves, the record has " + std::to_string(aRecord.mMoves);
        }
    };
    std::vector<std::thread> aThreads;
    for (int t = 0; t < std::max(1, theJobs); t++)
        aThreads.emplace_back(Work);
    for (std::thread& aThread : aThreads)
        aThread.join();
    // The slots are read only after all threads have been joined.
    for (const std::string& aProblem : aFound)
        if (!aProblem.empty())
            aProblems.push_back(aProblem);
    // Entries that never reached the proof keep a time of 0.
    if (theSeconds)
        *theSeconds = aSeconds;
    return aProblems;
}

} // namespace PuzzleTools
