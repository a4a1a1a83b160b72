// Proving every shipped best count: the solver runs over the whole index on 8 threads (the goal is
// under 60 s in all), and reports the proof time of each level and the nodes it searched.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "tools/puzzles/Content.h"
#include "tools/puzzles/Proof.h"

namespace {

const PuzzleTools::LevelSet& Shipped()
{
    static PuzzleTools::LevelSet sSet = [] {
        PuzzleTools::LevelSet aSet;
        std::string anError;
        if (!PuzzleTools::LoadLevelSet(std::string(TESSELON_SOURCE_DIR) + "/data/levels", &aSet, &anError))
            std::fprintf(stderr, "bench_puzzles: %s\n", anError.c_str());
        return aSet;
    }();
    return sSet;
}

// The whole proof, as the tests run it: replays, then one proof per puzzle, 8 at a time.
void ProveEverything(benchmark::State& theState)
{
    const PuzzleTools::LevelSet& aSet = Shipped();
    std::vector<double> aSeconds;
    size_t aProblems = 0;
    for (auto _ : theState) {
        aProblems = PuzzleTools::CheckLevelSet(aSet, 8, &aSeconds).size();
        benchmark::DoNotOptimize(aProblems);
    }
    // Proof time per level (summed over its puzzles, so the share of the 8 threads' work).
    std::map<std::string, double> aPerLevel;
    for (size_t i = 0; i < aSet.mIndex.size() && i < aSeconds.size(); i++)
        aPerLevel[aSet.mIndex[i].mLevel] += aSeconds[i];
    for (const auto& [aLevel, aTotal] : aPerLevel)
        theState.counters["s_" + aLevel] = aTotal;
    theState.counters["puzzles"] = static_cast<double>(aSet.mIndex.size());
    theState.counters["problems"] = static_cast<double>(aProblems);
}
BENCHMARK(ProveEverything)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// One proof per level's hardest puzzle, alone on one thread.
void ProveHardestOfEachLevel(benchmark::State& theState)
{
    const PuzzleTools::LevelSet& aSet = Shipped();
    std::map<std::string, std::pair<size_t, uint64_t>> aHardest; // level -> (index, nodes)
    for (size_t i = 0; i < aSet.mIndex.size(); i++) {
        PuzzleTools::ProofReport aReport = PuzzleTools::ProveLayout(aSet.mLayouts[i]);
        auto& aSlot = aHardest[aSet.mIndex[i].mLevel];
        if (aReport.mNodes >= aSlot.second)
            aSlot = {i, aReport.mNodes};
    }
    for (auto _ : theState)
        for (const auto& [aLevel, aSlot] : aHardest)
            benchmark::DoNotOptimize(PuzzleTools::ProveLayout(aSet.mLayouts[aSlot.first]).mProven);
    for (const auto& [aLevel, aSlot] : aHardest)
        theState.counters["nodes_" + aLevel] = static_cast<double>(aSlot.second);
}
BENCHMARK(ProveHardestOfEachLevel)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
