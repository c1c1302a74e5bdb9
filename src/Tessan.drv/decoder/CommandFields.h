// Fields whose meaning depends on the command they belong to: the layouts
// mark them with a type code of their own ("." or "FD"), and the field's
// command and position choose the rendering here. A field this file does not
// know is shown as its bytes in hexadecimal without blanks.
#pragma once

#include <string>

#include "Tessan.drv/decoder/FieldValues.h"

namespace tessan {

std::string RenderCommandField(const FieldPlace& place, ByteSpan bytes, bool verbose);

// True when the field has a rendering of its own (the layouts are checked
// against this, so a "." field never falls back to plain bytes unnoticed).
bool HasCommandRendering(const FieldPlace& place);

}  // namespace tessan
