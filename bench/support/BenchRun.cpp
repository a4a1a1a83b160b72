/*
 * Turns a benchmark run into an exit status. RunBenchmarks sends the rows through a reporter whose
 * ReportRuns prints them and keeps those with an error. FailedStatus then reads that list, so it
 * has to come after the run.
 */
#include "bench/support/BenchRun.h"

#include <cstdio>

namespace BenchSupport {

void FailureNotingReporter::ReportRuns(const std::vector<Run>& theRuns)
{
    ConsoleReporter::ReportRuns(theRuns);
    for (const Run& aRun : theRuns)
        if (aRun.error_occurred)
            mFailed.push_back(aRun.benchmark_name() + ": " + aRun.error_message);
}

int FailedStatus(const char* theProgram, const FailureNotingReporter& theReporter)
{
    if (theReporter.Failed().empty())
        return 0;
    std::fprintf(stderr, "%s: %zu benchmark row(s) failed:\n", theProgram, theReporter.Failed().size());
    for (const std::string& aRow : theReporter.Failed())
        std::fprintf(stderr, "  %s\n", aRow.c_str());
    return 1;
}

int RunBenchmarks(int& argc, char** argv, FailureNotingReporter* theReporter)
{
    benchmark::Initialize(&argc, argv);
    // An option left over after Initialize ends the program with 1 before a single row has run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FailureNotingReporter anOwn;
    FailureNotingReporter* aReporter = theReporter != nullptr ? theReporter : &anOwn;
    benchmark::RunSpecifiedBenchmarks(aReporter);
    benchmark::Shutdown();
    return FailedStatus(argv[0], *aReporter);
}

} // namespace BenchSupport
