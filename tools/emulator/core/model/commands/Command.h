// What a command handler sees and produces, and the table of commands the
// emulated printer knows. One handler per command code; the handlers are
// grouped by area in the files of this folder and listed in CommandTable.cpp.
// A handler reads the request's fields, calls the state's transition or
// reads the state, and answers: what the command does to the printer is a
// method of PrinterState, never written inline here. Before a handler runs,
// the printer has been moved on to the call's moment
// (PrinterState::Advance), so a print that is over is over.
#pragma once

#include <cstdint>
#include <span>

#include "base/DateTime.h"
#include "core/Bytes.h"
#include "core/model/DeviceErrors.h"
#include "core/model/PrinterState.h"

namespace tessan::emu {

// One command under execution. The password has already been checked and
// removed: `params` starts at the command's own fields.
struct CommandCall {
  uint16_t code;
  ByteReader& params;
  PrinterState& state;
  TDateTime now;  // the printer's clock
  int64_t nowMs;  // the monotonic clock that prints run on

  uint8_t error = errors::kOk;
  Bytes data;  // answer data after the error byte

  void Fail(uint8_t deviceError) {
    error = deviceError;
    data.clear();
  }
  // Call after reading every field: fails the command when the request was
  // too short to hold them.
  bool BadFormat() {
    if (!params.Short()) return false;
    Fail(errors::kBadFormat);
    return true;
  }
  // The answer of the many commands that return only the operator number.
  void AnswerOperator() { data.push_back(state.operatorNumber); }
};

using CommandHandler = void (*)(CommandCall&);

// A date-time in the storage's order: year - 2000, month, day, hours, minutes.
inline void PutFnDateTime(Bytes& out, TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  out.push_back(static_cast<uint8_t>(p.year - 2000));
  out.push_back(static_cast<uint8_t>(p.month));
  out.push_back(static_cast<uint8_t>(p.day));
  out.push_back(static_cast<uint8_t>(p.hour));
  out.push_back(static_cast<uint8_t>(p.minute));
}

struct CommandDef {
  uint16_t code;
  const char* name;  // for the README, help and traces
  CommandHandler handler;
};

// The commands the emulated printer executes, in code order. Every other
// code is answered with device error 0x37.
std::span<const CommandDef> CommandTable();
const CommandDef* FindCommand(uint16_t code);

// Handlers, by area.
// StateCommands.cpp
void GetShortState(CommandCall& c);  // 10
void GetState(CommandCall& c);       // 11
void GetDeviceType(CommandCall& c);  // FC
// TableCommands.cpp
void SetTable(CommandCall& c);        // 1E
void GetTable(CommandCall& c);        // 1F
void GetTableStruct(CommandCall& c);  // 2D
void GetFieldStruct(CommandCall& c);  // 2E
// RegisterCommands.cpp
void GetCashRegister(CommandCall& c);       // 1A
void GetOperationRegister(CommandCall& c);  // 1B
// DeviceCommands.cpp
void Beep(CommandCall& c);           // 13
void GetFontParams(CommandCall& c);  // 26
void OpenDrawer(CommandCall& c);     // 28
void ContinuePrint(CommandCall& c);  // B0
// ReceiptCommands.cpp
void OpenReceipt(CommandCall& c);        // 8D
void RegisterOperation(CommandCall& c);  // FF46
void SetOperationTlv(CommandCall& c);    // FF4D
void SetDocumentTlv(CommandCall& c);     // FF0C
void Subtotal(CommandCall& c);           // 89
void CloseReceipt(CommandCall& c);       // FF45
void VoidReceipt(CommandCall& c);        // 88
// CorrectionCommands.cpp
void BeginCorrection(CommandCall& c);  // FF35
void CloseCorrection(CommandCall& c);  // FF4A
// CashCommands.cpp
void CashIn(CommandCall& c);   // 50
void CashOut(CommandCall& c);  // 51
// ReportCommands.cpp
void TaxReport(CommandCall& c);       // 43
void GoodsReport(CommandCall& c);     // 46
void ReportByDates(CommandCall& c);   // 66
void ReportByShifts(CommandCall& c);  // 67
void PrintOfdReport(CommandCall& c);  // FF38
// ShiftCommands.cpp
void XReport(CommandCall& c);          // 40
void ZReport(CommandCall& c);          // 41
void OpenShift(CommandCall& c);        // E0
void GetShiftStatus(CommandCall& c);   // FF40
void BeginShiftOpen(CommandCall& c);   // FF41
void BeginShiftClose(CommandCall& c);  // FF42
// FiscalStorageCommands.cpp
void GetFnStatus(CommandCall& c);          // FF01
void GetFnNumber(CommandCall& c);          // FF02
void GetFnExpiry(CommandCall& c);          // FF03
void CancelFnDocument(CommandCall& c);     // FF08
void GetRegistrationInfo(CommandCall& c);  // FF09
void GetOfdStatus(CommandCall& c);         // FF39
void GetOsuSupport(CommandCall& c);        // FF74
// ArchiveCommands.cpp
void AbortDataReceiving(CommandCall& c);  // 03
void QueryFdAsTlv(CommandCall& c);        // FF3A
void ReadFdAsTlv(CommandCall& c);         // FF3B
void FindFiscalDocument(CommandCall& c);  // FF0A
// MarkingCommands.cpp
void CheckMarking(CommandCall& c);    // FF61
void AssignMarking(CommandCall& c);   // FF67
void ConfirmMarking(CommandCall& c);  // FF69
// TextCommands.cpp
void PrintBoldText(CommandCall& c);    // 12
void PrintNormalText(CommandCall& c);  // 17
void FeedPaper(CommandCall& c);        // 29
void PrintTextInFont(CommandCall& c);  // 2F
// GraphicsCommands.cpp
void PrintGraphics(CommandCall& c);  // 4D
void LoadGraphics(CommandCall& c);   // 4E
void PrintPicture(CommandCall& c);   // C3
// BarcodeCommands.cpp
void PrintEan13(CommandCall& c);                    // C2
void PrintHardwareBarcode(CommandCall& c);          // CB
void LoadData(CommandCall& c);                      // DD
void PrintMultidimensionalBarcode(CommandCall& c);  // DE
// PaperCommands.cpp
void Cut(CommandCall& c);             // 25
void PrintHeader(CommandCall& c);     // 52
void GetPrintStatus(CommandCall& c);  // D1
// ClockCommands.cpp
void SetTime(CommandCall& c);      // 21
void SetDate(CommandCall& c);      // 22
void ConfirmDate(CommandCall& c);  // 23

}  // namespace tessan::emu
