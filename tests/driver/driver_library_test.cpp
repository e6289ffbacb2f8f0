// Loading the real driver library from next to the filter, and releasing it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"
#include "tests/driver/test_driver.h"

namespace {

using img::test::makeInstance;
using img::test::TestHost;

// A null argument makes OpenGDSF find and load the default driver by itself. The run then goes
// through the bridge functions, and the trace file shows which driver calls each of them made.
TEST(DriverLibrary, LoadsTheDefaultDriverFromNextToTheFilterAndReleasesIt) {
  DriverHandle *driver = OpenGDSF(nullptr);
  ASSERT_NE(driver, nullptr);
  ASSERT_NE(driver->library, nullptr);
  ASSERT_NE(driver->context, nullptr);
  ASSERT_NE(driver->table, nullptr);
  // The driver context received the library record where its first field points.
  EXPECT_EQ(*static_cast<DrvContextHead *>(driver->context)->libraryRecordSlot, driver->library);
  EXPECT_NE(UnxGetProcAddr(driver->library, "C_OpenCGI"), nullptr);

  // A whole device run through the bridge, on the trace device.
  img::test::TempDir dir;
  const std::string out = dir.file("run.trace");
  TestHost host;
  // Made without a driver, because the real one is put in on the next line.
  auto instance = makeInstance(&host, nullptr);
  instance->driver = driver;
  std::strcpy(instance->deviceName, "trace");
  std::strcpy(instance->openParameter, out.c_str());
  ASSERT_EQ(OpenDevice(instance.get()), 0);
  EXPECT_EQ(BeginPic(instance.get(), "p"), 0);
  EXPECT_EQ(EndPic(instance.get()), 0);
  // The order matters: CloseDevice needs the driver for its last calls, and CloseGDSF then
  // releases the driver, which must not be used afterwards.
  EXPECT_EQ(CloseDevice(instance.get()), 0);
  EXPECT_EQ(CloseGDSF(driver), 0);
  // The closeDriver line comes from CloseGDSF, not from CloseDevice. There is no inquireError
  // after endPicture, since EndPic does not check for errors.
  EXPECT_EQ(img::test::readFile(out),
            "openWorkstation \"trace\" \"" + out + "\" 0 0 1\n"
            "inquireError 1\nactivateWorkstation \"trace\"\ninquireError 1\n"
            "beginPicture \"p\"\ninquireError 1\nendPicture\n"
            "deactivateWorkstation\ninquireError 1\ncloseWorkstation\ncloseDriver\n");
}

TEST(DriverLibrary, AnUnknownDeviceAndAnUncreatableOutputFailTheOpen) {
  img::test::TempDir dir;
  struct Case {
    const char *device;
    std::string output;
    int code;
  };
  // The unknown device name gives 12. In the second case the device is known, but the folders a/b
  // do not exist, so the output cannot be created and the code is 15. Each case gets a driver of
  // its own.
  for (const Case &c : {Case{"plotter", dir.file("x"), 12}, Case{"trace", dir.file("a/b/c"), 15}}) {
    DriverHandle *driver = OpenGDSF(nullptr);
    ASSERT_NE(driver, nullptr);
    TestHost host;
    auto instance = makeInstance(&host, nullptr);
    instance->driver = driver;
    std::strcpy(instance->deviceName, c.device);
    std::strcpy(instance->openParameter, c.output.c_str());
    EXPECT_EQ(OpenDevice(instance.get()), c.code);
    ASSERT_EQ(host.calls.size(), 2u);  // the range, then the error
    EXPECT_EQ(host.calls[1].code, c.code);
    // The driver has to be released even though no device was opened on it.
    CloseGDSF(driver);
  }
}

TEST(DriverLibrary, AGivenLibraryWithoutADriverTableIsReleased) {
  // The filter itself is a library with an entry table, but not a driver's.
  char name[260] = "libim_gem2.so";
  ASSERT_EQ(FindFilter(name, sizeof name), 1);
  SharedLibRecord *filter = UnxLoadSharedLib(name);
  ASSERT_NE(filter, nullptr);
  // The library loads and has entries, but not those a driver needs, so no handle is made.
  EXPECT_EQ(OpenGDSF(filter), nullptr);
  EXPECT_EQ(CloseGDSF(nullptr), 0);
}

}  // namespace

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char *name, const std::string &value) : name_(name) {
    // The old value is copied, because setenv may make the pointer from getenv invalid. An empty
    // optional means that the variable was not set, which differs from set but empty.
    if (const char *old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char *name_;
  std::optional<std::string> old_;
};

TEST(DriverLibrary, IsLookedForNextToTheFilterThatLoadsIt) {
  // A copy of the filter in a folder of its own, with nothing along the search list.
  img::test::TempDir dir;
  const std::filesystem::path lib = dir.path() / "lib", empty = dir.path() / "empty";
  std::filesystem::create_directories(lib);
  std::filesystem::create_directories(empty);
  std::filesystem::copy_file(std::string(IMG_BUILD_LIB_DIR) + "/libim_gem2.so",
                             lib / "libim_gem2.so");
  // Both variables and the current folder point to an empty folder, so the driver can be found
  // only next to the filter. The old values come back when the objects are destroyed.
  ScopedEnvironment libraryPath("LD_LIBRARY_PATH", empty.string());
  ScopedEnvironment path("PATH", empty.string());
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(empty);

  // Loads the copy by its full path. Its functions are fetched with dlsym, because a plain call to
  // OpenGDSF would reach the filter this test is linked with, which lies in another folder.
  void *filter = dlopen((lib / "libim_gem2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(filter, nullptr) << dlerror();
  auto open = reinterpret_cast<DriverHandle *(*)(SharedLibRecord *)>(dlsym(filter, "OpenGDSF"));
  auto close = reinterpret_cast<int (*)(DriverHandle *)>(dlsym(filter, "CloseGDSF"));
  ASSERT_NE(open, nullptr);
  ASSERT_NE(close, nullptr);

  testing::internal::CaptureStderr();
  // The folder holds only the filter so far, so the search fails with a message on standard error
  // and a null result.
  EXPECT_EQ(open(nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error: unable to find filter: libqv_unx2.so\n");

  std::filesystem::copy_file(std::string(IMG_BUILD_LIB_DIR) + "/libqv_unx2.so",
                             lib / "libqv_unx2.so");
  // The same call succeeds once the driver lies next to the filter, so the earlier failure was not
  // remembered.
  DriverHandle *driver = open(nullptr);
  ASSERT_NE(driver, nullptr);
  Dl_info info{};
  // dladdr names the file an address was loaded from, and gives 0 if it finds none. This proves
  // that the driver came from the new folder and not from the build folder.
  ASSERT_NE(dladdr(driver->library->entries[0].address, &info), 0);
  EXPECT_EQ(std::filesystem::path(info.dli_fname), lib / "libqv_unx2.so");
  EXPECT_EQ(close(driver), 0);

  // The driver has to be closed before this, because the code of close is in the filter being
  // unloaded.
  dlclose(filter);
  // Leaves the temporary folder before dir is destroyed at the end of the test.
  std::filesystem::current_path(previous);
}

}  // namespace
