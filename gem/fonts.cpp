// Font mapping: GEM font numbers to entries of the font table by face name, and the entry's
// substitute, refined by the bold and italic effects in force, to the driver font.
#include "gem/fonts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "gem/driver_ops.h"
#include "im_gem2/gem.h"
#include "im_gem2/platform.h"

namespace {

using img::gem::send;

// The GEM face of each font number 0 to 17.
constexpr std::array<const char *, 18> kGemFaceNames = {
    "UnKnown",           "System Face",           "Swiss 721",              "Swiss 721 Thin",
    "Swiss 721 Thin Light", "Swiss 721 Light",    "Swiss 721 Light Italic", "Swiss 721 Italic",
    "Swiss 721 Bold",    "Swiss 721 Bold Italic", "Swiss 721 Heavy",        "Swiss 721 Heavy Italic",
    "Swiss 721 Black",   "Swiss 721 Black Italic", "Dutch 801 Roman",       "Dutch 801 Italic",
    "Dutch 801 Bold",    "Dutch 801 Bold Italic",
};

static_assert(std::ranges::all_of(kGemFaceNames,
                                  [](const char *face) {
                                    return std::string_view(face).size() < IMG_FONT_NAME_SIZE - 1;
                                  }),
              "get_font_num compares slots within IMG_FONT_NAME_SIZE - 1 bytes");

struct FontEntry {
  const char *face;
  const char *substitute;
};

// DefFonts: the font table of an instance whose profile has none.
constexpr std::array<FontEntry, 17> DefFonts = {{
    {"System Face", "Swiss:Helvetica"},
    {"Swiss 721", "Swiss:Helvetica"},
    {"Swiss 721 Thin", "Swiss:Helvetica"},
    {"Swiss 721 Thin Light", "Swiss:Helvetica"},
    {"Swiss 721 Light", "Swiss:Helvetica"},
    {"Swiss 721 Light Italic", "Swiss:Helvetica Italic"},
    {"Swiss 721 Italic", "Swiss:Helvetica Italic"},
    {"Swiss 721 Bold", "Swiss:Helvetica Bold"},
    {"Swiss 721 Bold Italic", "Swiss:Helvetica Bold Italic"},
    {"Swiss 721 Heavy", "Swiss:Helvetica Bold"},
    {"Swiss 721 Heavy Italic", "Swiss:Helvetica Bold Italic"},
    {"Swiss 721 Black", "Swiss:Helvetica"},
    {"Swiss 721 Black Italic", "Swiss:Helvetica Italic"},
    {"Dutch 801 Roman", "Roman:Tms Rmn"},
    {"Dutch 801 Italic", "Roman:Tms Rmn Italic"},
    {"Dutch 801 Bold", "Roman:Tms Rmn Bold"},
    {"Dutch 801 Bold Italic", "Roman:Tms Rmn Bold Italic"},
}};

constexpr int kNoFace = 1;  // the entry chosen when a font number has no face in the table
constexpr uint16_t kThickened = 1u << 0;
constexpr uint16_t kSkewed = 1u << 2;
constexpr int kWorstScore = 10;

// Entries of the table that exist: the count bounded by the table's 32 slots.
int usableEntries(const FilterInstance &instance) {
  return std::clamp<int32_t>(instance.fontCount, 0, IMG_MAX_FONTS);
}

// An upper-cased copy of a name slot; the instance's table itself never changes.
struct UpperName {
  char text[IMG_FONT_NAME_SIZE] = {};
  explicit UpperName(const char *slot) {
    std::memcpy(text, slot, strnlen(slot, IMG_FONT_NAME_SIZE - 1));
    strupr(text);
  }
  bool contains(const char *part) const { return std::strstr(text, part) != nullptr; }
};

int choose(const FilterInstance &instance, int32_t entry, bool wantBold, bool wantItalic) {
  const UpperName target(entry >= 0 && entry < IMG_MAX_FONTS ? instance.substituteNames[entry] : "");
  int best = 1;
  int bestScore = kWorstScore;
  const int entries = usableEntries(instance);
  for (int i = 0; i < entries; ++i) {
    const UpperName candidate(instance.substituteNames[i]);
    if (!candidate.contains(target.text)) continue;
    const bool bold = candidate.contains("BOLD") || candidate.contains("HEAVY");
    const bool italic = candidate.contains("ITALIC") || candidate.contains("OBLIQUE");
    const int score = 2 * (italic != wantItalic) + (bold != wantBold);
    if (score < bestScore) {  // on a tie the earlier entry stays
      bestScore = score;
      best = i + 1;
    }
  }
  return best;
}

// The choices made for the last font table this thread's runs used: a batch of imports on one
// instance chooses the same fonts again and again. Kept with a copy of everything a choice
// depends on (the number of entries and every substitute name slot), so that another table,
// or the same one changed, is chosen for afresh.
struct RememberedChoices {
  int32_t entries = -1;
  char substitutes[IMG_MAX_FONTS][IMG_FONT_NAME_SIZE] = {};
  img::gem::FontChoices choices;

