// Base64 as the host documents use it: marking codes, raw printer data and
// the fiscal document bytes handed back to the host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessan {

// Standard alphabet with "=" padding.
std::string Base64Encode(std::string_view bytes);

// Decodes the standard alphabet. Characters with codes up to 32 (line breaks
// of wrapped data) are skipped; padding is optional but, when present, only
// at the end. nullopt for any other character or a dangling sextet.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace tessan
