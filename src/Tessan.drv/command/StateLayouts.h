// Typed layouts of the queries: the printer's and the fiscal storage's state,
// the settings tables, the registers. Each is checked against its row of the
// command table where it is used (Layout.h); fields the driver does not use
// are named all the same, so that a row and its layout stay alike end to end.
#pragma once

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/Layout.h"

namespace tessan::layout {

using field::Byte;
using field::DWord;
using field::Word;

// 11: the printer's state.
struct StateAnswer : AnswerLayout<cmd::k11_GET_STATE> {
  struct Operator : Byte {};                      // whose password the printer recognised
  struct FirmwareVersion : field::BytesOf<2> {};  // two characters, "A" "4"
  struct FirmwareBuild : Word {};
  struct FirmwareDate : field::Date {};
  struct HallNumber : Byte {};
  struct DocumentNumber : Word {};
  struct Flags : Word {};
  struct Mode : Byte {};  // low four bits the mode, high four its state
  struct Submode : Byte {};
  struct Port : Byte {};
  struct MemoryFirmwareVersion : field::BytesOf<2> {};  // unused with a fiscal storage
  struct MemoryFirmwareBuild : Word {};
  struct MemoryFirmwareDate : field::Date {};
  struct Clock : field::StateDateTime {};
  struct MemoryFlagsLow : Byte {};
  struct SerialNumber : DWord {};  // its low four bytes
  struct LastClosedShift : Word {};
  struct FreeMemoryRecords : Word {};
  struct Registrations : Byte {};
  struct RegistrationsLeft : Byte {};
  struct TaxpayerNumber : field::Integer<6> {};
  struct MemoryFlagsHigh : Byte {};
  struct MemoryMode : Byte {};
  struct SerialNumberHigh : Word {};
  using Fields =
      FieldList<Operator, FirmwareVersion, FirmwareBuild, FirmwareDate, HallNumber, DocumentNumber,
                Flags, Mode, Submode, Port, MemoryFirmwareVersion, MemoryFirmwareBuild,
                MemoryFirmwareDate, Clock, MemoryFlagsLow, SerialNumber, LastClosedShift,
                FreeMemoryRecords, Registrations, RegistrationsLeft, TaxpayerNumber,
                MemoryFlagsHigh, MemoryMode, SerialNumberHigh>;
};

// D1: the mechanism's state; the print flags tell whether printing is over.
struct PrintStatusAnswer : AnswerLayout<cmd::kD1_ERROR_CODES> {
  struct Mechanism : field::BytesOf<9> {};
  struct PrintFlags : Byte {};  // bit 0: printing is over
  struct Other : field::BytesRest {};
  using Fields = FieldList<Mechanism, PrintFlags, Other>;
};

// FC: what the device is.
struct DeviceTypeAnswer : AnswerLayout<cmd::kFC_GET_DEVICE_TYPE> {
  struct Type : Byte {};
  struct Subtype : Byte {};
  struct ProtocolVersion : Byte {};
  struct ProtocolSubversion : Byte {};
  struct Model : Byte {};
  struct Language : Byte {};
  struct Name : field::TextRest<100> {};
  using Fields =
      FieldList<Type, Subtype, ProtocolVersion, ProtocolSubversion, Model, Language, Name>;
};

// 26: a font's measures.
struct FontRequest : RequestLayout<cmd::k26_GET_FONT_PARAMS> {
  struct Font : Byte {};
  using Fields = FieldList<Font>;
};
struct FontAnswer : AnswerLayout<cmd::k26_GET_FONT_PARAMS> {
  struct PaperWidth : Word {};  // dots
  struct CharWidth : Byte {};   // dots, spacing included
  struct CharHeight : Byte {};
  struct Fonts : Byte {};
  using Fields = FieldList<PaperWidth, CharWidth, CharHeight, Fonts>;
};

// 2D: a settings table's size.
struct TableStructRequest : RequestLayout<cmd::k2D_GET_TABLE_STRUCT> {
  struct Table : Byte {};
  using Fields = FieldList<Table>;
};
struct TableStructAnswer : AnswerLayout<cmd::k2D_GET_TABLE_STRUCT> {
  struct Name : field::Text<40> {};
  struct Rows : Word {};
  struct FieldCount : Byte {};
  using Fields = FieldList<Name, Rows, FieldCount>;
};

// 2E: a settings field's type and size.
struct FieldStructRequest : RequestLayout<cmd::k2E_GET_FIELD_STRUCT> {
  struct Table : Byte {};
  struct Field : Byte {};
  using Fields = FieldList<Table, Field>;
};
struct FieldStructAnswer : AnswerLayout<cmd::k2E_GET_FIELD_STRUCT> {
  struct Name : field::Text<40> {};
  struct Type : Byte {};  // 0 number, 1 text
  struct Size : Byte {};  // bytes
  struct Limits : field::BytesRest {};
  using Fields = FieldList<Name, Type, Size, Limits>;
};

// 1F and 1E: a settings field's value, read and written.
struct ReadTableRequest : RequestLayout<cmd::k1F_GET_TABLE> {
  struct Table : Byte {};
  struct Row : Word {};
  struct Field : Byte {};
  using Fields = FieldList<Table, Row, Field>;
};
struct ReadTableAnswer : AnswerLayout<cmd::k1F_GET_TABLE> {
  struct Value : field::BytesRest {};
  using Fields = FieldList<Value>;
};
struct WriteTableRequest : RequestLayout<cmd::k1E_SET_TABLE> {
  struct Table : Byte {};
  struct Row : Word {};
  struct Field : Byte {};
  struct Value : field::BytesRest {};
  using Fields = FieldList<Table, Row, Field, Value>;
};

// 1A and 1B: a cash register (kopecks) and an operational register (a count).
struct CashRegisterRequest : RequestLayout<cmd::k1A_GET_CASH_REG_VALUE> {
  struct Register : Byte {};
  using Fields = FieldList<Register>;
};
struct CashRegisterAnswer : AnswerLayout<cmd::k1A_GET_CASH_REG_VALUE> {
  struct Operator : Byte {};
  struct Value : field::MoneyOf<6> {};
  using Fields = FieldList<Operator, Value>;
};
struct OperationalRegisterRequest : RequestLayout<cmd::k1B_GET_OPER_REG_VALUE> {
  struct Register : Byte {};
  using Fields = FieldList<Register>;
};
struct OperationalRegisterAnswer : AnswerLayout<cmd::k1B_GET_OPER_REG_VALUE> {
  struct Operator : Byte {};
  struct Value : Word {};
  using Fields = FieldList<Operator, Value>;
};

// 22 and 23 (the date and its confirmation), 21: the printer's clock.
struct SetDateRequest : RequestLayout<cmd::k22_SET_DATE, cmd::k23_CONFIRM_SET_DATE> {
  struct Date : field::Date {};
  using Fields = FieldList<Date>;
};
struct SetTimeRequest : RequestLayout<cmd::k21_SET_TIME> {
  struct Time : field::Time {};
  using Fields = FieldList<Time>;
};

// FF40: the fiscal storage's shift.
struct ShiftStatusAnswer : AnswerLayout<cmd::kFF40_GET_SHIFT_STATUS> {
  struct Open : Byte {};
  struct Shift : Word {};
  struct ReceiptInShift : Word {};
  using Fields = FieldList<Open, Shift, ReceiptInShift>;
};

// FF01: the fiscal storage's state.
struct FnStatusAnswer : AnswerLayout<cmd::kFF01_GET_FN_STATUS> {
  struct LifePhase : Byte {};
  struct OpenDocument : Byte {};  // 0 for none
  struct DocumentData : Byte {};
  struct ShiftOpen : Byte {};
  struct Warnings : Byte {};
  struct Time : field::FnDateTime {};
  struct Number : field::Text<16> {};
  struct LastDocument : DWord {};
  using Fields = FieldList<LifePhase, OpenDocument, DocumentData, ShiftOpen, Warnings, Time, Number,
                           LastDocument>;
};

// FF02: the fiscal storage's number.
struct FnNumberAnswer : AnswerLayout<cmd::kFF02_GET_FN_NUMBER> {
  struct Number : field::Text<16> {};
  using Fields = FieldList<Number>;
};

// FF03: how long the fiscal storage serves.
struct FnExpiryAnswer : AnswerLayout<cmd::kFF03_GET_FN_EXPIRED_DATE> {
  struct Expiry : field::FnDate {};
  struct RegistrationsLeft : Byte {};
  struct RegistrationsDone : Byte {};
  using Fields = FieldList<Expiry, RegistrationsLeft, RegistrationsDone>;
};

// FF09: the last registration.
struct RegistrationAnswer : AnswerLayout<cmd::kFF09_GET_REGISTRATION_INFO> {
  struct Time : field::FnDateTime {};
  struct TaxpayerNumber : field::Text<12> {};
  struct DeviceNumber : field::Text<20> {};
  struct Taxation : Byte {};  // tax systems, a bit each
  struct WorkModes : Byte {};
  struct Reasons : DWord {};  // of a re-registration, a bit each
  struct Document : DWord {};
  struct Sign : DWord {};
  using Fields =
      FieldList<Time, TaxpayerNumber, DeviceNumber, Taxation, WorkModes, Reasons, Document, Sign>;
};

// FF39: the exchange with the fiscal data operator.
struct OfdStatusAnswer : AnswerLayout<cmd::kFF39_GET_OFD_STATUS> {
  struct Exchange : Byte {};
  struct Reading : Byte {};
  struct Unsent : Word {};
  struct FirstUnsent : DWord {};
  struct FirstUnsentTime : field::FnDateTime {};
  using Fields = FieldList<Exchange, Reading, Unsent, FirstUnsent, FirstUnsentTime>;
};

// FF74: whether the storage keeps the ОСУ mode.
struct FnExecutionAnswer : AnswerLayout<cmd::kFF74_FN_EXECUTION> {
  struct Support : Byte {};  // 0 none, 1 not active, 2 active
  using Fields = FieldList<Support>;
};

}  // namespace tessan::layout
