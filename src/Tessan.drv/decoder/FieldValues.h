// How one field of a command or answer is shown in the traffic log, by the
// type code its layout gives it. A field may arrive shorter than its layout
// says (the frame ended early): every rendering copes with what is there.
#pragma once

#include "Tessan.drv/command/FrameBytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessan {

// Where a field stands, for the types whose rendering depends on the command.
struct FieldPlace {
  uint32_t command = 0;  // command code
  int index = 0;         // position of the field in its layout, from 0
};

// The value text of a field of type `type` ("I", "S", "DT", "TL" ...). Type
// codes the language does not know are rendered by the command (see
// CommandFields.h).
std::string RenderFieldValue(std::string_view type, ByteSpan bytes, bool verbose,
                             const FieldPlace& place);

// True for the type codes rendered by type alone; any other code is rendered
// by its command.
bool IsGeneralFieldType(std::string_view type);

// Bytes in hexadecimal, two upper-case digits each, with blanks between
// them or without.
std::string HexBytes(ByteSpan bytes, bool blanks = true);

// Unsigned little-endian value of up to the first 8 bytes.
uint64_t LittleEndian(ByteSpan bytes);

// Building blocks shared by the per-command renderings and the TLV rendering.
std::string Decimal(uint64_t value);
// Whole units, a point and `places` decimals of a value counted in
// 10^-places units: 12345 with 2 places gives "123.45".
std::string FixedPoint(uint64_t value, int places);
// Text in code page 1251 or 866 as UTF-8. A zero byte would end the line
// for every reader of the log that takes it as a C string: it is written as
// "<NUL>", like the other control bytes the log names.
std::string LogText(ByteSpan bytes, int codePage);
// Eight binary digits per byte, each followed by "b", blank-separated.
std::string BinaryBytes(ByteSpan bytes);

}  // namespace tessan
