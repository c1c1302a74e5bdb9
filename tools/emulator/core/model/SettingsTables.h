// The printer's settings tables: numbered tables of rows and fields, each
// field a little-endian number or a fixed-width cp1251 text. Commands read
// and write them (1E, 1F), describe them (2D, 2E), and other parts of the
// model look things up here (operator passwords, FFD version, fonts...).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/Bytes.h"
#include "core/model/DeviceErrors.h"

namespace tessan::emu {

enum class FieldType : uint8_t { kNumber = 0, kText = 1 };

// Which VAT rates the firmware keeps in table 6. Newer firmware knows the
// 5 % and 7 % rates and the 22 % rate that replaced 20 %; the driver reads
// the table at start to learn which of them it may use.
enum class TaxRates : uint8_t {
  kAll,      // 22, 10, 0, none, 22/122, 10/110, 5, 7, 5/105, 7/107
  kNo5And7,  // the first six of those
  kNo22,     // as kAll with 20 and 20/120 in place of 22 and 22/122
  kOld,      // 20, 10, 0, none, 20/120, 10/110
};

struct FieldDef {
  uint8_t number = 0;
  std::string name;  // UTF-8
  FieldType type = FieldType::kNumber;
  uint8_t size = 1;  // bytes
  uint64_t min = 0;  // numbers only
  uint64_t max = 255;
  bool readOnly = false;
};

struct TableDef {
  uint8_t number = 0;
  std::string name;  // UTF-8
  uint16_t rows = 1;
  std::vector<FieldDef> fields;  // fields 1..N in order
};

class SettingsTables {
 public:
  // The emulated printer's tables with their factory values.
  SettingsTables();

  const TableDef* Table(uint8_t table) const;
  const FieldDef* Field(uint8_t table, uint8_t field) const;

  // Raw value (exactly the field's size), or nullopt for an unknown address.
  std::optional<Bytes> Read(uint8_t table, uint16_t row, uint8_t field) const;
  // 0 on success, else the device error code. A value shorter than the field
  // is padded with zero bytes; a longer one or a number outside the field's
  // limits is refused. `force` writes read-only fields too (for the model's
  // own updates and the control channel).
  uint8_t Write(uint8_t table, uint16_t row, uint8_t field, const Bytes& value, bool force = false);

  // Typed helpers for the model. Unknown addresses read as 0 / empty.
  uint64_t Number(uint8_t table, uint16_t row, uint8_t field) const;
  std::string Text(uint8_t table, uint16_t row, uint8_t field) const;  // UTF-8, zeros trimmed
  void SetNumber(uint8_t table, uint16_t row, uint8_t field, uint64_t value);
  void SetText(uint8_t table, uint16_t row, uint8_t field, const std::string& utf8);

  // Rewrites table 6 (rows, rates and names) as the given firmware has it.
  void SetTaxRates(TaxRates rates);
  TaxRates CurrentTaxRates() const { return taxRates_; }

 private:
  bool Valid(uint8_t table, uint16_t row, uint8_t field) const;

  std::vector<TableDef> tables_;
  std::map<std::tuple<uint8_t, uint16_t, uint8_t>, Bytes> values_;
  TaxRates taxRates_ = TaxRates::kAll;
};

// Addresses the model uses.
namespace tables {
inline constexpr uint8_t kTypeAndMode = 1;
inline constexpr uint8_t kOperators = 2;  // row = operator number 1..30
inline constexpr uint8_t kOperatorPassword = 1;
inline constexpr uint8_t kOperatorName = 2;
inline constexpr uint8_t kTaxRates = 6;
inline constexpr uint8_t kDepartments = 7;
inline constexpr uint8_t kFonts = 8;
inline constexpr uint8_t kDefaultFontField = 23;
inline constexpr uint8_t kRegional = 17;
inline constexpr uint8_t kDoNotPrintField = 7;  // 1: documents are not printed
inline constexpr uint8_t kFfdVersionField = 17;
inline constexpr uint8_t kFiscalStorage = 18;
inline constexpr uint8_t kTaxpayerNumberField = 2;
inline constexpr uint8_t kRegistrationNumberField = 3;
inline constexpr uint8_t kUserField = 4;  // the organisation's name
inline constexpr uint8_t kTaxationSystemField = 5;
inline constexpr uint8_t kAddressField = 7;      // address of settlement
inline constexpr uint8_t kPlaceField = 8;        // place of settlement
inline constexpr uint8_t kSenderEmailField = 9;  // the e-mail address receipts are sent from
inline constexpr uint8_t kOfdNameField = 10;     // the fiscal data operator (OFD)
inline constexpr uint8_t kOfdInnField = 11;
inline constexpr uint8_t kOfdSiteField = 12;
inline constexpr int kOperatorCount = 30;
inline constexpr int kSysAdmin = 30;  // the system administrator, whose password the driver uses
}  // namespace tables

}  // namespace tessan::emu
