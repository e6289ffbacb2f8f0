// Seeds of the profile target: profiles in each line ending with the filter's own keys.
#include "seed_writer.h"

namespace img::fuzz {

namespace {

// Writes one profile text three times, with LF, CRLF and CR endings. Each seed starts with three
// length-prefixed texts (section, key, new value) and two number bytes, followed by the profile
// itself.
void profileSeeds(SeedWriter &writer) {
  const std::string profile =
      "[IM_GEM]\n~Mode=Setting\n*Alt=IM_GEM.3\n\n[Setting]\nDriver=IM_GEM.0\nColorTableSource=PROFILE\n"
      "Color[000]=(255, 0, 0), \"Red\"\nFont[001]=\"Swiss 721 Bold\", \"Swiss:Helvetica Bold\"\n"
      "; comment\nKey = \"quoted \"\" value\"  \nNumber=0x1F\n";
  const char *endings[] = {"\n", "\r\n", "\r"};
  int index = 0;
  for (const char *ending : endings) {
    std::string text;
    for (char c : profile) text += c == '\n' ? std::string(ending) : std::string(1, c);
    std::vector<uint8_t> seed;
    putText(seed, index == 0 ? "Setting" : "IM_GEM");
    // The pairs differ by seed: Setting/Driver and IM_GEM/~Mode exist in the profile, while
    // IM_GEM/Driver names a key its section lacks.
    putText(seed, index == 1 ? "~Mode" : "Driver");
    putText(seed, "NewValue");
    seed.push_back(static_cast<uint8_t>(40 + index));
    seed.push_back(static_cast<uint8_t>(index));
    seed.insert(seed.end(), text.begin(), text.end());
    writer.add("profile-" + std::to_string(index++), seed);
  }
}

const SeedRegistration profiles("fuzz_profiles", profileSeeds);

}  // namespace

}  // namespace img::fuzz
