#include "Tessan.drv/decoder/CommandFields.h"

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/decoder/NameTables.h"
#include "base/Encoding.h"
#include "base/Text.h"

namespace tessan {
namespace {

// FF67: the byte after a marking code that was not checked online.
constexpr uint8_t kOfflineMarkingByte = 0xFF;

// Positions of the command-specific fields in the layouts of the command
// table; HasCommandRendering lets a test hold the two together.
enum class Rendering {
  kNone,
  kKeyUpdateStatus,
  kLastPrintStatus,
  kReceiptType,
  kFnPhase,
  kFnDocument,
  kFnDocumentData,
  kShiftState,
  kFnWarnings,
  kReregistrationReasons,
  kOperationType,
  kTaxRate,
  kMarkingCode,
};

struct PlaceRendering {
  uint32_t command;
  int index;
  Rendering rendering;
};

constexpr PlaceRendering kRenderings[] = {
    {cmd::k10_SHORT_GET_STATE, 10, Rendering::kKeyUpdateStatus},
    {cmd::k10_SHORT_GET_STATE, 11, Rendering::kLastPrintStatus},
    {cmd::k8D_OPEN_RECEIPT, 0, Rendering::kReceiptType},
    {cmd::kFF01_GET_FN_STATUS, 0, Rendering::kFnPhase},
    {cmd::kFF01_GET_FN_STATUS, 1, Rendering::kFnDocument},
    {cmd::kFF01_GET_FN_STATUS, 2, Rendering::kFnDocumentData},
    {cmd::kFF01_GET_FN_STATUS, 3, Rendering::kShiftState},
    {cmd::kFF01_GET_FN_STATUS, 4, Rendering::kFnWarnings},
    {cmd::kFF09_GET_REGISTRATION_INFO, 5, Rendering::kReregistrationReasons},
    {cmd::kFF46_OPERATION_V2, 0, Rendering::kOperationType},
    {cmd::kFF46_OPERATION_V2, 5, Rendering::kTaxRate},
    {cmd::kFF67_ASSIGN_MARKING_TO_ITEM, 1, Rendering::kMarkingCode},
};

Rendering Find(const FieldPlace& place) {
  for (const PlaceRendering& row : kRenderings) {
    if (row.command == place.command && row.index == place.index) return row.rendering;
  }
  return Rendering::kNone;
}

const char* OrUnknown(const char* name) {
  return name != nullptr ? name : "??";
}

// "%d (%s)".
std::string Numbered(uint64_t value, const char* name) {
  return Decimal(value) + " (" + OrUnknown(name) + ")";
}

// "%.2xh (%s)" and the like: the value in lower-case hexadecimal.
std::string Hexed(uint64_t value, int digits, const std::string& names, const char* open,
                  const char* close) {
  return AsciiLower(HexU(value, digits)) + "h " + open + names + close;
}

std::string ReceiptType(uint64_t value) {
  // Bit 7 turns each of the four receipts into its correction receipt.
  const char* name = value <= 0xFF ? ReceiptTypeName(value & 0x7F) : nullptr;
  std::string text = OrUnknown(name);
  if (name != nullptr && (value & 0x80) != 0) text = "коррекция: " + text;
  return Hexed(value, 2, text, "(", ")");
}

std::string TaxRate(uint64_t value) {
  if (value == 0) return Hexed(value, 2, "без налога", "(", ")");
  const bool extended = (value & 0x80) != 0;
  const std::string names =
      SetBitNames(value & 0x7F, 7, extended ? ExtendedTaxRateName : TaxRateName, "/");
  return Hexed(value & 0xFF, 2, names, "(", ")");
}

// The marking code as text; a code that was not checked online is followed
// by the byte FF, which no marking code holds.
std::string MarkingCode(ByteSpan bytes) {
  const bool offline = !bytes.empty() && bytes.back() == kOfflineMarkingByte;
  if (offline) bytes = bytes.first(bytes.size() - 1);
  // As every text of the log: zero bytes shown as <NUL>.
  const std::string text = LogText(bytes, kCodePage1251);
  return offline ? text + " (FFh: не проверен онлайн)" : text;
}

}  // namespace

bool HasCommandRendering(const FieldPlace& place) {
  return Find(place) != Rendering::kNone;
}

std::string RenderCommandField(const FieldPlace& place, ByteSpan bytes, bool /*verbose*/) {
  const uint64_t value = LittleEndian(bytes);
  switch (Find(place)) {
    case Rendering::kKeyUpdateStatus:
      return Numbered(value, KeyUpdateStatusName(value));
    case Rendering::kLastPrintStatus:
      return Numbered(value, LastPrintStatusName(value));
    case Rendering::kReceiptType:
      return ReceiptType(value);
    case Rendering::kFnPhase:
      return Hexed(value & 0xFF, 2, SetBitNames(value, 8, FnPhaseName, "/"), "[", "]");
    case Rendering::kFnDocument:
      return Hexed(value & 0xFF, 2, OrUnknown(FnDocumentName(value)), "(", ")");
    case Rendering::kFnDocumentData:
      return Numbered(value, FnDocumentDataName(value));
    case Rendering::kShiftState:
      return Numbered(value, ShiftStateName(value));
    case Rendering::kFnWarnings:
      return Hexed(value & 0xFF, 2, SetBitNames(value, 8, FnWarningName, "/"), "[", "]");
    case Rendering::kReregistrationReasons:
      return Hexed(value & 0xFFFFFFFF, 8, SetBitNames(value, 32, ReregistrationReasonName, "/"),
                   "[", "]");
    case Rendering::kOperationType:
      return Numbered(value, OperationTypeName(value));
    case Rendering::kTaxRate:
      return TaxRate(value);
    case Rendering::kMarkingCode:
      return MarkingCode(bytes);
    case Rendering::kNone:
      break;
  }
  return HexDump(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                 false);
}

}  // namespace tessan