  int8_t &slot(const FilterInstance &instance, int32_t entry, int style) {
    const int32_t count = usableEntries(instance);
    if (count != entries || std::memcmp(substitutes, instance.substituteNames, sizeof substitutes) != 0) {
      entries = count;
      std::memcpy(substitutes, instance.substituteNames, sizeof substitutes);
      choices = {};
    }
    return choices.font[entry][style];
  }
};

int chooseRemembered(const FilterInstance &instance, int32_t entry, bool wantBold, bool wantItalic) {
  thread_local RememberedChoices remembered;
  int8_t &chosen = remembered.slot(instance, entry, wantBold + 2 * wantItalic);
  if (chosen == 0) chosen = static_cast<int8_t>(choose(instance, entry, wantBold, wantItalic));
  return chosen;
}

}  // namespace

namespace img::gem {

void loadDefaultFonts(FilterInstance *instance) {
  for (size_t i = 0; i < DefFonts.size(); ++i) {
    std::memset(instance->faceNames[i], 0, IMG_FONT_NAME_SIZE);
    std::memset(instance->substituteNames[i], 0, IMG_FONT_NAME_SIZE);
    std::strcpy(instance->faceNames[i], DefFonts[i].face);
    std::strcpy(instance->substituteNames[i], DefFonts[i].substitute);
  }
  instance->fontCount = static_cast<int32_t>(DefFonts.size());
}

int mapFont(GemState *state, int32_t entry, FontChoices *choices) {
  const bool wantBold = (state->textEffects & kThickened) != 0;
  const bool wantItalic = (state->textEffects & kSkewed) != 0;
  int font = 0;
  if (choices != nullptr && entry >= 0 && entry < IMG_MAX_FONTS) {
    int8_t &chosen = choices->font[entry][wantBold + 2 * wantItalic];
    if (chosen == 0) chosen = static_cast<int8_t>(chooseRemembered(*state->instance, entry, wantBold, wantItalic));
    font = chosen;
  } else {
    font = choose(*state->instance, entry, wantBold, wantItalic);
  }
  send<DRV_TEXT_FONT_INDEX>(state, font);
  return font;
}

}  // namespace img::gem

extern "C" {

int get_font_num(GemState *state, int32_t number) {
  const FilterInstance &instance = *state->instance;
  const int entries = usableEntries(instance);
  if (number < 0 || static_cast<size_t>(number) >= kGemFaceNames.size() || entries < 1) return kNoFace;
  const char *face = kGemFaceNames[static_cast<size_t>(number)];
  // Bounded: a slot may lack its terminator. Every face is shorter than the bound, so a slot
  // that equals one ends within it.
  for (int i = 0; i < entries; ++i)
    if (strnicmp(instance.faceNames[i], face, IMG_FONT_NAME_SIZE - 1) == 0) return i;
  return kNoFace;
}

int MapFont(GemState *state, int32_t entry) { return img::gem::mapFont(state, entry, nullptr); }

int set_font_index(GemState *state, const uint8_t *font) {
  send<DRV_TEXT_FONT_INDEX>(state, int32_t{*font});
  return 0;
}

}  // extern "C"
