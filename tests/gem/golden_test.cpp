// One metafile with a record of every kind, its whole trace compared with a golden trace.
// On a difference the trace received is written next to the test program as
// tour.actual.trace; compare the two by hand, and replace the golden only for a change that
// is meant.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gem/import_harness.h"
#include "support/gem_builder.h"
#include "support/temp_dir.h"

namespace img::test {
namespace {

std::string tour() {
  GemHeader h;
  h.page[0] = h.page[1] = 2540;  // 100 units per inch
  GemFile f(h);
  f.record(104, {}, {1})
      .record(15, {}, {2})
      .record(16, {{3, 0}})
      .record(17, {}, {2})
      .record(108, {}, {1, 0})
      .record(6, {{0, 0}, {100, 0}, {100, 100}})
      .record(18, {}, {4})
      .record(19, {{0, 12}})
      .record(20, {}, {3})
      .record(7, {{10, 10}, {20, 20}})
      .record(25, {}, {5})
      .record(23, {}, {2})
      .record(24, {}, {9})
      .record(9, {{0, 0}, {50, 0}, {0, 50}})
      .record(23, {}, {3})
      .record(24, {}, {7})
      .record(114, {{0, 0}, {40, 30}})
      .record(11, {{10, 20}, {30, 40}}, {}, 1)
      .record(11, {{50, 60}, {0, 0}, {0, 0}, {70, 0}}, {300, 1500}, 2)
      .record(11, {{50, 60}, {0, 0}, {0, 0}, {70, 0}}, {0, 900}, 3)
      .record(11, {{50, 60}, {0, 0}, {25, 0}}, {}, 4)
      .record(11, {{50, 60}, {20, 10}}, {}, 5)
      .record(11, {{50, 60}, {20, 10}}, {450, 1800}, 6)
      .record(11, {{50, 60}, {20, 10}}, {-900, 0}, 7)
      .record(11, {{0, 0}, {95, -47}}, {}, 8)
      .record(11, {{0, 0}, {95, -47}}, {}, 9)
      .record(21, {}, {16})
      .record(22, {}, {2})
      .record(12, {{0, 40}})
      .record(107, {}, {12})
      .record(13, {}, {900})
      .record(39, {}, {1, 1})
      .record(106, {}, {0x0D})
      .text(10, 20, "Gr\x81\xe1" "e")
      .record(11, {{10, 20}, {300, 0}}, {0, 0, 'J', 'u'}, 10)
      .record(5, {}, {80}, 99)
      .record(11, {{0, 0}, {10, 10}}, {}, 1)
      .record(5, {}, {81}, 99)
      .record(5, {}, {49}, 99)
      .record(5, {}, {1, 2, 3, 4}, 21)
      .record(3)
      .end();
  return f.bytes();
}

// The recording driver writes the trace device's lines, so both compare with one golden.
TEST(Golden, EveryKindOfRecord) {
  const ImportRun run = runImport(tour());
  ASSERT_EQ(run.result, 0);
  std::string actual;
  for (const std::string &line : run.lines) {
    // The output path differs from run to run.
    actual += line.rfind("openWorkstation ", 0) == 0 ? "openWorkstation \"trace\" OUTPUT 0 0 1" : line;
    actual += '\n';
  }
  const std::string golden = readFile(std::string(IMG_SOURCE_DIR) + "/tests/gem/golden/tour.trace");
  if (actual != golden) {
    const auto path = std::filesystem::current_path() / "tour.actual.trace";
    writeFile(path.string(), actual);
    FAIL() << "the trace differs from tests/gem/golden/tour.trace; received: " << path;
  }
}

}  // namespace
}  // namespace img::test
