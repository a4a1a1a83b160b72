// tesselon-puzzles: makes, solves and checks the game's puzzles with the tools' own rules.
//
//   tesselon-puzzles solve FILE...                   best count and a solution of level files
//   tesselon-puzzles try PICTURES NAME [key=value]   one generation from a picture, printed
//   tesselon-puzzles generate [-j N] [FILE...]       the temples' puzzles from the plan (only the
//                                                    files named, when any), then `scores`
//   tesselon-puzzles scores [-j N]                   proves every puzzle of the index and writes
//                                                    the score file and the grades
//   tesselon-puzzles check [-j N]                    replays and proves every shipped record
//   tesselon-puzzles pictures OUTDIR FILE...         the level pictures as 16 x 16 PNG files
//   tesselon-puzzles sheet OUT.png FILE...           the pictures enlarged side by side, to look at
//
// The commands other than solve, try and pictures work in the repository: run them from its top
// folder (or give --root DIR first). Inputs: assets/puzzles/plan.txt and the picture files in
// assets/puzzles/pictures/; outputs: data/levels/ and assets/puzzles/grades.txt.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/graphics/ImageLib.h"
#include "platform/Files.h"
#include "tools/puzzles/Content.h"
#include "tools/puzzles/Generator.h"
#include "tools/puzzles/Picture.h"
#include "tools/puzzles/Plan.h"
#include "tools/puzzles/Proof.h"
#include "tools/puzzles/Solver.h"

using namespace PuzzleTools;

namespace {

// Runs the puzzle tool's commands, from reading the plan and pictures to writing levels, index,
// scores and grades. main strips the options into the two globals here, the root folder and the
// number of threads, before any command runs, and each command returns the exit code. Generating
// and scoring are chained through files: the generator writes level files and grades, and the
// scoring step reads both back from disk, proves the puzzles and rewrites what depends on all of
// them together. Work on many puzzles goes through ParallelFor, where each job either fills a slot
// of its own or takes a lock.
std::string gRoot = ".";
// hardware_concurrency may return 0 when the number is not known; at least one thread is needed,
// or ParallelFor would do no work at all.
int gJobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

// Returns 2 so that a caller can return it directly and a script can tell a wrong call from a
// failed job, which gives 1.
int Usage()
{
    std::fprintf(stderr, "usage: tesselon-puzzles [--root DIR] solve FILE...\n"
                         "       tesselon-puzzles try PICTURES NAME [key=value...]\n"
                         "       tesselon-puzzles [--root DIR] generate [-j N] [FILE...]\n"
                         "       tesselon-puzzles [--root DIR] scores [-j N]\n"
                         "       tesselon-puzzles [--root DIR] check [-j N]\n"
                         "       tesselon-puzzles pictures OUTDIR FILE...\n");
    return 2;
}

double Since(std::chrono::steady_clock::time_point theStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - theStart).count();
}

std::string LevelsDir()
{
    return gRoot + "/data/levels";
}

// The text is parsed only if it could be read, so theError comes from the step that failed.
bool LoadPlan(Plan* thePlan, std::string* theError)
{
    std::string aText;
    return ReadText(gRoot + "/assets/puzzles/plan.txt", &aText, theError) && ParsePlan(aText, thePlan, theError);
}

