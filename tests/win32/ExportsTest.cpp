// Tessan.dll as a Windows host meets it: loaded at run time, every export
// resolved by name and by ordinal, called through the stdcall prototypes of
// ufr.h with awkward arguments, and the host records checked byte by byte.
//
// The DLL is copied into a private folder first, so the logs and crash
// reports it writes beside itself stay out of the build tree. No test needs
// a printer: the devices opened here fail their initialisation without any
// network traffic, or try a closed port on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Text.h"
#include "loader/DriverLoader.h"
#include "platform/Process.h"
#include "platform/ResourceReader.h"
#include "support/Emulator.h"
#include "support/TestSupport.h"
#include "ufr.h"

namespace tessan {
namespace {

static_assert(sizeof(void*) == 4, "the export contract is the 32-bit one");
static_assert(sizeof(UFRStatus) == 120, "UFRStatus");

constexpr uint8_t kGuard = 0xA5;

using Exports = host::DriverExports;

// Export name, ordinal and the bytes of arguments the callee removes.
struct ExportEntry {
  const char* name;
  unsigned ordinal;
  uint32_t argumentBytes;
};
constexpr ExportEntry kExportTable[] = {
    {"UFRMenuOperation", 1, 12},
    {"UFRGetZReportData", 2, 12},
    {"UFRStarted", 3, 4},
    {"UFROpenDrawer", 4, 8},
    {"UFRGetLastLogicError", 5, 8},
    {"UFRCustomerDisplay", 6, 12},
    {"UFRGetOptions", 7, 32},
    {"UFRProgram", 8, 8},
    {"UFRFiscalDocument", 9, 16},
    {"UFRUnfiscalPrint", 10, 12},
    {"UFRGetStatus", 11, 12},
    {"UFRDone", 12, 4},
    {"UFRMaxProtocolSupported", 13, 0},
    {"UFRInitXML", 14, 20},
    {"UFRInit", 15, 16},
};

// The loaded copy of the driver, shared by every test of the process.
struct LoadedDriver {
  test::TempDir dir;  // declared first: removed after the library is unloaded
  std::string path;
  std::string error;
  host::Driver driver;
  Exports x{};

  LoadedDriver() {
    const char* env = std::getenv("TESSAN_DLL");
    const std::string source = env != nullptr && *env != '\0' ? env : TESSAN_DEFAULT_DLL;
    path = dir.File("Tessan.dll");
    std::error_code ec;
    std::filesystem::copy_file(source, path, ec);
    if (ec) {
      error = "cannot copy " + source + ": " + ec.message() + " (set TESSAN_DLL)";
      return;
    }
    if (driver.Load(path, error)) x = driver.Exports();
  }
  const platform::DynamicLibrary& library() const { return driver.Library(); }
};

LoadedDriver& Driver() {
  static const std::unique_ptr<LoadedDriver> driver = std::make_unique<LoadedDriver>();
  return *driver;
}

// Calls `fn` with the given 32-bit arguments and returns the number of
// argument bytes the callee removed from the stack (stdcall removes them
// all, cdecl none). The function's own return value goes to `result`.
uint32_t CallMeasuringStack(void* fn, const std::vector<uint32_t>& args, uint32_t& result) {
#if defined(__i386__)
  const uint32_t* data = args.data();
  uint32_t count = static_cast<uint32_t>(args.size());
  int32_t delta = 0;
  // Pushes the arguments right to left, calls, and compares the stack
  // pointer after the call with the one before the pushes; esi (callee-saved)
  // keeps the starting value and restores it whatever the callee did.
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl -4(%%edi,%%ecx,4)\n\t"
      "decl %%ecx\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "call *%%ebx\n\t"
      "movl %%eax, %%edx\n\t"
      "movl %%esp, %%eax\n\t"
      "subl %%esi, %%eax\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(delta), "=d"(result), "+c"(count)
      : "b"(fn), "D"(data)
      : "esi", "memory", "cc");
  return static_cast<uint32_t>(delta + static_cast<int32_t>(4 * args.size()));
#else
  (void)fn;
  (void)args;
  result = 0;
  return 0xFFFFFFFFu;
#endif
}

uint32_t Arg(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

struct LastError {
  int32_t size = 0;
  int32_t code = 0;
  std::string ansi;
  std::string utf8;
};

std::string ShortText(const uint8_t* field) {
  return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
}

// Device numbers no test opens.
constexpr int32_t kUnknownDevice = 9001;

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Driver().error.empty()) << Driver().error;
    x_ = Driver().x;
  }

  static std::string LogDir() { return Driver().dir.Path(); }

  // A layout-A configuration; the log goes to the private folder.
  static std::string Config(const std::string& rootAttributes, const std::string& parameters) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmlConfig" + rootAttributes +
           ">\n<Parameters>\n<LogsFolderPath>" + LogDir() + "</LogsFolderPath>\n" + parameters +
           "</Parameters>\n</xmlConfig>\n";
  }
  static std::string Config32(const std::string& parameters) {
    return Config(" ProtocolVersion=\"32\"", parameters);
  }
  // TCP to a port nobody listens on: the link fails at once, on loopback only.
  static std::string ClosedPort() {
    return "<PhysicLayer>1</PhysicLayer><TCPaddress>127.0.0.1</TCPaddress>"
           "<TCPport>1</TCPport>";
  }

  LastError Last(int32_t number) const {
    UFRLastLogicError record;
    std::memset(&record, 0, sizeof record);
    x_.GetLastLogicError(number, &record);
    LastError out;
    out.size = record.Size;
    out.code = record.ResultCode;
    out.ansi = ShortText(record.MessageAnsi);
    out.utf8 = ShortText(record.MessageUtf8);
    return out;
  }

  Exports x_{};
};

