// The filter for the benchmarks that import through it: libim_gem2.so, libhostutil.so and a
// driver library copied into a folder of their own (the filter loads the driver it finds
// beside itself), loaded there with an instance of default settings; the folder goes when it
// does. Any failure to set it up ends the program.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "im_gem2/filter.h"

namespace img::bench {

class FilterCopy {
 public:
  // `folderTemplate` names the folder, mkdtemp's way ("/tmp/name-XXXXXX"); `libraries` are
  // the filter's, the host utilities' and the driver's.
  FilterCopy(std::string folderTemplate, std::initializer_list<const char *> libraries) {
    namespace fs = std::filesystem;
    if (mkdtemp(folderTemplate.data()) == nullptr) std::abort();
    folder = folderTemplate;
    for (const char *file : libraries)
      fs::copy_file(file, folder / fs::path(file).filename(), fs::copy_options::overwrite_existing);
    library_ = dlopen((folder / "libim_gem2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
      std::fprintf(stderr, "%s\n", dlerror());
      std::abort();
    }
    importFile_ = function<ImportFileFn>("ImportFile");
    instance_ = function<GlobalAllocFn>("GlobalAlloc")(66, sizeof(FilterInstance));
    auto *record = static_cast<FilterInstance *>(function<GlobalLockFn>("GlobalLock")(instance_));
    record->setupMarker = IMG_SETUP_MARKER;
    function<DefaultsFn>("xUseDefaultSettings")(record);
  }
  ~FilterCopy() { std::filesystem::remove_all(folder); }
  FilterCopy(const FilterCopy &) = delete;
  FilterCopy &operator=(const FilterCopy &) = delete;

  // An exported function of the filter.
  template <class Fn>
  Fn function(const char *name) const {
    void *address = dlsym(library_, name);
    if (address == nullptr) {
      std::fprintf(stderr, "missing %s\n", name);
      std::abort();
    }
    return reinterpret_cast<Fn>(address);
  }

  // ImportFile of the metafile at `path` into `device`, writing to `output`, with a status
  // callback that answers 0.
  int import(const std::string &path, const char *output, const char *device) const {
    StatusBlock block{};
    block.statusCallback = answerZero;
    InterpretStructure interpret{};
    interpret.setupHandle = instance_;
    interpret.statusBlock = &block;
    return importFile_(nullptr, output, device, path.c_str(), &interpret);
  }

  std::filesystem::path folder;  // where the libraries are, and room for the benchmark's files

 private:
  using ImportFileFn = int (*)(void *, const char *, const char *, const char *, InterpretStructure *);
  using GlobalAllocFn = void *(*)(uint32_t, uint32_t);
  using GlobalLockFn = void *(*)(void *);
  using DefaultsFn = int (*)(FilterInstance *);

  static int answerZero(uint64_t, int32_t, int32_t, int32_t, int32_t, int32_t, int64_t *) { return 0; }

  void *library_ = nullptr;
  ImportFileFn importFile_ = nullptr;
  void *instance_ = nullptr;
};

}  // namespace img::bench
