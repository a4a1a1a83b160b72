// The summary table of a benchmark program that compares implementations of the same operations:
// rows are operations ("opaque copy"), columns implementations ("ours", "pixman"), each cell a
// body that does the operation once on a known count of items (pixels).
//
// The cells are timed interleaved: every round times each operation's cells one after the other
// (in an order that turns from round to round), each for a batch of about the same wall time, so
// the two sides of a ratio see the same load on a shared machine. A cell's rate is the median of
// its rounds; a ratio is the median of the ratios within each round, shown with the lowest of them,
// so a ratio whose lowest round is above a goal met it in every round.
//
// Options (taken out of argv, the rest left for the caller): --rounds=N (default 11),
// --batch-ms=M (the wall time of one batch, default 10), --ops=TEXT (only the operations whose
// name contains TEXT), --columns=TEXT (only the columns whose name contains TEXT: one column
// alone is what a profiler wants to watch).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace BenchSupport {

class RateTable {
public:
    // Takes the table's options out of argv (argc shrinks accordingly).
    RateTable(int& argc, char** argv)
    {
#if defined(__GLIBC__)
        // Large blocks come from the heap, not from fresh mappings: otherwise the C library moves
        // its threshold as blocks are freed, and whether a library's scratch buffers fault in new
        // pages at every call (several times slower) would hang on what ran before it.
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
#endif
        int aKept = 1;
        for (int i = 1; i < argc; ++i) {
            const char* anArg = argv[i];
            if (std::strncmp(anArg, "--rounds=", 9) == 0)
                mRounds = std::max(1, std::atoi(anArg + 9));
            else if (std::strncmp(anArg, "--batch-ms=", 11) == 0)
                mBatchSeconds = std::max(0.1, std::atof(anArg + 11)) / 1000.0;
            else if (std::strncmp(anArg, "--ops=", 6) == 0)
                mFilter = anArg + 6;
            else if (std::strncmp(anArg, "--columns=", 10) == 0)
                mColumnFilter = anArg + 10;
            else
                argv[aKept++] = argv[i];
        }
        argc = aKept;
    }

    // A cell: theBody does the operation once over theItems items.
    void Add(const std::string& theOperation, const std::string& theColumn, int64_t theItems,
             std::function<void()> theBody)
    {
        if (theOperation.find(mFilter) == std::string::npos || theColumn.find(mColumnFilter) == std::string::npos)
            return;
        auto aRow = std::find_if(mRows.begin(), mRows.end(), [&](const Row& r) { return r.mName == theOperation; });
        if (aRow == mRows.end()) {
            mRows.push_back(Row{theOperation, {}});
            aRow = mRows.end() - 1;
        }
        aRow->mCells.push_back(Cell{theColumn, theItems, std::move(theBody), 1, {}});
    }

    // Sizes each cell's batch, then times all rounds.
    void Run()
    {
        for (Row& aRow : mRows)
            for (Cell& aCell : aRow.mCells)
                Calibrate(aCell);
        for (int aRound = 0; aRound < mRounds; ++aRound) {
            for (Row& aRow : mRows) {
                const size_t n = aRow.mCells.size();
                for (size_t k = 0; k < n; ++k) {
                    Cell& aCell = aRow.mCells[(k + size_t(aRound)) % n];
                    aCell.mRates.push_back(double(aCell.mItems) * double(aCell.mBatch) / Time(aCell, aCell.mBatch) /
                                           1e6);
                }
            }
        }
    }

    // "rounds R, batches of M ms, load A B C" for the table's heading.
    std::string Conditions() const
    {
        char aLoad[64] = "?";
        if (FILE* aFile = std::fopen("/proc/loadavg", "r")) {
            double a = 0, b = 0, c = 0;
            if (std::fscanf(aFile, "%lf %lf %lf", &a, &b, &c) == 3)
                std::snprintf(aLoad, sizeof aLoad, "%.2f %.2f %.2f", a, b, c);
            std::fclose(aFile);
        }
        char aText[160];
        std::snprintf(aText, sizeof aText, "%d rounds, batches of %.0f ms, load average %s", mRounds,
                      mBatchSeconds * 1000, aLoad);
        return aText;
    }

    // The median rate of the cell in millions of items a second with theDigits decimals, or "n/a".
    std::string Rate(const std::string& theOperation, const std::string& theColumn, int theDigits) const
    {
        const Cell* aCell = Find(theOperation, theColumn);
        if (aCell == nullptr || aCell->mRates.empty())
            return "n/a";
        char aText[32];
        std::snprintf(aText, sizeof aText, "%.*f", theDigits, Median(aCell->mRates));
        return aText;
    }

    // The median over the rounds of theColumn's rate over theBase's, then the lowest in brackets
    // ("1.23 (1.10)"), or "-" where either did not run.
    std::string Ratio(const std::string& theOperation, const std::string& theColumn, const std::string& theBase) const
    {
        const Cell* aCell = Find(theOperation, theColumn);
        const Cell* aBase = Find(theOperation, theBase);
        if (aCell == nullptr || aBase == nullptr || aCell->mRates.empty() || aBase->mRates.empty())
            return "-";
        std::vector<double> aRatios;
        for (size_t i = 0; i < std::min(aCell->mRates.size(), aBase->mRates.size()); ++i)
            aRatios.push_back(aCell->mRates[i] / aBase->mRates[i]);
        char aText[32];
        std::snprintf(aText, sizeof aText, "%.2f (%.2f)", Median(aRatios),
                      *std::min_element(aRatios.begin(), aRatios.end()));
        return aText;
    }

private:
    struct Cell {
        std::string mColumn;
        int64_t mItems;
        std::function<void()> mBody;
        int64_t mBatch;             // calls a batch
        std::vector<double> mRates; // Mitems/s, one a round
    };
    struct Row {
        std::string mName;
        std::vector<Cell> mCells;
    };

    static double Time(Cell& theCell, int64_t theCalls)
    {
        const auto aStart = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < theCalls; ++i)
            theCell.mBody();
        return std::max(1e-9, std::chrono::duration<double>(std::chrono::steady_clock::now() - aStart).count());
    }

    // Doubles the batch until it takes the batch time (after one call that warms caches).
    void Calibrate(Cell& theCell) const
    {
        theCell.mBody();
        int64_t aCalls = 1;
        double aSeconds = Time(theCell, aCalls);
        while (aSeconds < mBatchSeconds && aCalls < (int64_t(1) << 30)) {
            aCalls = std::max(aCalls * 2, int64_t(double(aCalls) * mBatchSeconds / aSeconds * 0.9));
            aSeconds = Time(theCell, aCalls);
        }
        theCell.mBatch = aCalls;
    }

    static double Median(std::vector<double> theValues)
    {
        std::sort(theValues.begin(), theValues.end());
        const size_t n = theValues.size();
        return n % 2 ? theValues[n / 2] : (theValues[n / 2 - 1] + theValues[n / 2]) / 2;
    }

    const Cell* Find(const std::string& theOperation, const std::string& theColumn) const
    {
        for (const Row& aRow : mRows)
            if (aRow.mName == theOperation)
                for (const Cell& aCell : aRow.mCells)
                    if (aCell.mColumn == theColumn)
                        return &aCell;
        return nullptr;
    }

    int mRounds = 11;
    double mBatchSeconds = 0.010;
    std::string mFilter, mColumnFilter;
    std::vector<Row> mRows;
};

} // namespace BenchSupport
