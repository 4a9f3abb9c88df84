#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace sonavel {

// Prints the benchmarks as the console reporter does and keeps each one's time per iteration,
// so that a table can set every case against memcpy measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Row {
        std::string caseName;
        size_t sourceBytes = 0; // read per iteration
        size_t outputBytes = 0; // written per iteration
        size_t words = 0;       // channel words per iteration
    };

    // The name under which the memcpy of `bytes` bytes is registered.
    static std::string MemcpyName(size_t bytes);

    void ReportRuns(const std::vector<Run>& reports) override;

    // Prints the table, each case's time against the memcpy of the larger of its source and output
    // byte counts; returns the names of the cases over `target` times that memcpy.
    std::vector<std::string> PrintRatios(const std::vector<Row>& rows, double target) const;

    // The CPU time per iteration of a case, in nanoseconds; 0 when it did not run.
    double TimeOf(const std::string& name) const;

  private:

    std::map<std::string, double> nanoseconds_;
};

} // namespace sonavel
