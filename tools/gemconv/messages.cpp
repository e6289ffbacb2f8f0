/*
 * Turns numeric codes into sentences by searching one of two constant tables. Results and messages
 * are kept apart because the same number can mean different things: 23 is a refused drawing
 * element as a result, but left-out vertices as a message.
 */
#include "messages.h"

#include <iterator>

namespace gemconv {
namespace {

struct Sentence {
  int32_t code;
  const char *text;
};

// The order of entries is free, as the search goes through them one by one; with a duplicate code
// the earlier entry would win.
constexpr Sentence kResults[] = {
    {0, "converted"},
    {1, "the metafile's record data could not be skipped (it is cut short)"},
    {7, "the input cannot be opened"},
    {9, "the graphics driver failed while writing (driver error 302/269)"},
    {12, "the graphics driver's device is not open or could not be opened"},
    {13, "the graphics driver refused an attribute value"},
    {14, "the metafile cannot be read: it is cut short or damaged"},
    {15, "the graphics driver reported error 303"},
    {19, "the graphics driver ran out of resources (error 304/305)"},
    {23, "the graphics driver refused a drawing element"},
    {25, "the graphics driver reported error 168"},
    {26, "the graphics driver reported an error"},
    {27, "out of memory, or the graphics driver library cannot be loaded"},
    {61, "cancelled"},
    {65, "the graphics driver reported error 20"},
    {1281, "an element with a negative vertex count or a text without characters"},
    {-23, "not a GEM metafile, or a damaged drawing primitive"},
    {-24, "the metafile holds a record this filter does not know"},
};

constexpr Sentence kMessages[] = {
    {23, "a polyline or filled area had more than 2048 vertices; the rest were left out"},
};

// A code without an entry still gives a usable sentence that keeps the number: describeMessage(5)
// yields "the filter reports a note (code 5)".
std::string lookUp(const Sentence *begin, const Sentence *end, int32_t code, const char *fallback) {
  for (const Sentence *s = begin; s != end; ++s)
    if (s->code == code) return s->text;
  return std::string(fallback) + " (code " + std::to_string(code) + ")";
}

}  // namespace

std::string describeResult(int32_t code) {
  return lookUp(std::begin(kResults), std::end(kResults), code, "the filter failed");
}

std::string describeMessage(int32_t code) {
  return lookUp(std::begin(kMessages), std::end(kMessages), code, "the filter reports a note");
}

}  // namespace gemconv
