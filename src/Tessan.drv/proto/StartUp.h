// What construction reads from the printer after the link is up, beyond
// its identity: line lengths from the fonts, the default font, the
// registration data, the default taxation system, the administrator's
// password and the VAT rates the firmware knows. Each step fills the
// printer's start-up settings and writes what it learnt to the log.
#pragma once

#include <cstdint>
#include <string>

namespace tessan {

class TPrinter;
class TUFRresult;

void ReadLineLengths(TPrinter& printer);
void ReadRegistration(TPrinter& printer);
// FF74: whether the storage supports and uses the ОСУ mode, logged.
void ReadOsuSupport(TPrinter& printer);
// Fails construction when table 18 cannot be read.
bool ReadDefaultTaxation(TPrinter& printer, TUFRresult& result);
// Makes sure no cashier shares the administrator's password, so that the
// printer knows every document the driver prints as the administrator's.
bool SeparateAdministratorPassword(TPrinter& printer, TUFRresult& result);
void ReadVatCapabilities(TPrinter& printer);

// "ОСН/УСН доход" for a taxation system bit mask.
std::string TaxationNames(uint8_t mask);

}  // namespace tessan
