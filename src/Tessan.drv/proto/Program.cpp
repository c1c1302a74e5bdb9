/*
 * Programs the printer from a ProgramFR document. When the document's clock source is "System",
 * one reading of the computer's clock sets the printer's date and time. Every one of the sixteen
 * department names in table 7 is then written, and departments the document leaves out get its
 * default name. The first refused command stops the rest, and only full success clears the result.
 */
#include "Tessan.drv/proto/Program.h"

#include <array>
#include <string>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/proto/Printer.h"
#include "base/Text.h"
#include "fpCommon/document/ProgramFR.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

using layout::SetDateRequest;
using layout::SetTimeRequest;

constexpr size_t kDepartments = 16;
constexpr uint8_t kDepartmentTable = 7;
constexpr uint8_t kDepartmentNameField = 1;
constexpr size_t kDepartmentNameWidth = 57;

// Date command 22, then 23 with the same date, then the time. The && chain stops at the first
// refusal and leaves its failure in the result.
bool SetClock(TPrinter& printer, TUFRresult& result) {
  // One reading of the computer's clock for all three commands.
  const TDateTime now = printer.Clock().Now();
  return printer.Execute(Request<SetDateRequest>(cmd::k22_SET_DATE).Set<SetDateRequest::Date>(now),
                         result) &&
         printer.Execute(
             Request<SetDateRequest>(cmd::k23_CONFIRM_SET_DATE).Set<SetDateRequest::Date>(now),
             result) &&
         printer.Execute(Request<SetTimeRequest>().Set<SetTimeRequest::Time>(now), result);
}

// Each slot starts with the default name, and department N overrides slot N-1, so department 3
// lands in row 3. Numbers outside 1..16 are skipped, and of two departments with the same number
// the later one wins.
bool WriteDepartments(TPrinter& printer, const TProgramDepartments_Tag& departments,
                      TUFRresult& result) {
  std::array<std::string, kDepartments> names;
  names.fill(departments.DefaultDepartmentName(true).AsUTF8());
  for (const auto& department : departments.Departments()) {
    const int64_t number = department->Number().AsInteger();
    if (number < 1 || number > static_cast<int64_t>(kDepartments)) continue;
    names[static_cast<size_t>(number - 1)] = department->Name().AsUTF8();
  }
  for (size_t slot = 0; slot < kDepartments; ++slot) {
    std::string name = PrintableText(names[slot]);
    // resize cuts a longer name to 57 bytes and pads a shorter one with blanks. WriteField then
    // leaves alone any row that already holds this value.
    name.resize(kDepartmentNameWidth, ' ');
    if (!printer.WriteField(kDepartmentTable, static_cast<uint16_t>(slot + 1), kDepartmentNameField,
                            Bytes(name.begin(), name.end()), result)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ProgramPrinter(TPrinter& printer, const TProgramFR_Tag& doc, TUFRresult& result) {
  const TProgramDateTime_Tag& clock = doc.ProgramDateTime(true);
  if (!clock.IsAbsent() && AsciiIEquals(clock.Source(true).AsUTF8(), "System") &&
      !SetClock(printer, result)) {
    return false;
  }
  const TProgramDepartments_Tag& departments = doc.ProgramDepartments(true);
  if (!departments.IsAbsent() && !WriteDepartments(printer, departments, result)) return false;
  // Clears what the successful commands left in the result before reporting success.
  result.Clear();
  return true;
}

}  // namespace tessan
