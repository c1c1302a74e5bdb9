// The fiscal data of a stored document as text, one attribute a line:
// "1040 номер ФД: 102". What the archive keeps is TLV structures; the
// control channel ("archive N") and the panel show them with the names of
// the attributes, nested structures (an item, 1059) indented under theirs.
#pragma once

#include <string>
#include <vector>

#include "core/Bytes.h"

namespace tessan::emu {

// The lines of a run of TLV structures; an attribute this printer does not
// name shows its value in hexadecimal, and bytes that do not parse as TLV
// end the list with a line that says so.
std::vector<std::string> DescribeFiscalData(const Bytes& tlv);

}  // namespace tessan::emu