// Gathers the pictures of all the .txt files under one set of names, because a plan line gives a
// picture's name without its file. A name used twice is therefore an error, even across files.
bool LoadPictures(std::map<std::string, Picture>* thePictures, std::string* theError)
{
    std::vector<Platform::DirEntry> anEntries;
    std::string aDir = gRoot + "/assets/puzzles/pictures";
    if (!Platform::ListDirectory(aDir, &anEntries)) {
        *theError = "cannot list " + aDir;
        return false;
    }
    for (const Platform::DirEntry& anEntry : anEntries) {
        // Requiring five characters asks for at least one before ".txt", and it keeps size() - 4
        // from wrapping round for shorter names.
        if (anEntry.mIsDirectory || anEntry.mName.size() < 5 ||
            anEntry.mName.compare(anEntry.mName.size() - 4, 4, ".txt") != 0)
            continue;
        std::string aText, aPath = aDir + "/" + anEntry.mName;
        std::vector<Picture> aPictures;
        if (!ReadText(aPath, &aText, theError) || !ParsePictures(aText, aPath, &aPictures, theError))
            return false;
        for (Picture& aPicture : aPictures) {
            if (thePictures->count(aPicture.mName)) {
                *theError = aPath + ": picture \"" + aPicture.mName + "\" is drawn twice";
                return false;
            }
            std::string aName = aPicture.mName;
            (*thePictures)[aName] = std::move(aPicture);
        }
    }
    return true;
}

const char* StatusName(SolveResult::Status theStatus)
{
    switch (theStatus) {
    case SolveResult::OPTIMAL:
        return "optimal";
    case SolveResult::UNSOLVABLE:
        return "unsolvable";
    default:
        return "gave up";
    }
}

// A file that can't be read or solved is counted and the rest still run. The result is 0 only if
// each file got an optimal solution.
int SolveFiles(const std::vector<std::string>& theFiles)
{
    int aFailures = 0;
    for (const std::string& aFile : theFiles) {
        std::string aText, anError;
        Layout aLayout;
        if (!ReadText(aFile, &aText, &anError) || !ParseLevel(aText, kSide, kSide, &aLayout, &anError)) {
            std::fprintf(stderr, "%s: %s\n", aFile.c_str(), anError.c_str());
            aFailures++;
            continue;
        }
        auto aStart = std::chrono::steady_clock::now();
        SolveResult aResult = Solve(aLayout, ProofLimits());
        // The move count is printed as -1 unless the solution is optimal. The "at least" figure is
        // the estimate for the starting position, not the bound the search reached.
        std::printf("%s: %s, %d moves (at least %d at the start), %llu nodes, %.3f s\n", aFile.c_str(),
                    StatusName(aResult.mStatus),
                    aResult.mStatus == SolveResult::OPTIMAL ? static_cast<int>(aResult.mSolution.size()) : -1,
                    LowerBound(aLayout, aLayout.mStart), static_cast<unsigned long long>(aResult.mNodes),
                    Since(aStart));
        if (aResult.mStatus == SolveResult::OPTIMAL)
            std::printf("  %s\n", MovesText(aResult.mSolution).c_str());
        else
            aFailures++;
    }
    return aFailures == 0 ? 0 : 1;
}

// Accepts the keys of a plan line and also "goal", which is handled here because it is a fraction
// and ApplyOverride takes only ints. Pairs before a bad one have already been applied when this
// returns false, so the caller must drop theParams.
bool ParseKeyValues(const std::vector<std::string>& theArgs, size_t theFirst, GenerateParams* theParams)
{
    for (size_t i = theFirst; i < theArgs.size(); i++) {
        size_t anEquals = theArgs[i].find('=');
        if (anEquals == std::string::npos)
            return false;
        std::string aKey = theArgs[i].substr(0, anEquals);
        std::string aValue = theArgs[i].substr(anEquals + 1);
        if (aKey == "goal")
            theParams->mScoreGoal = std::atof(aValue.c_str());
        else if (!ApplyOverride(aKey, std::atoi(aValue.c_str()), theParams))
            return false;
    }
    return true;
}

