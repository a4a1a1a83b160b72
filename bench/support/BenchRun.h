// The run of a benchmark program's Google Benchmark rows, whose status says whether every row
// ran: a row that ends with SkipWithError (no data, a picture that does not load, a save not
// written) fails the program, so that `./tesselon.sh bench` does not report success over it.
//
// Programs without a main() of their own get one from the bench main library (BenchMain.cpp),
// which calls RunBenchmarks; a program with its own main() calls RunBenchmarks itself.
#pragma once

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace BenchSupport {

// The console's report, noting the rows that failed.
class FailureNotingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& theRuns) override;
    const std::vector<std::string>& Failed() const { return mFailed; }

private:
    std::vector<std::string> mFailed;
};

// Initialises Google Benchmark from argv, runs the rows asked for through theReporter (a reporter
// of its own when null) and shuts it down. Returns the program's status: 0 when every row ran, 1
// (the failed rows named on stderr) when one failed or an option was not understood.
int RunBenchmarks(int& argc, char** argv, FailureNotingReporter* theReporter = nullptr);

// The same status for rows already run through theReporter: 1, the failed rows named on stderr,
// when one failed.
int FailedStatus(const char* theProgram, const FailureNotingReporter& theReporter);

} // namespace BenchSupport