TEST_F(DriverTest, EveryExportHasItsOrdinal) {
  for (const ExportEntry& e : kExportTable) {
    void* byName = Driver().library().Symbol(e.name);
    ASSERT_NE(byName, nullptr) << e.name;
    EXPECT_EQ(Driver().library().SymbolByOrdinal(e.ordinal), byName) << e.name;
  }
}

// The exports are stdcall with fixed argument sizes: a host compiled against
// them would corrupt its stack on any other count. Every call here is one
// that does nothing (unknown device, or a number that is already open).
TEST_F(DriverTest, EveryExportRemovesItsOwnArguments) {
  const int32_t open = 41;
  const std::string config = Config(" ProtocolVersion=\"31\"", ClosedPort());
  ASSERT_EQ(x_.InitXML(open, config.c_str(), nullptr, nullptr, nullptr), 8);

  UFRStatus status{};
  status.Size = 0;
  uint32_t filled = 0;
  std::vector<char> buffer(UFR_REPLY_BUFFER_SIZE, '\0');
  char* reply = buffer.data();
  int32_t size = 0;
  uint64_t options = 0;
  uint8_t name[256] = {}, version[256] = {}, state[256] = {};
  UFRLastLogicError error{};
  const uint32_t u = kUnknownDevice;
  struct Call {
    const char* name;
    std::vector<uint32_t> args;
    bool returnsCode;
  };
  const Call calls[] = {
      {"UFRInit", {open, Arg(config.c_str()), 0, 0}, true},
      {"UFRInitXML", {open, Arg(config.c_str()), 0, 0, Arg(buffer.data())}, true},
      {"UFRDone", {u}, false},
      {"UFRGetStatus", {u, Arg(&status), 0x7FFFF}, true},
      {"UFRFiscalDocument", {u, Arg("<x/>"), Arg(&status), Arg(&filled)}, true},
      {"UFRUnfiscalPrint", {u, Arg("<x/>"), 0}, true},
      {"UFRCustomerDisplay", {u, Arg("<x/>"), 0}, true},
      {"UFRProgram", {u, Arg("<x/>")}, true},
      {"UFROpenDrawer", {u, 0}, true},
      {"UFRGetZReportData", {u, Arg(buffer.data()), Arg(&size)}, true},
      {"UFRMenuOperation", {u, Arg("<x/>"), Arg(&reply)}, true},
      {"UFRGetOptions",
       {u, Arg(&options), Arg(name), 255, Arg(version), 255, Arg(state), 255},
       true},
      {"UFRGetLastLogicError", {u, Arg(&error)}, false},
      {"UFRMaxProtocolSupported", {}, false},
      {"UFRStarted", {u}, false},
  };
  for (const Call& call : calls) {
    const ExportEntry* entry = nullptr;
    for (const ExportEntry& e : kExportTable) {
      if (std::strcmp(e.name, call.name) == 0) entry = &e;
    }
    ASSERT_NE(entry, nullptr) << call.name;
    ASSERT_EQ(call.args.size() * 4, entry->argumentBytes) << call.name;
    uint32_t result = 0;
    EXPECT_EQ(CallMeasuringStack(Driver().library().Symbol(call.name), call.args, result),
              entry->argumentBytes)
        << call.name;
    if (call.returnsCode) {
      EXPECT_EQ(result, 5u) << call.name;
    }
  }
  x_.Done(open);
}

TEST_F(DriverTest, MaxProtocolIsTheMinorFileVersionWithoutAnyDevice) {
  platform::ModuleVersionInfo info;
  std::string error;
  ASSERT_TRUE(platform::ReadModuleVersionInfo(Driver().path, info, error)) << error;
  EXPECT_EQ(info.FileVersion[0], TESSAN_EXPECTED_VERSION_MAJOR);
  EXPECT_EQ(info.FileVersion[1], TESSAN_EXPECTED_VERSION_MINOR);
  EXPECT_EQ(info.FileVersion[3], 0);
  EXPECT_EQ(info.FileDescription, TESSAN_EXPECTED_DESCRIPTION);
  EXPECT_EQ(x_.MaxProtocolSupported(), TESSAN_EXPECTED_VERSION_MINOR);
}

TEST_F(DriverTest, EmbeddedSchemaIsTheSourceFile) {
  std::string data;
  std::string error;
  ASSERT_TRUE(platform::ReadRcDataResource(Driver().path, "DEVICECONFIGV01XSD", data, error))
      << error;
  const std::string file = test::ReadFile(TESSAN_SCHEMA_FILE);
  ASSERT_FALSE(file.empty()) << TESSAN_SCHEMA_FILE;
  EXPECT_EQ(data.size(), file.size());
  EXPECT_TRUE(data == file) << "the resource differs from " << TESSAN_SCHEMA_FILE;
  EXPECT_FALSE(platform::ReadRcDataResource(Driver().path, "NOSUCHRESOURCE", data, error));
  EXPECT_FALSE(error.empty());
}