// Expects the picture file, the picture's name and then any pairs; main makes sure of the first
// two. The result is only printed, and no easier ranges are tried if the generation fails.
int TryGenerate(const std::vector<std::string>& theArgs)
{
    std::string aText, anError;
    std::vector<Picture> aPictures;
    if (!ReadText(theArgs[0], &aText, &anError) || !ParsePictures(aText, theArgs[0], &aPictures, &anError)) {
        std::fprintf(stderr, "%s\n", anError.c_str());
        return 1;
    }
    const Picture* aPicture = nullptr;
    for (const Picture& p : aPictures)
        if (p.mName == theArgs[1])
            aPicture = &p;
    // Starts from the defaults of GenerateParams and not from a temple's ramp, so a plan line's
    // pairs alone don't reproduce its puzzle here.
    GenerateParams aParams;
    if (!aPicture || !ParseKeyValues(theArgs, 2, &aParams))
        return Usage();
    auto aStart = std::chrono::steady_clock::now();
    Generated aResult = Generate(*aPicture, aParams);
    // The report is printed before the success test, so that a failed try shows it as well.
    std::printf("%s (%.1f s)\n", aResult.mReport.c_str(), Since(aStart));
    if (!aResult.mOk)
        return 1;
    for (const std::string& aRow : aResult.mLayout.DataRows())
        std::printf("  %s\n", aRow.c_str());
    std::printf("difficulty %d: %s\n", aResult.mGrade.Difficulty(),
                MovesText(aResult.mGrade.mResult.mSolution).c_str());
    return 0;
}

// Runs theWork(i) for i in [0, theCount) on gJobs threads.
template <typename F>
void ParallelFor(size_t theCount, F theWork)
{
    // The counter gives each index to one thread. Both it and theWork are captured by reference,
    // which holds because the threads are joined before this function returns. theWork runs on
    // several threads at once and must protect whatever it shares.
    std::atomic<size_t> aNext{0};
    std::vector<std::thread> aThreads;
    for (int t = 0; t < gJobs; t++)
        aThreads.emplace_back([&]() {
            for (size_t i = aNext++; i < theCount; i = aNext++)
                theWork(i);
        });
    for (std::thread& aThread : aThreads)
        aThread.join();
}

// Copies the figures of a fresh grade into the form kept in the grades file. WriteScores later
// replaces the proven flag, the move count and the difficulty.
GradeLine LineOf(const std::string& theFile, const Grade& theGrade)
{
    GradeLine g;
    g.mFile = theFile;
    g.mProven = theGrade.mSolved;
    g.mMoves = theGrade.mMoves;
    g.mEmpty = theGrade.mEmpty;
    g.mLoose = theGrade.mLoose;
    g.mExtra = theGrade.mExtra;
    g.mMistakes = theGrade.mMistakes;
    g.mChoices = theGrade.mShotChoices;
    g.mScore = theGrade.Score();
    g.mDifficulty = theGrade.Difficulty();
    return g;
}

// A grades file that is missing or can't be parsed gives an empty map and no error, so a first run
// works; its puzzles then count as not yet graded.
std::map<std::string, GradeLine> LoadGrades()
{
    std::map<std::string, GradeLine> aGrades;
    std::string aText, anError;
    std::vector<GradeLine> aLines;
    if (ReadText(gRoot + "/assets/puzzles/grades.txt", &aText, &anError) && ParseGrades(aText, &aLines, &anError))
        for (const GradeLine& g : aLines)
            aGrades[g.mFile] = g;
    return aGrades;
}

