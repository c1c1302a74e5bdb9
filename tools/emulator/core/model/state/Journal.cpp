/*
 * Renders journal entries as one-line text for tests and the control channel. Small helpers format
 * money, quantities, tag lists, payments, VAT maps and single positions. JournalLine builds a
 * common head of number, kind, time, fiscal sign and shift, then adds the fields that belong to
 * the document type. FiscalDataText turns the same entry into a string of key=value pairs joined
 * by "&".
 */
#include "core/model/state/Journal.h"

#include "base/Text.h"
#include "core/model/state/Archive.h"

namespace tessan::emu {
namespace {

// A text in double quotes; quotes and backslashes escaped, control
// characters left out, so that a line stays one line.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) {
      out += ch;
    }
  }
  return out + "\"";
}

std::string Tags(const std::vector<uint16_t>& tags) {
  // An empty list prints "-" so the field always has a value and the line keeps the same shape.
  if (tags.empty()) return "-";
  std::string out;
  for (uint16_t tag : tags)
    out += (out.empty() ? "" : ",") + std::to_string(tag);
  return out;
}

std::string Payments(const PaymentSums& payments) {
  std::string out;
  for (size_t i = 0; i < payments.size(); ++i) {
    // Unpaid types are left out, and the array index is shown one-based: 15000 kopecks at index 1
    // gives "2:150.00".
    if (payments[i] == 0) continue;
    out += (out.empty() ? "" : ",") + Format("%zu:", i + 1) + MoneyText(payments[i]);
  }
  return out.empty() ? "-" : out;
}

std::string Vat(const std::map<uint8_t, uint64_t>& vat) {
  std::string out;
  // The map yields tax bytes in ascending order, so the same receipt always gives the same text.
  for (const auto& [taxByte, amount] : vat)
    out += (out.empty() ? "" : ",") + HexU(taxByte, 2) + ":" + MoneyText(amount);
  return out.empty() ? "-" : out;
}

std::string PositionText(const Position& p) {
  std::string s = Format("[%u ", p.operation) + QuantityText(p.quantity) + " x " +
                  MoneyText(p.price) + " = " + MoneyText(p.sum) + " tax=" + HexU(p.taxByte, 2) +
                  Format(" dept=%u method=%u kind=%u ", p.department, p.method, p.kind) +
                  Quoted(p.name);
  if (!p.markingCode.empty()) s += " km=" + Quoted(p.markingCode);
  if (!p.attributeTags.empty()) s += " tags=" + Tags(p.attributeTags);
  return s + "]";
}

}  // namespace

std::string MoneyText(uint64_t kopecks) {
  // Whole roubles, then kopecks padded to two digits: 15005 gives "150.05".
  return Format("%llu.%02llu", static_cast<unsigned long long>(kopecks / 100),
                static_cast<unsigned long long>(kopecks % 100));
}

std::string QuantityText(uint64_t millionths) {
  // Whole thousandths use three decimals: 2500000 gives "2.500". Anything finer uses six: 1500
  // gives "0.001500".
  if (millionths % 1000 == 0) {
    return Format("%llu.%03llu", static_cast<unsigned long long>(millionths / 1000000),
                  static_cast<unsigned long long>(millionths / 1000 % 1000));
  }
  return Format("%llu.%06llu", static_cast<unsigned long long>(millionths / 1000000),
                static_cast<unsigned long long>(millionths % 1000000));
}

const char* JournalKind(uint16_t type) {
  switch (type) {
    case fdTypes::kRegistration:
      return "registration";
    case fdTypes::kShiftOpening:
      return "shift-open";
    case fdTypes::kReceipt:
      return "receipt";
    case fdTypes::kCorrection:
      return "correction";
    case fdTypes::kShiftClosing:
      return "shift-close";
    case fdTypes::kSettlementsReport:
      return "settlements-report";
    // Unknown types return null; JournalLine then writes "type-N" in their place.
    default:
      return nullptr;
  }
}

std::string JournalLine(const JournalEntry& e) {
  const char* known = JournalKind(e.type);
  const std::string kind = known != nullptr ? known : Format("type-%u", e.type);
  std::string line = Format("%u ", e.number) + kind + " " +
                     FormatDateTime("yyyy-mm-ddThh:nn", e.time) +
                     Format(" fp=%u shift=%u", e.sign, e.shift);
  switch (e.type) {
    case fdTypes::kShiftClosing:
      line += Format(" receipts=%u", e.receiptsInShift);
      break;
    case fdTypes::kReceipt:
    case fdTypes::kCorrection: {
      const ClosedFigures& f = e.figures;
      line += Format(" n=%u op=%u", e.receiptNumber, e.operation);
      // The correction type is written only when the entry has one, so ordinary receipts have no
      // type= field.
      if (e.correctionType) line += Format(" type=%u", *e.correctionType);
      line += " total=" + MoneyText(f.total) + " rounding=" + MoneyText(f.rounding) +
              " change=" + MoneyText(f.change) + Format(" taxation=%u", f.taxation) +
              " pay=" + Payments(f.payments) + " vat=" + Vat(f.vatByTaxByte) +
              Format(" positions=%zu", e.positions.size()) + " tags=" + Tags(e.tags);
      // Each position is appended in registration order, in its own bracketed group after the
      // totals.
      for (const Position& p : e.positions)
        line += " " + PositionText(p);
      break;
    }
    default:
      break;
  }
  return line;
}

// Builds t, s, fn, i, fp and n pairs from the entry; n carries the operation (calculation sign),
// and s is the total in MoneyText form, for example 15000 kopecks gives "s=150.00".
std::string FiscalDataText(const JournalEntry& e, const std::string& storageNumber) {
  // The storage keeps minutes: the seconds are always 00.
  return "t=" + FormatDateTime("yyyymmdd", e.time) + "T" + FormatDateTime("hhnn", e.time) +
         "00&s=" + MoneyText(e.figures.total) + "&fn=" + storageNumber +
         Format("&i=%u&fp=%u&n=%u", e.number, e.sign, e.operation);
}

}  // namespace tessan::emu