// Unknown device: result 5 and not one byte of any output written, null
// pointers included (the lookup comes first).
TEST_F(DriverTest, UnknownDeviceAnswers5AndWritesNothing) {
  const int32_t n = kUnknownDevice;
  std::vector<uint8_t> record(sizeof(UFRStatus) + 16, kGuard);
  reinterpret_cast<UFRStatus*>(record.data())->Size = UFR_STATUS_SIZE;
  std::vector<uint8_t> buffer(256, kGuard);
  uint32_t filled = 0xA5A5A5A5u;
  int32_t size = 100;
  char* reply = reinterpret_cast<char*>(buffer.data());
  UFRLastLogicError error;
  std::memset(&error, kGuard, sizeof error);
  const auto recordBefore = record;
  const auto bufferBefore = buffer;
  const std::vector<uint8_t> errorBefore(reinterpret_cast<uint8_t*>(&error),
                                         reinterpret_cast<uint8_t*>(&error) + sizeof error);

  auto* status = reinterpret_cast<UFRStatus*>(record.data());
  EXPECT_EQ(x_.GetStatus(n, status, 0x7FFFF), 5);
  EXPECT_EQ(x_.FiscalDocument(n, "<FiscalDocument DocType=\"Nothing\"/>", status, &filled), 5);
  EXPECT_EQ(x_.UnfiscalPrint(n, "<x/>", 0), 5);
  EXPECT_EQ(x_.CustomerDisplay(n, "<x/>", 0), 5);
  EXPECT_EQ(x_.Program(n, "<x/>"), 5);
  EXPECT_EQ(x_.OpenDrawer(n, 0), 5);
  EXPECT_EQ(x_.GetZReportData(n, reply, &size), 5);
  EXPECT_EQ(x_.MenuOperation(n, "<x/>", &reply), 5);
  x_.GetLastLogicError(n, &error);
  x_.Started(n);
  x_.Done(n);
  EXPECT_EQ(record, recordBefore);
  EXPECT_EQ(buffer, bufferBefore);
  EXPECT_EQ(filled, 0xA5A5A5A5u);
  EXPECT_EQ(size, 100);
  EXPECT_EQ(reply, reinterpret_cast<char*>(buffer.data()));
  EXPECT_EQ(0, std::memcmp(&error, errorBefore.data(), sizeof error));

  EXPECT_EQ(x_.GetStatus(n, nullptr, 0x7FFFF), 5);
  EXPECT_EQ(x_.FiscalDocument(n, nullptr, nullptr, nullptr), 5);
  EXPECT_EQ(x_.UnfiscalPrint(n, nullptr, 0), 5);
  EXPECT_EQ(x_.GetZReportData(n, nullptr, nullptr), 5);
  EXPECT_EQ(x_.MenuOperation(n, nullptr, nullptr), 5);
  EXPECT_EQ(x_.GetOptions(n, nullptr, nullptr, 0, nullptr, 0, nullptr, 0), 5);
  x_.GetLastLogicError(n, nullptr);
}

// Without a device UFRGetOptions still says why, cut to the caller's maximum;
// the length byte plus maximum characters is all it may write.
TEST_F(DriverTest, UnknownDeviceOptionsStateIsCutToTheMaximum) {
  struct Case {
    int32_t max;
    const char* expected;
  };
  for (const Case& c : {Case{255, "No device initialized"}, Case{21, "No device initialized"},
                        Case{9, "No device"}, Case{0, ""}}) {
    std::vector<uint8_t> name(64, kGuard), version(64, kGuard), state(300, kGuard);
    uint64_t options = 0xA5A5A5A5A5A5A5A5ull;
    EXPECT_EQ(x_.GetOptions(kUnknownDevice, &options, name.data(), 40, version.data(), 40,
                            state.data(), c.max),
              5);
    const size_t n = std::strlen(c.expected);
    EXPECT_EQ(state[0], n) << c.max;
    EXPECT_EQ(std::string(state.begin() + 1, state.begin() + 1 + n), c.expected);
    for (size_t i = 1 + n; i < state.size(); ++i)
      ASSERT_EQ(state[i], kGuard) << c.max << " @" << i;
    EXPECT_EQ(options, 0xA5A5A5A5A5A5A5A5ull);
    EXPECT_EQ(name, std::vector<uint8_t>(64, kGuard));
    EXPECT_EQ(version, std::vector<uint8_t>(64, kGuard));
  }
}

// An initialisation that fails before any connection: the code, the
// last-error texts, the reply buffer holding an empty text, and the number
// staying taken until UFRDone.
struct InitFailure {
  const char* what;
  std::string config;
  int32_t code;
  std::string message;  // exact, or a prefix when `prefix`
  bool prefix;
};

class InitFailureTest : public DriverTest {
 protected:
  void Check(const InitFailure& c, int32_t number) {
    SCOPED_TRACE(c.what);
    // Full size: a driver that wrongly succeeded would write its whole reply.
    std::vector<char> reply(UFR_REPLY_BUFFER_SIZE, 'x');
    EXPECT_EQ(x_.InitXML(number, c.config.c_str(), nullptr, nullptr, reply.data()), c.code);
    EXPECT_EQ(reply[0], '\0');
    EXPECT_EQ(reply[1], 'x');
    const LastError e = Last(number);
    EXPECT_EQ(e.size, 520);
    EXPECT_EQ(e.code, c.code);
    if (c.prefix) {
      EXPECT_EQ(e.utf8.compare(0, c.message.size(), c.message), 0) << e.utf8;
      EXPECT_GT(e.utf8.size(), c.message.size());
    } else {
      EXPECT_EQ(e.utf8, c.message);
    }
    EXPECT_EQ(e.ansi, e.utf8);  // ASCII texts read the same in both fields
    EXPECT_EQ(x_.Init(number, c.config.c_str(), nullptr, nullptr), 5);
    EXPECT_EQ(x_.InitXML(number, c.config.c_str(), nullptr, nullptr, nullptr), 5);
    x_.Done(number);
    // The number is free again: the same text fails the same way, not with 5.
    EXPECT_EQ(x_.Init(number, c.config.c_str(), nullptr, nullptr), c.code);
    x_.Done(number);
  }
};