// Proves every puzzle of the index; writes maxedscores.txt, and the grades of puzzles that have
// none yet (hand-made ones), keeping the generator's figures of the others.
int WriteScores()
{
    std::string anError;
    Plan aPlan;
    if (!LoadPlan(&aPlan, &anError)) {
        std::fprintf(stderr, "%s\n", anError.c_str());
        return 1;
    }
    // Layouts, reports, new grades and grade lines all use the puzzle's place in the plan as their
    // index. The code below moves between them with the same i.
    std::vector<Layout> aLayouts(aPlan.mPuzzles.size());
    for (size_t i = 0; i < aPlan.mPuzzles.size(); i++) {
        std::string aText;
        if (!ReadText(LevelsDir() + "/" + aPlan.mPuzzles[i].mFile, &aText, &anError) ||
            !ParseLevel(aText, kSide, kSide, &aLayouts[i], &anError)) {
            std::fprintf(stderr, "%s: %s\n", aPlan.mPuzzles[i].mFile.c_str(), anError.c_str());
            return 1;
        }
    }
    std::map<std::string, GradeLine> aGrades = LoadGrades();
    std::vector<ProofReport> aReports(aLayouts.size());
    std::vector<Grade> aNewGrades(aLayouts.size());
    // Each job writes only its own slots and merely asks aGrades whether a name is there.
    // operator[] must not be used on the map inside the job, since it can insert.
    ParallelFor(aLayouts.size(), [&](size_t i) {
        aReports[i] = ProveLayout(aLayouts[i]);
        if (!aGrades.count(aPlan.mPuzzles[i].mFile))
            aNewGrades[i] = GradeLayout(aLayouts[i], ProofLimits(), true);
    });
    std::vector<ScoreRecord> aRecords;
    std::vector<GradeLine> aLines;
    int aFailures = 0;
    for (size_t i = 0; i < aLayouts.size(); i++) {
        const std::string& aFile = aPlan.mPuzzles[i].mFile;
        const ProofReport& r = aReports[i];
        // A solution that is not proven shortest still passes and is printed as "best-found"; only
        // an empty one is a failure.
        if (r.mSolution.empty()) {
            std::fprintf(stderr, "%s: no solution found\n", aFile.c_str());
            aFailures++;
            continue;
        }
        aRecords.push_back({aLayouts[i].mUuid, static_cast<int>(r.mSolution.size()), MovesText(r.mSolution)});
        // The score and the other figures of an earlier grade are kept, while the proven flag and
        // the move count come from the proof just made.
        GradeLine g = aGrades.count(aFile) ? aGrades[aFile] : LineOf(aFile, aNewGrades[i]);
        g.mProven = r.mProven;
        g.mMoves = static_cast<int>(r.mSolution.size());
        aLines.push_back(g);
        std::printf("%-18s %-10s %3d moves %10llu nodes %7.3f s\n", aFile.c_str(), r.mProven ? "proven" : "best-found",
                    g.mMoves, static_cast<unsigned long long>(r.mNodes), r.mSeconds);
    }
    // Nothing has been written up to here. The return also protects the indexing: a puzzle skipped
    // above has no entry in aLines, so from there on aLines[i] would belong to another puzzle.
    if (aFailures)
        return 1;
    // The seven difficulty names go to the temples' puzzles by the rank of their grades over the
    // whole island, in these shares, so that the names spread from Flora to Jupiter.
    static const double kShares[7] = {0.10, 0.14, 0.16, 0.17, 0.16, 0.15, 0.12};
    std::vector<size_t> aRanked;
    for (size_t i = 0; i < aLines.size(); i++)
        if (aPlan.mPuzzles[i].mTemple > 0)
            aRanked.push_back(i);
    // A stable sort, so that puzzles with equal scores stay in plan order and a new run ranks them
    // the same way.
    std::stable_sort(aRanked.begin(), aRanked.end(),
                     [&](size_t a, size_t b) { return aLines[a].mScore < aLines[b].mScore; });
    for (size_t k = 0; k < aRanked.size(); k++) {
        double aPlace = (static_cast<double>(k) + 0.5) / static_cast<double>(aRanked.size());
        int aLabel = 1;
        for (double aCumulative = kShares[0]; aLabel < 7 && aPlace > aCumulative; aCumulative += kShares[aLabel])
            aLabel++;
        size_t i = aRanked[k];
        aLines[i].mDifficulty = aLabel;
        // Only level files whose difficulty changes are written again. The layout came from that
        // same file, so the uuid and title go back with it.
        if (aLayouts[i].mDifficulty != aLabel) {
            aLayouts[i].mDifficulty = aLabel;
            if (!WriteText(LevelsDir() + "/" + aPlan.mPuzzles[i].mFile, LevelText(aLayouts[i]), &anError)) {
                std::fprintf(stderr, "%s\n", anError.c_str());
                return 1;
            }
        }
    }
    // Puzzles outside the temples are not ranked; their grade line takes the difficulty that their
    // level file states.
    for (size_t i = 0; i < aLines.size(); i++)
        if (aPlan.mPuzzles[i].mTemple == 0)
            aLines[i].mDifficulty = aLayouts[i].mDifficulty;
    // The index lists each temple's puzzles from the gentlest to the hardest grade; the temple's
    // last puzzle in the plan, its mystery puzzle, stays last.
    Plan anOrdered = aPlan;
    // Refilled level by level. Only the order changes, not the file names, so flora05.txt may come
    // before flora02.txt in the index.
    anOrdered.mPuzzles.clear();
    for (const std::string& aLevel : aPlan.mLevels) {
        std::vector<size_t> aMembers;
        for (size_t i = 0; i < aPlan.mPuzzles.size(); i++)
            if (aPlan.mPuzzles[i].mLevel == aLevel)
                aMembers.push_back(i);
        // A level's first puzzle stands for all of it, since a section is either a temple or not.
        // end() - 1 leaves the mystery puzzle out of the sort, and the test for an empty level
        // keeps that iterator valid.
        if (!aMembers.empty() && aPlan.mPuzzles[aMembers[0]].mTemple > 0)
            std::stable_sort(aMembers.begin(), aMembers.end() - 1,
                             [&](size_t a, size_t b) { return aLines[a].mScore < aLines[b].mScore; });
        for (size_t i : aMembers)
            anOrdered.mPuzzles.push_back(aPlan.mPuzzles[i]);
    }
    // The index follows the new order, while scores and grades stay in plan order. The writes stop
    // at the first failure, which leaves the files before it already replaced.
    if (!WriteText(LevelsDir() + "/levels.txt", IndexText(anOrdered), &anError) ||
        !WriteText(LevelsDir() + "/maxedscores.txt", ScoresText(aRecords), &anError) ||
        !WriteText(gRoot + "/assets/puzzles/grades.txt", GradesText(aLines), &anError)) {
        std::fprintf(stderr, "%s\n", anError.c_str());
        return 1;
    }
    return 0;
}

