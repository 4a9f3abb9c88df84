// Feeds arbitrary words (separated by NUL bytes) to the command-line parser of sonavel-cli's
// commands: it must never read past a word, and every operand and value must be one of the words
// or the part of one after '='.
#include "tools/CommandArguments.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back().push_back(static_cast<char>(data[i]));
        }
    }
    static constexpr sonavel::OptionSpec kSpecs[] = {
        {"--out", true}, {"--ram"}, {"--device", true}, {"--all"}};
    std::string error;
    const auto parsed = sonavel::ParseCommandArguments(words, kSpecs, &error);
    if (!parsed) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    const auto fromInput = [&words](const std::string& text) {
        for (const std::string& word : words) {
            if (word == text || (word.size() >= text.size() && word.ends_with("=" + text)) || text.empty()) {
                return true;
            }
        }
        return false;
    };
    for (const auto& operand : parsed->operands) {
        if (!fromInput(operand)) {
            std::abort();
        }
    }
    for (const auto& [name, value] : parsed->options) {
        if (!fromInput(value) || !parsed->Has(name)) {
            std::abort();
        }
    }
    return 0;
}
