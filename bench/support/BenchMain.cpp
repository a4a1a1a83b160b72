// main() of the benchmark programs that have none of their own: the rows' run, whose status is 1
// when a row failed. It sits alone in its own library, so that a program that defines main()
// itself never pulls this one in.
#include "bench/support/BenchRun.h"

int main(int argc, char** argv)
{
    return BenchSupport::RunBenchmarks(argc, argv);
}
