/*
 * Tests the driver's device layer through a fake protocol object whose replies each test steers
 * via a shared Behaviour record. DeviceTest builds TUFRdevice objects from an XML configuration
 * that writes logs to a temporary folder and runs on a virtual clock. Each test then checks return
 * codes, LastResult messages, reply buffers and log text. TableTest puts a TDeviceTable over the
 * same protocol class to check how device numbers map to slots and how threads contend for them.
 * Free tests cover elapsed-time text, host short strings and fiscal document dispatch.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fpCommon/diag/ErrorsHistory.h"
#include "fpCommon/document/FiscalDocument.h"
#include "fpCommon/host/CallBacks.h"
#include "fpCommon/host/Device.h"
#include "fpCommon/host/DeviceTable.h"
#include "fpCommon/host/DriverInfo.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/log/Log.h"
#include "platform/Module.h"
#include "support/TestSupport.h"

namespace tessan {
namespace {

// A protocol object whose behaviour each test chooses.
struct Behaviour {
  bool failSilently = false;  // return failure without a code
  // Makes every Act throw, so a test can see how the device turns an exception into a result code.
  bool throwOnCall = false;
  bool failInit = false;
  TOptionSet options = 0;
  // Atomic because table tests reach the fake from several threads at once; counted in
  // BeforeDestroy.
  std::atomic<int> beforeDestroy{0};
  std::atomic<int> calls{0};
  std::string menuReplyId;
  // Runs in the FakeProto constructor before failInit is applied; the simultaneous-open test uses
  // it to hold the first build open.
  std::function<void()> onCreate;  // runs while the device is being built
};

// Every overridden call funnels through Act, so counting, throwing and silent failure apply to all
// of them alike.
class FakeProto : public TBaseProto {
 public:
  FakeProto(TParameters& p, TUFRresult& r, TLog& l, TCallBacks& c, platform::Clock& clock,
            Behaviour& b)
      : TBaseProto(p, r, l, c, clock), b_(b) {
    if (b_.onCreate) b_.onCreate();
    // Setting a code in the shared result during construction is how the device learns that
    // initialisation failed; the test expects that code from InitCode and one entry in the errors
    // history.
    if (b_.failInit) r.Set(kPortOpenError, "COM1 on baud rate 115200");
  }
  void GetOptions(TOptionSet& options) override { options = b_.options; }
  void BeforeDestroy() override { ++b_.beforeDestroy; }
  bool OpenDrawer(int32_t drawer, TUFRresult& result) override { return Act(drawer, result); }
  bool GetStatus(TUFRresult& result) override {
    // Fills the serial number only when that field was requested, so the GetStatus log line shows
    // it only for such calls.
    if (Status().Field(kSerialNum).Requested()) Status().SerialNum().Set("0123456789");
    return Act(0, result);
  }
  // Reads every item's sum to pay, as a receipt does before it sends any.
  bool PrintReceipt(const TFiscalDocument_Tag& doc, TfpStatus&, TUFRresult& result) override {
    for (const auto& item : doc.Receipt().Items())
      item->SumToPay();
    return Act(0, result);
  }
  bool Started(TUFRresult& result) override {
    // Slow enough for calls of other threads to overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return Act(0, result);
  }

 private:
  // Counts before it throws or fails, so refused and failing calls are counted too. A silent
  // failure returns false with the result untouched, which the device must report as "Unfilled
  // result".
  bool Act(int32_t, TUFRresult& result) {
    ++b_.calls;
    if (b_.throwOnCall) throw std::runtime_error("printer object failed");
    if (b_.failSilently) return false;
    result.Set(kOk);
    return true;
  }
  Behaviour& b_;
};

// Builds the class the device sees. MaxProtocolSupported in the init reply shows 79, and a
// configuration below version 32 is refused. The factory captures b by reference, so the Behaviour
// must outlive every device made from this class.
TProtoClass FakeClass(Behaviour& b) {
  TProtoClass c;
  c.maxProtocolSupported = 79;
  c.requiredProtocolVersion = 32;
  c.errorsHistoryDepth = 10;
  c.create = [&b](TParameters& p, TUFRresult& r, TLog& l, TCallBacks& cb, platform::Clock& clock) {
    return std::make_unique<FakeProto>(p, r, l, cb, clock, b);
  };
  return c;
}

class DeviceTest : public ::testing::Test {
 protected:
  // Builds a layout-A configuration with logs in the test's folder; extra goes inside Parameters
  // and version into the root attribute, e.g. Config("", "31") gives ProtocolVersion="31".
  std::string Config(const std::string& extra = "", const char* version = "32") const {
    return std::string("<xmlConfig ProtocolVersion=\"") + version +
           "\"><Parameters><LogsFolderPath>" + dir.Path() + "</LogsFolderPath>" + extra +
           "</Parameters></xmlConfig>";
  }
  // reply may stay null when a test does not read the init reply.
  std::unique_ptr<TUFRdevice> Open(const std::string& config, char* reply = nullptr) {
    return std::make_unique<TUFRdevice>(1, config, nullptr, nullptr, reply, protoClass, clock);
  }
  // Flushes before reading so that every line written so far is in the file.
  std::string LogText(TUFRdevice& device) {
    device.Log()->Flush();
    return test::ReadFile(device.Log()->CurrentFileName());
  }

  test::TempDir dir;
  test::VirtualClock clock;
  Behaviour behaviour;
  // Declared after behaviour: members are initialised in declaration order, so the factory's
  // reference points at an already built member.
  TProtoClass protoClass = FakeClass(behaviour);
};

TEST_F(DeviceTest, InitialisationWritesReplyAndLog) {
  // Filled with '#' so that a reply without its terminating NUL would show up in the string read
  // back.
  std::vector<char> reply(UFR_REPLY_BUFFER_SIZE, '#');
  // Bits 0 and 19 are expected back as the Text and DrawerOpen option names in the init reply.
  behaviour.options = OptionBit(0) | OptionBit(19);
  auto device = Open(Config(), reply.data());
  EXPECT_EQ(device->InitCode(), 0);
  const std::string xml = reply.data();
  EXPECT_NE(xml.find("<UFRInitXMLReturn MaxProtocolSupported=\"79\""), std::string::npos);
  EXPECT_NE(xml.find("<Option Name=\"Text\"/><Option Name=\"DrawerOpen\"/>"), std::string::npos);
  const std::string log = LogText(*device);
  EXPECT_NE(log.find("[ALW]  ======================== Start " + DriverFileDescription() +
                     " Version " + DriverVersionText()),
            std::string::npos);
  EXPECT_NE(log.find("[EXP]    call UFR.Init <xmlConfig"), std::string::npos);
  EXPECT_NE(log.find("[EXP]    exit UFR.Init[0]() = Ok\r\n\r\n\r\n"), std::string::npos);
  EXPECT_NE(log.find("SetCallBacks(InterfaceCallback=0x"), std::string::npos);
}

TEST_F(DeviceTest, InitialisationFailures) {
  struct Case {
    std::string config;
    int32_t code;
    std::string message;  // prefix
  };
  const std::string module = DriverModuleFileName();
  // A missing ProtocolVersion fails like a low one. A non-numeric integer, empty text and a second
  // root are XML errors, and an oversized LogLevel fails while the log is created.
  const Case cases[] = {
      {Config("", "31"), kInternalException,
       "The driver " + module + " requires at least 32 Protocol Version (undate Kordel or other)"},
      {"<xmlConfig><Parameters><LogsFolderPath>" + dir.Path() +
           "</LogsFolderPath></Parameters></xmlConfig>",
       kInternalException, "The driver " + module + " requires at least 32"},
      {Config("<COMbaud>fast</COMbaud>"), kAssertInvalidXMLInitializationParams,
       "Parameter COMbaud value fast is not integer value"},
      {Config("<LogLevel>x</LogLevel>"), kAssertInvalidXMLInitializationParams,
       "Parameter LogLevel value x is not integer value"},
      {"", kAssertInvalidXMLInitializationParams, "XML parse error"},
      {Config("<LogLevel>99999999999</LogLevel>"), kInternalException, "Log create"},
      {Config() + "<xmlConfig/>", kAssertInvalidXMLInitializationParams,
       "XML parse error: a second root element <xmlConfig> at offset "},
  };
  for (const auto& c : cases) {
    auto device = Open(c.config);
    EXPECT_EQ(device->InitCode(), c.code) << c.config;
    EXPECT_EQ(device->LastResult().message.rfind(c.message, 0), 0u)
        << c.config << " -> " << device->LastResult().message;
    // Every later call of a device without a protocol object ends with 8.
    if (device->Proto() == nullptr) {
      EXPECT_EQ(device->Started(), kInternalException);
    }
  }
  // Here a protocol object does exist, but its constructor set a port error, which becomes the
  // init code and one history entry.
  behaviour.failInit = true;
  auto device = Open(Config());
  EXPECT_EQ(device->InitCode(), kPortOpenError);
  EXPECT_EQ(device->ErrorsHistory()->Count(), 1);
}

TEST_F(DeviceTest, FailureWithoutCodeAndExceptionsBecomeResults) {
  auto device = Open(Config());
  behaviour.failSilently = true;
  // Act returns false without setting a code; the device reports that as LowInternalError with
  // "Unfilled result".
  EXPECT_EQ(device->OpenDrawer(1), kLowInternalError);
  EXPECT_EQ(device->LastResult().message, "Unfilled result");

  behaviour.failSilently = false;
  behaviour.throwOnCall = true;
  UFRStatus status{};
  status.Size = sizeof status;
  // The thrown exception becomes kInternalException, and its text is prefixed with the call name.
  EXPECT_EQ(device->GetStatus(&status, UFR_SF_SERIAL_NUM), kInternalException);
  // GetStatus set the serial number before Act threw, so SerialNum[0] holds 10, the length of
  // "0123456789".
  EXPECT_EQ(device->LastResult().message.rfind("UFR.GetStatus: printer object failed\r\n", 0), 0u);
  EXPECT_EQ(status.SerialNum[0], 10);  // the record is written all the same

  behaviour.throwOnCall = false;
  EXPECT_EQ(device->OpenDrawer(0), kOk);  // and the next call proceeds normally
  const std::string log = LogText(*device);
  // The entry line keeps the argument of the call that failed.
  EXPECT_NE(log.find("call UFR.OpenDrawer 1"), std::string::npos);
  EXPECT_NE(
      log.find(
          "[ERR]  exit UFR.OpenDrawer[0](1) = LowInternalError - Unfilled result in OpenDrawer()"),
      std::string::npos);
  EXPECT_NE(log.find("exit UFR.GetStatus[0]([SerialNum: 0123456789; ] internal size "),
            std::string::npos);
}

// An item whose sum to pay leaves 64 bits is the host's error: code 303 with
// the item named, no crash report, and nothing sent for it.
TEST_F(DeviceTest, ASumToPayBeyondRangeIsRefused) {
  auto device = Open(Config());
  const auto receipt = [](const char* value, const char* discount) {
    return std::string("<FiscalDocument DocType=\"Receipt\"><Receipt><Items><Item Value=\"") +
           value + "\"><Discounts><Discount Value=\"" + discount +
           "\"/></Discounts></Item></Items></Receipt></FiscalDocument>";
  };
  UFRStatus status{};
  status.Size = sizeof status;
  const int before = behaviour.calls;
  // The sum is value plus discount: 9223372036854775806 + 1 fits exactly in int64, while
  // 9223372036854775807 + 1 and -9223372036854775807 + (-2) both leave the range.
  EXPECT_EQ(device->FiscalDocument(receipt("9223372036854775807", "1"), &status, nullptr),
            kAssertInvalidXMLParams);
  EXPECT_EQ(device->LastResult().message,
            "Item ~ Receipt ~ FiscalDocument - Value: the sum to pay with the discounts "
            "is out of range");
  EXPECT_EQ(device->FiscalDocument(receipt("-9223372036854775807", "-2"), &status, nullptr),
            kAssertInvalidXMLParams);
  // An unchanged count shows neither refused receipt reached the protocol object.
  EXPECT_EQ(behaviour.calls, before);
  EXPECT_EQ(device->FiscalDocument(receipt("9223372036854775806", "1"), &status, nullptr), kOk);
}

// A log file the disk refuses fails no call; the failure shows once in the
// error history the host reads with the status.
TEST_F(DeviceTest, ALogTheDiskRefusesFailsNoCallAndShowsInTheHistory) {
  // /dev/full can be opened but fails every write, so a symlink in place of the log file makes
  // each later log write fail while the calls go on.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no device that fails every write";
  auto device = Open(Config());
  const std::string file = device->Log()->CurrentFileName();
  ASSERT_TRUE(std::filesystem::remove(file));
  std::filesystem::create_symlink("/dev/full", file);
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(device->OpenDrawer(0), kOk);
  device->Log()->Flush();
  const std::string history = device->ErrorsHistory()->LastErrorsText();
  const std::string expected =
      "errorCode=\"106\" errorText=\"LowInternalError - Cannot write log file " + file +
      " in Log()\"";
  const size_t at = history.find(expected);
  EXPECT_NE(at, std::string::npos) << history;
  // A second search past the first match must find nothing: the failure is recorded once however
  // many writes failed.
  EXPECT_EQ(history.find(expected, at + 1), std::string::npos) << history;
  // remove on a symlink deletes the link itself, not /dev/full.
  std::filesystem::remove(file);
}

TEST_F(DeviceTest, GetStatusCallLineAndNilRecord) {
  auto device = Open(Config());
  // A null record is refused with a buffer-size code.
  EXPECT_EQ(device->GetStatus(nullptr, UFR_SF_READY_BUSY), kAssertInsufficientBufferSize);
  UFRStatus status{};
  // 12 is smaller than the full record yet accepted for the ready/busy flags; the call line logs
  // the flag names, their mask and this size.
  status.Size = 12;
  EXPECT_EQ(device->GetStatus(&status, UFR_SF_READY_BUSY), kOk);
  EXPECT_NE(LogText(*device).find(
                "call UFR.GetStatus (Ready, Busy, ) needs 0x0000000000000002 requested size: 12 "
                "XMLBuffer[0]"),
            std::string::npos);
}

TEST_F(DeviceTest, ZReportDataWithoutData) {
  auto device = Open(Config());
  int32_t size = 100;
  // A null data pointer is reported as unsupported, and the size is set to 0 rather than left at
  // 100.
  EXPECT_EQ(device->GetZReportData(nullptr, &size), kLowInternalError);
  EXPECT_EQ(device->LastResult().message, "ZReportData is nil, possibly not supported");
  EXPECT_EQ(size, 0);
}

TEST_F(DeviceTest, OptionsAndMenu) {
  behaviour.options = OptionBit(3) | OptionBit(5);
  auto device = Open(Config());
  uint64_t options = 0;
  uint8_t name[10];
  uint8_t version[64];
  uint8_t state[8] = {9};
  // The name buffer has room for 9 characters, and "Universal" fits exactly; state[0] starts at 9
  // to show that it is overwritten with 0.
  EXPECT_EQ(device->GetOptions(&options, name, 9, version, 63, state, 7), kOk);
  EXPECT_EQ(options, OptionBit(3) | OptionBit(5));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name) + 1, name[0]), "Universal");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(version) + 1, version[0]), DriverVersionText());
  EXPECT_EQ(state[0], 0);

  std::vector<char> reply(16, '#');
  // The element is never closed, so this is a syntax error.
  EXPECT_EQ(device->MenuOperation("<Op operationId=\"{1}\"", reply.data()),
            kAssertInvalidXMLParams);
  EXPECT_EQ(reply[0], '#');  // untouched on a syntax error
  // Larger than UFR_REPLY_BUFFER_SIZE and filled with '#', so the exact string comparison also
  // proves the reply is NUL-terminated.
  std::vector<char> big(UFR_REPLY_BUFFER_SIZE + 8, '#');
  EXPECT_EQ(device->MenuOperation("<Op operationId=\"{1}\" parameter=\"0\"/>", big.data()), kOk);
  EXPECT_EQ(std::string(big.data()),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><MENUOPERATIONRESULT operationId=\"{1}\"/>");
  const std::string log = LogText(*device);
  // Bits 3 and 5 give 8 + 32 = 0x28, logged with their names.
  EXPECT_NE(log.find("exit UFR.GetOptions[0]([ZReport, XReport]: 0x0000000000000028, Universal "
                     "driver for Shtrih fiscal printer 54-FZ, "),
            std::string::npos);
}

TEST(ElapsedText, StripsLeadingZeros) {
  // Times are fractions of a day, so ms is one of the 86400000 milliseconds in a day; 3723004 ms
  // is 1 h 2 min 3.004 s, and an end before the start gives "0".
  const double ms = 1.0 / 86400000.0;
  EXPECT_EQ(ElapsedText(0, 1234 * ms), "1.234");
  EXPECT_EQ(ElapsedText(0, 15 * ms), "15");
  EXPECT_EQ(ElapsedText(0, 0), "0");
  EXPECT_EQ(ElapsedText(10, 9), "0");
  EXPECT_EQ(ElapsedText(0, 3723004 * ms), "1:02:03.004");
}

TEST(ShortStrings, CutToTheHostMaximum) {
  uint8_t buf[12];
  std::memset(buf, 0xEE, sizeof buf);
  // A length byte, then at most 9 characters: "No device" is written and buf[10] keeps its fill.
  PutHostShortString(buf, 9, "No device initialized");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf) + 1, buf[0]), "No device");
  EXPECT_EQ(buf[10], 0xEE);
  std::memset(buf, 0xEE, sizeof buf);
  // A negative maximum writes nothing, not even the length byte.
  PutHostShortString(buf, -1, "x");
  EXPECT_EQ(buf[0], 0xEE);
}

class TableTest : public DeviceTest {
 protected:
  TDeviceTable table{protoClass, clock};
  int32_t OpenNumber(int32_t n) { return table.Open(n, Config(), nullptr, nullptr, nullptr); }
};

TEST_F(TableTest, SlotsAreReusedAndNumbersAreUnique) {
  EXPECT_EQ(OpenNumber(7), 0);
  EXPECT_EQ(OpenNumber(3), 0);
  EXPECT_EQ(OpenNumber(9), 0);
  EXPECT_EQ(OpenNumber(3), kInvalidHandle);
  // Closing 3 frees slot 1, which the next open reuses, so 12 lands in slot 1 and the slot count
  // stays 3.
  table.Close(3);
  table.Close(42);  // unknown: ignored
  EXPECT_EQ(OpenNumber(12), 0);
  EXPECT_EQ(table.SlotOf(12), 1);
  EXPECT_EQ(table.SlotCount(), 3u);
  for (int n : {7, 9, 12})
    EXPECT_NE(table.Find(n), nullptr);
  EXPECT_EQ(table.Find(3), nullptr);
  table.Close(7);
  table.Close(9);
  EXPECT_EQ(behaviour.beforeDestroy.load(), 0);
  table.Close(12);
  EXPECT_EQ(behaviour.beforeDestroy.load(), 1);  // only for the last one
}

TEST_F(TableTest, AFailedInitialisationStillOccupiesTheNumber) {
  // Version 1 fails initialisation, yet the device keeps number 4 until closed, and its LastResult
  // stays readable through Find.
  EXPECT_EQ(table.Open(4, Config("", "1"), nullptr, nullptr, nullptr), kInternalException);
  ASSERT_NE(table.Find(4), nullptr);
  EXPECT_EQ(table.Find(4)->LastResult().code, kInternalException);
  EXPECT_EQ(table.Open(4, Config(), nullptr, nullptr, nullptr), kInvalidHandle);
  table.Close(4);
  EXPECT_EQ(table.Open(4, Config(), nullptr, nullptr, nullptr), 0);
}

TEST_F(TableTest, TheFirstOfTwoSimultaneousOpensOwnsTheNumber) {
  std::promise<void> building;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> builds{0};
  // The first build blocks inside the constructor until released, so number 5 is held while its
  // device is still being built; later builds pass straight through.
  behaviour.onCreate = [&] {
    if (builds++ > 0) return;
    building.set_value();
    // Bounded wait, so a failure elsewhere cannot hang the test.
    released.wait_for(std::chrono::seconds(10));
  };
  auto first = std::async(std::launch::async, [&] { return OpenNumber(5); });
  building.get_future().wait();
  // While the first device is still being built, the second open is
  // refused without building anything.
  EXPECT_EQ(OpenNumber(5), kInvalidHandle);
  EXPECT_EQ(OpenNumber(6), 0);  // other numbers are not held up
  release.set_value();
  EXPECT_EQ(first.get(), 0);
  // Two builds: the first open of 5 and the open of 6; the refused open of 5 built nothing.
  EXPECT_EQ(builds.load(), 2);
  EXPECT_NE(table.Find(5), nullptr);
  EXPECT_EQ(OpenNumber(5), kInvalidHandle);
  table.Close(5);
  EXPECT_EQ(OpenNumber(5), 0);
}

TEST_F(TableTest, CallsOnOneDeviceAreSerialisedAndDevicesRunInParallel) {
  constexpr int kDevices = 3;
  constexpr int kThreads = 6;
  constexpr int kCalls = 20;
  for (int n = 0; n < kDevices; ++n)
    ASSERT_EQ(OpenNumber(n), 0);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        // Threads t and t + 3 share device t % 3, so each device gets the calls of two threads.
        auto device = table.Find(t % kDevices);
        UFRStatus status{};
        status.Size = sizeof status;
        if (device->Started() != 0 || device->GetStatus(&status, 0xFFFF) != 0) ++failures;
        (void)device->LastResult();
      }
    });
  }
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(failures.load(), 0);
  // 6 threads × 20 iterations × 2 calls = 240 protocol calls.
  EXPECT_EQ(behaviour.calls.load(), kThreads * kCalls * 2);
  // Every call wrote its entry and exit lines, none interleaved inside another.
  const std::string log = LogText(*table.Find(0));
  size_t calls = 0;
  for (size_t at = log.find("call UFR.Started"); at != std::string::npos;
       at = log.find("call UFR.Started", at + 1)) {
    // This call's exit must come before the next call line; overlapping calls on one device would
    // break that.
    const size_t exit = log.find("exit UFR.Started", at);
    const size_t next = log.find("call UFR.", at + 1);
    ASSERT_NE(exit, std::string::npos);
    EXPECT_TRUE(next == std::string::npos || exit < next);
    ++calls;
  }
  // Device 0 serves threads 0 and 3, giving 6 / 3 × 20 = 40 Started calls in its log.
  EXPECT_EQ(calls, static_cast<size_t>(kThreads / kDevices * kCalls));
}

}  // namespace
}  // namespace tessan

namespace tessan {
namespace {

TEST(FiscalDispatch, TypesWithoutAnOperationAreRefused) {
  test::VirtualClock clock;
  auto log = TLog::InMemory(3, clock);
  std::string error;
  TParameters params("<x/>", DriverParameterTable(), error);
  TUFRresult result;
  TCallBacks callbacks(*log);
  // A bare TBaseProto with an in-memory log is enough to check dispatch without any device.
  TBaseProto proto(params, result, *log, callbacks, clock);
  const TFiscalDocument doc("<FiscalDocument DocType=\"Receipt\"/>", error);
  ASSERT_EQ(error, "");
  // A type number with no operation is refused with LowInternalError, while a receipt reaches the
  // base class and succeeds with code 0.
  EXPECT_FALSE(DispatchFiscalDocument(proto, 25, doc.Root(), result));
  EXPECT_EQ(result.Code(), kLowInternalError);
  EXPECT_EQ(result.Message(), "Unsupported Fiscal document type");
  EXPECT_TRUE(DispatchFiscalDocument(proto, kDocReceipt, doc.Root(), result));
  EXPECT_EQ(result.Code(), 0);
}

}  // namespace
}  // namespace tessan
