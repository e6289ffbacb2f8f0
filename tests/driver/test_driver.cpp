/*
 * Stands in for a graphics driver and a host. The constructor puts plain functions into the driver
 * table; the code under test calls them through the handle, and they find their TestDriver in the
 * context argument, write the call down and return a status. record also turns a scripted error
 * into a pending one, which inquireError hands out until resetError clears it. Status calls go to
 * hostCallback instead, which keeps them in the TestHost. makeInstance ties both objects to an
 * instance.
 */
#include "tests/driver/test_driver.h"

#include <cstring>
#include <sstream>

namespace img::test {

namespace {

// The cast holds because the handle stores the TestDriver's own address as context. A copied
// TestDriver would still carry the address of the first, so the object must be used in place.
TestDriver &driverOf(void *context) { return *static_cast<TestDriver *>(context); }

std::string quoted(const char *text) { return text == nullptr ? "null" : '"' + std::string(text) + '"'; }

std::string point(const DrvPoint &p) {
  std::string text = "(";
  text += std::to_string(p.x);
  text += ',';
  text += std::to_string(p.y);
  text += ')';
  return text;
}

int32_t beginPicture(void *c, const char *name) {
  driverOf(c).record("beginPicture", quoted(name));
  return 0;
}
int32_t beginPictureBody(void *c) {
  driverOf(c).record("beginPictureBody");
  return 0;
}
int32_t endPicture(void *c) {
  driverOf(c).record("endPicture");
  return 0;
}
int32_t fontList(void *c, int32_t count, const char *const *names) {
  std::string arguments = std::to_string(count);
  for (int32_t i = 0; i < count; ++i) {
    arguments += ' ';
    arguments += quoted(names[i]);
  }
  driverOf(c).record("fontList", arguments);
  return 0;
}
int32_t scalingMode(void *c, int32_t mode, double factor) {
  // A stream prints the factor 1.0 as 1, where std::to_string would give 1.000000; the expected
  // lines rely on the short form.
  std::ostringstream arguments;
  arguments << mode << " " << factor;
  driverOf(c).record("scalingMode", arguments.str());
  return 0;
}
int32_t backgroundColor(void *c, const drvrgb *color) {
  driverOf(c).record("backgroundColor", std::to_string(color->red) + "," +
                                            std::to_string(color->green) + "," +
                                            std::to_string(color->blue));
  return 0;
}
int32_t colorTable(void *c, int32_t first, int32_t count, const drvrgb *colors) {
  std::string arguments = std::to_string(first) + " " + std::to_string(count);
  for (int32_t i = 0; i < count; ++i) {
    arguments += ' ';
    arguments += std::to_string(colors[i].red);
    arguments += ',';
    arguments += std::to_string(colors[i].green);
    arguments += ',';
    arguments += std::to_string(colors[i].blue);
  }
  driverOf(c).record("colorTable", arguments);
  return 0;
}
int32_t deviceViewport(void *c, const DrvPoint rect[2]) {
  std::memcpy(driverOf(c).viewport, rect, sizeof driverOf(c).viewport);
  driverOf(c).record("deviceViewport", point(rect[0]) + " " + point(rect[1]));
  // An unusual non-zero status, so a test can see whether the caller passes it on.
  return 7;
}
int32_t inquireError(void *c, int32_t one, uint32_t *flag, drvError *error) {
  TestDriver &driver = driverOf(c);
  // Written straight to calls, not through record, so errorAfter has no effect on this operation.
  // Flag and error are left untouched when nothing is pending, so the caller has to clear the flag
  // first.
  driver.calls.push_back("inquireError " + std::to_string(one));
  if (driver.pending) {
    *flag = 1;
    *error = driver.error;
  }
  return 0;
}
int32_t resetError(void *c) {
  driverOf(c).pending = false;
  driverOf(c).record("resetError");
  return 0;
}
int32_t openWorkstation(void *c, const char *device, const char *parameter, int32_t zero,
                        uint64_t hostValue, void *statusBlock) {
  // The status block is noted as 1 or 0, given or null, because its address would differ between
  // runs.
  driverOf(c).record("openWorkstation", quoted(device) + " " + quoted(parameter) + " " +
                                            std::to_string(zero) + " " + std::to_string(hostValue) +
                                            (statusBlock != nullptr ? " 1" : " 0"));
  return driverOf(c).openStatus;
}
int32_t activateWorkstation(void *c, const char *device) {
  driverOf(c).record("activateWorkstation", quoted(device));
  return 0;
}
int32_t deactivateWorkstation(void *c) {
  driverOf(c).record("deactivateWorkstation");
  return 0;
}
int32_t closeWorkstation(void *c) {
  driverOf(c).record("closeWorkstation");
  return driverOf(c).closeStatus;
}
int32_t closeDriver(void *c) {
  driverOf(c).record("closeDriver");
  return 5;
}

template <typename F>
void *slot(F *function) {
  // The signature is lost here, so the caller must cast back to exactly this function's type; the
  // compiler cannot check that they agree.
  return reinterpret_cast<void *>(function);
}

int hostCallback(uint64_t context, int32_t kind, int32_t code, int32_t a, int32_t b, int32_t cls,
                 int64_t *args) {
  auto &host = *reinterpret_cast<TestHost *>(context);
  StatusCall call{kind, code, a, b, cls, args != nullptr, {}};
  if (args != nullptr) call.values.assign(args, args + IMG_MESSAGE_VALUES);
  // Taken before the push, the index is this call's own place: with answers {1} the first call
  // gets 1 and later ones 0.
  const size_t index = host.calls.size();
  host.calls.push_back(call);
  return index < host.answers.size() ? host.answers[index] : 0;
}

}  // namespace

// Slots not set here stay null from the table's initializer, so a further operation needs a
// function and an entry here before it can be called.
TestDriver::TestDriver() {
  table[DRV_BEGIN_PICTURE] = slot(beginPicture);
  table[DRV_BEGIN_PICTURE_BODY] = slot(beginPictureBody);
  table[DRV_END_PICTURE] = slot(endPicture);
  table[DRV_FONT_LIST] = slot(fontList);
  table[DRV_SCALING_MODE] = slot(scalingMode);
  table[DRV_BACKGROUND_COLOR] = slot(backgroundColor);
  table[DRV_COLOR_TABLE] = slot(colorTable);
  table[DRV_DEVICE_VIEWPORT] = slot(deviceViewport);
  table[DRV_INQUIRE_ERROR] = slot(inquireError);
  table[DRV_RESET_ERROR] = slot(resetError);
  table[DRV_OPEN_WORKSTATION] = slot(openWorkstation);
  table[DRV_ACTIVATE_WORKSTATION] = slot(activateWorkstation);
  table[DRV_DEACTIVATE_WORKSTATION] = slot(deactivateWorkstation);
  table[DRV_CLOSE_WORKSTATION] = slot(closeWorkstation);
  table[DRV_CLOSE_DRIVER] = slot(closeDriver);
}

void TestDriver::record(const std::string &operation, const std::string &arguments) {
  calls.push_back(arguments.empty() ? operation : operation + " " + arguments);
  // The entry is not removed, so a scripted error comes back after every call of that operation,
  // even once resetError has cleared it.
  if (auto found = errorAfter.find(operation); found != errorAfter.end()) {
    pending = true;
    error = found->second;
  }
}

TestHost::TestHost() {
  // The block holds this object's address, so a TestHost must not be copied or moved once in use.
  block.statusContext = reinterpret_cast<uint64_t>(this);
  block.statusCallback = hostCallback;
}

std::unique_ptr<FilterInstance> makeInstance(TestHost *host, TestDriver *driver) {
  auto instance = std::make_unique<FilterInstance>();
  std::memset(instance.get(), 0, sizeof(FilterInstance));
  // Both are borrowed: host and driver must outlive the instance.
  instance->statusBlock = host == nullptr ? nullptr : &host->block;
  instance->driver = driver == nullptr ? nullptr : &driver->handle;
  instance->progressHigh = 100;
  return instance;
}

void loadDefaultFonts(FilterInstance &instance) {
  static const char *const kFonts[][2] = {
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
  };
  instance.fontCount = 0;
  for (const auto &font : kFonts) {
    std::strcpy(instance.faceNames[instance.fontCount], font[0]);
    std::strcpy(instance.substituteNames[instance.fontCount], font[1]);
    ++instance.fontCount;
  }
}

}  // namespace img::test
