// The fiscal storage as the driver questions it: the OFD queue and its
// ageing, the archive read in pieces, the scripted marking checks, expiry
// and registration data, and the register files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuTestSupport.h"

namespace tessan::emu::test {
namespace {

// Answer data of a two-byte command from the error byte on (position 0).
Bytes FnAnswer(Rig& rig, uint16_t code, const Bytes& params = {}) {
  // Sends the command with the administrator password and drops the first two answer bytes, which
  // are the two-byte command echo, so index 0 of the result is the error byte. This only fits FFxx
  // commands; a one-byte command would lose its error byte.
  const Bytes a = rig.Execute(Request(code, kAdmin, params));
  return Bytes(a.begin() + 2, a.end());
}

// Sends a "set key value" line to the emulator's control channel and returns its text reply.
// Callers expect "ok\n", or a reply that starts with "error: ".
std::string Set(Rig& rig, const std::string& key, const std::string& value) {
  return rig.emu.Control("set " + key + " " + value);
}

// An empty queue answers all zeros after the error byte. The age setting is refused until there
// are documents for it to apply to.
TEST(OfdQueue, CountOldestDateAndAgeing) {
  Rig rig;  // the printer's clock: 2026-12-05 12:00
  EXPECT_EQ(FnAnswer(rig, 0xFF39), (Bytes{0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Set(rig, "ofd-age", "60"), "error: no unsent documents (set ofd-unsent first)\n");

  ASSERT_EQ(Set(rig, "ofd-unsent", "3"), "ok\n");
  Bytes a = FnAnswer(rig, 0xFF39);
  ASSERT_EQ(a.size(), 14u);
  // Byte 1 of the answer carries status bits.
  EXPECT_EQ(a[1] & 0x02, 0x02) << "a message waits for the operator";
  // Bytes 3..4 hold the count and bytes 5..8 the number of the oldest unsent document. Bytes 9..13
  // hold its five date and time bytes, here the printer's current clock.
  EXPECT_EQ(Le(a, 3, 2), 3u);
  EXPECT_EQ(Le(a, 5, 4), 101u) << "the documents are new fiscal documents";
  EXPECT_EQ(Bytes(a.begin() + 9, a.end()), (Bytes{26, 12, 5, 12, 0}));
  // FF01 bytes 27..30 give the last document number. Three unsent documents numbered from 101 end
  // at 103, so the queue lines up with the archive counter.
  EXPECT_EQ(Le(FnAnswer(rig, 0xFF01), 27, 4), 103u);

  // Two days old, and older still as the printer's time goes on.
  ASSERT_EQ(Set(rig, "ofd-age", "172800"), "ok\n");
  // 172800 seconds is two days, so the day byte drops from 5 to 3 and the hour stays at 12.
  a = FnAnswer(rig, 0xFF39);
  EXPECT_EQ(Bytes(a.begin() + 9, a.end()), (Bytes{26, 12, 3, 12, 0}));
  // Advancing the clock by 3600000 ms is 3600 s. The age read back becomes 172800 + 3600 = 176400,
  // so the age is tied to the clock and is not a fixed number.
  rig.clock.Advance(3600 * 1000);
  EXPECT_EQ(rig.emu.Control("get ofd-age"), "176400\nok\n");

  // The fault switch replaces the date field with the fixed bytes below. It is switched off again
  // so the later checks read a real date.
  ASSERT_EQ(Set(rig, "ofd-bad-date", "1"), "ok\n");
  a = FnAnswer(rig, 0xFF39);
  EXPECT_EQ(Bytes(a.begin() + 9, a.end()), (Bytes{0, 13, 32, 25, 60}));
  ASSERT_EQ(Set(rig, "ofd-bad-date", "0"), "ok\n");

  // The operator takes the oldest; the next one is the oldest now.
  ASSERT_EQ(Set(rig, "ofd-unsent", "1"), "ok\n");
  a = FnAnswer(rig, 0xFF39);
  EXPECT_EQ(Le(a, 3, 2), 1u);
  EXPECT_EQ(Le(a, 5, 4), 103u);
  ASSERT_EQ(Set(rig, "ofd-unsent", "0"), "ok\n");
  // With zero left, the count reads 0 again.
  EXPECT_EQ(Le(FnAnswer(rig, 0xFF39), 3, 2), 0u);
}

// Reads a whole document the way the driver does: FF3A, then FF3B until it fails.
struct Reading {
  uint16_t type = 0;
  // Length FF3A promises; the total of the chunks is compared with it.
  uint16_t announced = 0;
  // FF3B payloads with the error byte removed, in arrival order.
  std::vector<Bytes> chunks;
  // Joins the chunks in order, which gives the document as it is stored in the archive.
  Bytes Data() const {
    Bytes all;
    for (const Bytes& c : chunks)
      all.insert(all.end(), c.begin(), c.end());
    return all;
  }
};

// Opens the document with FF3A and its number in four bytes, then calls FF3B until the error byte
// is non-zero. The only error accepted as the end is 0x08. If the head is refused or has the wrong
// size, the Reading stays empty with type 0.
Reading ReadDocument(Rig& rig, uint32_t number) {
  Reading r;
  Bytes params;
  PutLE(params, number, 4);
  const Bytes head = FnAnswer(rig, 0xFF3A, params);
  EXPECT_EQ(head.size(), 5u);
  if (head.size() != 5u || head[0] != 0) return r;
  r.type = static_cast<uint16_t>(Le(head, 1, 2));
  r.announced = static_cast<uint16_t>(Le(head, 3, 2));
  // The guard caps the loop at 100 pieces, so a reader that never fails cannot hang the test.
  for (int guard = 0; guard < 100; ++guard) {
    const Bytes chunk = FnAnswer(rig, 0xFF3B);
    if (chunk[0] != 0) {
      EXPECT_EQ(chunk, Bytes{0x08});
      break;
    }
    r.chunks.emplace_back(chunk.begin() + 1, chunk.end());
  }
  return r;
}

TEST(Archive, DocumentsComeInOneTlvPerPiece) {
  Rig rig;
  const Reading receipt = ReadDocument(rig, 100);
  EXPECT_EQ(receipt.type, fdTypes::kReceipt);
  EXPECT_EQ(receipt.Data().size(), receipt.announced);
  // The bytes read must equal the archive's stored TLV exactly, with nothing added or reordered.
  EXPECT_EQ(receipt.Data(), rig.State().fn.archive.documents.at(100).tlv);
  std::vector<uint16_t> tags;
  for (const Bytes& c : receipt.chunks) {
    ASSERT_GE(c.size(), 4u);
    // The length field at bytes 2..3 plus the four header bytes must equal the piece size. So a
    // piece never splits or joins structures while they fit.
    EXPECT_EQ(Le(c, 2, 2) + 4, c.size()) << "one whole structure per piece";
    tags.push_back(static_cast<uint16_t>(Le(c, 0, 2)));
  }
  EXPECT_EQ(tags, (std::vector<uint16_t>{1012, 1040, 1041, 1038, 1042, 1054, 1055, 1059, 1020, 1031,
                                         1081, 1102, 1077}));
  // Document 1 in the initial archive is the registration.
  EXPECT_EQ(ReadDocument(rig, 1).type, fdTypes::kRegistration);

  // A structure too long for one answer comes in pieces of 240 bytes.
  Bytes longTlv;
  // 600 value bytes plus a four-byte header make 604 bytes. At 240 per piece they arrive as 240,
  // 240 and 124.
  PutTlv(longTlv, 1059, Bytes(600, 0x41));
  // Written straight into the model state, so no command path is involved in storing it.
  rig.State().fn.archive.documents[7] = StoredDocument{fdTypes::kReceipt, longTlv};
  const Reading split = ReadDocument(rig, 7);
  ASSERT_EQ(split.chunks.size(), 3u);
  EXPECT_EQ(split.chunks[0].size(), 240u);
  EXPECT_EQ(split.chunks[1].size(), 240u);
  EXPECT_EQ(split.chunks[2].size(), 124u);
  EXPECT_EQ(split.Data(), longTlv);
}

TEST(Archive, MissingDocumentsAbortAndCutReadings) {
  Rig rig;
  // A four-byte number the archive does not hold is refused with 0x08.
  EXPECT_EQ(FnAnswer(rig, 0xFF3A, {50, 0, 0, 0}), Bytes{0x08}) << "not kept by the emulator";
  // FF3B with no reading opened by FF3A gets the same 0x08.
  EXPECT_EQ(FnAnswer(rig, 0xFF3B), Bytes{0x08}) << "no reading open";
  // A number of two bytes instead of four is refused with 0x01.
  EXPECT_EQ(FnAnswer(rig, 0xFF3A, {100, 0}), Bytes{0x01});

  // 03 ends a reading half-way.
  ASSERT_EQ(FnAnswer(rig, 0xFF3A, {100, 0, 0, 0})[0], 0x00);
  ASSERT_EQ(FnAnswer(rig, 0xFF3B)[0], 0x00);
  // Command 0x03 answers with its one-byte echo and error 0. It closes the open reading, so the
  // next FF3B fails as if none were open.
  EXPECT_EQ(rig.Execute(Request(0x03, kAdmin)), (Bytes{0x03, 0x00}));
  EXPECT_EQ(FnAnswer(rig, 0xFF3B), Bytes{0x08});

  // A cut reading hands out fewer bytes than it announced, once.
  ASSERT_EQ(rig.emu.Control("set fd-cut 2"), "ok\n");
  const Reading cut = ReadDocument(rig, 100);
  EXPECT_EQ(cut.chunks.size(), 2u);
  EXPECT_LT(cut.Data().size(), cut.announced);
  // The cut lasts for one reading and then turns itself off, so the next reading of the same
  // document is whole.
  EXPECT_EQ(rig.emu.Control("get fd-cut"), "off\nok\n");
  const Reading whole = ReadDocument(rig, 100);
  EXPECT_EQ(whole.Data().size(), whole.announced);
}

// Builds the FF61 parameters: four leading bytes with the code length in byte 2, then the code as
// digits that cycle 0..9. The length is cast to one byte, so it only matches codeLength up to 255.
Bytes MarkingRequest(size_t codeLength) {
  Bytes p{0xFF, 0x00, static_cast<uint8_t>(codeLength), 0x00};
  for (size_t i = 0; i < codeLength; ++i)
    p.push_back(static_cast<uint8_t>('0' + i % 10));
  return p;
}

TEST(Marking, ScriptedOutcomesInOrderThenValid) {
  Rig rig;
  // Script entries are split on spaces and on commas, so this gives six outcomes in order. A raw
  // hex byte such as d3 is answered as that error.
  ASSERT_EQ(rig.emu.Control("set marking valid valid-online invalid,invalid-online not-checked d3"),
            "ok\n");
  const Bytes expected[] = {
      {0x00, 0x03, 0x00, 1, 0},                    // 2004 = 3
      {0x00, 0x00, 0x02, 1, 3, 0x00, 0x0F, 0x00},  // online: answer 0, 2106 bits 0..3
      {0x00, 0x01, 0x00, 1, 0},                    // 2004 = 1
      {0x00, 0x00, 0x02, 1, 3, 0x00, 0x05, 0x00},  // online: 2106 bit 1 clear
      {0x00, 0x00, 0x04, 1, 1, 0x20},              // no check, no server answer
      {0xD3},                                      // the code is refused
      {0x00, 0x03, 0x00, 1, 0},                    // script used up: valid
  };
  // The seventh call finds the script used up and falls back to the valid answer.
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(FnAnswer(rig, 0xFF61, MarkingRequest(31)), expected[i]) << i;
  // An empty script reads back as "-".
  EXPECT_EQ(rig.emu.Control("get marking"), "-\nok\n");
}

// Byte 3 of the answer depends on the code length: 31 characters give 1 in the previous test, 88
// give 2 and 44 give 4.
TEST(Marking, CodeTypeAndMalformedRequests) {
  const struct {
    const char* name;
    Bytes params;
    Bytes answer;
  } cases[] = {
      {"88-character code", MarkingRequest(88), {0x00, 0x03, 0x00, 2, 0}},
      {"44-character code", MarkingRequest(44), {0x00, 0x03, 0x00, 4, 0}},
      {"length and code differ",
       [] {
         // Drops the last code byte, so the length byte claims one more byte than is sent.
         Bytes p = MarkingRequest(31);
         p.pop_back();
         return p;
       }(),
       {0x01}},
      {"empty code", MarkingRequest(0), {0x33}},
      {"no length", {0xFF, 0x00}, {0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case keeps the cases apart.
    Rig rig;
    EXPECT_EQ(FnAnswer(rig, 0xFF61, c.params), c.answer);
  }
  Rig rig;
  // An outcome name the script does not know is refused with an "error: " reply.
  EXPECT_NE(rig.emu.Control("set marking valid maybe").rfind("error: ", 0), std::string::npos);
}

TEST(FiscalStorage, ExpiryDateSettings) {
  const struct {
    const char* value;
    Bytes date;  // year - 2000, month, day
  } cases[] = {
      {"today", {26, 12, 5}},
      {"yesterday", {26, 12, 4}},
      {"far", {99, 12, 31}},
      {"2027-02-28", {27, 2, 28}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Rig rig;
    // Named values count from the printer's clock: today keeps day 5, yesterday gives day 4, far
    // gives the fixed maximum.
    ASSERT_EQ(Set(rig, "fn-expiry", c.value), "ok\n");
    const Bytes a = FnAnswer(rig, 0xFF03);
    // FF03 bytes 1..3 hold year minus 2000, month and day.
    EXPECT_EQ(Bytes(a.begin() + 1, a.begin() + 4), c.date);
  }
  Rig rig;
  // A day the month lacks, a year below 2000 and an unknown word are all refused. rfind at
  // position 0 tests for the prefix.
  for (const char* bad : {"2027-02-30", "1999-01-01", "soon"})
    EXPECT_EQ(Set(rig, "fn-expiry", bad).rfind("error: ", 0), 0u) << bad;
}

TEST(FiscalStorage, RegistrationAnswerAndOsu) {
  Rig rig;
  for (const char* line : {"set inn 500100732259", "set rnm 0000000002012345", "set reg-taxation 5",
                           "set reg-work-mode 33", "set osu 2"}) {
    ASSERT_EQ(rig.emu.Control(line), "ok\n") << line;
  }
  const Bytes a = FnAnswer(rig, 0xFF09);
  ASSERT_EQ(a.size(), 52u);
  // The registration date and time bytes do not change with any of the settings above.
  EXPECT_EQ(Bytes(a.begin() + 1, a.begin() + 6), (Bytes{25, 1, 1, 12, 0}));
  EXPECT_EQ(std::string(a.begin() + 6, a.begin() + 18), "500100732259");
  // The register number is 16 characters in a 20-byte field, padded on the right with spaces.
  EXPECT_EQ(std::string(a.begin() + 18, a.begin() + 38), "0000000002012345    ");
  EXPECT_EQ(a[38], 5);
  EXPECT_EQ(a[39], 33);
  EXPECT_EQ(Le(a, 40, 4), 0u);
  // Bytes 44..47 hold document number 1, and the sign at 48 is the one stored for that document.
  EXPECT_EQ(Le(a, 44, 4), 1u);
  EXPECT_EQ(Le(a, 48, 4), rig.State().fn.SignOf(1)) << "the sign the archive holds";
  // Without a non-zero sign, the equality above could pass on two zeros.
  EXPECT_NE(rig.State().fn.SignOf(1), 0u);
  // FF74 reports the value set by "set osu".
  EXPECT_EQ(FnAnswer(rig, 0xFF74), (Bytes{0x00, 2}));
  EXPECT_EQ(rig.emu.Control("set osu 3").rfind("error: ", 0), 0u);
  // The INN field is 12 bytes, so 13 characters are refused.
  EXPECT_EQ(rig.emu.Control("set inn 5001007322591").rfind("error: ", 0), 0u) << "13 characters";
}

TEST(Registers, ZeroUnlessSetAndOutOfRange) {
  Rig rig;
  // An unset register reads as zero: echo, error 0, operator 30, then six value bytes.
  EXPECT_EQ(rig.Execute(Request(0x1A, kAdmin, {241})), (Bytes{0x1A, 0x00, 30, 0, 0, 0, 0, 0, 0}));
  // 281474976710655 is 2^48 - 1, the largest value six bytes hold.
  ASSERT_EQ(Set(rig, "cash-register", "241 281474976710655"), "ok\n");  // six bytes, all ones
  // The "number=value" form is accepted as well as a space.
  ASSERT_EQ(Set(rig, "cash-register", "193=15000"), "ok\n");
  ASSERT_EQ(Set(rig, "oper-register", "144 7"), "ok\n");
  EXPECT_EQ(rig.Execute(Request(0x1A, kAdmin, {241})),
            (Bytes{0x1A, 0x00, 30, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // 15000 is 0x3A98, sent low byte first as 0x98, 0x3A.
  EXPECT_EQ(rig.Execute(Request(0x1A, kAdmin, {193})),
            (Bytes{0x1A, 0x00, 30, 0x98, 0x3A, 0, 0, 0, 0}));
  // Operating registers answer two value bytes after the operator.
  EXPECT_EQ(rig.Execute(Request(0x1B, kAdmin, {144})), (Bytes{0x1B, 0x00, 30, 7, 0}));
  // Set registers are listed as number=value in ascending order.
  EXPECT_EQ(rig.emu.Control("get cash-register"), "193=15000 241=281474976710655\nok\n");

  const struct {
    Bytes request;
    Bytes answer;
  } refused[] = {
      {Request(0x1A, kAdmin, {253}), {0x1A, 0x33}},
      {Request(0x1B, kAdmin, {187}), {0x1B, 0x33}},
      {Request(0x1A, kAdmin), {0x1A, 0x01}},
  };
  for (const auto& r : refused)
    EXPECT_EQ(rig.Execute(r.request), r.answer);
  // Refused: a register out of range, 2^48 which needs a seventh byte, a missing value and a
  // number that is not numeric.
  for (const char* bad : {"253 1", "1 281474976710656", "1", "x 1"})
    EXPECT_EQ(Set(rig, "cash-register", bad).rfind("error: ", 0), 0u) << bad;
}

}  // namespace
}  // namespace tessan::emu::test
