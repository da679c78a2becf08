// The benchmark's results, printed as tables with ratios to the floor and the
// budgets, or as JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "contenders.hpp"
#include "measure.hpp"

namespace bench {

struct PageResults {
    std::vector<std::string> order;                // contenders, the floor ("floor") first
    std::map<std::string, std::vector<Run>> runs;  // measured runs by contender
};

struct Results {
    int rounds = 0, warmup = 0;
    std::map<Page, PageResults> pages;
    std::vector<SchemeFile> scheme;
    std::optional<NativeCall> native_call;
    std::vector<std::pair<std::string, std::optional<long>>> sizes;
};

// One line for the progress log.
std::string brief(const Run& run);
void print_report(std::ostream& out, const Results& results);
nlohmann::json to_json(const Results& results);

// The budgets, against the floor's medians.
inline constexpr double kStartupBudget = 1.10;  // x floor
inline constexpr double kMemoryBudgetMb = 5.0;  // MB above the floor
inline constexpr double kBridgeBudget = 1.2;    // x floor
inline constexpr double kSchemeBudget = 0.9;    // x raw decoding
inline constexpr double kBinaryBudgetMb = 1.5;  // MB stripped

}  // namespace bench
