/*
 * Reads the printer's start-up facts and stores them in its settings: line lengths and the default
 * font, registration data, storage mode support, default taxation system and the VAT rates in the
 * tax table. Each step also logs what it found. Most steps run their commands against the
 * printer's own result, so a refused query only leaves a setting as it was or logs less.
 * ReadDefaultTaxation and SeparateAdministratorPassword report into the caller's result and return
 * false, and those failures are the ones that can stop start-up.
 */
#include "Tessan.drv/proto/StartUp.h"

#include <algorithm>
#include <array>
#include <string>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/decoder/NameTables.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Tags.h"
#include "base/Text.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

using layout::FnExecutionAnswer;
using layout::FontAnswer;
using layout::FontRequest;
using layout::RegistrationAnswer;
using layout::TableStructAnswer;
using layout::TableStructRequest;

constexpr uint8_t kFontCount = 9;
constexpr uint8_t kFontTable = 8;
constexpr uint8_t kDefaultFontField = 23;

constexpr uint8_t kFiscalStorageTable = 18;
constexpr uint8_t kDefaultTaxationField = 5;

constexpr uint8_t kPasswordField = 1;
constexpr uint8_t kAdministrator = 30;
// One round per operator of the table, and one more.
constexpr int kPasswordRounds = 31;

constexpr uint8_t kTaxRateTable = 6;
constexpr int kMaxTaxRateRows = 255;

}  // namespace

// Names the taxation systems in the mask through SetBitNames over six bit positions, joined with
// "/".
std::string TaxationNames(uint8_t mask) {
  return SetBitNames(mask, 6, TaxSystemName, "/");
}

// Line lengths come from the LineLength and BoldLineLength parameters when they are non-zero, and
// otherwise from the font query. Font 1 gives the normal length and font 2 the bold length. Fonts
// 3 to 9 are only logged.
void ReadLineLengths(TPrinter& printer) {
  TLog& log = printer.Log();
  PrinterSettings& settings = printer.Settings();
  const auto lineParam =
      static_cast<int32_t>(printer.Parameters().GetParam(kLineLength).IntegerOr(0));
  const auto boldParam =
      static_cast<int32_t>(printer.Parameters().GetParam(kBoldLineLength).IntegerOr(0));
  // A zero parameter means "ask the device"; a non-zero one is kept even when the device's font
  // says otherwise.
  if (lineParam != 0) {
    settings.lineLength = lineParam;
    log.Writef(kLogAlways, "LineLength by param: %d", lineParam);
  }
  if (boldParam != 0) {
    settings.boldLineLength = boldParam;
    log.Writef(kLogAlways, "BoldLineLength by param: %d", boldParam);
  }
  TUFRresult& own = printer.OwnResult();
  for (uint8_t font = 1; font <= kFontCount; ++font) {
    // A font the printer refuses is skipped, so its setting keeps whatever it held before.
    if (!printer.Execute(Request<FontRequest>().Set<FontRequest::Font>(font), own)) continue;
    const auto answer = printer.Answer<FontAnswer>();
    const int paperWidth = answer.Get<FontAnswer::PaperWidth>();
    const int charWidth = answer.Get<FontAnswer::CharWidth>();
    // A font without a width would divide by zero; it has no line length.
    const int chars = charWidth > 0 ? paperWidth / charWidth : 0;
    log.Writef(kLogAlways, "Paper width: %d, Font%d width: %d, LineLength: %d", paperWidth, font,
               charWidth, chars);
    // Example: a paper width of 576 and a character width of 12 give 48 characters, stored as
    // lineLength unless LineLength was set.
    if (font == 1 && lineParam == 0) {
      settings.lineLength = chars;
      log.Writef(kLogAlways, "LineLength from device: %d", chars);
    }
    if (font == 2 && boldParam == 0) {
      settings.boldLineLength = chars;
      log.Writef(kLogAlways, "BoldLineLength from device: %d", chars);
    }
  }
  Bytes value;
  // The default font stays unchanged when the field cannot be read or comes back empty;
  // ChooseLineFont treats a default below 1 as "no default font".
  if (printer.ReadField(kFontTable, 1, kDefaultFontField, value, own) && !value.empty()) {
    settings.defaultFont = value[0];
    log.Writef(kLogAlways, "Default font number: %d", value[0]);
  }
}

