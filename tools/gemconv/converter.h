// Converts metafiles through one loaded filter and one filter instance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "filter_library.h"
#include "input_source.h"
#include "output_file.h"
#include "status_reporter.h"

namespace gemconv {

struct ConverterSettings {
  std::string filterPath;
  std::string profile;
  std::string setting;
  std::optional<int32_t> mode;
  InputMode input = InputMode::File;
  bool quiet = false;
  bool progressBar = false;
  // The picture's page: fitted to what it draws; left transparent. They reach the device as
  // settings after its name ("svg;crop;background=none").
  bool crop = false;
  bool transparent = false;
  // The resolution of a PNG picture in dots per inch ("png;dpi=150"); the device's own, 96,
  // when unset.
  std::optional<int> dpi;

  std::string deviceName(const std::string &device) const {
    std::string name = device + (crop ? ";crop" : "") + (transparent ? ";background=none" : "");
    if (dpi && device == "png") name += ";dpi=" + std::to_string(*dpi);
    return name;
  }
};

class Converter {
 public:
  explicit Converter(const ConverterSettings &settings);
  ~Converter();
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;

  // 0 when the filter is loaded and an instance made (at the first call); otherwise an exit
  // code (error printed).
  int start();
  // What became of one input.
  struct Outcome {
    int exitCode = 0;
    bool partialPicture = false;  // a cut metafile: what could be read was written
  };
  // Converts one metafile (`lookup`: what the file system said of it) into `output` with the
  // driver's device `device`. `inputs` are the files the output must not be (those of the
  // whole batch).
  Outcome convert(const std::string &input, const InputLookup &lookup, const std::string &output,
                  const std::string &device, const std::vector<FileId> &inputs);
  bool cancelled() const { return reporter_.cancelRequested(); }
  // False once loading the filter or making its instance failed.
  bool usable() const { return !filter_ || (filter_->loaded() && setup_ != nullptr); }

 private:
  int explainFailure(const std::string &input, const std::string &device, int result);
  // The filter's reports that say more than the message about `result` did.
  void showFurtherReports(const std::string &input, int result, bool asWarnings) const;

  ConverterSettings settings_;
  std::optional<FilterLibrary> filter_;
  void *setup_ = nullptr;
  StatusReporter reporter_;
};

}  // namespace gemconv
