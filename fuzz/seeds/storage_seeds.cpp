// Seeds of the compound-document targets: containers from the fixture builder (file and
// memory input, each in the shapes real office documents have), and scripts that build trees
// with small, mini-sized and large streams.
#include <cstdio>

#include "seed_writer.h"
#include "support/cfb_builder.h"

namespace img::fuzz {

namespace {

std::string patterned(size_t size, unsigned seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(seed * 31 + i * 7);
  return out;
}

// Links `children` (in sibling order) under `parent` as a balanced tree.
uint32_t linkBalanced(img::test::CfbBuilder &b, const std::vector<uint32_t> &children, size_t lo, size_t hi) {
  if (lo >= hi) return img::test::kCfbNoEntry;
  const size_t mid = lo + (hi - lo - 1) / 2;
  b.entry(children[mid]).left = linkBalanced(b, children, lo, mid);
  b.entry(children[mid]).right = linkBalanced(b, children, mid + 1, hi);
  return children[mid];
}
void balanceChildren(img::test::CfbBuilder &b, uint32_t parent, const std::vector<uint32_t> &children) {
  b.entry(parent).child = linkBalanced(b, children, 0, children.size());
}

size_t entryAt(const img::test::CfbBuilder &b, uint32_t index) {
  return img::test::sectorOffset(b.firstDirSector() + index / 4) + (index % 4) * 128;
}

// Each container twice: as a file (first byte 0xD0) and as a memory block (first byte 0xD1,
// which the target clears back to the signature's 0xD0).
void addBoth(SeedWriter &writer, const std::string &name, const std::string &bytes) {
  writer.add(name + "-file", bytes);
  std::string memory = bytes;
  memory[0] = static_cast<char>(0xD1);
  writer.add(name + "-memory", memory);
}

void walkSeeds(SeedWriter &writer) {
  img::test::CfbBuilder small;
  const uint32_t a = small.addStream("Alpha", patterned(100, 1));
  const uint32_t sub = small.addStorage("Sub");
  const uint32_t big = small.addStream("Big", patterned(5000, 2));
  const uint32_t inner = small.addStream("Inner", patterned(10, 3));
  small.chainChildren(0, {a, sub, big});
  small.chainChildren(sub, {inner});
  addBoth(writer, "tree", small.build());

  img::test::CfbBuilder wide;
  std::vector<uint32_t> children;
  for (int i = 0; i < 40; ++i) children.push_back(wide.addStream("S" + std::to_string(100 + i), patterned(70 * i, i)));
  wide.chainChildren(0, children);
  wide.setMinFatSectors(3);
  writer.add("wide", wide.build());

  // The shapes of real office documents. A spreadsheet with macros: property streams with
  // control bytes in their names, a large stream, storages nested three deep.
  {
    img::test::CfbBuilder b;
    const uint32_t comp = b.addStream("\x01" "CompObj", patterned(107, 4));
    const uint32_t book = b.addStream("Workbook", patterned(13142, 5));
    const uint32_t summary = b.addStream("\x05SummaryInformation", patterned(200, 6));
    const uint32_t vba = b.addStorage("_VBA_PROJECT_CUR");
    const uint32_t project = b.addStorage("VBA");
    const uint32_t dir = b.addStream("dir", patterned(599, 7));
    const uint32_t sheet = b.addStream("Sheet1", patterned(991, 8));
    balanceChildren(b, 0, {comp, book, vba, summary});
    balanceChildren(b, vba, {project});
    balanceChildren(b, project, {dir, sheet});
    addBoth(writer, "macro-sheet", b.build());
  }
  // A mail: a wide storage of property streams, balanced, and recipient storages.
  {
    img::test::CfbBuilder b;
    std::vector<uint32_t> props;
    for (int i = 0; i < 300; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "__substg1.0_%04X001F", i);
      props.push_back(b.addStream(name, patterned(static_cast<size_t>(i % 9) * 16, static_cast<unsigned>(i))));
    }
    for (int r = 0; r < 3; ++r) {
      const uint32_t recipient = b.addStorage("__recip_version1.0_#0000000" + std::to_string(r));
      balanceChildren(b, recipient, {b.addStream("__properties_version1.0", patterned(48, 9))});
      props.push_back(recipient);
    }
    balanceChildren(b, 0, props);
    addBoth(writer, "wide-mail", b.build());
  }
  // A storage with an empty name whose children must stay reachable.
  {
    img::test::CfbBuilder b;
    const uint32_t unnamed = b.addStorage("");
    const uint32_t comp = b.addStream("\x01" "CompObj", patterned(76, 10));
    const uint32_t native = b.addStream("\x01Ole10Native", patterned(2197, 11));
    b.chainChildren(0, {unnamed});
    balanceChildren(b, unnamed, {comp, native});
    addBoth(writer, "empty-name", b.build());
  }
  // A stream whose entry claims about 4 GB, and two entries sharing their data.
  {
    img::test::CfbBuilder b;
    const uint32_t book = b.addStream("Workbook", patterned(9000, 12));
    const uint32_t summary = b.addStream("\x05SummaryInformation", patterned(1024, 13));
    const uint32_t twin = b.addStream("\x05" "DocumentSummaryInformation", patterned(244, 14));
    balanceChildren(b, 0, {book, summary, twin});
    std::string bytes = b.build();
    img::test::putU32(bytes, entryAt(b, summary) + 120, 4076863688u);
    img::test::putU32(bytes, entryAt(b, twin) + 116, img::test::getU32(bytes, entryAt(b, book) + 116));
    addBoth(writer, "huge-size", bytes);
  }
  // Names with UTF-16 units above 255 (read by their low byte, so two of them collide), an
  // entry linked from two storages, and a size its chain does not hold.
  {
    img::test::CfbBuilder b;
    const uint32_t first = b.addStream("__substg1.0_0037001F", patterned(24, 15));
    const uint32_t high = b.addStream("__substg1.0_0037001F", patterned(30, 16));
    const uint32_t shortOne = b.addStream("__substg1.0_0040001F", patterned(100, 17));
    const uint32_t sub = b.addStorage("__nameid_version1.0");
    balanceChildren(b, 0, {first, high, shortOne, sub});
    b.entry(sub).child = first;  // the same entry under a second storage
    std::string bytes = b.build();
    for (size_t unit = 0; unit < 20; unit += 3) bytes[entryAt(b, high) + 2 * unit + 1] = 0x66;
    img::test::putU32(bytes, entryAt(b, shortOne) + 120, 1935763044u);
    addBoth(writer, "high-names", bytes);
  }
}

void scriptSeeds(SeedWriter &writer) {
  auto create = [](std::vector<uint8_t> &s, uint8_t op, const std::string &name) {
    s.push_back(op);
    putText(s, name);
  };
  auto write = [](std::vector<uint8_t> &s, uint16_t count, uint8_t seed) {
    s.push_back(2);
    putU16(s, count);
    s.push_back(seed);
  };
  std::vector<uint8_t> script;
  create(script, 0, "Small");
  write(script, 100, 1);
  create(script, 0, "Large");
  write(script, 5000, 2);
  script.push_back(3);  // seek back
  putU16(script, 4000);
  write(script, 300, 3);
  create(script, 1, "Storage");
  create(script, 0, "Inner");
  write(script, 4095, 4);
  script.push_back(5);  // close the storage
  create(script, 0, "small");  // a duplicate, case folded
  writer.add("script-tree", script);

  std::vector<uint8_t> many;
  for (int i = 0; i < 30; ++i) {
    create(many, 0, "N" + std::to_string(1000 + i));
    write(many, static_cast<uint16_t>(i * 150), static_cast<uint8_t>(i));
  }
  writer.add("script-many", many);
}

const SeedRegistration walks("fuzz_storage_walk", walkSeeds);
const SeedRegistration scripts("fuzz_storage_roundtrip", scriptSeeds);

}  // namespace

}  // namespace img::fuzz
