#pragma once

#include "RatioReporter.h"

#include <string>
#include <vector>

namespace sonavel {

// DST decoding speed: one frame (1/75 s) of each case decoded per iteration, on one core.
struct DstBenchRow {
    std::string caseName;
    size_t decodedBytes = 0;
    double realTimeTarget = 0.0; // the multiple of real time one core must reach
};

// Registers the DST cases and the memcpy of their decoded bytes; false when a fixture is missing.
bool RegisterDstBenchmarks(std::vector<DstBenchRow>& rows);
// Prints each case's time per frame as a multiple of real time and against memcpy of its output;
// returns the names of the cases slower than their target.
std::vector<std::string> PrintDstRates(const RatioReporter& reporter, const std::vector<DstBenchRow>& rows);

} // namespace sonavel