void ReadRegistration(TPrinter& printer) {
  TLog& log = printer.Log();
  // A refused registration query ends the step quietly; only the printer's own result holds the
  // error.
  if (!printer.Execute(cmd::kFF09_GET_REGISTRATION_INFO, printer.OwnResult())) return;
  const auto a = printer.Answer<RegistrationAnswer>();
  // The registration data is only logged: a printer that answers with fewer
  // fields gets fewer lines, never a failed start.
  log.Writef(kLogAlways, "Фискализация.Len      : %d", static_cast<int>(a.Size()));
  log.Writef(kLogAlways, "Фискализация.Err      : %x", a.ErrorCode());
  // A time field that is present but does not decode is logged as its raw bytes in hex instead of
  // a date.
  if (a.Has<RegistrationAnswer::Time>()) {
    const auto date = a.Get<RegistrationAnswer::Time>();
    log.Writef(kLogAlways, "Фискализация.Дата     : %s",
               date ? FormatDateTime("dd.mm.yyyy hh:nn:ss", *date).c_str()
                    : HexDump(a.Raw<RegistrationAnswer::Time>()).c_str());
  }
  if (const auto inn = a.Find<RegistrationAnswer::TaxpayerNumber>()) {
    log.Writef(kLogAlways, "Фискализация.ИНН      : %s", inn->c_str());
  }
  if (const auto number = a.Find<RegistrationAnswer::DeviceNumber>()) {
    log.Writef(kLogAlways, "Фискализация.Номер_ККТ: %s", number->c_str());
  }
  if (const auto taxation = a.Find<RegistrationAnswer::Taxation>()) {
    log.Writef(kLogAlways, "Фискализация.СНО      : %x %s", *taxation,
               TaxationNames(*taxation).c_str());
  }
  if (const auto mode = a.Find<RegistrationAnswer::WorkModes>()) {
    log.Writef(kLogAlways, "Фискализация.Режим    : %x", *mode);
  }
  if (const auto reasons = a.Find<RegistrationAnswer::Reasons>()) {
    log.Writef(kLogAlways, "Фискализация.Причина  : %x", *reasons);
  }
  if (const auto document = a.Find<RegistrationAnswer::Document>()) {
    log.Writef(kLogAlways, "Фискализация.Номер_ФД : %x", *document);
  }
  if (const auto sign = a.Find<RegistrationAnswer::Sign>()) {
    log.Writef(kLogAlways, "Фискализация.ФП       : %x", *sign);
  }
}

void ReadOsuSupport(TPrinter& printer) {
  // Only logged. A printer or storage that does not know the query cannot
  // have the mode either, so a refusal reads as "not supported".
  uint8_t support = 0;
  // Stays 0 when the command fails, so a refusal and an explicit 0 log the same line.
  if (printer.Execute(cmd::kFF74_FN_EXECUTION, printer.OwnResult())) {
    support = printer.Answer<FnExecutionAnswer>().Find<FnExecutionAnswer::Support>().value_or(0);
  }
  // Any value above 1 is logged as supported and active.
  const char* line = support == 0   ? "ФН не поддерживает ОСУ"
                     : support == 1 ? "ФН поддерживает ОСУ, но режим не активен (не указан при "
                                      "регистрации или чистый ФН)"
                                    : "ОСУ поддерживается в ФН активен";
  printer.Log().Write(kLogAlways, line);
}

