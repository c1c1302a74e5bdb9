// The byte-level building blocks and the code tables of the link.
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "Tessan.drv/command/CommandTable.h"
#include "Tessan.drv/command/DeviceErrors.h"
#include "Tessan.drv/command/FrameBytes.h"
#include "base/Errors.h"

namespace tessan::test {
namespace {

// EncodeLE writes the low byte first and keeps exactly the given width, cutting high bytes or
// padding with zeros past eight.
TEST(Framing, LittleEndianAndCommandBytes) {
  EXPECT_EQ(Hex(EncodeLE(0x12345678, 4)), "78 56 34 12");
  EXPECT_EQ(Hex(EncodeLE(0x1E, 4)), "1E 00 00 00");
  EXPECT_EQ(Hex(EncodeLE(0x0102030405, 3)), "05 04 03");  // cut to the width
  EXPECT_EQ(Hex(EncodeLE(0xFFFFFFFFFFFFFFFFull, 10)), "FF FF FF FF FF FF FF FF 00 00");
  // Codes up to FF take one byte; FFxx codes take two, FF first.
  EXPECT_EQ(Hex(CommandBytes(0x11)), "11");
  EXPECT_EQ(Hex(CommandBytes(0x00)), "00");
  EXPECT_EQ(Hex(CommandBytes(0xFF01)), "FF 01");
}

TEST(Framing, ChecksumsHaveTheirReferenceValues) {
  EXPECT_EQ(Lrc(Bytes{}), 0);
  // The LRC is the XOR of the bytes: 03 ^ 11 ^ 00 ^ 05 = 17.
  EXPECT_EQ(Lrc(H("03 11 00 05")), 0x17);
  const std::string check = "123456789";
  // The standard check string; an empty input returns the starting value FFFF.
  EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x29B1);
  EXPECT_EQ(Crc16(Bytes{}), 0xFFFF);
}

TEST(Framing, OldFrameLayout) {
  // 02 starts the frame, 05 counts the command and the four password bytes, and the LRC covers
  // length, command and data without the 02: 05 ^ 11 ^ 1E = 0A.
  EXPECT_EQ(Hex(TOldFraming::BuildFrame(0x11, H("1E 00 00 00"))), "02 05 11 1E 00 00 00 0A");
  EXPECT_EQ(Hex(TOldFraming::BuildFrame(0xFF01, H("1E 00 00 00"))), "02 06 FF 01 1E 00 00 00 E6");
}

// LEN is the two sequence bytes plus the command bytes plus the payload, little endian; 8F in the
// body travels as 9F 81 and 9F as 9F 83.
TEST(Framing, AltFrameIsStuffedAfterTheStartByte) {
  struct Row {
    uint32_t code;
    uint16_t sequence;
    const char* payload;
    const char* frame;
  } rows[] = {
      // LEN 03 00, sequence 01 00, command 11, CRC over 03 00 01 00 11.
      {0x11, 1, "", "8F 03 00 01 00 11 FE CA"},
      // A payload byte 8F and 9F travel escaped.
      {0x11, 1, "8F 9F", "8F 05 00 01 00 11 9F 81 9F 83 9B 2F"},
      // A sequence number of 0x8F is stuffed as well.
      {0x11, 0x8F, "", "8F 03 00 9F 81 00 11 A5 EA"},
      // Two-byte commands carry both bytes.
      {0xFF01, 2, "", "8F 04 00 02 00 FF 01 07 F6"},
      // Code 0 is the empty frame: LEN 0 and the CRC only.
      {0x00, 7, "01 02", "8F 00 00 0F 1D"},
  };
  for (const Row& row : rows) {
    // Code 0 yields an empty frame, ignoring both sequence and payload.
    const Bytes frame = TAltFraming::BuildFrame(row.code, row.sequence, H(row.payload));
    EXPECT_EQ(Hex(frame), row.frame) << std::hex << row.code;
    // The CRC is over the unstuffed body between start byte and CRC.
    Bytes body;
    // Starting at 1 skips the start byte, which is never stuffed; an escape byte and the one after
    // it make one body byte.
    for (size_t i = 1; i < frame.size(); ++i) {
      if (frame[i] == kAltEsc) {
        body.push_back(frame[++i] == kAltEscStart ? kAltStart : kAltEsc);
      } else {
        body.push_back(frame[i]);
      }
    }
    // The CRC is the last two unstuffed bytes, low byte first.
    const uint16_t crc = static_cast<uint16_t>(body[body.size() - 2] | body.back() << 8);
    EXPECT_EQ(crc, Crc16(body.data(), body.size() - 2));
  }
}

TEST(Framing, AltFrameLengthLimit) {
  // LEN counts two sequence bytes, one command byte and the payload; 65534 still fits, 65535 is
  // refused with an assertion.
  const Bytes fits(65531, 0x01);  // LEN = 2 + 1 + 65531 = 65534
  EXPECT_NO_THROW(TAltFraming::BuildFrame(0x11, 1, fits));
  const Bytes tooLong(65532, 0x01);  // LEN 65535
  EXPECT_THROW(TAltFraming::BuildFrame(0x11, 1, tooLong), TAssertion);
}

// A serial port waits for announced bytes before it reads them, so an
// announcement must never count a byte the frame does not have: the rest of
// a frame is announced as exactly what remains of it, its start as the bytes
// that come with the first.
TEST(Framing, AnnouncesTheRestOfEachAnswerFrameExactly) {
  using platform::Arrival;
  // Each row runs one successful exchange and inspects the two reads announced for the answer
  // frame.
  struct Row {
    uint8_t protocol;
    std::vector<Bytes> replies;
    size_t head;  // announced with the first byte of the answer
    size_t rest;  // the frame after its length
  } rows[] = {
      // ENQ -> NAK; the frame -> ACK and STX 03 11 00 05 LRC.
      {TLowLvl::kOldProtocol, {H("15"), H("06 02 03 11 00 05 17")}, 2, 4},
      // 8F 05 00 01 00 11 00 05 and the CRC: LEN 5, then 5 bytes and the CRC.
      {TLowLvl::kAltProtocol, {AltAnswer(0x11, 1, H("00 05"))}, 3, 7},
  };
  for (const Row& row : rows) {
    VirtualClock clock;
    auto log = MemoryLog(kLogSerial, clock);
    ScriptedLink link(row.protocol, *log, clock);
    link.replies = row.replies;
    TUFRresult result;
    ASSERT_TRUE(link.SendCommand(0x11, {}, result)) << result.FullText();
    const auto& announced = link.script.announced;
    // Exactly two announcements: the head after a pause, then the rest that follows it.
    ASSERT_EQ(announced.size(), 2U) << int{row.protocol};
    EXPECT_EQ(announced[0].count, row.head);
    EXPECT_EQ(announced[0].arrival, Arrival::kAfterPause);
    EXPECT_EQ(announced[1].count, row.rest);
    EXPECT_EQ(announced[1].arrival, Arrival::kFollowing);
    // Nothing of the rest was read ahead: all of it is still unread when announced.
    EXPECT_EQ(announced[1].unread, row.rest);
  }
}

// Known codes get their name after the prefix; unknown ones their code in four hex digits and
// question marks.
TEST(CommandIdentifiers, KnownAndUnknownCodes) {
  EXPECT_EQ(CommandIdentifier(0xE0), "Команда E0_OPEN_SHIFT");
  EXPECT_EQ(CommandIdentifier(0xFF01), "Команда FF01_GET_FN_STATUS");
  EXPECT_EQ(CommandIdentifier(0x00), "Команда 00_none");
  EXPECT_EQ(CommandIdentifier(0xFF69), "Команда FF69_CONFIRM_ENTERED_MARKING");
  EXPECT_EQ(CommandIdentifier(0x05), "Команда 0005h: ??");
  EXPECT_EQ(CommandIdentifier(0xFF05), "Команда FF05h: ??");
  EXPECT_EQ(CommandIdentifierName(0x11), std::string("11_GET_STATE"));
  // A bare FF has no name, although FF01 does.
  EXPECT_EQ(CommandIdentifierName(0xFF), nullptr);
}

// Only the first answer byte is looked up; 250 (FAh) is unlisted and gets the generic text, while
// a first byte 00, or no byte at all, gives no text.
TEST(DeviceErrors, TextOfTheFirstAnswerByte) {
  EXPECT_EQ(DeviceErrorText(H("4E")), "Ошибка ФР 78 (4Eh) Смена превысила 24 часа");
  EXPECT_EQ(DeviceErrorText(H("FA 01 02")), "Ошибка ФР 250 (FAh) Неизвестная ошибка");
  EXPECT_EQ(DeviceErrorText(H("01")),
            "Ошибка ФР 1 (01h) Неизвестная команда, неверный формат посылки или неизвестные "
            "параметры");
  EXPECT_EQ(DeviceErrorText(H("C8")),
            "Ошибка ФР 200 (C8h) Нет связи с принтером или отсутствуют импульсы от таходатчика");
  EXPECT_EQ(DeviceErrorText(H("00 05")), "");
  EXPECT_EQ(DeviceErrorText(Bytes{}), "");
  EXPECT_EQ(DeviceErrorName(0x00), std::string("Ок"));
  EXPECT_EQ(DeviceErrorName(0x06), nullptr);
}

// Rows pair listed codes with neighbouring ones, so each row pins one code's class.
TEST(Passwords, ClassOfEveryListedCodeKind) {
  struct Row {
    uint32_t code;
    LinkPassword expected;
  } rows[] = {
      {0x01, LinkPassword::kPassword},     {0x03, LinkPassword::kPassword},
      {0x04, LinkPassword::kUnknown},      {0x0D, LinkPassword::kPassword},
      {0x0E, LinkPassword::kUnknown},      {0x0F, LinkPassword::kPassword},
      {0x15, LinkPassword::kPassword},     {0x16, LinkPassword::kNone},
      {0x17, LinkPassword::kPassword},     {0x2F, LinkPassword::kPassword},
      {0x30, LinkPassword::kUnknown},      {0x46, LinkPassword::kPassword},
      {0x49, LinkPassword::kUnknown},      {0x4E, LinkPassword::kPassword},
      {0x4F, LinkPassword::kUnknown},      {0x54, LinkPassword::kPassword},
      {0x60, LinkPassword::kUnknown},      {0x61, LinkPassword::kNone},
      {0x62, LinkPassword::kPassword},     {0x64, LinkPassword::kZeroPassword},
      {0x69, LinkPassword::kZeroPassword}, {0x6A, LinkPassword::kPassword},
      {0x6B, LinkPassword::kNone},         {0x6C, LinkPassword::kUnknown},
      {0x7E, LinkPassword::kPassword},     {0x8E, LinkPassword::kPassword},
      {0x8F, LinkPassword::kUnknown},      {0x9B, LinkPassword::kPassword},
      {0x9C, LinkPassword::kUnknown},      {0x9E, LinkPassword::kPassword},
      {0xBC, LinkPassword::kPassword},     {0xBD, LinkPassword::kUnknown},
      {0xCC, LinkPassword::kPassword},     {0xCD, LinkPassword::kZeroPassword},
      {0xCE, LinkPassword::kPassword},     {0xD2, LinkPassword::kZeroPassword},
      {0xD3, LinkPassword::kZeroPassword}, {0xD4, LinkPassword::kPassword},
      {0xD5, LinkPassword::kUnknown},      {0xDB, LinkPassword::kPassword},
      {0xE7, LinkPassword::kPassword},     {0xE8, LinkPassword::kZeroPassword},
      {0xF2, LinkPassword::kPassword},     {0xF7, LinkPassword::kNone},
      {0xFC, LinkPassword::kNone},         {0xFE, LinkPassword::kNone},
      {0xFF, LinkPassword::kUnknown},      {0xFF01, LinkPassword::kPassword},
      {0xFF05, LinkPassword::kUnknown},    {0xFF0B, LinkPassword::kUnknown},
      {0xFF0C, LinkPassword::kPassword},   {0xFF37, LinkPassword::kUnknown},
      {0xFF46, LinkPassword::kPassword},   {0xFF50, LinkPassword::kUnknown},
      {0xFF61, LinkPassword::kPassword},   {0xFF69, LinkPassword::kPassword},
  };
  // The hex code in the failure message names the failing row.
  for (const Row& row : rows)
    EXPECT_EQ(LinkPasswordOf(row.code), row.expected) << std::hex << row.code;
}

// The payload that actually goes out, and the warning for unknown codes.
TEST(Passwords, SendCommandPutsThePrefixInFrontOfTheParameters) {
  // The link's password is 0x12345678; a prefix of four bytes carries it little endian,
  // zero-password codes send four zero bytes, and kNone codes send none.
  struct Row {
    uint32_t code;
    const char* payload;  // prefix + parameters AB CD
    const char* warning;  // nullptr: none
  } rows[] = {
      {0x11, "78 56 34 12 AB CD", nullptr},
      {0x65, "00 00 00 00 AB CD", nullptr},
      {0xFC, "AB CD", nullptr},
      {0x05, "78 56 34 12 AB CD",
       "Неизвестен тип пароля для команды 05h, передаём пароль администратора"},
      {0xFF05, "78 56 34 12 AB CD",
       "Неизвестен тип пароля для команды ff05h, передаём пароль администратора"},
  };
  for (const Row& row : rows) {
    VirtualClock clock;
    auto log = MemoryLog(kLogPhysic, clock);
    ScriptedLink link(TLowLvl::kOldProtocol, *log, clock, 0x12345678);
    link.replies = {H("15"), Cat({H("06"), OldAnswer(row.code, H("00"))})};
    TUFRresult result;
    EXPECT_TRUE(link.SendCommand(row.code, H("AB CD"), result)) << result.FullText();
    // Three writes go out and the command frame is the second.
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(Hex(link.sent[1]), Hex(TOldFraming::BuildFrame(row.code, H(row.payload))));
    int warnings = 0;
    // All warnings are counted so that a known code shows none and an unknown one exactly one.
    for (const LogRecord& r : log->Records())
      warnings += r.level == kLogWarning ? 1 : 0;
    if (row.warning != nullptr) {
      EXPECT_TRUE(HasLine(*log, kLogWarning, row.warning)) << std::hex << row.code;
      EXPECT_EQ(warnings, 1);
    } else {
      EXPECT_EQ(warnings, 0) << std::hex << row.code;
    }
  }
}

}  // namespace
}  // namespace tessan::test
