#include "converter.h"

#include <algorithm>
#include <cstdio>

#include "exit_codes.h"
#include "messages.h"

namespace gemconv {

namespace {

constexpr int kSkipFailed = 1;
constexpr int kCancelled = 61;
constexpr int kNoMemoryOrDriver = 27;
constexpr int kBadHeaderOrPrimitive = -23;
constexpr int kUnknownRecord = -24;
constexpr int kBadCount = 1281;
constexpr int kUnreadable = 14;
constexpr int kInputNotOpened = 7;
constexpr int kDeviceNotOpened = 12;     // the driver's status 21: no device of that name
constexpr int kOutputNotCreated = 15;    // the driver's status 303: the output cannot be created
constexpr size_t kMaxDeviceName = 143;

void fail(const std::string &text) { std::fprintf(stderr, "gemconv: %s\n", text.c_str()); }

bool received(const std::vector<int32_t> &codes, int32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Results with which the filter ends a run on data it could not make sense of; when the
// data is cut short, the cut is why.
bool endsOnData(int result) {
  return result == 0 || result == kSkipFailed || result == kUnreadable || result == kBadHeaderOrPrimitive ||
         result == kUnknownRecord || result == kBadCount;
}

}  // namespace

Converter::Converter(const ConverterSettings &settings)
    : settings_(settings), reporter_(settings.quiet, settings.progressBar) {}

Converter::~Converter() {
  // The body runs before the members are destroyed, so the filter library is still loaded here. A
  // setup exists only if filter_ does.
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
             : "the filter could not make an instance from the profile " + settings_.profile +
                   ": its setting gives no Driver value");
    return kExitFailure;
  }
  if (settings_.mode && filter_->setDriverMode(setup_, *settings_.mode) != 0 && !settings_.quiet)
    std::fprintf(stderr, "gemconv: note: the profile has no setting for mode %d; the defaults stay\n",
                 static_cast<int>(*settings_.mode));
  return kExitSuccess;
}

Converter::Outcome Converter::convert(const std::string &input, const InputLookup &lookup, const std::string &output,
                                      const std::string &device, const std::vector<FileId> &inputs) {
  const std::string deviceName = settings_.deviceName(device);
  if (deviceName.size() > kMaxDeviceName) {
    fail("device name too long: " + device);
    return {kExitUsage};
  }
  InputSource source(input, settings_.input);
  if (!source.check(lookup)) {
    fail(source.error());
    return {source.exitCode()};
  }
  OutputFile destination(output);
  if (!destination.prepare(inputs)) {
    fail(destination.error());
    return {kExitOutput};
  }
  if (int failed = start(); failed != kExitSuccess) return {failed};
  if (!source.load(*filter_)) {
    fail(source.error());
    return {source.exitCode()};
  }

  StatusBlock status{};
  status.statusContext = reinterpret_cast<uintptr_t>(&reporter_);
  status.statusCallback = &StatusReporter::callback;
  InterpretStructure interpret{};
  interpret.setupHandle = setup_;
  interpret.statusBlock = &status;
  const char *name = source.attach(setup_, interpret, status);

  reporter_.begin(source.name());
  const int result = filter_->importFile(destination.driverPath().c_str(), deviceName.c_str(), name, &interpret);
  reporter_.end();
  source.detach();

  if (result == kCancelled) return {explainFailure(source.name(), device, result)};
  if (result != 0) {
    // The driver's output failing is told by its file; an input the filter could not read,
    // or one that is no metafile, is named as such.
    if (const std::string why = destination.writeFailure(); !why.empty()) {
      fail("cannot write " + destination.name() + ": " + why);
      return {kExitOutput};
    }
    if (!source.examine()) {
      fail(source.error());
      return {source.exitCode()};
    }
  }
  // A metafile cut short: the picture of what could be read is kept, and the run fails. The
  // input itself tells: the filter reads a cut file differently from each kind of source.
  // A cut always shows in the run, as a failed result or a reported read error (the data ends
  // where more was wanted), so a clean run needs no second look at its input.
  MetafileEnd end = MetafileEnd::kEndRecord;
  const bool mayBeCut = result != 0 || !reporter_.errors().empty();
  if (mayBeCut && endsOnData(result) && source.findEnd(end) &&
      (end == MetafileEnd::kNoEndRecord || end == MetafileEnd::kCutRecord)) {
    if (!destination.commit()) {
      fail(destination.error());
      return {kExitOutput};
    }
    fail(source.name() + ": damaged data: the metafile is cut short (" +
         (end == MetafileEnd::kCutRecord ? "it ends inside a record" : "it ends without its end record") +
         "); " + destination.name() + " holds the picture of what could be read");
    showFurtherReports(source.name(), kUnreadable, false);
    return {kExitDamaged, true};
  }
  if (result != 0) {
    const int code = explainFailure(source.name(), device, result);
    showFurtherReports(source.name(), result, false);
    return {code};
  }
  if (!destination.commit()) {
    fail(destination.error());
    return {kExitOutput};
  }
  showFurtherReports(source.name(), 0, true);
  return {kExitSuccess};
}

void Converter::showFurtherReports(const std::string &input, int result, bool asWarnings) const {
  if (settings_.quiet && asWarnings) return;
  std::vector<int32_t> shown;
  for (const int32_t code : reporter_.errors()) {
    // The result's own report, the cut header's (said by the message) and repeats add nothing.
    if (code == result || (result == kBadHeaderOrPrimitive && code == kUnreadable) || received(shown, code)) continue;
    shown.push_back(code);
    std::fprintf(stderr, "gemconv: %s: %sthe filter reports: %s\n", input.c_str(), asWarnings ? "warning: " : "",
                 describeResult(code).c_str());
  }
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
    case kSkipFailed:
    case kUnreadable:
    case kUnknownRecord:
    case kBadCount:
      fail(input + ": damaged data: " + describeResult(result));
      return kExitDamaged;
    default:
      fail(input + ": " + describeResult(result));
      return kExitFailure;
  }
}

}  // namespace gemconv
