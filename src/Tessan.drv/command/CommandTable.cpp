/*
 * Looks up printer commands by code in kCommandRows and checks that table at compile time, so that
 * a bad row stops the build instead of misbehaving at run time. The check requires codes to ascend
 * strictly, each identifier's hexadecimal prefix to equal its code, a descriptive name to come
 * with both field layouts, and every row to have a nonzero answer timeout. Each lookup goes
 * through FindCommandInfo and falls back to a default when a code has no row.
 */
#include "Tessan.drv/command/CommandTable.h"

#include <algorithm>
#include <array>

#include "Tessan.drv/command/CommandRows.h"
#include "base/Text.h"

namespace tessan {
namespace {

// Only uppercase hexadecimal digits count; a lowercase letter gives -1 and fails the identifier
// check.
constexpr int HexDigit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The identifier starts with the code in hexadecimal ("FF46_OPERATION_V2").
constexpr bool IdentifierMatchesCode(const CommandInfo& row) {
  if (row.identifier == nullptr) return true;
  uint32_t value = 0;
  int digits = 0;
  for (const char* p = row.identifier; *p != '_'; ++p, ++digits) {
    const int d = HexDigit(*p);
    if (d < 0) return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  // For example, "FF46_OPERATION_V2" reads as 0xFF46 in 4 digits and matches code 0xFF46; code
  // 0x11 must be written "11", so "011" fails on the digit count.
  return value == row.code && digits == (row.code > 0xFF ? 4 : 2);
}

constexpr bool TableIsConsistent() {
  for (size_t i = 0; i < kCommandRows.size(); ++i) {
    // Strict ascent keeps codes unique and sorted, which the binary search in FindCommandInfo
    // depends on.
    if (i > 0 && kCommandRows[i - 1].code >= kCommandRows[i].code) return false;
    if (!IdentifierMatchesCode(kCommandRows[i])) return false;
    const bool described = kCommandRows[i].name != nullptr;
    if (described != (kCommandRows[i].request != nullptr && kCommandRows[i].answer != nullptr)) {
      return false;
    }
    if (kCommandRows[i].answerTimeoutMs == 0) return false;
  }
  return true;
}
static_assert(TableIsConsistent(),
              "command rows must ascend, identifiers must start with their code, a "
              "described row needs both layouts and every row an answer timeout");

}  // namespace

std::span<const CommandInfo> CommandTable() {
  return kCommandRows;
}

const CommandInfo* FindCommandInfo(uint32_t code) {
  const auto it = std::lower_bound(kCommandRows.begin(), kCommandRows.end(), code,
                                   [](const CommandInfo& row, uint32_t c) { return row.code < c; });
  // lower_bound returns the first row whose code is not below the one asked for, so the equality
  // test rejects a near miss.
  return it != kCommandRows.end() && it->code == code ? &*it : nullptr;
}

const char* CommandIdentifierName(uint32_t code) {
  const CommandInfo* row = FindCommandInfo(code);
  return row != nullptr ? row->identifier : nullptr;
}

std::string CommandIdentifier(uint32_t code) {
  const char* name = CommandIdentifierName(code);
  if (name != nullptr) return std::string("Команда ") + name;
  return "Команда " + HexU(code, 4) + "h: ??";
}

LinkPassword LinkPasswordOf(uint32_t code) {
  const CommandInfo* row = FindCommandInfo(code);
  return row != nullptr ? row->linkPassword : LinkPassword::kUnknown;
}

uint32_t AnswerTimeoutMsOf(uint32_t code) {
  const CommandInfo* row = FindCommandInfo(code);
  // A code without a row gets k45s, the general 45 s timeout.
  return row != nullptr ? row->answerTimeoutMs : k45s;
}

}  // namespace tessan
