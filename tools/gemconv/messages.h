// Sentences for the filter's result codes and the codes of its reports.
#pragma once

#include <cstdint>
#include <string>

namespace gemconv {

// What a result code of ImportFile, or the code of an error report, means.
std::string describeResult(int32_t code);
// What the code of a message report (kind 1) means.
std::string describeMessage(int32_t code);

}  // namespace gemconv
