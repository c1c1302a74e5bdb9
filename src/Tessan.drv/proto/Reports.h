// Reports and the shift: X and Z reports, range reports of the fiscal
// storage, the shift opening report, cash deposit and withdrawal, and the
// Z report figures the host reads back.
#pragma once

#include <cstdint>
#include <memory>

namespace tessan {

class TPrinter;
class TOperator_Tag;
class TFiscalDocument_Tag;
class TUFRresult;
class TZReportData;

bool PrintReport(TPrinter& printer, const TFiscalDocument_Tag& doc, TUFRresult& result);
bool CashInOut(TPrinter& printer, const TFiscalDocument_Tag& doc, TUFRresult& result);
// Closes the shift with a Z report, opening one first when none is open.
// `fingerprint` names the host's request, so that its repeat after a lost
// answer finds the report made instead of closing an empty shift.
bool TakeZReport(TPrinter& printer, const TOperator_Tag& cashier, uint64_t fingerprint,
                 TUFRresult& result);
bool ReadZReportData(TPrinter& printer, std::unique_ptr<TZReportData>& data, TUFRresult& result);

}  // namespace tessan
