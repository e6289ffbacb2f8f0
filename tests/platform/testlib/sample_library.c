/* A small library in the manner of a filter or driver, built in several variants:
 *   SAMPLE_HAS_TABLE     it exports fltLoadPointers with an entry table
 *   SAMPLE_UNLOAD_RESULT its table has "UnLoadGDSF", returning this value
 * Its "SetWitness" entry takes a counter that UnLoadGDSF raises, so a test sees the call
 * even when the library is gone afterwards. */
#include <stddef.h>
#include <stdint.h>

#include "im_gem2/platform.h"

#define SAMPLE_EXPORT __attribute__((visibility("default")))

static int probe(void) { return 42; }

#ifdef SAMPLE_HAS_TABLE
static char nameBuffer[260] = "unset";
static int *witness;
static void *recordSeen;

static void setWitness(int *counter) { witness = counter; }
static void *lastRecordSeen(void) { return recordSeen; }
#endif

#ifdef SAMPLE_UNLOAD_RESULT
static int16_t unloadLibrary(void *record) {
  recordSeen = record;
  if (witness != NULL) ++*witness;
  return SAMPLE_UNLOAD_RESULT;
}
#endif

#ifdef SAMPLE_HAS_TABLE
static FilterEntry entries[] = {
    {"Probe", 1, (void *)probe},
    {"szDLLName", 2, nameBuffer},
    {"SetWitness", 3, (void *)setWitness},
    {"LastRecordSeen", 4, (void *)lastRecordSeen},
#ifdef SAMPLE_UNLOAD_RESULT
    {"UnLoadGDSF", 5, (void *)unloadLibrary},
#endif
    {"Probe", 6, NULL}, /* a later entry of the same name is never reached */
};

SAMPLE_EXPORT void fltLoadPointers(SharedLibRecord *record) {
  record->entryCount = (int16_t)(sizeof entries / sizeof entries[0]);
  record->entries = entries;
}
#endif

/* Exported by name, but loaders take entries from the table only. */
SAMPLE_EXPORT int SampleSymbol(void) { return probe(); }