// Unlike the other steps, this one writes into the caller's result, because its failure is meant
// to stop start-up.
bool ReadDefaultTaxation(TPrinter& printer, TUFRresult& result) {
  Bytes value;
  if (!printer.ReadField(kFiscalStorageTable, 1, kDefaultTaxationField, value, result) ||
      value.empty()) {
    // Keeps the read's own error code when there is one; a read that succeeded but returned no
    // bytes gets kLogicError instead.
    result.Set(result.Code() != 0 ? result.Code() : kLogicError, "Can not read table 18 field 5");
    return false;
  }
  printer.Settings().defaultTaxation = value[0];
  printer.Log().Writef(kLogAlways, "СНО по умолчанию      : %x %s", value[0],
                       TaxationNames(value[0]).c_str());
  return true;
}

// Each round asks the state for the operator that the current password logs in as. While that is
// not row 30, the row it names gets the administrator's password plus 1 as a 4-byte little-endian
// value, and the state is asked again. Example: with PasswAdmin 30 and operator 1 reported, row
// 1's password becomes 31. After 31 rounds without reaching row 30 the call fails.
bool SeparateAdministratorPassword(TPrinter& printer, TUFRresult& result) {
  const auto password =
      static_cast<uint32_t>(printer.Parameters().GetParam(kPasswAdmin).IntegerOr(0));
  for (int round = 0; round < kPasswordRounds; ++round) {
    if (!printer.QueryState(result)) {
      // Tags the failure with the state query's operation name rather than the password write's.
      result.SetOperation("FR_11_GetState");
      return false;
    }
    const uint8_t cashier = printer.State().operatorNumber;
    if (cashier == kAdministrator) return true;
    printer.Log().Writef(kLogWarning, "Cashier %d use SysAdmin passwd. Program it to Operator.",
                         cashier);
    // A failed write stops the loop at once with the write's error.
    if (!printer.WriteField(kOperatorTable, cashier, kPasswordField, EncodeLE(password + 1u, 4),
                            result)) {
      return false;
    }
  }
  result.Set(kProtocolNotSupported, "Unable to write Operator password.");
  return false;
}

// Both flags are cleared first, so a table that cannot be read leaves both rates unsupported and
// both warnings logged.
void ReadVatCapabilities(TPrinter& printer) {
  TUFRresult& own = printer.OwnResult();
  PrinterSettings& settings = printer.Settings();
  settings.vat57Supported = false;
  settings.vat22Supported = false;
  bool has5 = false;
  bool has7 = false;
  if (printer.Execute(Request<TableStructRequest>().Set<TableStructRequest::Table>(kTaxRateTable),
                      own)) {
    // A tax rate table holds a handful of rows; a printer claiming more is
    // read no further than any table can reach, and not past a failed read.
    const int rows = std::min<int>(
        printer.Answer<TableStructAnswer>().Get<TableStructAnswer::Rows>(), kMaxTaxRateRows);
    for (int row = 1; row <= rows; ++row) {
      Bytes value;
      // A failed read ends the scan, while a field shorter than two bytes skips only that row.
      if (!printer.ReadField(kTaxRateTable, static_cast<uint16_t>(row), 1, value, own)) break;
      if (value.size() < 2) continue;
      // Rates are little-endian hundredths of a percent: bytes F4 01 give 500, logged as "5.00%".
      const int rate = value[0] | value[1] << 8;
      printer.Log().Writef(kLogDevice, "Tax rate %d: %d.%02d%%", row, rate / 100, rate % 100);
      has5 = has5 || rate == 500;
      has7 = has7 || rate == 700;
      settings.vat22Supported = settings.vat22Supported || rate == 2200;
    }
  }
  // 5% and 7% count only together; a table with just one of them still leaves vat57Supported
  // false.
  settings.vat57Supported = has5 && has7;
  if (!settings.vat57Supported) {
    printer.Log().Write(kLogWarning, "НДС 5% и 7% не поддерживаются в прошивке");
  }
  if (!settings.vat22Supported) {
    printer.Log().Write(kLogWarning, "НДС 22% и 22/122 не поддерживаются в прошивке");
  }
}

}  // namespace tessan
