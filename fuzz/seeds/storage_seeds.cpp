// Seeds of the compound-document targets: containers from the fixture builder (file and
// memory input), and scripts that build trees with small, mini-sized and large streams.
#include "seed_writer.h"
#include "support/cfb_builder.h"

namespace img::fuzz {

namespace {

std::string patterned(size_t size, unsigned seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(seed * 31 + i * 7);
  return out;
}

void walkSeeds(SeedWriter &writer) {
  img::test::CfbBuilder small;
  const uint32_t a = small.addStream("Alpha", patterned(100, 1));
  const uint32_t sub = small.addStorage("Sub");
  const uint32_t big = small.addStream("Big", patterned(5000, 2));
  const uint32_t inner = small.addStream("Inner", patterned(10, 3));
  small.chainChildren(0, {a, sub, big});
  small.chainChildren(sub, {inner});
  const std::string bytes = small.build();
  writer.add("tree-file", std::string(1, '\0') + bytes.substr(1));
  std::string memory = bytes;
  memory[0] = static_cast<char>(0xD1);  // odd first byte: the memory input (and a bad signature)
  writer.add("tree-memory", memory);
  writer.add("tree-as-is", bytes);

  img::test::CfbBuilder wide;
  std::vector<uint32_t> children;
  for (int i = 0; i < 40; ++i) children.push_back(wide.addStream("S" + std::to_string(100 + i), patterned(70 * i, i)));
  wide.chainChildren(0, children);
  wide.setMinFatSectors(3);
  writer.add("wide", wide.build());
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
