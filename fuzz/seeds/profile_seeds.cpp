// Seeds of the profile target: small profiles in each line ending, with the constructs the
// lookup rules treat specially.
#include "seed_writer.h"

namespace img::fuzz {

namespace {

void profileSeeds(SeedWriter &writer) {
  const std::string texts[] = {
      "[S]\nk=v\nKey=\"quoted \"\" value\" ; note\n",
      "[S]\r\nk=1\r\n[T]\r\nname = x\r\n[S]\r\nKey=0x1f\r\n",
      "[My \"Sect\"]\rk=v\rk=w\r",
      "k=before\nS\nk=bare header\n;k=comment\n",
      "[S]\nk=" + std::string(300, 'x') + "\n" + std::string(255, 'y') + "\n",
      "[S]\nk=last line without ending",
  };
  int index = 0;
  for (const std::string &text : texts) {
    std::string seed;
    seed.push_back(static_cast<char>(index * 37));  // which section, key, buffer and write
    seed.push_back(3);
    seed += "new";
    seed += text;
    writer.add("profile-" + std::to_string(index++), seed);
  }
}

const SeedRegistration registration("fuzz_profiles", profileSeeds);

}  // namespace

}  // namespace img::fuzz
