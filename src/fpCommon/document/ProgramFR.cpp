/*
 * Binds the ProgramFR programming document. Each constructor declares its readable attributes and
 * binds children: the clock source, departments with a default name, and the Tax list under the
 * ProgramTaxes container.
 */
#include "fpCommon/document/ProgramFR.h"

namespace tessan {

TProgramDateTime_Tag::TProgramDateTime_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"Source"});
}

TDepartment_Tag::TDepartment_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"Number", "Name"});
}

TProgramDepartments_Tag::TProgramDepartments_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"DefaultDepartmentName"});
  BindArray(departments_, *this, nullptr, "Department");
}

TProgramFR_Tag::TProgramFR_Tag(const TBinding& binding) : T_Tag(binding) {
  programDateTime_.Bind(*this, "ProgramDateTime");
  programDepartments_.Bind(*this, "ProgramDepartments");
  // The Tax elements are looked for inside ProgramTaxes, not directly under ProgramFR.
  BindArray(taxes_, *this, "ProgramTaxes", "Tax");
}

}  // namespace tessan