TEST_F(InitFailureTest, BadParametersAndOldProtocolVersion) {
  const std::string versionText =
      "The driver Tessan.dll requires at least 32 Protocol Version (undate Kordel or other)";
  const std::string layoutB =
      "<DriverParameters ProtocolVersion=\"32\">"
      "<Parameter Name=\"LogsFolderPath\" StringValue=\"" +
      LogDir() +
      "\"/>"
      "<Parameter Name=\"PhysicLayer\" IntegerValue=\"1\"/>"
      "<Parameter Name=\"TCPaddress\" StringValue=\"127.0.0.1\"/>"
      "<Parameter Name=\"TCPport\" StringValue=\"12345\"/></DriverParameters>";
  const InitFailure cases[] = {
      {"protocol version 31", Config(" ProtocolVersion=\"31\"", ClosedPort()), 8, versionText,
       false},
      {"no protocol version", Config("", ClosedPort()), 8, versionText, false},
      {"empty text", "", 302, "", true},
      {"word for an integer", Config32(ClosedPort() + "<NonPaperZReport>true</NonPaperZReport>"),
       302, "Parameter NonPaperZReport value true is not integer value", false},
      {"layout B without IntegerValue", layoutB, 302, "Parameter TCPport value ", true},
  };
  int32_t number = 100;
  for (const InitFailure& c : cases)
    Check(c, ++number);
  // A null text counts as an empty one.
  EXPECT_EQ(x_.InitXML(number + 1, nullptr, nullptr, nullptr, nullptr), 302);
  x_.Done(number + 1);
}

// Connection parameters are checked by the protocol object before it opens
// any port or socket.
TEST_F(InitFailureTest, BadConnectionParameters) {
  const std::string tcp = "<PhysicLayer>1</PhysicLayer><TCPaddress>127.0.0.1</TCPaddress>";
  const InitFailure cases[] = {
      {"TCP port 0", Config32(tcp + "<TCPport>0</TCPport>"), 302, "TCPport", false},
      {"TCP port 70000", Config32(tcp + "<TCPport>70000</TCPport>"), 302, "TCPport", false},
      {"protocol 2", Config32(ClosedPort() + "<Protocol>2</Protocol>"), 302, "Protocol", false},
      {"physic layer 2", Config32("<PhysicLayer>2</PhysicLayer><TCPaddress>127.0.0.1</TCPaddress>"),
       302, "PhysicalLayer: 2", false},
      {"baud 14400",
       Config32("<PhysicLayer>0</PhysicLayer><COMbaud>14400</COMbaud>"
                "<TCPaddress>127.0.0.1</TCPaddress>"),
       302, "COMbaud", false},
  };
  int32_t number = 110;
  for (const InitFailure& c : cases)
    Check(c, ++number);
}

// A log folder outside the system's ANSI code page.
TEST_F(DriverTest, ACyrillicLogsFolderHoldsTheLog) {
  const int32_t n = 170;
  const std::string folder = LogDir() + "Журнал кассы";
  const std::string config = "<xmlConfig ProtocolVersion=\"31\"><Parameters><LogsFolderPath>" +
                             folder + "</LogsFolderPath></Parameters></xmlConfig>";
  EXPECT_EQ(x_.InitXML(n, config.c_str(), nullptr, nullptr, nullptr), 8);
  x_.Done(n);
  const std::filesystem::path path(
      std::u8string(reinterpret_cast<const char8_t*>(folder.data()), folder.size()));
  std::string names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(path, ec))
    names += entry.path().filename().string() + " ";
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_NE(names.find("Tessan_170_"), std::string::npos) << names;
}

// The host unloads the library with a device still open: the library's
// exit code closes it under the system's loader lock, where no thread can
// end, so nothing there may wait for the log writer's thread. A copy of
// the library of its own is loaded, so the shared one stays.
TEST_F(DriverTest, UnloadingWithADeviceStillOpenDoesNotHang) {
  static int round = 0;  // a fresh copy each time the test is repeated
  const std::string stem = "TessanUnload" + std::to_string(++round);
  const std::string copy = Driver().dir.File(stem + ".dll");
  std::error_code ec;
  std::filesystem::copy_file(Driver().path, copy, ec);
  ASSERT_FALSE(ec) << ec.message();
  auto driver = std::make_unique<host::Driver>();
  std::string error;
  ASSERT_TRUE(driver->Load(copy, error)) << error;
  const std::string config = Config32(ClosedPort());
  EXPECT_NE(driver->Exports().InitXML(180, config.c_str(), nullptr, nullptr, nullptr), 0);

  std::promise<void> unloaded;
  std::future<void> done = unloaded.get_future();
  std::thread unloader([&] {
    driver.reset();
    unloaded.set_value();
  });
  if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "unloading the library hangs\n");
    std::fflush(stderr);
    platform::EndProcessNow(1);  // nothing else can end a process stuck on its loader lock
  }
  unloader.join();
  // What the device logged on its way out reached the file.
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(LogDir())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(stem + "_180_", 0) == 0) log += test::ReadFile(entry.path().string());
  }
  EXPECT_NE(log.find("UFRDone() Stop driver"), std::string::npos) << log;
}

TEST_F(DriverTest, ConfigurationFileNameStandsForItsText) {
  const std::string config = Config(" ProtocolVersion=\"31\"", ClosedPort());
  const std::string file = Driver().dir.File("config.xml");
  test::WriteFile(file, config);
  EXPECT_EQ(x_.InitXML(120, config.c_str(), nullptr, nullptr, nullptr), 8);
  EXPECT_EQ(x_.InitXML(121, file.c_str(), nullptr, nullptr, nullptr), 8);
  EXPECT_EQ(Last(121).utf8, Last(120).utf8);
  x_.Done(120);
  x_.Done(121);
}

