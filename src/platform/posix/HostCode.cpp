// POSIX hosts get no fault guard: a signal handler that resumes after a
// SIGSEGV is not something a library may install behind its host's back.
#include <cstring>

#include "platform/HostCode.h"

namespace tessan::platform {

void RunHostStep(void (*step)(void*), void* context) {
  step(context);
}

void CopyToHost(void* destination, const void* source, size_t size) {
  if (size > 0) std::memcpy(destination, source, size);
}

void CopyFromHost(void* destination, const void* source, size_t size) {
  if (size > 0) std::memcpy(destination, source, size);
}

std::string HostText(const char* text) {
  return text == nullptr ? std::string() : std::string(text);
}

void RunReportingFaults(void (*step)(void*), void* context, FaultReporter) {
  step(context);
}

}  // namespace tessan::platform
