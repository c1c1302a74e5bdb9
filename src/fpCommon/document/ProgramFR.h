// TProgramFR: the host's programming document (the printer's clock,
// department names, taxes), root ProgramFR.
#pragma once

#include <cstdint>

#include "fpCommon/document/BoundDocument.h"
#include "fpCommon/document/CommonTags.h"

namespace tessan {

class TProgramDateTime_Tag : public T_Tag {
 public:
  explicit TProgramDateTime_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Source)  // "System" sets the clock from the computer
};

class TDepartment_Tag : public T_Tag {
 public:
  explicit TDepartment_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Number)
  TESSAN_TAG_ATTRIBUTE(Name)
};

class TProgramDepartments_Tag : public T_Tag {
 public:
  explicit TProgramDepartments_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(DefaultDepartmentName)
  const TArray<TDepartment_Tag>& Departments() const { return departments_; }

 private:
  TArray<TDepartment_Tag> departments_;
};

class TProgramFR_Tag : public T_Tag {
 public:
  explicit TProgramFR_Tag(const TBinding& binding);
  const TProgramDateTime_Tag& ProgramDateTime(bool optional = false) const {
    return programDateTime_.Get(*this, optional);
  }
  const TProgramDepartments_Tag& ProgramDepartments(bool optional = false) const {
    return programDepartments_.Get(*this, optional);
  }
  // The Tax elements of the ProgramTaxes container.
  const TArray<TTax_Tag>& Taxes() const { return taxes_; }

 private:
  TChild<TProgramDateTime_Tag> programDateTime_;
  TChild<TProgramDepartments_Tag> programDepartments_;
  TArray<TTax_Tag> taxes_;
};

class TProgramFR : public TBoundDocument<TProgramFR_Tag> {
 public:
  // Never raises: errorText receives "ProgramFR xml loading syntax error:
  // ...", "ProgramFR xml root element is absent" or "ProgramFR xml root
  // element is not ProgramFR", or stays empty. The document element is bound
  // before its name is checked.
  TProgramFR(std::string_view xml, std::string& errorText)
      : TBoundDocument(xml, errorText, "ProgramFR", /*bindOnWrongName=*/true) {}
};

}  // namespace tessan