TEST_F(DriverTest, LastErrorMessagesAreCutTo255Bytes) {
  const std::string value(300, 'x');
  const std::string config = Config32(ClosedPort() + "<LineLength>" + value + "</LineLength>");
  const int32_t n = 130;
  EXPECT_EQ(x_.InitXML(n, config.c_str(), nullptr, nullptr, nullptr), 302);
  const std::string full = "Parameter LineLength value " + value + " is not integer value";
  const LastError e = Last(n);
  EXPECT_EQ(e.utf8, full.substr(0, 255));
  EXPECT_EQ(e.ansi, full.substr(0, 255));
  x_.Done(n);
}

// A device whose initialisation stopped before its protocol object exists
// answers every operation with 8, and no null output pointer brings it down.
TEST_F(DriverTest, DeviceWithoutProtocolAnswers8AndSurvivesNullOutputs) {
  const int32_t n = 140;
  const std::string config = Config(" ProtocolVersion=\"31\"", ClosedPort());
  ASSERT_EQ(x_.InitXML(n, config.c_str(), nullptr, nullptr, nullptr), 8);
  UFRStatus status{};
  status.Size = UFR_STATUS_SIZE;
  EXPECT_EQ(x_.GetStatus(n, &status, 0x7FFFF), 8);
  EXPECT_EQ(x_.OpenDrawer(n, 0), 8);
  x_.Started(n);
  EXPECT_EQ(Last(n).code, 8);

  EXPECT_NE(x_.GetStatus(n, nullptr, 0x7FFFF), 0);
  EXPECT_NE(x_.FiscalDocument(n, "<FiscalDocument DocType=\"Nothing\"/>", nullptr, nullptr), 0);
  EXPECT_NE(x_.GetZReportData(n, nullptr, nullptr), 0);
  EXPECT_NE(x_.MenuOperation(n, "<M operationId=\"x\" parameter=\"0\"/>", nullptr), 0);
  EXPECT_NE(x_.GetOptions(n, nullptr, nullptr, 10, nullptr, 10, nullptr, 10), 0);
  x_.GetLastLogicError(n, nullptr);
  EXPECT_EQ(Last(n).size, 520);  // still answering
  x_.Done(n);
}

// A device with a protocol object whose printer cannot be reached: the status
// record is written only up to its Size (at most 120 bytes), requested fields
// the printer did not deliver carry their defaults, and the XML buffer is
// written only within XMLBufferSize.
class UnreachablePrinterTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    const std::string config = Config32(ClosedPort());
    const int32_t code = x_.InitXML(kNumber, config.c_str(), nullptr, nullptr, nullptr);
    ASSERT_NE(code, 0);
    ASSERT_NE(code, 8) << Last(kNumber).utf8;  // got as far as the connection
  }
  void TearDown() override {
    if (x_.Done != nullptr) x_.Done(kNumber);
  }

  static constexpr int32_t kNumber = 150;
};

struct RecordLayout {
  std::vector<uint8_t> bytes;  // 500 bytes of record room + guard
  std::vector<uint8_t> xml;    // XML buffer + guard

  RecordLayout(int32_t size, int32_t xmlSize) : bytes(516, kGuard), xml(xmlSize + 16, kGuard) {
    std::memcpy(&bytes[0], &size, 4);
    char* address = xmlSize > 0 ? reinterpret_cast<char*>(xml.data()) : nullptr;
    std::memcpy(&bytes[79], &address, 4);
    std::memcpy(&bytes[83], &xmlSize, 4);
  }
  UFRStatus* Record() { return reinterpret_cast<UFRStatus*>(bytes.data()); }
  template <typename T>
  T At(size_t offset) const {
    T value;
    std::memcpy(&value, &bytes[offset], sizeof value);
    return value;
  }
};

