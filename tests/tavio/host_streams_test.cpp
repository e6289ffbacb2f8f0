// Streams that pass every call on: callback streams (a host procedure) and host-object
// streams made by the host's opener, published as global option 67.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "im_gem2/hostutil.h"
#include "im_gem2/tavio.h"
#include "support/temp_dir.h"
#include "tavio/stream_fixtures.h"

using namespace img::test;

namespace {

// A host procedure that records every call and serves a string.
struct CallbackHost {
  // What data holds depends on the operation: the name for open, exists and remove, the bytes for
  // a write, the offset in decimal for a seek, and nothing for the rest.
  struct Call {
    void *stream;
    uint32_t op;
    std::string data;
    uint32_t count;
  };
  std::vector<Call> calls;
  std::string content = "0123456789";
  size_t position = 0;
  // A nonzero value stands for an opened stream, and tests look for it as the stream argument of
  // later calls. Zero declines the open.
  intptr_t openResult = 0x5150;
};
// The procedure is a plain function with no room for a test's own data, so the fixture points this
// at its state before each test and clears it after.
CallbackHost *host = nullptr;

intptr_t hostProcedure(void *stream, uint32_t op, void *data, uint32_t count) {
  CallbackHost &h = *host;
  std::string text;
  if ((op == TAV_OP_OPEN || op == TAV_OP_EXISTS || op == TAV_OP_REMOVE) && data != nullptr)
    text = static_cast<const char *>(data);
  if (op == TAV_OP_WRITE) text.assign(static_cast<const char *>(data), count);
  // A seek passes a pointer to a 32-bit offset and puts the origin in count.
  if (op == TAV_OP_SEEK) text = std::to_string(*static_cast<int32_t *>(data));
  h.calls.push_back({stream, op, text, count});
  switch (op) {
    case TAV_OP_OPEN: return h.openResult;
    case TAV_OP_READ: {
      const size_t n = std::min<size_t>(count, h.content.size() - h.position);
      std::memcpy(data, h.content.data() + h.position, n);
      h.position += n;
      return static_cast<intptr_t>(n);
    }
    case TAV_OP_WRITE: return count;
    case TAV_OP_SEEK: return h.position = static_cast<size_t>(*static_cast<int32_t *>(data));
    // Distinct answers, so that a test can see each come back through tavOpen unchanged.
    case TAV_OP_EXISTS: return 42;
    case TAV_OP_REMOVE: return 43;
    // Close ends up here; tavClose still returns 0, so the host's answer to a close is not passed
    // on.
    default: return -7;
  }
}

class CallbackStream : public testing::Test {
 protected:
  CallbackHost state;
  void SetUp() override { host = &state; }
  void TearDown() override { host = nullptr; }
};

// The open passes the descriptor's source as the stream and the open flags as count. After it, the
// host's own result from the open takes the source's place in each call.
TEST_F(CallbackStream, PassesEachOperationOn) {
  int context = 0;
  OpenDescriptor d{};
  d.source = &context;
  d.callback = hostProcedure;
  char name[] = "picture.gem";
  void *s = tavOpen(name, &d, 3);
  ASSERT_NE(s, nullptr);
  const StreamRecord &r = recordOf(s);
  EXPECT_EQ(r.hostStream, reinterpret_cast<void *>(state.openResult));
  EXPECT_EQ(r.lineFormat, TAV_LINE_CRLF);
  EXPECT_EQ(r.file, nullptr);
  char got[4];
  EXPECT_EQ(tavRead(s, got, 4), 4);
  EXPECT_EQ(tavWrite(s, "xyz", 3), 3);
  EXPECT_EQ(tavSeek(s, 7, SEEK_SET), 7);
  EXPECT_EQ(tavClose(s), 0);

  void *stream = reinterpret_cast<void *>(state.openResult);
  ASSERT_EQ(state.calls.size(), 5u);
  EXPECT_EQ(state.calls[0].stream, &context);
  EXPECT_EQ(state.calls[0].op, TAV_OP_OPEN);
  EXPECT_EQ(state.calls[0].data, "picture.gem");
  EXPECT_EQ(state.calls[0].count, 3u);
  const CallbackHost::Call later[] = {{stream, TAV_OP_READ, "", 4},
                                      {stream, TAV_OP_WRITE, "xyz", 3},
                                      {stream, TAV_OP_SEEK, "7", SEEK_SET},
                                      {stream, TAV_OP_CLOSE, "", 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(state.calls[i + 1].stream, later[i].stream) << i;
    EXPECT_EQ(state.calls[i + 1].op, later[i].op) << i;
    EXPECT_EQ(state.calls[i + 1].data, later[i].data) << i;
    EXPECT_EQ(state.calls[i + 1].count, later[i].count) << i;
  }
}

TEST_F(CallbackStream, DeclinedOpenReturnsNull) {
  state.openResult = 0;
  OpenDescriptor d{};
  d.callback = hostProcedure;
  char name[] = "x";
  EXPECT_EQ(tavOpen(name, &d, 0), nullptr);
  // A null name reaches the host as well, which is why two calls are counted.
  EXPECT_EQ(tavOpen(nullptr, &d, 0), nullptr);
  EXPECT_EQ(state.calls.size(), 2u);
}

TEST_F(CallbackStream, AdoptedCallbackIsNotOpenedAgain) {
  int adopted = 0;
  OpenDescriptor d{};
  d.callback = hostProcedure;
  d.callbackStream = &adopted;
  // Adopting takes callbackStream as a stream that is already open: the host sees no open, and its
  // first call is the read with that pointer.
  void *s = tavOpen(nullptr, &d, TAV_OPEN_ADOPT);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(recordOf(s).handedIn, 1u);
  char c;
  EXPECT_EQ(tavRead(s, &c, 1), 1);
  EXPECT_EQ(tavClose(s), 0);
  ASSERT_EQ(state.calls.size(), 2u);
  EXPECT_EQ(state.calls[0].op, TAV_OP_READ);
  EXPECT_EQ(state.calls[0].stream, &adopted);
}

// Reads of one or a few bytes, which file and memory streams serve from their buffer without a
// call, reach the host every time, with and without seeks between them.
TEST_F(CallbackStream, SmallReadsEachReachTheCallback) {
  OpenDescriptor d{};
  d.callback = hostProcedure;
  void *s = tavOpen(nullptr, &d, 0);
  ASSERT_NE(s, nullptr);
  std::string got;
  char c[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(tavRead(s, c, 1), 1);
    got += c[0];
  }
  // The reads before it took 0, 1 and 2. After the move to 6 the next byte must be 6 and the three
  // after it 7, 8 and 9; bytes held from reading ahead would give 3 here.
  ASSERT_EQ(tavSeek(s, 6, SEEK_SET), 6);
  ASSERT_EQ(tavRead(s, c, 1), 1);
  got += c[0];
  ASSERT_EQ(tavRead(s, c, 3), 3);
  got.append(c, 3);
  EXPECT_EQ(got, "0126789");
  EXPECT_EQ(tavClose(s), 0);
  const uint32_t ops[] = {TAV_OP_OPEN, TAV_OP_READ, TAV_OP_READ, TAV_OP_READ, TAV_OP_SEEK, TAV_OP_READ, TAV_OP_READ, TAV_OP_CLOSE};
  ASSERT_EQ(state.calls.size(), std::size(ops));
  for (size_t i = 0; i < std::size(ops); ++i) EXPECT_EQ(state.calls[i].op, ops[i]) << i;
}

TEST_F(CallbackStream, ExistenceAndRemovalGoToTheCallback) {
  OpenDescriptor d{};
  d.callback = hostProcedure;
  char name[] = "n";
  // With these flags tavOpen makes no stream; it hands back the callback's answer as a pointer.
  EXPECT_EQ(tavOpen(name, &d, TAV_OPEN_EXISTS), reinterpret_cast<void *>(42));
  EXPECT_EQ(tavOpen(name, &d, TAV_OPEN_REMOVE), reinterpret_cast<void *>(43));
  ASSERT_EQ(state.calls.size(), 2u);
  EXPECT_EQ(state.calls[0].stream, nullptr);
  EXPECT_EQ(state.calls[0].op, TAV_OP_EXISTS);
  EXPECT_EQ(state.calls[1].op, TAV_OP_REMOVE);
  EXPECT_EQ(state.calls[1].data, "n");
}

// A host stream object over a string, with a log of the calls it received.
struct FakeObject {
  HostStreamObject ops;  // first: the object is passed as HostStreamObject*
  std::string data;
  uint32_t position = 0;
  std::vector<std::string> log;
  int32_t controlResult = 0;
  // Makes reads answer the end code without setting a count, which tavRead has to turn into 0
  // bytes.
  bool readEnds = false;
};
// Objects stay here after their close, which only logs, so that a test can still look at their
// data and log; the fixture deletes them at the end.
std::vector<FakeObject *> made;
int32_t openerResult = 0;
std::string openerName;
uint32_t openerFlags = 0;

// Valid only while ops is the first member, as then the object and its ops share one address.
// Moving the member would break every callback below.
FakeObject &fake(HostStreamObject *self) { return *reinterpret_cast<FakeObject *>(self); }

// Name and flags are recorded even when the open is to fail. A nonzero openerResult is returned
// with no object made and the out pointer left as it was.
int32_t fakeOpener(HostStreamObject **object, char *name, uint32_t flags) {
  openerName = name != nullptr ? name : "(null)";
  openerFlags = flags;
  if (openerResult != 0) return openerResult;
  auto *o = new FakeObject;
  o->ops.close = [](HostStreamObject *self) {
    fake(self).log.push_back("close");
    return 0;
  };
  o->ops.read = [](HostStreamObject *self, void *dst, int32_t count, uint32_t *got) {
    FakeObject &f = fake(self);
    f.log.push_back("read " + std::to_string(count));
    if (f.readEnds) return TAV_HOST_READ_END;
    *got = std::min<uint32_t>(static_cast<uint32_t>(count), static_cast<uint32_t>(f.data.size()) - f.position);
    std::memcpy(dst, f.data.data() + f.position, *got);
    f.position += *got;
    return 0;
  };
  o->ops.write = [](HostStreamObject *self, const void *src, int32_t count, uint32_t *written) {
    FakeObject &f = fake(self);
    f.log.push_back("write " + std::to_string(count));
    // Overwrites from the position, and lengthens the string when the write runs past its end.
    // Five bytes at position 4 turn "host data" into "hostDATA!", still 9 long.
    f.data.replace(f.position, static_cast<size_t>(count), static_cast<const char *>(src), static_cast<size_t>(count));
    f.position += static_cast<uint32_t>(count);
    *written = static_cast<uint32_t>(count);
    return 5;  // ignored
  };
  o->ops.seek = [](HostStreamObject *self, uint32_t whence, int32_t offset) {
    FakeObject &f = fake(self);
    f.log.push_back("seek " + std::to_string(whence) + " " + std::to_string(offset));
    f.position = static_cast<uint32_t>((whence == SEEK_END ? f.data.size() : whence == SEEK_CUR ? f.position : 0) + offset);
    return 0;
  };
  o->ops.tell = [](HostStreamObject *self, uint32_t *position) {
    fake(self).log.push_back("tell");
    *position = fake(self).position;
    return 0;
  };
  o->ops.control = [](HostStreamObject *self, int32_t code, char *name) {
    fake(self).log.push_back("control " + std::to_string(code) + " " + name);
    return fake(self).controlResult;
  };
  o->data = "host data";
  made.push_back(o);
  *object = &o->ops;
  return 0;
}

class HostObjectStream : public testing::Test {
 protected:
  void SetUp() override {
    openerResult = 0;
    // The option's value is the function pointer itself, so the address of a variable holding it
    // is passed, with its size of 8 bytes.
    HostStreamOpener procAddress = fakeOpener;
    ASSERT_EQ(UTSetGlobalOption(UT_OPTION_STREAM_OPENER, &procAddress, 8), 0);
  }
  void TearDown() override {
    // Without the reset the opener would stay in force for later tests, whose created files would
    // then become host objects.
    UTResetOptions();
    for (FakeObject *o : made) delete o;
    made.clear();
  }
};

TEST_F(HostObjectStream, OpenerMakesTheStreamWhenCreating) {
  char name[] = "wanted.tmp";
  void *s = tavOpen(name, nullptr, TAV_OPEN_CREATE_WRITE);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(made.size(), 1u);
  FakeObject &o = *made[0];
  EXPECT_EQ(openerName, "wanted.tmp");
  EXPECT_EQ(openerFlags, TAV_OPEN_CREATE_WRITE);
  const StreamRecord &r = recordOf(s);
  EXPECT_EQ(r.hostStream, &o.ops);
  EXPECT_EQ(r.openFlags, 0u);
  EXPECT_EQ(r.lineFormat, 0u);
  EXPECT_EQ(std::string(name), "wanted.tmp");  // control returned 0

  char got[4];
  EXPECT_EQ(tavRead(s, got, 4), 4);
  EXPECT_EQ(std::string(got, 4), "host");
  EXPECT_EQ(tavWrite(s, "DATA!", 5), 5);
  EXPECT_EQ(recordOf(s).length, 9);  // told after the write
  EXPECT_EQ(tavSeek(s, 2, SEEK_SET), 2);
  o.readEnds = true;
  EXPECT_EQ(tavRead(s, got, 4), 0);
  EXPECT_EQ(tavClose(s), 0);
  EXPECT_EQ(o.data, "hostDATA!");
  // Seek entries show the origin, then the offset. The write is followed by a seek to the end and
  // a tell, which give the length 9; tavSeek then adds its own seek to 2 and a tell. The last read
  // is logged although it reports the end.
  const std::vector<std::string> expected = {"control 6 wanted.tmp", "read 4", "write 5", "seek 2 0", "tell",
                                             "seek 0 2", "tell", "read 4", "close"};
  EXPECT_EQ(o.log, expected);
}

TEST_F(HostObjectStream, SmallReadsEachReachTheObject) {
  char name[] = "bytes.tmp";
  void *s = tavOpen(name, nullptr, TAV_OPEN_CREATE_WRITE);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(made.size(), 1u);
  std::string got;
  char c[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(tavRead(s, c, 1), 1);
    got += c[0];
  }
  ASSERT_EQ(tavRead(s, c, 2), 2);
  got.append(c, 2);
  EXPECT_EQ(got, "host");
  EXPECT_EQ(tavClose(s), 0);
  // One entry for each read and none for a larger block: the object is asked for 1, 1 and 2 bytes,
  // exactly what the caller wanted.
  const std::vector<std::string> expected = {"control 6 bytes.tmp", "read 1", "read 1", "read 2", "close"};
  EXPECT_EQ(made[0]->log, expected);
}

TEST_F(HostObjectStream, NonzeroControlEmptiesTheName) {
  // The opener below changes the object after fakeOpener returns, so this has to stay 0; otherwise
  // no object would be there to change.
  openerResult = 0;
  // A writable array, because tavOpen empties the name in place by putting a zero in its first
  // byte.
  char name[] = "named";
  // The object is made inside the opener; have control answer nonzero for the next one.
  struct Once {
    static int32_t control(HostStreamObject *, int32_t, char *) { return 1; }
  };
  HostStreamOpener opener = [](HostStreamObject **object, char *n, uint32_t f) {
    const int32_t r = fakeOpener(object, n, f);
    (*object)->control = Once::control;
    return r;
  };
  ASSERT_EQ(UTSetGlobalOption(UT_OPTION_STREAM_OPENER, &opener, 8), 0);
  void *s = tavOpen(name, nullptr, TAV_OPEN_CREATE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(name[0], 0);
  tavClose(s);
}

TEST_F(HostObjectStream, FailingOpenerFallsBackToTheFile) {
  TempDir dir;
  std::string name = dir.file("real");
  // A failing opener is no error for the caller: the stream is made on the real file instead, and
  // its record then holds a file.
  openerResult = -3;
  void *s = tavOpen(name.data(), nullptr, TAV_OPEN_CREATE_WRITE);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(recordOf(s).file, nullptr);
  EXPECT_EQ(tavWrite(s, "on disk", 7), 7);
  EXPECT_EQ(tavClose(s), 0);
  EXPECT_EQ(readFile(name), "on disk");
}

TEST_F(HostObjectStream, OnlyCreateAsksTheOpenerAndRemovalIsLeftToTheHost) {
  TempDir dir;
  std::string name = dir.file("keep");
  writeFile(name, "abc");
  void *s = tavOpen(name.data(), nullptr, 0);  // plain read: the file itself
  ASSERT_NE(s, nullptr);
  EXPECT_NE(recordOf(s).file, nullptr);
  tavClose(s);
  EXPECT_TRUE(made.empty());
  // While an opener is set, the removal reports 1 but leaves the file in place.
  EXPECT_EQ(tavOpen(name.data(), nullptr, TAV_OPEN_REMOVE), reinterpret_cast<void *>(1));
  EXPECT_TRUE(std::filesystem::exists(name));  // nothing removed
  // Takes the opener away; the same call with the same result now deletes the file.
  UTResetOptions();
  EXPECT_EQ(tavOpen(name.data(), nullptr, TAV_OPEN_REMOVE), reinterpret_cast<void *>(1));
  EXPECT_FALSE(std::filesystem::exists(name));
}

}  // namespace