// An empty set means all generated puzzles; otherwise only the files named in it are made. Ends
// with WriteScores, because difficulty ranks and index order depend on the whole plan even if one
// puzzle changed.
int GeneratePuzzles(const std::set<std::string>& theOnly)
{
    std::string anError;
    Plan aPlan;
    std::map<std::string, Picture> aPictures;
    if (!LoadPlan(&aPlan, &anError) || !LoadPictures(&aPictures, &anError)) {
        std::fprintf(stderr, "%s\n", anError.c_str());
        return 1;
    }
    std::vector<size_t> aWork;
    for (size_t i = 0; i < aPlan.mPuzzles.size(); i++) {
        const PlannedPuzzle& p = aPlan.mPuzzles[i];
        if (!p.mGenerated || (!theOnly.empty() && !theOnly.count(p.mFile)))
            continue;
        // Checked for all chosen puzzles before the first is made, so a misspelt picture name
        // stops the run before any file is written. It also means that at() in the jobs below
        // finds its picture.
        if (!aPictures.count(p.mPicture)) {
            std::fprintf(stderr, "%s: no picture \"%s\"\n", p.mFile.c_str(), p.mPicture.c_str());
            return 1;
        }
        aWork.push_back(i);
    }
    std::map<std::string, GradeLine> aGrades = LoadGrades();
    // Guards the output, the failure count, the grades and the writing of files. Generation, the
    // slow part, runs before the lock is taken.
    std::mutex aLock;
    int aFailures = 0;
    auto aStart = std::chrono::steady_clock::now();
    ParallelFor(aWork.size(), [&](size_t k) {
        const PlannedPuzzle& p = aPlan.mPuzzles[aWork[k]];
        auto aOne = std::chrono::steady_clock::now();
        Generated aResult = Generate(aPictures.at(p.mPicture), p.mParams);
        // A picture that cannot meet its place in the ramp gets easier ranges, one step at a time.
        int aStep = 0;
        // Every step eases the original parameters, because Eased already scales its changes by
        // the step. After step 3 the puzzle counts as failed.
        while (!aResult.mOk && aStep < 3)
            aResult = Generate(aPictures.at(p.mPicture), Eased(p.mParams, ++aStep));
        std::lock_guard<std::mutex> aGuard(aLock);
        std::printf("%-16s %-14s %s%s (%.1f s)\n", p.mFile.c_str(), p.mPicture.c_str(), aResult.mReport.c_str(),
                    aStep ? (" [eased " + std::to_string(aStep) + "]").c_str() : "", Since(aOne));
        // Shows each puzzle as it is finished, even when the output goes to a pipe or a file and
        // would otherwise be held back.
        std::fflush(stdout);
        if (!aResult.mOk) {
            aFailures++;
            return;
        }
        Layout aLayout = aResult.mLayout;
        // A puzzle keeps the uuid its file already has while its board stays (players' records
        // stay with it; a file holding only its uuid line fixes the uuid of a puzzle still to be
        // made). A board made again is a new puzzle with a uuid of its own: a record of the old
        // board would not solve it, and a player's score file would be called damaged.
        std::string aPath = LevelsDir() + "/" + p.mFile, anOld, aReason;
        // The tag "#uuid#" takes 6 characters and the uuid 36, hence at least 42. A shorter file
        // or another beginning counts as no old file.
        bool aHasOld = ReadText(aPath, &anOld, &aReason) && anOld.compare(0, 6, "#uuid#") == 0 && anOld.size() >= 42;
        aLayout.mUuid = aHasOld ? anOld.substr(6, 36) : StableUuid("tesselon puzzle " + p.mFile);
        aLayout.mName = p.mPicture;
        aLayout.mTitle = p.mTitle;
        // Only a first value for a temple's puzzle: WriteScores replaces it by one that depends on
        // its rank among all of them.
        aLayout.mDifficulty = aResult.mGrade.Difficulty();
        std::string aBoard = BoardDigest(LevelText(aLayout));
        // An empty digest means the old file has no board to compare, so its uuid stays. The
        // digest is part of the text for the new uuid, so making the same new board from the same
        // old file leads to the same uuid.
        if (aHasOld && !BoardDigest(anOld).empty() && BoardDigest(anOld) != aBoard)
            aLayout.mUuid = StableUuid("tesselon puzzle " + p.mFile + " " + aBoard);
        if (!WriteText(aPath, LevelText(aLayout), &aReason)) {
            std::fprintf(stderr, "%s\n", aReason.c_str());
            aFailures++;
            return;
        }
        // Reached only once the level file is written, so a failed puzzle keeps its earlier grade
        // line.
        aGrades[p.mFile] = LineOf(p.mFile, aResult.mGrade);
    });
    std::printf("generated %zu puzzles in %.1f s, %d failed\n", aWork.size(), Since(aStart), aFailures);
    // Built from the plan, which puts the lines in plan order and drops grades of files the plan
    // no longer has.
    std::vector<GradeLine> aLines;
    for (const PlannedPuzzle& p : aPlan.mPuzzles)
        if (aGrades.count(p.mFile))
            aLines.push_back(aGrades[p.mFile]);
    // Must come before WriteScores, which reads the grades back from disk. It also comes before
    // the failure test, so that the grades of puzzles that did succeed are kept.
    if (!WriteText(gRoot + "/assets/puzzles/grades.txt", GradesText(aLines), &anError)) {
        std::fprintf(stderr, "%s\n", anError.c_str());
        return 1;
    }
    // With a failure, the index and the score file are left as they were, though new level files
    // may already be in place.
    if (aFailures)
        return 1;
    return WriteScores();
}

