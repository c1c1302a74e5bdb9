// Fiscal data as the printer carries it (tag and length as 16-bit
// little-endian numbers, then the value) rendered for the traffic log through
// the tag catalogue: "тег 1008 (телефон или электронный адрес покупателя) =
// ...". Structures are rendered recursively between braces.
#pragma once

#include <string>

#include "Tessan.drv/decoder/FieldValues.h"

namespace tessan {

// Every TLV in `bytes`, joined by ", ". A TLV cut short by the end of the
// data ends the text with " ? too short tag field ?", " ? too short length
// field ?" or, for a value shorter than its length says, " ? too short value
// field ?" after the part that is there.
std::string RenderTlv(ByteSpan bytes, bool verbose);

}  // namespace tessan