TEST_F(UnreachablePrinterTest, StatusRecordIsWrittenOnlyWithinItsSize) {
  struct Case {
    int32_t size;
    size_t writtenUpTo;  // bytes 4 to this offset may change
  };
  for (const Case& c : {Case{0, 4}, Case{12, 12}, Case{120, 120}, Case{500, 120}}) {
    SCOPED_TRACE(c.size);
    const int32_t xmlSize = 16384;
    RecordLayout r(c.size, xmlSize);
    const auto before = r.bytes;
    // Whether the status query itself fails depends on what it needs from
    // the printer; a buffer problem must never be what it reports here.
    const int32_t code = x_.GetStatus(kNumber, r.Record(), 0x7FFFF);
    EXPECT_NE(code, 304);
    for (size_t i = 0; i < r.bytes.size(); ++i) {
      if (i < 4 || i >= c.writtenUpTo) {
        ASSERT_EQ(r.bytes[i], before[i]) << "byte " << i;
      }
    }
    if (c.writtenUpTo >= 12) {
      // Ready and CanPrintUnfisc default to true and travel inverted.
      EXPECT_EQ(r.At<uint8_t>(4), 0);   // NotReady
      EXPECT_EQ(r.At<uint8_t>(5), 0);   // Busy
      EXPECT_EQ(r.At<uint8_t>(6), 0);   // CannotPrintUnfisc
      EXPECT_EQ(r.At<int32_t>(7), 0);   // QueueSize
      EXPECT_EQ(r.At<uint8_t>(11), 0);  // DrawerOpened
    }
    if (c.writtenUpTo == 120) {
      EXPECT_EQ(r.At<uint8_t>(12), 0);   // ShiftState closed
      EXPECT_EQ(r.At<uint8_t>(13), 0);   // SerialNum empty
      EXPECT_EQ(r.At<uint16_t>(49), 0);  // LastShiftNum
      EXPECT_EQ(r.At<int32_t>(51), 0);   // LastDocNum
      EXPECT_EQ(r.At<int32_t>(55), 0);   // LastReceiptNum
      EXPECT_EQ(r.At<int64_t>(59), 0);   // SaledValue
      EXPECT_EQ(r.At<int64_t>(67), 0);   // CashRegValue
      EXPECT_EQ(r.At<int32_t>(75), 0);   // PaperStatus
      EXPECT_EQ(r.At<uint32_t>(79), Arg(r.xml.data()));
      EXPECT_EQ(r.At<int32_t>(83), xmlSize);
      EXPECT_EQ(r.At<uint8_t>(87), 0);       // EKLZnearEnd
      EXPECT_EQ(r.At<int32_t>(88), 0);       // OFDunSentCount
      EXPECT_GT(r.At<int32_t>(92), 40000);   // OFDoldestUnSent: now
      EXPECT_GT(r.At<int32_t>(100), 40000);  // InternalDT: now
      EXPECT_EQ(r.At<int32_t>(108), 0);      // ProgramDTmin: 1899-12-30 00:00
      EXPECT_EQ(r.At<int32_t>(112), 0);
      EXPECT_EQ(r.At<int32_t>(116), 365);  // EKLZdaysNearEnd
      // The error history comes back as XML inside the buffer.
      const char* text = reinterpret_cast<const char*>(r.xml.data());
      const size_t length = strnlen(text, xmlSize);
      ASSERT_LT(length, static_cast<size_t>(xmlSize));
      EXPECT_NE(std::string(text, length).find("GetStatusReturn"), std::string::npos);
      EXPECT_NE(std::string(text, length).find("LastErrors"), std::string::npos);
    } else {
      EXPECT_EQ(r.xml, std::vector<uint8_t>(xmlSize + 16, kGuard));
    }
    for (size_t i = xmlSize; i < r.xml.size(); ++i)
      ASSERT_EQ(r.xml[i], kGuard) << i;
  }
}

// Host memory that points nowhere is a failed call (8, with the fault in
// the last error), never a crashed host or a device left locked.
TEST_F(UnreachablePrinterTest, HostMemoryThatPointsNowhereFailsTheCallOnly) {
  auto* nowhere = reinterpret_cast<char*>(0x10);
  // Fields the driver fills without asking the unreachable printer.
  constexpr uint32_t kNoPrinter =
      UFR_SF_READY_BUSY | UFR_SF_CAN_PRINT_UNFISC | UFR_SF_QUEUE_SIZE | UFR_SF_PROGRAM_DT_MIN;
  RecordLayout good(120, 16384);
  const int32_t usual = x_.GetStatus(kNumber, good.Record(), kNoPrinter);

  EXPECT_EQ(x_.GetStatus(kNumber, reinterpret_cast<UFRStatus*>(nowhere), 0x7FFFF), 8);
  EXPECT_NE(Last(kNumber).utf8.find("Access violation at address "), std::string::npos)
      << Last(kNumber).utf8;
  uint32_t* filled = reinterpret_cast<uint32_t*>(nowhere);
  EXPECT_EQ(x_.FiscalDocument(kNumber, "<FiscalDocument DocType=\"Nothing\"/>", nullptr, filled),
            8);
  std::vector<char> buffer(100);
  EXPECT_EQ(x_.GetZReportData(kNumber, buffer.data(), reinterpret_cast<int32_t*>(nowhere)), 8);

  // An XML buffer that points nowhere: the record still arrives, and a
  // status call that went well otherwise says the buffer failed.
  ASSERT_EQ(usual, 0);
  RecordLayout r(120, 16384);
  std::memcpy(&r.bytes[79], &nowhere, 4);
  EXPECT_EQ(x_.GetStatus(kNumber, r.Record(), kNoPrinter), 304);
  EXPECT_EQ(Last(kNumber).utf8, "UFRStatusIntern.XMLBuffer copy exception");
  EXPECT_EQ(r.At<int32_t>(7), 0);  // the record itself is written (QueueSize)

  // The device is not left locked: the next call runs as before.
  RecordLayout again(120, 16384);
  EXPECT_EQ(x_.GetStatus(kNumber, again.Record(), kNoPrinter), usual);
}