// Changes no files. Problems go to the error output and the summary to the standard output; a
// single problem is enough for an exit code of 1.
int CheckData()
{
    std::string anError;
    LevelSet aSet;
    if (!LoadLevelSet(LevelsDir(), &aSet, &anError)) {
        std::fprintf(stderr, "%s\n", anError.c_str());
        return 1;
    }
    auto aStart = std::chrono::steady_clock::now();
    std::vector<std::string> aProblems = CheckLevelSet(aSet, gJobs);
    for (const std::string& aProblem : aProblems)
        std::fprintf(stderr, "%s\n", aProblem.c_str());
    std::printf("%zu puzzles checked in %.1f s: %zu problems\n", aSet.mIndex.size(), Since(aStart), aProblems.size());
    return aProblems.empty() ? 0 : 1;
}

// Every picture of the files, in order; false (having said why) at the first file that fails.
bool ReadPictureFiles(const std::vector<std::string>& theFiles, std::vector<Picture>* thePictures)
{
    for (const std::string& aFile : theFiles) {
        std::string aText, anError;
        std::vector<Picture> aPictures;
        if (!ReadText(aFile, &aText, &anError) || !ParsePictures(aText, aFile, &aPictures, &anError)) {
            std::fprintf(stderr, "%s\n", anError.c_str());
            return false;
        }
        // Pictures are appended in file order and, unlike in LoadPictures, one name may occur
        // several times.
        thePictures->insert(thePictures->end(), aPictures.begin(), aPictures.end());
    }
    return true;
}

