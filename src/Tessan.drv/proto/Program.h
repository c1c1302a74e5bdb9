// Programming the printer from the host's ProgramFR document: its clock from
// the computer's and the names of its sixteen departments.
#pragma once

namespace tessan {

class TPrinter;
class TProgramFR_Tag;
class TUFRresult;

// Sets the clock when the document asks for the computer's time, then
// writes the department names that differ from what the printer holds. The
// first refusal ends it: a refused clock leaves the departments alone, and
// names written before a refused one stay written.
bool ProgramPrinter(TPrinter& printer, const TProgramFR_Tag& doc, TUFRresult& result);

}  // namespace tessan