// Every pointer argument of every export, pointing nowhere, one at a time:
// an export that returns a code answers 8 with this call's fault in the
// last error, whether the export itself or the device met it; one that
// returns nothing logs the fault. The device goes on answering.
TEST_F(UnreachablePrinterTest, EveryPointerArgumentThatPointsNowhereFailsItsCallWith8) {
  auto* nowhere = reinterpret_cast<char*>(0x10);
  auto* bytes = reinterpret_cast<uint8_t*>(nowhere);
  const char* nothing = "<FiscalDocument DocType=\"Nothing\"/>";
  const char* menu = "<MenuOperation operationId=\"{x}\" parameter=\"1\"/>";
  RecordLayout record(120, 0);
  uint32_t filled = 0;
  std::vector<char> buffer(64);
  char* reply = buffer.data();
  uint64_t options = 0;
  uint8_t name[64], version[64], state[64];
  struct Case {
    const char* argument;
    const char* faultFrom;  // the stage the last error names
    std::function<int32_t()> call;
  };
  const int32_t n = kNumber;
  const Case cases[] = {
      {"UFRGetStatus Status", "UFR.GetStatus",
       [&] { return x_.GetStatus(n, reinterpret_cast<UFRStatus*>(nowhere), 0x7FFFF); }},
      {"UFRFiscalDocument XMLDoc", "UFRFiscalDocument",
       [&] { return x_.FiscalDocument(n, nowhere, record.Record(), &filled); }},
      {"UFRFiscalDocument Status", "UFR.FiscalDocument",
       [&] {
         return x_.FiscalDocument(n, nothing, reinterpret_cast<UFRStatus*>(nowhere), &filled);
       }},
      {"UFRFiscalDocument FieldsFilled", "UFR.FiscalDocument",
       [&] {
         return x_.FiscalDocument(n, nothing, record.Record(),
                                  reinterpret_cast<uint32_t*>(nowhere));
       }},
      {"UFRUnfiscalPrint XMLDoc", "UFRUnfiscalPrint",
       [&] { return x_.UnfiscalPrint(n, nowhere, 0); }},
      {"UFRCustomerDisplay XMLDoc", "UFRCustomerDisplay",
       [&] { return x_.CustomerDisplay(n, nowhere, 0); }},
      {"UFRProgram XMLDoc", "UFRProgram", [&] { return x_.Program(n, nowhere); }},
      {"UFRGetZReportData BufferSize", "UFR.GetZReportData",
       [&] { return x_.GetZReportData(n, buffer.data(), reinterpret_cast<int32_t*>(nowhere)); }},
      {"UFRMenuOperation XMLOperation", "UFRMenuOperation",
       [&] { return x_.MenuOperation(n, nowhere, &reply); }},
      {"UFRMenuOperation ReplyBuffer", "UFRMenuOperation",
       [&] { return x_.MenuOperation(n, menu, reinterpret_cast<char**>(nowhere)); }},
      {"UFRGetOptions Options", "UFRGetOptions",
       [&] {
         return x_.GetOptions(n, reinterpret_cast<uint64_t*>(nowhere), name, 63, version, 63, state,
                              63);
       }},
      {"UFRGetOptions DriverName", "UFRGetOptions",
       [&] { return x_.GetOptions(n, &options, bytes, 63, version, 63, state, 63); }},
      {"UFRGetOptions VersionInfo", "UFR.GetOptions",
       [&] { return x_.GetOptions(n, &options, name, 63, bytes, 63, state, 63); }},
      {"UFRGetOptions DriverState", "UFRGetOptions",
       [&] { return x_.GetOptions(n, &options, name, 63, version, 63, bytes, 63); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // A call that succeeds first: the fault must be this call's own.
    ASSERT_EQ(x_.GetOptions(n, &options, name, 63, version, 63, state, 63), 0);
    EXPECT_EQ(c.call(), 8);
    const LastError e = Last(n);
    EXPECT_EQ(e.code, 8);
    EXPECT_EQ(e.utf8.rfind(std::string(c.faultFrom) + ": Access violation at address ", 0), 0u)
        << e.utf8;
  }

  // The opening's own arguments, on numbers of their own.
  const std::string config = Config32(ClosedPort());
  EXPECT_EQ(x_.InitXML(191, nowhere, nullptr, nullptr, nullptr), 8);
  EXPECT_EQ(Last(191).utf8.rfind("UFRInitXML: Access violation at address ", 0), 0u)
      << Last(191).utf8;
  EXPECT_EQ(x_.Init(192, nowhere, nullptr, nullptr), 8);
  EXPECT_EQ(Last(192).code, 8);
  EXPECT_EQ(x_.InitXML(193, config.c_str(), nullptr, nullptr, nowhere), 8);
  EXPECT_NE(Last(193).utf8.find("Access violation at address "), std::string::npos)
      << Last(193).utf8;
  // Callbacks are only kept at the opening: one that points nowhere opens
  // as a null one does.
  auto* noCode = reinterpret_cast<UFRInterfaceCallback>(nowhere);
  EXPECT_EQ(
      x_.InitXML(194, config.c_str(), noCode, reinterpret_cast<UFRPropCallback>(nowhere), nullptr),
      x_.InitXML(195, config.c_str(), nullptr, nullptr, nullptr));
  for (const int32_t number : {191, 192, 193, 194, 195})
    x_.Done(number);

  // An export that returns nothing logs the fault in the device's log.
  x_.GetLastLogicError(n, reinterpret_cast<UFRLastLogicError*>(nowhere));
  bool logged = false;
  // The log's writer thread writes the line a moment later.
  for (int attempt = 0; attempt < 500 && !logged; ++attempt) {
    for (const auto& entry : std::filesystem::directory_iterator(LogDir())) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("Tessan_150_", 0) == 0 &&
          test::ReadFile(entry.path().string())
                  .find("UFRGetLastLogicError: Access violation at address ") != std::string::npos)
        logged = true;
    }
    if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(logged);
  EXPECT_EQ(Last(n).size, 520);
}

// The two host buffers the driver writes only after the printer answered:
// the Z-report data's buffer and the menu's reply buffer. Against the
// virtual printer the wrapper script shares (skipped without it).
TEST_F(DriverTest, ReplyBuffersThatPointNowhereFailTheirCallWith8) {
  std::string error;
  auto printer = test::Emulator::Start(test::Emulator::Options{}, error);
  if (!printer) GTEST_SKIP() << error;
  const int32_t n = 196;
  const std::string config = Config32(printer->TcpParameters(0));
  ASSERT_EQ(x_.InitXML(n, config.c_str(), nullptr, nullptr, nullptr), 0) << Last(n).utf8;
  auto* nowhere = reinterpret_cast<char*>(0x10);
  int32_t size = 1 << 20;
  EXPECT_EQ(x_.GetZReportData(n, nowhere, &size), 8);
  EXPECT_EQ(Last(n).utf8.rfind("UFR.GetZReportData: Access violation at address ", 0), 0u)
      << Last(n).utf8;
  char* reply = nowhere;
  EXPECT_EQ(x_.MenuOperation(n, "<MenuOperation operationId=\"{x}\" parameter=\"1\"/>", &reply), 8);
  EXPECT_EQ(Last(n).utf8.rfind("UFR.MenuOperation: Access violation at address ", 0), 0u)
      << Last(n).utf8;
  x_.Done(n);
}

TEST_F(DriverTest, AnInitReplyBufferThatPointsNowhereFailsTheOpen) {
  const int32_t n = 160;
  const std::string config = Config32(ClosedPort());
  EXPECT_EQ(x_.InitXML(n, config.c_str(), nullptr, nullptr, reinterpret_cast<char*>(0x10)), 8);
  EXPECT_NE(Last(n).utf8.find("Access violation at address "), std::string::npos) << Last(n).utf8;
  x_.Done(n);
}

// A missing buffer is left alone; one too small for the error history gets
// an empty text (the shortage is only logged: the call does not fail).
TEST_F(UnreachablePrinterTest, SmallXmlBufferHoldsAnEmptyText) {
  for (const int32_t xmlSize : {0, 1, 16}) {
    SCOPED_TRACE(xmlSize);
    RecordLayout r(120, xmlSize);
    EXPECT_NE(x_.GetStatus(kNumber, r.Record(), 0x7FFFF), 304);
    std::vector<uint8_t> expected(xmlSize + 16, kGuard);
    if (xmlSize > 0) expected[0] = 0;
    EXPECT_EQ(r.xml, expected);
    EXPECT_EQ(r.At<int32_t>(83), xmlSize);
    for (size_t i = 120; i < r.bytes.size(); ++i)
      ASSERT_EQ(r.bytes[i], kGuard) << i;
  }
}

// DocType "Nothing" needs no printer: it succeeds, fills no field, and the
// reply XML still carries the error history.
TEST_F(UnreachablePrinterTest, NothingDocumentFillsNoField) {
  RecordLayout r(120, 16384);
  const auto before = r.bytes;
  uint32_t filled = 0xA5A5A5A5u;
  EXPECT_EQ(
      x_.FiscalDocument(kNumber, "<FiscalDocument DocType=\"Nothing\"/>", r.Record(), &filled), 0);
  EXPECT_EQ(filled, 0u);
  EXPECT_EQ(r.bytes, before);
  const char* text = reinterpret_cast<const char*>(r.xml.data());
  EXPECT_NE(std::string(text, strnlen(text, 16384)).find("FiscalDocumentReturn"),
            std::string::npos);
  EXPECT_EQ(x_.FiscalDocument(kNumber, "<FiscalDocument DocType=\"Nothing\"/>", nullptr, nullptr),
            0);
}

TEST_F(UnreachablePrinterTest, ZReportFailureReportsNoSizeAndKeepsTheBuffer) {
  std::vector<uint8_t> buffer(116, kGuard);
  int32_t size = 100;
  EXPECT_NE(x_.GetZReportData(kNumber, reinterpret_cast<char*>(buffer.data()), &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(buffer, std::vector<uint8_t>(116, kGuard));
}

TEST_F(UnreachablePrinterTest, UnreadableMenuRequestLeavesTheReplyAlone) {
  std::vector<uint8_t> buffer(64, kGuard);
  char* reply = reinterpret_cast<char*>(buffer.data());
  EXPECT_EQ(x_.MenuOperation(kNumber, "<not xml", &reply), 303);
  EXPECT_EQ(Last(kNumber).utf8.rfind("MenuOperation xml loading syntax error: ", 0), 0u)
      << Last(kNumber).utf8;
  EXPECT_EQ(buffer, std::vector<uint8_t>(64, kGuard));
}

TEST_F(UnreachablePrinterTest, OptionTextsAreCutToTheirMaximum) {
  std::vector<uint8_t> name(32, kGuard), version(32, kGuard), state(32, kGuard);
  uint64_t options = 0;
  const int32_t code =
      x_.GetOptions(kNumber, &options, name.data(), 9, version.data(), 4, state.data(), 0);
  ASSERT_EQ(code, 0) << Last(kNumber).utf8;
  EXPECT_EQ(ShortText(name.data()), std::string(TESSAN_EXPECTED_DESCRIPTION).substr(0, 9));
  EXPECT_EQ(
      ShortText(version.data()),
      Format("%d.%d", TESSAN_EXPECTED_VERSION_MAJOR, TESSAN_EXPECTED_VERSION_MINOR).substr(0, 4));
  EXPECT_EQ(state[0], 0);
  for (size_t i = 10; i < name.size(); ++i)
    ASSERT_EQ(name[i], kGuard) << i;
  for (size_t i = 5; i < version.size(); ++i)
    ASSERT_EQ(version[i], kGuard) << i;
  for (size_t i = 1; i < state.size(); ++i)
    ASSERT_EQ(state[i], kGuard) << i;
  // Options the driver offers whatever the printer says.
  const uint64_t always = (1ull << 0) | (1ull << 3) | (1ull << 4) | (1ull << 5) | (1ull << 8) |
                          (1ull << 19) | (1ull << 23) | (1ull << 52);
  EXPECT_EQ(options & always, always);
}

}  // namespace
}  // namespace tessan
