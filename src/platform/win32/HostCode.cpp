// Structured exception handling for the guards of HostCode.h, by hand, as
// MinGW's i686 compiler has no __try: a registration record of our own is
// linked into the thread's chain of exception frames (fs:0) around the step.
// Its handler is asked only after every frame the step set up itself, so a
// host that handles its own faults keeps doing so. To recover it unwinds
// the step's frames (their handlers see the unwinding, as after an __except)
// and jumps back to where the step was started.
//
// The C++ runtime unwinds with setjmp/longjmp here, so no C++ frame with
// cleanups may lie between the start of a step and a fault the step
// recovers from: the guarded steps are plain calls and copies.
#include "platform/HostCode.h"

#include <cstring>

#include "base/Text.h"
#include "platform/Module.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform {
namespace {

// Flags of an exception record passed to handlers while frames are unwound.
constexpr DWORD kUnwinding = 0x2 | 0x4;

struct Frame {
  // The registration record as the system walks it: keep these two first.
  Frame* previous;
  void* handler;
  // Ours.
  bool recover;
  FaultReporter reporter;
  void* jump[5];  // __builtin_setjmp's buffer
  DWORD code;
  const void* address;
  DWORD infoCount;
  ULONG_PTR info[2];
};

// The head of the thread's chain of exception frames, at fs:0.
Frame* ChainHead() {
  Frame* head = nullptr;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetChainHead(Frame* head) {
  asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

bool IsHardwareFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
      return true;
    default:
      return false;  // stack overflow included: its guard page is not ours to mend
  }
}

std::string Describe(const Frame& frame) {
  std::string text;
  switch (frame.code) {
    case EXCEPTION_ACCESS_VIOLATION:
      text = "Access violation";
      break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      text = "Division by zero";
      break;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      text = "Illegal instruction";
      break;
    default:
      text = "Hardware exception " + HexU(frame.code, 8);
      break;
  }
  text += " at address " + HexU(reinterpret_cast<uintptr_t>(frame.address), 8);
  uintptr_t offset = 0;
  std::string module;
  if (DescribeAddress(frame.address, offset, module)) {
    const size_t slash = module.find_last_of("\\/");
    text += " in module " + (slash == std::string::npos ? module : module.substr(slash + 1)) +
            " (offset " + HexU(offset, 8) + ")";
  }
  if (frame.code == EXCEPTION_ACCESS_VIOLATION && frame.infoCount >= 2) {
    const char* kind = frame.info[0] == 0 ? "Read" : frame.info[0] == 8 ? "Execution" : "Write";
    text += std::string(". ") + kind + " of address " + HexU(frame.info[1], 8);
  }
  return text;
}

// Unwinds the frames newer than `frame`. RtlUnwind keeps none of ebx, esi,
// edi and ebp for its caller, so they are saved around it here.
__attribute__((noinline)) void UnwindAbove(Frame* frame, EXCEPTION_RECORD* record) {
  void* unwind = reinterpret_cast<void*>(&RtlUnwind);
  asm volatile(
      "pushl %%ebp\n\t"
      "pushl %%ebx\n\t"
      "pushl %%esi\n\t"
      "pushl %%edi\n\t"
      "pushl $0\n\t"
      "pushl %%edx\n\t"
      "pushl $0\n\t"
      "pushl %%ecx\n\t"
      "call *%%eax\n\t"
      "popl %%edi\n\t"
      "popl %%esi\n\t"
      "popl %%ebx\n\t"
      "popl %%ebp\n\t"
      : "+a"(unwind), "+c"(frame), "+d"(record)
      :
      : "memory", "cc");
}

// One report at a time per thread: a fault while reporting is not reported.
thread_local bool t_reporting = false;

__attribute__((noinline)) void Report(const Frame& frame) {
  if (frame.reporter == nullptr || t_reporting) return;
  t_reporting = true;
  try {
    frame.reporter(Describe(frame), frame.address);
  } catch (...) {
  }
  t_reporting = false;
}

extern "C" EXCEPTION_DISPOSITION __cdecl FrameHandler(EXCEPTION_RECORD* record, void* establisher,
                                                      CONTEXT*, void*) {
  if ((record->ExceptionFlags & kUnwinding) != 0 || !IsHardwareFault(record->ExceptionCode)) {
    return ExceptionContinueSearch;
  }
  Frame* frame = static_cast<Frame*>(establisher);
  frame->code = record->ExceptionCode;
  frame->address = record->ExceptionAddress;
  frame->infoCount = record->NumberParameters;
  for (DWORD i = 0; i < 2 && i < record->NumberParameters; ++i)
    frame->info[i] = record->ExceptionInformation[i];
  if (!frame->recover) {
    Report(*frame);
    return ExceptionContinueSearch;
  }
  UnwindAbove(frame, record);
  SetChainHead(frame->previous);
  __builtin_longjmp(frame->jump, 1);
}

// The jump back lands in this frame, which lives until the step is over.
// False after a fault, with the frame already unlinked by the handler.
__attribute__((noinline)) bool RunFramed(void (*step)(void*), void* context, Frame& frame) {
  frame.previous = ChainHead();
  frame.handler = reinterpret_cast<void*>(&FrameHandler);
  SetChainHead(&frame);
  if (__builtin_setjmp(frame.jump) != 0) return false;
  step(context);
  SetChainHead(frame.previous);
  return true;
}

struct Copy {
  void* destination;
  const void* source;
  size_t size;
};

void CopyStep(void* context) {
  const Copy* copy = static_cast<const Copy*>(context);
  std::memcpy(copy->destination, copy->source, copy->size);
}

struct Length {
  const char* text;
  size_t length;
};

void LengthStep(void* context) {
  Length* length = static_cast<Length*>(context);
  length->length = std::strlen(length->text);
}

}  // namespace

void RunHostStep(void (*step)(void*), void* context) {
  Frame frame{};
  frame.recover = true;
  if (!RunFramed(step, context, frame)) throw HostFault(Describe(frame));
}

void CopyToHost(void* destination, const void* source, size_t size) {
  if (size == 0) return;
  Copy copy{destination, source, size};
  RunHostStep(&CopyStep, &copy);
}

void CopyFromHost(void* destination, const void* source, size_t size) {
  CopyToHost(destination, source, size);
}

std::string HostText(const char* text) {
  if (text == nullptr) return {};
  Length length{text, 0};
  RunHostStep(&LengthStep, &length);
  std::string out(length.length, '\0');
  CopyFromHost(out.data(), text, length.length);
  return out;
}

void RunReportingFaults(void (*step)(void*), void* context, FaultReporter reporter) {
  Frame frame{};
  frame.recover = false;
  frame.reporter = reporter;
  RunFramed(step, context, frame);
}

}  // namespace tessan::platform
