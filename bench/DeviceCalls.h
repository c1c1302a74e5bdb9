// A host's fiscal-document call on one device, with a reply buffer of the
// size hosts use: shared by the benches that drive devices directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fpCommon/host/Device.h"
#include "ufr.h"

namespace tessan::bench {

inline int32_t FiscalDocument(TUFRdevice& device, const std::string& xml) {
  std::vector<char> buffer(UFR_REPLY_BUFFER_SIZE, '\0');
  UFRStatus status{};
  status.Size = UFR_STATUS_SIZE;
  status.XMLBuffer = buffer.data();
  status.XMLBufferSize = static_cast<int32_t>(buffer.size());
  uint32_t filled = 0;
  return device.FiscalDocument(xml, &status, &filled);
}

}  // namespace tessan::bench
