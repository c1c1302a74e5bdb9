// The control channel's commands, and the real transport: the TCP port and
// the control port on loopback, with the event loop on its own thread.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "EmuTestSupport.h"
#include "base/Text.h"
#include "core/control/ControlCommands.h"
#include "core/control/Options.h"
#include "core/control/StateKeys.h"
#include "core/link/Trace.h"
#include "core/model/commands/Command.h"
#include "posix/Net.h"
#include "posix/Server.h"

namespace tessan::emu::test {
namespace {

TEST(ControlChannel, StateKeysChangeWhatThePrinterAnswers) {
  Rig rig;
  Emulator& emu = rig.emu;
  EXPECT_EQ(emu.Control("set mode 8"), "ok\n");
  EXPECT_EQ(emu.Control("get mode"), "8\nok\n");
  EXPECT_EQ(emu.Control("set paper 0"), "ok\n");
  const Bytes state = rig.Execute(Request(0x11, kAdmin));
  EXPECT_EQ(state[1 + 14], 8);
  EXPECT_EQ(state[1 + 15], submodes::kPassiveNoPaper);
  EXPECT_EQ(state[1 + 12] & (1 << 7), 0) << "paper sensor bit";

  EXPECT_EQ(emu.Control("set name ШТРИХ-ЛАЙТ-01Ф"), "ok\n");
  EXPECT_EQ(emu.Control("get name"), "ШТРИХ-ЛАЙТ-01Ф\nok\n");
  EXPECT_EQ(emu.Control("set ffd 2"), "ok\n");
  EXPECT_EQ(rig.State().tables.Number(17, 1, 17), 2u);
  EXPECT_EQ(emu.Control("set clock 2027-01-02T03:04:05"), "ok\n");
  EXPECT_EQ(emu.Control("get clock"), "2027-01-02T03:04:05\nok\n");
  EXPECT_EQ(emu.Control("table 2 3 2 \"ИВАНОВ И.И.\""), "\"ИВАНОВ И.И.\"\nok\n");
  EXPECT_EQ(emu.Control("table 6 1 1"), "2200\nok\n");
  // The control channel may set what the driver could not: values outside
  // a field's limits and read-only fields.
  EXPECT_EQ(emu.Control("table 17 1 17 9"), "9\nok\n");
  EXPECT_EQ(emu.Control("table 18 1 2 \"500100732259\""), "\"500100732259\"\nok\n");
}

TEST(ControlChannel, Errors) {
  Rig rig;
  for (const char* line : {"",
                           "frobnicate",
                           "set nosuchkey 1",
                           "set mode 300",
                           "set paper 2",
                           "get",
                           "fault add explode",
                           "fault clear 99",
                           "table 99 1 1",
                           "table 17 1 17 x",
                           "set print-ms 600001",
                           "set printing soon",
                           "set printing report",
                           "set vat-rates 18",
                           "set ofd-unsent x",
                           "set fd-cut -1",
                           "set cashier-with-admin-password 30",
                           "set marking -x",
                           "reset everything",
                           "archive x",
                           "archive 5",
                           "archive 1 2",
                           "documents x",
                           "traffic -1"}) {
    const std::string reply = rig.emu.Control(line);
    EXPECT_EQ(reply.rfind("error: ", 0), 0u) << line << " -> " << reply;
    EXPECT_EQ(reply.back(), '\n');
  }
  EXPECT_FALSE(rig.emu.QuitRequested());
}

// The time left of a silence reads 0 on a printer never silenced, one whose
// silence ended, and one whose silence was cut short, however long the clock
// has run.
TEST(ControlChannel, SilentReadsZeroUnlessThePrinterIsSilenced) {
  Rig rig;
  rig.clock.Advance(3'600'000);
  EXPECT_EQ(rig.emu.Control("get silent"), "0\nok\n");
  EXPECT_NE(rig.emu.Control("state").find("\nsilent 0\n"), std::string::npos);
  ASSERT_EQ(rig.emu.Control("set silent 1500"), "ok\n");
  rig.clock.Advance(500);
  EXPECT_EQ(rig.emu.Control("get silent"), "1000\nok\n");
  rig.clock.Advance(1000);
  EXPECT_EQ(rig.emu.Control("get silent"), "0\nok\n");
  ASSERT_EQ(rig.emu.Control("set silent 1500"), "ok\n");
  ASSERT_EQ(rig.emu.Control("set silent 0"), "ok\n");
  EXPECT_EQ(rig.emu.Control("get silent"), "0\nok\n");
}

TEST(ControlChannel, ResetStateKeepsOnlyThePrintLengths) {
  Rig rig;
  Emulator& emu = rig.emu;
  for (const char* line : {"set print-ms 700", "set shift-open 1", "set ofd-unsent 2",
                           "set vat-rates old", "set cash-register 241 5", "set marking d3"}) {
    ASSERT_EQ(emu.Control(line), "ok\n") << line;
  }
  ASSERT_EQ(emu.Control("reset state"), "ok\n");
  const std::string state = emu.Control("state");
  for (const char* line : {"print-ms 700\n", "shift-open 0\n", "ofd-unsent 0\n", "vat-rates all\n",
                           "cash-register -\n", "marking -\n"}) {
    EXPECT_NE(state.find(line), std::string::npos) << line << state;
  }
  EXPECT_EQ(emu.Control("archive"),
            "1 type 1 length " + std::to_string(rig.State().fn.archive.documents.at(1).tlv.size()) +
                "\n100 type 3 length " +
                std::to_string(rig.State().fn.archive.documents.at(100).tlv.size()) + "\nok\n");
}

// A stored document's fiscal data by the names of its attributes, an item's
// nested under it, as the panel's journal shows them.
TEST(ControlChannel, ArchiveShowsADocumentsFiscalData) {
  Rig rig;
  const std::vector<std::string> lines = Split(rig.emu.Control("archive 100"), '\n');
  const std::vector<std::string> expected = {
      "1012 дата, время: 2026-12-01 10:15",
      "1040 номер ФД: 100",
      "1041 номер ФН: \"9999078900012345\"",
      "1038 номер смены: 5",
      "1042 номер чека за смену: 3",
      "1054 признак расчета: 1",
      "1055 система налогообложения: 1",
      "1059 предмет расчета:",
      "  1030 наименование предмета расчета: \"Кофе\"",
      "  1079 цена за единицу: 150.00",
      "  1023 количество предмета расчета: 1",
      "  1199 ставка НДС: 1",
      "  1212 признак предмета расчета: 1",
      "  1214 признак способа расчета: 4",
      "  1043 стоимость предмета расчета: 150.00",
      "1020 сумма расчета: 150.00",
      "1031 сумма наличными: 150.00",
      "1081 сумма безналичными: 0.00",
      "1102 сумма НДС по ставке 22%: 27.05",
      "1077 ФП документа: " + std::to_string(rig.State().fn.SignOf(100)),
      "ok",
      ""};
  EXPECT_EQ(lines, expected);
}

TEST(Options, PrintLengthsArePresetsOfTheirKeys) {
  const struct {
    std::vector<std::string> args;
    bool ok;
  } cases[] = {
      {{"--tcp", "0", "--print-ms", "700", "--report-ms", "0"}, true},
      {{"--tcp", "0", "--print-ms", "600001"}, false},
      {{"--tcp", "0", "--report-ms", "-1"}, false},
      {{"--tcp", "0", "--print-ms"}, false},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto options = ParseOptions(c.args, error);
    EXPECT_EQ(options.has_value(), c.ok) << c.args.back() << " " << error;
    if (!options || !c.ok) continue;
    Rig rig;
    for (const auto& [key, value] : options->presets)
      ASSERT_EQ(FindStateKey(key)->set(rig.emu.Model(), value), "") << key;
    EXPECT_EQ(rig.emu.Control("get print-ms"), "700\nok\n");
    EXPECT_EQ(rig.emu.Control("get report-ms"), "0\nok\n");
  }
}

// The operator's documentation names every command the printer executes,
// every state key and every control command, so that none goes unknown.
TEST(ControlChannel, DocumentationNamesEveryCommandKeyAndControlCommand) {
  const std::string docs = tessan::test::ReadFile(tessan::test::DataFile("../../docs/emulator.md"));
  ASSERT_FALSE(docs.empty());
  for (const CommandDef& c : CommandTable()) {
    const std::string id = HexU(c.code, c.code > 0xFF ? 4 : 2) + "_" + c.name;
    EXPECT_NE(docs.find("`" + id + "`"), std::string::npos) << id;
  }
  for (const StateKey& k : StateKeys())
    EXPECT_NE(docs.find("`" + std::string(k.name) + "`"), std::string::npos) << k.name;
  for (const ControlCommandHelp& c : ControlCommands()) {
    const std::string syntax(c.syntax);
    const std::string words = syntax.substr(0, syntax.find(" ["));  // tables escape the '|'
    EXPECT_NE(docs.find("`" + words), std::string::npos) << c.syntax;
  }
}

// What the panel's journal and traffic pane read: every document by its
// operation, fiscal ones with their document and sign, and the recent
// commands by name with their results, faults and damaged frames among them.
TEST(ControlChannel, DocumentsAndTrafficNameWhatHappened) {
  Till till;
  Emulator& emu = till.rig.emu;
  ASSERT_EQ(till.Open(0x00), 0x00);
  ASSERT_EQ(till.Add({}), 0x00);
  ASSERT_EQ(till.Close({{1, 10000}})[0], 0x00);
  ASSERT_EQ(till.Open(0x02), 0x00);
  ASSERT_EQ(till.Add({.operation = 2}), 0x00);
  ASSERT_EQ(till.Error(0x88), 0x00);
  Bytes amount;
  PutLE(amount, 5000, 5);
  ASSERT_EQ(till.Error(0x50, amount), 0x00);
  ASSERT_EQ(till.Error(0x40), 0x00);

  std::vector<std::string> kinds;
  for (const std::string& line : ControlLines(till.rig, "documents"))
    kinds.push_back(Split(line, ' ').at(1));
  EXPECT_EQ(kinds, (std::vector<std::string>{"shift-open", "sale", "void", "cash-in", "x-report"}));
  const std::string sale = ControlLines(till.rig, "documents 4").at(0);
  EXPECT_NE(sale.find(" sale "), std::string::npos) << sale;
  EXPECT_NE(sale.find(Format(" fd=%u fp=%u sum=100.00", till.Entries().back().number,
                             till.Entries().back().sign)),
            std::string::npos)
      << sale;

  // Over the link: a command answered, one refused, a fault and a damaged frame.
  ASSERT_EQ(emu.Control("reset counters"), "ok\n");
  ASSERT_EQ(emu.Control("fault add nak:frame=2"), "fault 1\nok\n");
  till.rig.Send(OldFrame(Request(0x13, kAdmin)));
  till.rig.Send({ACK});
  till.rig.Send(OldFrame(Request(0x13, kAdmin)));
  till.rig.Send(OldFrame(Request(0xE0, kAdmin)));
  till.rig.Send({ACK});
  Bytes bad = OldFrame(Request(0x13, kAdmin));
  bad.back() ^= 1;
  till.rig.Send(bad);
  const std::vector<std::string> traffic = ControlLines(till.rig, "traffic");
  ASSERT_EQ(traffic.size(), 4u) << emu.Control("traffic");
  EXPECT_NE(traffic[0].find(" 13_BEEP -> 00 ok"), std::string::npos) << traffic[0];
  EXPECT_NE(traffic[1].find(" -- fault nak (13_BEEP)"), std::string::npos) << traffic[1];
  EXPECT_NE(traffic[2].find(" E0_OPEN_SHIFT -> 3C the shift is open"), std::string::npos)
      << traffic[2];
  EXPECT_NE(traffic[3].find(" -- bad LRC"), std::string::npos) << traffic[3];
  EXPECT_EQ(emu.Control("traffic 1"), traffic[3] + "\nok\n");
}

TEST(ControlChannel, FaultsAndCounters) {
  Rig rig;
  Emulator& emu = rig.emu;
  EXPECT_EQ(emu.Control("fault add nak:frame=1"), "fault 1\nok\n");
  EXPECT_EQ(emu.Control("fault add drop:rate=0.5,cmd=11"), "fault 2\nok\n");
  EXPECT_EQ(rig.Send(OldFrame(Request(0x13, kAdmin))), Bytes{0x15});
  EXPECT_EQ(emu.Control("fault list"),
            "1 nak:frame=1 seen 1 fired 1\n2 drop:rate=0.5,cmd=11 seen 0 fired 0\nok\n");
  EXPECT_EQ(emu.Control("fault clear 1"), "ok\n");
  EXPECT_EQ(emu.Control("fault clear"), "ok\n");
  EXPECT_EQ(emu.Control("fault list"), "ok\n");

  rig.Send(OldFrame(Request(0x13, kAdmin)));
  const std::string counters = emu.Control("counters");
  for (const char* line :
       {"frames-received 2\n", "naks-sent 1\n", "cmd-13 1\n", "faults-fired 1\n"}) {
    EXPECT_NE(counters.find(line), std::string::npos) << line << counters;
  }
  EXPECT_EQ(emu.Control("reset counters"), "ok\n");
  EXPECT_NE(emu.Control("counters").find("frames-received 0\n"), std::string::npos);
  EXPECT_EQ(emu.Control("quit"), "ok\n");
  EXPECT_TRUE(emu.QuitRequested());
}

// The event loop on a free loopback port, driven as the driver and a test
// script would drive it.
class ServerTest : public ::testing::Test {
 protected:
  void Start(long baud = 0) {
    server_ = std::make_unique<posix::Server>(emu_, trace_,
                                              posix::ServerConfig{0, std::nullopt, 0, baud});
    std::string error;
    ASSERT_TRUE(server_->Open(error)) << error;
    ASSERT_GT(server_->TcpPort(), 0);
    ASSERT_GT(server_->ControlPort(), 0);
    thread_ = std::thread([this] { server_->Run(); });
  }
  void TearDown() override {
    if (thread_.joinable()) {
      server_->Stop();
      thread_.join();
    }
  }

