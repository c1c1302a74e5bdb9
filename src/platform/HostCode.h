// Code and memory of the host may fault: a callback that dereferences null,
// a buffer address that points nowhere. Such a fault must not take the
// host's process down with the driver's device locks held, so the driver
// runs every call into the host and every copy from or into host memory
// through these guards, at the narrowest point.
//
// On Windows a hardware fault (access violation and its kin) inside a
// guarded step is caught by a frame handler of the step's own, after the
// host's handlers have had their say; the frames of the step are unwound and
// HostFault is raised on the calling thread. Elsewhere the step simply runs.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace tessan::platform {

class HostFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs step(context); raises HostFault with a description of a fault in it
// (its kind, the faulting address and its module). C++ exceptions of the
// step pass through unchanged.
void RunHostStep(void (*step)(void*), void* context);

template <typename Step>
void CallHost(Step&& step) {
  RunHostStep([](void* context) { (*static_cast<Step*>(context))(); }, &step);
}

// memcpy into or out of host memory, and the length of a host's
// zero-terminated text, under the guard.
void CopyToHost(void* destination, const void* source, size_t size);
void CopyFromHost(void* destination, const void* source, size_t size);
std::string HostText(const char* text);  // null reads as empty

// Called with the description and the faulting address of a fault that no
// guard caught, inside a step run by RunReportingFaults; the fault then goes
// on to the host's own handling.
using FaultReporter = void (*)(const std::string& description, const void* address);

// Runs step(context) so that a fault inside it, wherever it happens and if
// nothing nearer handles it, is first described to the reporter.
void RunReportingFaults(void (*step)(void*), void* context, FaultReporter reporter);

template <typename Step>
void ReportingFaults(FaultReporter reporter, Step&& step) {
  RunReportingFaults([](void* context) { (*static_cast<Step*>(context))(); }, &step, reporter);
}

}  // namespace tessan::platform
