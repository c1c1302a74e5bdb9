// The jobs of a receipt's close that follow its checks and figures
// (Receipt::CloseRefusal, Settle, VatByTaxByte): what the storage signs,
// what the journal keeps and what goes on paper. PrinterState::CloseReceipt
// runs them in order, with the registers (Registers.h) between.
#pragma once

#include <string>

#include "core/Bytes.h"
#include "core/model/state/Journal.h"
#include "core/model/state/Receipt.h"
#include "core/model/state/Shift.h"

namespace tessan::emu {

class Printout;
class SettingsTables;

// What every receipt carries of the registration, as its paper prints it:
// the user, taxpayer and registration numbers, address and place of
// settlement, the register's serial number, the FFD version, the fiscal
// data operator, the sender's address, the tax service's site, and the
// cashier (tag 1021) unless the host named one in `documentAttributes`.
Bytes RegistrationTags(const SettingsTables& tables, uint8_t operatorNumber,
                       const Bytes& documentAttributes);
// The storage's document of the receipt: shift, number in the shift,
// calculation sign, taxation system, the registration's tags, the
// positions, the total, the payments by group and the VAT sums by rate.
// The storage adds its own structures and the open document's attributes
// when it signs it.
Bytes ReceiptDocument(const Receipt& receipt, const ClosedFigures& figures, const Shift& shift,
                      const SettingsTables& tables, const Bytes& registration);
// The journal's entry of it; a correction receipt's type comes from the
// storage's attributes (tag 1173) given before the close.
JournalEntry ReceiptJournalEntry(const Receipt& receipt, const ClosedFigures& figures,
                                 const Shift& shift, const Bytes& documentAttributes);
// A position on paper: its name; quantity (with the unit of measure from
// FFD 1.2 on), price and sum; the method of settlement and the item's sign;
// the VAT rate.
void PrintPosition(Printout& out, const Position& position, const SettingsTables& tables,
                   uint8_t ffd);
// The receipt's end on paper: total, rounding, payments by form, change,
// VAT by rate, taxation system, then ReceiptFooter.
void PrintReceiptEnd(Printout& out, const ClosedFigures& figures, const JournalEntry& made,
                     const SettingsTables& tables);
// What ends every receipt: the cashier and the register, the receipt's
// number in the shift, the FFD version, the storage's footer of the
// document made, the operator and the sender, its QR code, and the cut.
void PrintReceiptFooter(Printout& out, const JournalEntry& made);
// The name of the one taxation system of a bit mask ("ОСН", "УСН доход").
std::string TaxationName(uint8_t taxation);

}  // namespace tessan::emu
