#include "converter.h"

#include <algorithm>
#include <cstdio>

#include "exit_codes.h"
#include "messages.h"
#include "output_file.h"

namespace gemconv {

namespace {

constexpr int kCancelled = 61;
constexpr int kNoMemoryOrDriver = 27;
constexpr int kBadHeaderOrPrimitive = -23;
constexpr int kUnreadable = 14;
constexpr int kInputNotOpened = 7;
constexpr int kDeviceNotOpened = 12;     // the driver's status 21: no device of that name
constexpr int kOutputNotCreated = 15;    // the driver's status 303: the output cannot be created
constexpr size_t kMaxDeviceName = 143;

void fail(const std::string &text) { std::fprintf(stderr, "gemconv: %s\n", text.c_str()); }

bool received(const std::vector<int32_t> &codes, int32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

Converter::Converter(const ConverterSettings &settings)
    : settings_(settings), reporter_(settings.quiet, settings.progressBar) {}

Converter::~Converter() {
  if (setup_ != nullptr) filter_->destroySetup(setup_);
}

int Converter::start() {
  if (filter_) return filter_->loaded() && setup_ != nullptr ? kExitSuccess : kExitFailure;
  filter_.emplace(settings_.filterPath);
  if (!filter_->loaded()) {
    fail(filter_->error());
    return kExitFailure;
  }
  filter_->keepDriverLoaded();
  setup_ = filter_->createSetup(settings_.profile.empty() ? nullptr : settings_.profile.c_str(),
                                settings_.setting.empty() ? nullptr : settings_.setting.c_str());
  if (setup_ == nullptr) {
    fail(settings_.profile.empty() && settings_.setting.empty()
             ? "the filter could not make an instance (out of memory, or its profile names no driver)"
             : "the filter could not make an instance from the profile: its setting gives no Driver value");
    return kExitFailure;
  }
  if (settings_.mode && filter_->setDriverMode(setup_, *settings_.mode) != 0 && !settings_.quiet)
    std::fprintf(stderr, "gemconv: note: the profile has no setting for mode %d; the defaults stay\n",
                 static_cast<int>(*settings_.mode));
  return kExitSuccess;
}

int Converter::convert(const std::string &input, const std::string &output, const std::string &device) {
  const std::string deviceName = settings_.deviceName(device);
  if (deviceName.size() > kMaxDeviceName) {
    fail("device name too long: " + device);
    return kExitUsage;
  }
  InputSource source(input, settings_.input);
  if (!source.check()) {
    fail(source.error());
    return source.exitCode();
  }
  OutputFile destination(output);
  if (!destination.prepare()) {
    fail(destination.error());
    return kExitOutput;
  }
  if (int failed = start(); failed != kExitSuccess) return failed;
  if (!source.load(*filter_)) {
    fail(source.error());
    return source.exitCode();
  }

  StatusBlock status{};
  status.statusContext = reinterpret_cast<uintptr_t>(&reporter_);
  status.statusCallback = &StatusReporter::callback;
  InterpretStructure interpret{};
  interpret.setupHandle = setup_;
  interpret.statusBlock = &status;
  const char *name = source.attach(setup_, interpret, status);

  reporter_.begin(input);
  const int result = filter_->importFile(destination.driverPath().c_str(), deviceName.c_str(), name, &interpret);
  reporter_.end();
  source.detach();

  if (result != 0) {
    // An input the filter could not read, or one that is no metafile, is named as such.
    if (result != kCancelled && !source.examine()) {
      fail(source.error());
      return source.exitCode();
    }
    reporter_.showErrors();
    return explainFailure(input, device, result);
  }
  reporter_.showErrors();
  if (!destination.commit()) {
    fail(destination.error());
    return kExitOutput;
  }
  return kExitSuccess;
}

// One result code can have several causes; what was checked before the import and the
// reports received during it tell them apart.
int Converter::explainFailure(const std::string &input, const std::string &device, int result) {
  const auto &errors = reporter_.errors();
  std::string where;
  switch (result) {
    case kCancelled:
      fail(input + ": cancelled");
      return kExitCancelled;
    case kNoMemoryOrDriver:
      if (!filter_->findDriver(where)) {
        fail(input + ": the graphics driver library libqv_unx2.so was not found (next to " +
             filter_->path() + ", along LD_LIBRARY_PATH, PATH or in the current folder)");
        return kExitDriverMissing;
      }
      fail(input + ": out of memory, or the graphics driver library " + where + " could not be loaded");
      return kExitFailure;
    case kBadHeaderOrPrimitive:
      // The input was examined and has the marker: the header or a primitive is damaged.
      fail(input + (received(errors, kUnreadable) ? ": damaged data: the metafile header is cut short"
                                                  : ": damaged data: a drawing primitive of an unknown kind"));
      return kExitDamaged;
    case kInputNotOpened:
      fail(input + ": the filter cannot open the input");
      return kExitInput;
    case kDeviceNotOpened:
      fail(input + ": the graphics driver has no device \"" + device + "\" (try svg or trace)");
      return kExitUnknownDevice;
    case kOutputNotCreated:
      fail(input + ": the graphics driver cannot create its output file");
      return kExitOutput;
    case 1:
    case kUnreadable:
    case -24:
    case 1281:
      fail(input + ": damaged data: " + describeResult(result));
      return kExitDamaged;
    default:
      fail(input + ": " + describeResult(result));
      return kExitFailure;
  }
}

}  // namespace gemconv
