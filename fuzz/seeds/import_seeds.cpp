// Seeds of the import target: metafiles from the fixture builder that together reach every
// record family (attributes, primitives and every GDP, text, escapes), in both coordinate
// modes, with host streams that refuse and that allow a move past their end, and records cut
// by the end of the data.
#include "seed_writer.h"
#include "support/gem_builder.h"

namespace img::fuzz {

namespace {

using img::test::GemFile;
using img::test::GemHeader;

GemFile attributes(const GemHeader &header) {
  GemFile f(header);
  f.record(15, {}, {2}).record(16, {{30, 0}}).record(17, {}, {3}).record(18, {}, {4});
  f.record(19, {{0, 80}}).record(20, {}, {2}).record(21, {}, {2}).record(22, {}, {5});
  f.record(23, {}, {2}).record(24, {}, {7}).record(25, {}, {6}).record(32, {}, {1});
  f.record(39, {}, {1, 2}).record(104, {}, {0, 1, 2}).record(106, {}, {5}).record(107, {}, {12});
  f.record(108, {}, {1, 2}).record(113, {}, {0}).record(129, {}, {0, 0, 0}).record(133, {}, {0});
  return f;
}

GemFile primitives(const GemHeader &header) {
  GemFile f(header);
  f.record(6, {{0, 0}, {500, 500}, {1000, 0}}).record(7, {{100, 100}, {200, 200}});
  f.record(9, {{100, 100}, {900, 100}, {500, 900}}).record(114, {{10, 10}, {300, 300}});
  f.record(11, {{10, 10}, {200, 200}}, {}, 1);                         // bar
  f.record(11, {{500, 500}, {0, 0}, {0, 0}, {200, 0}}, {0, 900}, 2);   // arc
  f.record(11, {{500, 500}, {0, 0}, {0, 0}, {200, 0}}, {450, 1800}, 3);  // pie
  f.record(11, {{500, 500}, {0, 0}, {200, 0}}, {}, 4);                 // circle
  f.record(11, {{500, 500}, {300, 100}}, {}, 5);                       // ellipse
  f.record(11, {{500, 500}, {300, 100}}, {0, 900}, 6);                 // elliptical arc
  f.record(11, {{500, 500}, {300, 100}}, {300, -900}, 7);              // elliptical pie
  f.record(11, {{100, 100}, {400, 300}}, {}, 8);                       // rounded rectangle
  f.record(11, {{100, 100}, {400, 300}}, {}, 9);                       // filled rounded rectangle
  f.record(5, {}, {80}, 99).record(11, {{500, 500}, {0, 0}, {200, 0}}, {}, 4).record(5, {}, {81}, 99);
  f.record(5, {}, {80}, 99).record(11, {{10, 10}, {90, 90}}, {}, 8).record(5, {}, {49}, 99).record(5, {}, {81}, 99);
  f.record(5, {}, {49}, 99).record(5, {}, {50}, 99).record(5, {}, {10, 3}, 99);
  f.record(5, {}, {1, 2, 3, 4}, 21).record(5, {}, {0, 0, 0, 0, 0, 0}, 23).record(5, {}, {1, 2}, 25);
  return f;
}

GemFile texts(const GemHeader &header) {
  GemFile f(header);
  f.record(12, {{0, 120}}).record(13, {}, {900}).text(100, 100, "GEM \x81\x9a\xe1");
  f.record(106, {}, {31}).record(39, {}, {2, 3}).record(21, {}, {14});
  f.record(11, {{100, 300}}, {'J', 'u', 's', 't', 0, 1}, 10);           // justified text
  return f;
}

void importSeeds(SeedWriter &writer) {
  GemHeader yDown;
  yDown.window[1] = 1000;
  yDown.window[3] = 0;
  GemHeader withPage;
  withPage.page[0] = 2540;
  withPage.page[1] = 2540;
  int index = 0;
  for (const GemHeader &header : {GemHeader{}, yDown, withPage}) {
    const std::string files[] = {attributes(header).end().bytes(), primitives(header).end().bytes(),
                                 texts(header).end().bytes()};
    for (const std::string &file : files) {
      std::string seed(1, static_cast<char>(index % 2));  // a host stream that refuses or allows a move past its end
      writer.add("metafile-" + std::to_string(index++), seed + file);
    }
  }
  // Records cut by the end of the data: a handler that reads less than the record declares,
  // a skip and a move past the end.
  const std::string cut[] = {
      GemFile().record(6, {{1, 2}}).recordWithCounts(17, 0, 20, 0, {2, 6, 1, 0, 0, 1, 2}).bytes(),
      GemFile().recordWithCounts(5, 0, 6, 25, {1, 2}).bytes(),
      GemFile().recordWithCounts(112, 0, 6, 0, {1, 2}).bytes(),
  };
  for (const std::string &file : cut)
    for (char lenient : {0, 1}) writer.add("cut-" + std::to_string(index++), std::string(1, lenient) + file);
}

const SeedRegistration imports("fuzz_import", importSeeds);

}  // namespace

}  // namespace img::fuzz
