// The summary table of benchmarks named "operation/column" that count items a second: Google
// Benchmark's console reporter that also keeps each run's rate, in millions a second, by
// operation and column. With repetitions (--benchmark_repetitions=N, worth it on a busy machine)
// the table holds the median.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace BenchSupport {

class RateTable : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& theRuns) override
    {
        ConsoleReporter::ReportRuns(theRuns);
        for (const Run& aRun : theRuns) {
            if (aRun.run_type == Run::RT_Aggregate && aRun.aggregate_name != "median")
                continue;
            const std::string aName = aRun.run_name.function_name;
            const size_t aSlash = aName.rfind('/');
            const auto anIt = aRun.counters.find("items_per_second");
            if (aSlash != std::string::npos && anIt != aRun.counters.end())
                mRates[aName.substr(0, aSlash)][aName.substr(aSlash + 1)] = double(anIt->second) / 1e6;
        }
    }

    // The operation's rate in the column with theDigits decimals, or "n/a" where it did not run.
    std::string Cell(const std::string& theOperation, const std::string& theColumn, int theDigits) const
    {
        const double* aRate = Find(theOperation, theColumn);
        if (aRate == nullptr)
            return "n/a";
        char aText[32];
        std::snprintf(aText, sizeof aText, "%.*f", theDigits, *aRate);
        return aText;
    }

    // The column's rate over theBase's ("%.2f"), or "-" where either did not run.
    std::string Ratio(const std::string& theOperation, const std::string& theColumn, const std::string& theBase) const
    {
        const double* aRate = Find(theOperation, theColumn);
        const double* aBase = Find(theOperation, theBase);
        if (aRate == nullptr || aBase == nullptr || *aBase <= 0)
            return "-";
        char aText[32];
        std::snprintf(aText, sizeof aText, "%.2f", *aRate / *aBase);
        return aText;
    }

private:
    const double* Find(const std::string& theOperation, const std::string& theColumn) const
    {
        const auto aRow = mRates.find(theOperation);
        if (aRow == mRates.end())
            return nullptr;
        const auto aCell = aRow->second.find(theColumn);
        return aCell == aRow->second.end() ? nullptr : &aCell->second;
    }

    // Millions of items a second by operation, then column.
    std::map<std::string, std::map<std::string, double>> mRates;
};

} // namespace BenchSupport