  platform::Clock& clock_ = platform::SystemClock();
  Emulator emu_{clock_, ProtocolChoice::kAuto, 1};
  Trace trace_{clock_, nullptr};
  std::unique_ptr<posix::Server> server_;
  std::thread thread_;
};

TEST_F(ServerTest, PrinterPortAndControlPortOnLoopback) {
  Start();
  posix::LoopbackClient printer;
  posix::LoopbackClient control;
  ASSERT_TRUE(printer.Connect(server_->TcpPort()));
  ASSERT_TRUE(control.Connect(server_->ControlPort()));

  ASSERT_TRUE(printer.Send("\x05"));
  EXPECT_EQ(printer.Read(1, 2000), "\x15");
  const Bytes frame = OldFrame(Request(0x13, kAdmin));
  ASSERT_TRUE(printer.Send(frame.data(), frame.size()));
  EXPECT_EQ(printer.Read(7, 2000), ToString({0x06, 0x02, 0x03, 0x13, 0x00, 0x1E, 0x0E}));

  ASSERT_TRUE(control.Send("counters\n"));
  const std::string counters = control.ReadReply(2000);
  EXPECT_NE(counters.find("frames-received 1\n"), std::string::npos) << counters;
  EXPECT_NE(counters.find("bytes-out 8\n"), std::string::npos) << counters;

  // A close fault drops the connection; a new client is served afterwards.
  ASSERT_TRUE(control.Send("fault add close:frame=1\n"));
  EXPECT_EQ(control.ReadReply(2000), "fault 1\nok\n");
  ASSERT_TRUE(printer.Send(frame.data(), frame.size()));
  EXPECT_TRUE(printer.WaitClosed(2000));
  // The printer, not the connection, remembers the unacknowledged answer:
  // the new client's ENQ gets it, and once acknowledged the printer is idle.
  posix::LoopbackClient again;
  ASSERT_TRUE(again.Connect(server_->TcpPort()));
  ASSERT_TRUE(again.Send("\x05"));
  EXPECT_EQ(again.Read(7, 2000), ToString({0x06, 0x02, 0x03, 0x13, 0x00, 0x1E, 0x0E}));
  ASSERT_TRUE(again.Send("\x06\x05"));
  EXPECT_EQ(again.Read(1, 2000), "\x15");

  ASSERT_TRUE(control.Send("quit\n"));
  EXPECT_EQ(control.ReadReply(2000), "ok\n");
  thread_.join();
}

TEST_F(ServerTest, BaudRatePacesTheAnswer) {
  Start(2400);  // 10 bits per byte: about 4.2 ms a byte
  posix::LoopbackClient printer;
  ASSERT_TRUE(printer.Connect(server_->TcpPort()));
  const Bytes frame = OldFrame(Request(0x11, kAdmin));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(printer.Send(frame.data(), frame.size()));
  const std::string answer = printer.Read(1 + 55, 5000);  // ACK and a 55-byte frame
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(answer.size(), 56u);
  // 55 byte times must pass between the first byte and the last.
  EXPECT_GE(elapsed, std::chrono::milliseconds(55 * 10 * 1000 / 2400));

  // The counters tell how the pacing went: the bytes each way, and a rate
  // that never beats the baud (no byte went before its time).
  posix::LoopbackClient control;
  ASSERT_TRUE(control.Connect(server_->ControlPort()));
  ASSERT_TRUE(control.Send("counters\n"));
  std::map<std::string, uint64_t> counters;
  std::istringstream lines(control.ReadReply(2000));
  for (std::string name, value; lines >> name >> value;)
    counters[name] = ParseInt64(value).value_or(0);
  EXPECT_EQ(counters["baud"], 2400u);
  EXPECT_EQ(counters["paced-bytes-in"], frame.size());
  EXPECT_EQ(counters["paced-bytes-out"], 56u);
  for (const char* ppm : {"paced-rate-in-ppm", "paced-rate-out-ppm"}) {
    EXPECT_GT(counters[ppm], 0u) << ppm;
    EXPECT_LE(counters[ppm], 1000000u) << ppm;
  }
  EXPECT_LE(counters["paced-rate-out"], 240u);
  // A reset clears what was counted, not the line's rate.
  ASSERT_TRUE(control.Send("reset counters\n"));
  EXPECT_EQ(control.ReadReply(2000), "ok\n");
  ASSERT_TRUE(control.Send("counters\n"));
  const std::string reset = control.ReadReply(2000);
  EXPECT_NE(reset.find("\nbaud 2400\n"), std::string::npos) << reset;
  EXPECT_NE(reset.find("\npaced-bytes-out 0\n"), std::string::npos) << reset;
}

}  // namespace
}  // namespace tessan::emu::test