// Names each file after its picture, so of two pictures with the same name the later one remains.
// Stops at the first that can't be written.
int WritePictures(const std::string& theOutDir, const std::vector<std::string>& theFiles)
{
    if (!Platform::MakeDirectories(theOutDir)) {
        std::fprintf(stderr, "tesselon-puzzles: cannot make %s\n", theOutDir.c_str());
        return 1;
    }
    std::vector<Picture> aPictures;
    if (!ReadPictureFiles(theFiles, &aPictures))
        return 1;
    {
        for (const Picture& aPicture : aPictures) {
            // Filled row by row, with cell (r, c) at r * kSide + c. The buffer is then handed to
            // MakeImage and not released here.
            uint32_t* aBits = ImageLib::Detail::AllocatePixels(kSide, kSide);
            for (int r = 0; r < kSide; r++)
                for (int c = 0; c < kSide; c++)
                    aBits[r * kSide + c] = aPicture.Argb(r, c);
            std::unique_ptr<ImageLib::Image> anImage(ImageLib::Detail::MakeImage(kSide, kSide, aBits));
            std::string aPath = theOutDir + "/" + aPicture.mName + ".png";
            if (!ImageLib::WritePNGImage(aPath, anImage.get())) {
                std::fprintf(stderr, "tesselon-puzzles: cannot write %s\n", aPath.c_str());
                return 1;
            }
        }
    }
    return 0;
}

