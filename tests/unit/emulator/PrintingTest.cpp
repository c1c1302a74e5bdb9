// The print mechanism in time: prints that keep the printer busy after
// their command is answered, paper that runs out and comes back, B0, and the
// shift commands whose documents print (and whose storage part FF08 cancels).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuTestSupport.h"

namespace tessan::emu::test {
namespace {

struct Seen {
  uint8_t mode;
  uint8_t submode;
  bool paperSensor;
};

// What the driver's state query sees.
Seen Look(Rig& rig) {
  const Bytes a = rig.Execute(Request(0x11, kAdmin));
  return {a[1 + 14], a[1 + 15], (a[1 + 12] & (1 << 7)) != 0};
}

void Control(Rig& rig, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::string reply = rig.emu.Control(line);
    ASSERT_TRUE(reply.size() >= 3 && reply.substr(reply.size() - 3) == "ok\n") << line << reply;
  }
}

uint8_t FnOpenDocument(Rig& rig) {
  return rig.Execute(Request(0xFF01, kAdmin))[2 + 2];
}

TEST(Printing, BusyUntilThePrintIsThrough) {
  const struct {
    const char* name;
    std::vector<std::string> setup;
    Bytes request;
    int64_t lengthMs;
    uint8_t printingSubmode;
    uint8_t modeWhilePrinting;
    uint8_t modeAfter;
  } cases[] = {
      {"shift opening report", {}, Request(0xE0, kAdmin), 400, 5, 2, 2},
      {"X report", {"set shift-open 1"}, Request(0x40, kAdmin), 900, 4, 2, 2},
      // The shift closes when the Z report is out, not when it is asked for.
      {"Z report", {"set shift-open 1"}, Request(0x41, kAdmin), 900, 4, 2, 4},
      {"void receipt", {"set shift-open 1", "set mode 8"}, Request(0x88, kAdmin), 400, 5, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Control(rig, {"set print-ms 400", "set report-ms 900"});
    Control(rig, c.setup);
    EXPECT_EQ(rig.Execute(c.request), (Bytes{c.request[0], 0x00, 30}));
    Seen seen = Look(rig);
    EXPECT_EQ(seen.submode, c.printingSubmode);
    EXPECT_EQ(seen.mode, c.modeWhilePrinting);
    EXPECT_EQ(rig.emu.Control("get printing"),
              (c.printingSubmode == 4 ? "report " : "") + std::to_string(c.lengthMs) + "\nok\n");

    rig.clock.Advance(c.lengthMs - 1);
    EXPECT_EQ(Look(rig).submode, c.printingSubmode);
    EXPECT_EQ(rig.Execute(Request(0x40, kAdmin)), (Bytes{0x40, 0x50})) << "still printing";

    rig.clock.Advance(1);
    seen = Look(rig);
    EXPECT_EQ(seen.submode, submodes::kIdle);
    EXPECT_EQ(seen.mode, c.modeAfter);
  }
}

TEST(Printing, PaperOutDuringZReportStopsItUntilB0) {
  Rig rig;
  Control(rig, {"set shift-open 1", "set report-ms 1000"});
  const uint32_t fdBefore = rig.State().fn.lastFdNumber;
  ASSERT_EQ(rig.Execute(Request(0x41, kAdmin))[1], 0x00);
  rig.clock.Advance(400);
  Control(rig, {"set paper 0"});

  // An active lack of paper: the report stands still, the shift stays open
  // however long the operator takes.
  rig.clock.Advance(60000);
  Seen seen = Look(rig);
  EXPECT_EQ(seen.submode, submodes::kActiveNoPaper);
  EXPECT_EQ(seen.mode, modes::kShiftOpen);
  EXPECT_FALSE(seen.paperSensor);
  EXPECT_EQ(rig.Execute(Request(0x40, kAdmin)), (Bytes{0x40, 0x6B}));
  EXPECT_EQ(rig.Execute(Request(0xB0, kAdmin)), (Bytes{0xB0, 0x72}));

  Control(rig, {"set paper 1"});
  EXPECT_EQ(Look(rig).submode, submodes::kAfterActiveNoPaper);
  EXPECT_EQ(rig.Execute(Request(0x40, kAdmin)), (Bytes{0x40, 0x58}));

  // B0 prints the rest: the 600 ms the report still needed.
  EXPECT_EQ(rig.Execute(Request(0xB0, kAdmin)), (Bytes{0xB0, 0x00, 30}));
  EXPECT_EQ(Look(rig).submode, submodes::kPrintingReport);
  rig.clock.Advance(599);
  EXPECT_EQ(Look(rig).mode, modes::kShiftOpen);
  rig.clock.Advance(1);
  seen = Look(rig);
  EXPECT_EQ(seen.submode, submodes::kIdle);
  EXPECT_EQ(seen.mode, modes::kShiftClosed);
  EXPECT_EQ(rig.Execute(Request(0xFF40, kAdmin)), (Bytes{0xFF, 0x40, 0x00, 0, 5, 0, 0, 0}));
  EXPECT_EQ(rig.State().fn.lastFdNumber, fdBefore + 1) << "the shift-closing document";
}

TEST(Printing, PaperRunsOutHalfWayThroughAScriptedPrint) {
  Rig rig;
  Control(rig, {"set print-ms 100", "set paper-out-on-print 2"});
  ASSERT_EQ(rig.Execute(Request(0xE0, kAdmin))[1], 0x00);  // the first print is whole
  rig.clock.Advance(100);
  EXPECT_EQ(Look(rig).submode, submodes::kIdle);
  Control(rig, {"set mode 8"});
  ASSERT_EQ(rig.Execute(Request(0x88, kAdmin))[1], 0x00);  // the second is not
  rig.clock.Advance(49);
  EXPECT_EQ(Look(rig).submode, submodes::kPrinting);
  rig.clock.Advance(1);
  const Seen seen = Look(rig);
  EXPECT_EQ(seen.submode, submodes::kActiveNoPaper);
  EXPECT_FALSE(seen.paperSensor);
  EXPECT_EQ(rig.emu.Control("get paper-out-on-print"), "0\nok\n");
}

// The tape holds what came out of the printer: a print's lines appear as
// it goes on, a print stopped by a paper end stays half-way until B0, and
// a document's cut reaches whoever listens only once it is out.
TEST(Printing, ThePaperComesOutAsThePrintGoesOn) {
  struct Cuts : TapeListener {
    void DocumentCut(const std::vector<TapeItem>&) override { ++count; }
    int count = 0;
  } cuts;
  Rig rig;
  rig.State().tape.SetListener(&cuts);
  Control(rig, {"set print-ms 400", "set paper-out-on-print 2"});
  const auto onPaper = [&] {
    rig.emu.Control("get paper");  // the control channel moves the printer on
    return rig.State().tape.CurrentReceiptText().size();
  };

  ASSERT_EQ(rig.Execute(Request(0xE0, kAdmin))[1], 0x00);
  const size_t whole = rig.State().tape.Items().size() - 1;  // the lines, not the cut
  EXPECT_EQ(onPaper(), 0u);
  rig.clock.Advance(200);
  EXPECT_GT(onPaper(), 0u);
  EXPECT_LT(onPaper(), whole);
  EXPECT_EQ(cuts.count, 0);
  rig.clock.Advance(200);
  EXPECT_EQ(onPaper(), 0u) << "cut off";
  EXPECT_EQ(cuts.count, 1);
  EXPECT_EQ(rig.State().tape.Cuts(), 1u);

  // An open receipt keeps its lines until it closes; a void prints them.
  ASSERT_EQ(rig.Execute(Request(0x8D, kAdmin, {0x00}))[1], 0x00);
  ASSERT_EQ(rig.Execute(Request(0x17, kAdmin, {0x02, 'a'}))[1], 0x00);
  EXPECT_EQ(onPaper(), 0u);
  ASSERT_EQ(rig.Execute(Request(0x88, kAdmin))[1], 0x00);  // the paper ends half-way
  rig.clock.Advance(5000);
  const size_t stopped = onPaper();
  EXPECT_GT(stopped, 0u);
  EXPECT_TRUE(rig.State().mechanism.Interrupted());
  EXPECT_EQ(cuts.count, 1);
  Control(rig, {"set paper 1"});
  ASSERT_EQ(rig.Execute(Request(0xB0, kAdmin))[1], 0x00);
  EXPECT_EQ(onPaper(), stopped);
  rig.clock.Advance(200);
  EXPECT_EQ(onPaper(), 0u);
  EXPECT_EQ(cuts.count, 2);
  rig.State().tape.SetListener(nullptr);
}

TEST(Printing, CoverOpenRefusesEveryPrint) {
  Rig rig;
  Control(rig, {"set cover 1"});
  for (const Bytes& request :
       {Request(0xE0, kAdmin), Request(0x17, kAdmin, {0x02, 'a'}), Request(0x52, kAdmin)}) {
    EXPECT_EQ(rig.Execute(request), (Bytes{request[0], errors::kCoverOpen}));
  }
  EXPECT_EQ(rig.Execute(Request(0x11, kAdmin))[1], 0x00) << "the state answers";
  Control(rig, {"set cover 0"});
  EXPECT_EQ(rig.Execute(Request(0xE0, kAdmin))[1], 0x00);
}

TEST(Printing, PassiveLackOfPaperRefusesOnlyWhatPrints) {
  Rig rig;
  Control(rig, {"set paper 0"});
  EXPECT_EQ(Look(rig).submode, submodes::kPassiveNoPaper);
  EXPECT_EQ(rig.Execute(Request(0xE0, kAdmin)), (Bytes{0xE0, 0x6B}));
  EXPECT_EQ(rig.Execute(Request(0xFF01, kAdmin))[2], 0x00);
  EXPECT_EQ(rig.Execute(Request(0x1F, kAdmin, {17, 1, 0, 17})), (Bytes{0x1F, 0x00, 4}));
  EXPECT_EQ(rig.Execute(Request(0xB0, kAdmin)), (Bytes{0xB0, 0x72}));
  Control(rig, {"set paper 1"});
  EXPECT_EQ(Look(rig).submode, submodes::kIdle) << "no B0 after a passive lack";
  EXPECT_EQ(rig.Execute(Request(0xE0, kAdmin))[1], 0x00);
}

TEST(Printing, NothingGoesOnPaperWhenTable17SaysSo) {
  Rig rig;
  Control(rig, {"set shift-open 1", "table 17 1 7 1", "set paper 0"});
  EXPECT_EQ(rig.Execute(Request(0x41, kAdmin)), (Bytes{0x41, 0x00, 30}));
  const Seen seen = Look(rig);
  EXPECT_EQ(seen.mode, modes::kShiftClosed);
  EXPECT_EQ(seen.submode, submodes::kPassiveNoPaper);
}

TEST(Printing, ControlChannelStartsAndStopsPrints) {
  Rig rig;
  Control(rig, {"set printing report 250"});
  EXPECT_EQ(Look(rig).submode, submodes::kPrintingReport);
  rig.clock.Advance(100);
  EXPECT_EQ(rig.emu.Control("get printing"), "report 150\nok\n");
  Control(rig, {"set printing 0"});
  EXPECT_EQ(Look(rig).submode, submodes::kIdle);
  EXPECT_EQ(rig.emu.Control("get printing"), "0\nok\n");
  Control(rig, {"set paper 0"});
  EXPECT_EQ(rig.emu.Control("set printing 100"), "error: the printer has no paper\n");
}

TEST(Shift, RefusalsByModeAndStorageState) {
  const struct {
    const char* name;
    std::vector<std::string> setup;
    Bytes request;
    Bytes answer;
  } cases[] = {
      {"open an open shift", {"set shift-open 1"}, Request(0xE0, kAdmin), {0xE0, 0x3C}},
      {"Z report without a shift", {}, Request(0x41, kAdmin), {0x41, 0x3D}},
      {"X report in an open receipt", {"set mode 8"}, Request(0x40, kAdmin), {0x40, 0x4A}},
      {"report in a mode without a shift", {"set mode 6"}, Request(0x41, kAdmin), {0x41, 0x73}},
      {"shift opening over a receipt document",
       {"set fn-document 4"},
       Request(0xE0, kAdmin),
       {0xE0, 0x02}},
      {"storage shift opening in an open shift",
       {"set shift-open 1"},
       Request(0xFF41, kAdmin),
       {0xFF, 0x41, 0x02}},
      {"storage shift closing without a shift", {}, Request(0xFF42, kAdmin), {0xFF, 0x42, 0x02}},
      {"void outside a receipt", {}, Request(0x88, kAdmin), {0x88, 0x55}},
      {"cancel with no storage document", {}, Request(0xFF08, kAdmin), {0xFF, 0x08, 0x02}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Control(rig, c.setup);
    EXPECT_EQ(rig.Execute(c.request), c.answer);
  }
}

TEST(Shift, StorageDocumentsOpenAndFF08CancelsThem) {
  Rig rig;
  const uint32_t fd = rig.State().fn.lastFdNumber;
  // A shift opening begun in the storage and cancelled: nothing is made.
  EXPECT_EQ(rig.Execute(Request(0xFF41, kAdmin)), (Bytes{0xFF, 0x41, 0x00}));
  EXPECT_EQ(FnOpenDocument(rig), fnDocuments::kShiftOpening);
  EXPECT_EQ(rig.Execute(Request(0xFF08, kAdmin)), (Bytes{0xFF, 0x08, 0x00}));
  EXPECT_EQ(FnOpenDocument(rig), fnDocuments::kNone);
  EXPECT_EQ(rig.State().fn.lastFdNumber, fd);
  EXPECT_FALSE(rig.State().shift.open);

  // Begun again and completed by E0: a shift-opening document, unsent.
  ASSERT_EQ(rig.Execute(Request(0xFF41, kAdmin))[2], 0x00);
  ASSERT_EQ(rig.Execute(Request(0xE0, kAdmin))[1], 0x00);
  EXPECT_EQ(FnOpenDocument(rig), fnDocuments::kNone);
  EXPECT_EQ(rig.Execute(Request(0xFF40, kAdmin)), (Bytes{0xFF, 0x40, 0x00, 1, 6, 0, 0, 0}));
  EXPECT_EQ(rig.State().fn.lastFdNumber, fd + 1);
  EXPECT_EQ(rig.State().fn.archive.documents.at(fd + 1).type, fdTypes::kShiftOpening);
  EXPECT_EQ(rig.emu.Control("get ofd-unsent"), "1\nok\n");

  // The same for closing, and a void that takes the receipt's storage part.
  ASSERT_EQ(rig.Execute(Request(0xFF42, kAdmin))[2], 0x00);
  EXPECT_EQ(FnOpenDocument(rig), fnDocuments::kShiftClosing);
  ASSERT_EQ(rig.Execute(Request(0xFF08, kAdmin))[2], 0x00);
  EXPECT_TRUE(rig.State().shift.open);
  Control(rig, {"set mode 8", "set fn-document 4"});
  rig.clock.Advance(1000);
  EXPECT_EQ(rig.Execute(Request(0x88, kAdmin)), (Bytes{0x88, 0x00, 30}));
  EXPECT_EQ(FnOpenDocument(rig), fnDocuments::kNone);
  EXPECT_EQ(Look(rig).mode, modes::kShiftOpen);
}

TEST(Shift, OpenForADayTurnsToMode3) {
  Rig rig;
  ASSERT_EQ(rig.Execute(Request(0xE0, kAdmin))[1], 0x00);
  rig.clock.Advance(kMsPerDay - 1000);
  EXPECT_EQ(Look(rig).mode, modes::kShiftOpen);
  rig.clock.Advance(1000);
  EXPECT_EQ(Look(rig).mode, modes::kShiftOpen24h);
  // The printer's clock counts, not the host's: a shift opened "yesterday".
  Rig other;
  ASSERT_EQ(other.Execute(Request(0xE0, kAdmin))[1], 0x00);
  Control(other, {"set clock 2026-12-06T12:00:01"});
  EXPECT_EQ(Look(other).mode, modes::kShiftOpen24h);
}

}  // namespace
}  // namespace tessan::emu::test
