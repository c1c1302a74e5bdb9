/*
 * Maps every command code the emulated printer executes to its trace name and handler, kept in one
 * constexpr array sorted by code. The sort is checked at compile time, so an entry added out of
 * place stops the build instead of quietly breaking lookups. CommandTable hands out the whole
 * array, and FindCommand picks out one entry by binary search. It returns null for any code
 * without an entry; per Command.h, such codes are answered with device error 0x37.
 */
#include <algorithm>
#include <array>

#include "core/model/commands/Command.h"

namespace tessan::emu {
namespace {

// Keep in code order: lookups use binary search.
constexpr std::array kCommands{
    CommandDef{0x03, "ABORT_DATA_RECEIVING", AbortDataReceiving},
    CommandDef{0x10, "SHORT_GET_STATE", GetShortState},
    CommandDef{0x11, "GET_STATE", GetState},
    CommandDef{0x12, "PRINT_BOLD_TEXT", PrintBoldText},
    CommandDef{0x13, "BEEP", Beep},
    CommandDef{0x17, "PRINT_NORMAL_TEXT", PrintNormalText},
    CommandDef{0x1A, "GET_CASH_REG_VALUE", GetCashRegister},
    CommandDef{0x1B, "GET_OPER_REG_VALUE", GetOperationRegister},
    CommandDef{0x1E, "SET_TABLE", SetTable},
    CommandDef{0x1F, "GET_TABLE", GetTable},
    CommandDef{0x21, "SET_TIME", SetTime},
    CommandDef{0x22, "SET_DATE", SetDate},
    CommandDef{0x23, "CONFIRM_SET_DATE", ConfirmDate},
    CommandDef{0x25, "CUT", Cut},
    CommandDef{0x26, "GET_FONT_PARAMS", GetFontParams},
    CommandDef{0x28, "OPEN_DRAWER", OpenDrawer},
    CommandDef{0x29, "FEED_PAPER", FeedPaper},
    CommandDef{0x2D, "GET_TABLE_STRUCT", GetTableStruct},
    CommandDef{0x2E, "GET_FIELD_STRUCT", GetFieldStruct},
    CommandDef{0x2F, "PRINT_TEXT_CUR_FONT", PrintTextInFont},
    CommandDef{0x40, "DAILY_X_REPORT", XReport},
    CommandDef{0x41, "DAILY_Z_REPORT", ZReport},
    CommandDef{0x43, "TAX_REPORT", TaxReport},
    CommandDef{0x46, "GOODS_REPORT", GoodsReport},
    CommandDef{0x4D, "PRINT_GRAPHICS_512", PrintGraphics},
    CommandDef{0x4E, "LOAD_GRAPHICS_512", LoadGraphics},
    CommandDef{0x50, "CASH_IN", CashIn},
    CommandDef{0x51, "CASH_OUT", CashOut},
    CommandDef{0x52, "PRINT_CLISHE", PrintHeader},
    CommandDef{0x66, "FISC_REP_DATE_BY_DATE", ReportByDates},
    CommandDef{0x67, "FISC_REP_SHIFT_BY_SHIFT", ReportByShifts},
    CommandDef{0x88, "VOID_RECEIPT", VoidReceipt},
    CommandDef{0x89, "SUBTOTAL", Subtotal},
    CommandDef{0x8D, "OPEN_RECEIPT", OpenReceipt},
    CommandDef{0xB0, "CONTINUE_PRINT", ContinuePrint},
    CommandDef{0xC2, "PRINT_EAN_13_BARCODE", PrintEan13},
    CommandDef{0xC3, "PRINT_EXTENDED_PICTURE", PrintPicture},
    CommandDef{0xCB, "PINRT_HARDWARE_BARCODE", PrintHardwareBarcode},
    CommandDef{0xD1, "ERROR_CODES", GetPrintStatus},
    CommandDef{0xDD, "LOAD_DATA", LoadData},
    CommandDef{0xDE, "PRINT_MULTIDIMENS_BARCODE", PrintMultidimensionalBarcode},
    CommandDef{0xE0, "OPEN_SHIFT", OpenShift},
    CommandDef{0xFC, "GET_DEVICE_TYPE", GetDeviceType},
    CommandDef{0xFF01, "GET_FN_STATUS", GetFnStatus},
    CommandDef{0xFF02, "GET_FN_NUMBER", GetFnNumber},
    CommandDef{0xFF03, "GET_FN_EXPIRED_DATE", GetFnExpiry},
    CommandDef{0xFF08, "CANCELDOC", CancelFnDocument},
    CommandDef{0xFF09, "GET_REGISTRATION_INFO", GetRegistrationInfo},
    CommandDef{0xFF0A, "FIND_FD_BY_NUMBER", FindFiscalDocument},
    CommandDef{0xFF0C, "SET_OFD_TLV", SetDocumentTlv},
    CommandDef{0xFF35, "BEGIN_RECEIPTCORRECTION", BeginCorrection},
    CommandDef{0xFF38, "PRINT_OFD_STATUS", PrintOfdReport},
    CommandDef{0xFF39, "GET_OFD_STATUS", GetOfdStatus},
    CommandDef{0xFF3A, "QUERY_FD_AS_TLV", QueryFdAsTlv},
    CommandDef{0xFF3B, "READ_FD_AS_TLV", ReadFdAsTlv},
    CommandDef{0xFF40, "GET_SHIFT_STATUS", GetShiftStatus},
    CommandDef{0xFF41, "BEGIN_SHIFTOPEN", BeginShiftOpen},
    CommandDef{0xFF42, "BEGIN_SHIFTCLOSE", BeginShiftClose},
    CommandDef{0xFF45, "CLOSE_RECEIPT_EXTEND2", CloseReceipt},
    CommandDef{0xFF46, "OPERATION_V2", RegisterOperation},
    CommandDef{0xFF4A, "RECEIPTCORRECTION2", CloseCorrection},
    CommandDef{0xFF4D, "SET_OFD_TLV_CMD", SetOperationTlv},
    CommandDef{0xFF61, "CHECK_MARKING_GOODS", CheckMarking},
    CommandDef{0xFF67, "ASSIGN_MARKING_TO_ITEM", AssignMarking},
    CommandDef{0xFF69, "CONFIRM_ENTERED_MARKING", ConfirmMarking},
    CommandDef{0xFF74, "GET_FN_EXECUTION", GetOsuSupport},
};

// std::is_sorted is constexpr here, so the order that the binary search in FindCommand depends on
// is proved when the table is compiled rather than at the first lookup.
static_assert(std::is_sorted(kCommands.begin(), kCommands.end(),
                             [](const CommandDef& a, const CommandDef& b) {
                               // Only the code is compared; names and handlers play no part in the
                               // order.
                               return a.code < b.code;
                             }));

}  // namespace

// Used for listing every command, e.g. for help and the README; the entries appear in ascending
// code order.
std::span<const CommandDef> CommandTable() {
  // The span views the static array itself, so it and any pointer into it stay valid for the whole
  // run.
  return kCommands;
}

// Runs in logarithmic time over the table; the two-byte FF-prefixed codes sort after every
// one-byte code because they are all above 0xFF.
const CommandDef* FindCommand(uint16_t code) {
  // lower_bound gives the first entry whose code is not below the asked one: for 0x20 that is
  // SET_TIME (0x21), which is not a match.
  auto it = std::lower_bound(kCommands.begin(), kCommands.end(), code,
                             [](const CommandDef& d, uint16_t c) { return d.code < c; });
  // The end check covers codes above the last entry (0xFF74), and the equality check rejects the
  // nearest larger neighbour, so both cases yield nullptr.
  return it != kCommands.end() && it->code == code ? &*it : nullptr;
}

}  // namespace tessan::emu