// Every picture of the files, 12 times enlarged, eight to a row, with a grout line between cells
// as the board draws them.
int WriteSheet(const std::string& theOut, const std::vector<std::string>& theFiles)
{
    std::vector<Picture> anAll;
    if (!ReadPictureFiles(theFiles, &anAll))
        return 1;
    const int kScale = 12, kGap = 8, kPerRow = 8;
    int aSize = kSide * kScale;
    // Rounds up, so that 9 pictures take (9 + 7) / 8 = 2 rows.
    int aRows = static_cast<int>((anAll.size() + kPerRow - 1) / kPerRow);
    // One gap before each picture and one after the last. Without any pictures the height still
    // allows for one row, so the image is never just a strip.
    int aWidth = kPerRow * (aSize + kGap) + kGap, aHeight = std::max(1, aRows) * (aSize + kGap) + kGap;
    uint32_t* aBits = ImageLib::Detail::AllocatePixels(aWidth, aHeight);
    // Paints everything dark grey first; the gaps and the unused places of the last row keep that
    // colour.
    for (int i = 0; i < aWidth * aHeight; i++)
        aBits[i] = 0xFF202020u;
    for (size_t k = 0; k < anAll.size(); k++) {
        // Picture 9 falls in column 1 of row 1, both counted from 0.
        int x0 = kGap + static_cast<int>(k % kPerRow) * (aSize + kGap);
        int y0 = kGap + static_cast<int>(k / kPerRow) * (aSize + kGap);
        for (int y = 0; y < aSize; y++)
            for (int x = 0; x < aSize; x++) {
                // The first pixel row and column of every enlarged cell, so each cell has its line
                // at the top and the left.
                bool aGrout = x % kScale == 0 || y % kScale == 0;
                uint32_t c = anAll[k].Argb(y / kScale, x / kScale);
                // Halves each colour channel in one go. The mask clears the bit that slides in
                // from the channel above: 0xFF8040 shifted is 0x7FC020, and masked it is 0x7F4020.
                // The alpha is lost by this and set to opaque again.
                if (aGrout)
                    c = 0xFF000000u | ((c >> 1) & 0x7F7F7Fu);
                aBits[(y0 + y) * aWidth + x0 + x] = c;
            }
    }
    std::unique_ptr<ImageLib::Image> anImage(ImageLib::Detail::MakeImage(aWidth, aHeight, aBits));
    if (!ImageLib::WritePNGImage(theOut, anImage.get())) {
        std::fprintf(stderr, "tesselon-puzzles: cannot write %s\n", theOut.c_str());
        return 1;
    }
    // Lists row and column, counted from 0, with each name, since the sheet itself carries no
    // text.
    for (size_t k = 0; k < anAll.size(); k++)
        std::printf("%zu,%zu %s\n", k / kPerRow, k % kPerRow, anAll[k].mName.c_str());
    return 0;
}

} // namespace

// The options are tied to their places: --root before the command, -j directly after it. Each is
// erased once read, so that a command sees only its own arguments.
int main(int argc, char** argv)
{
    std::vector<std::string> anArgs(argv + 1, argv + argc);
    if (anArgs.size() >= 2 && anArgs[0] == "--root") {
        gRoot = anArgs[1];
        anArgs.erase(anArgs.begin(), anArgs.begin() + 2);
    }
    if (anArgs.empty())
        return Usage();
    std::string aCommand = anArgs[0];
    anArgs.erase(anArgs.begin());
    if (anArgs.size() >= 2 && anArgs[0] == "-j") {
        // atoi gives 0 for text that is no number, which is raised to one thread here.
        gJobs = std::max(1, std::atoi(anArgs[1].c_str()));
        anArgs.erase(anArgs.begin(), anArgs.begin() + 2);
    }
    // Each command tests how many arguments it needs before it runs, and the functions index into
    // them without looking again. A command with the wrong number falls through to the usage text.
    if (aCommand == "solve" && !anArgs.empty())
        return SolveFiles(anArgs);
    if (aCommand == "try" && anArgs.size() >= 2)
        return TryGenerate(anArgs);
    // The set drops repeated names, and without any names it is empty and selects the whole plan.
    if (aCommand == "generate")
        return GeneratePuzzles(std::set<std::string>(anArgs.begin(), anArgs.end()));
    if (aCommand == "scores" && anArgs.empty())
        return WriteScores();
    if (aCommand == "check" && anArgs.empty())
        return CheckData();
    if (aCommand == "sheet" && anArgs.size() >= 2)
        return WriteSheet(anArgs[0], std::vector<std::string>(anArgs.begin() + 1, anArgs.end()));
    if (aCommand == "pictures" && anArgs.size() >= 2)
        return WritePictures(anArgs[0], std::vector<std::string>(anArgs.begin() + 1, anArgs.end()));
    return Usage();
}
