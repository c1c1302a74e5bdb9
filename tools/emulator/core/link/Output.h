// What a link session asks its transport to do: send bytes, hold the line
// for a while (injected delays), or drop the connection. Transports carry
// out the steps in order; tests read them directly.
#pragma once

#include <vector>

#include "core/Bytes.h"

namespace tessan::emu {

struct OutStep {
  enum class Kind { kBytes, kPause, kClose };
  Kind kind = Kind::kBytes;
  Bytes bytes;      // kBytes
  int pauseMs = 0;  // kPause
};

class Output {
 public:
  void Send(const Bytes& bytes);
  void Send(uint8_t byte) { Send(Bytes{byte}); }
  void Pause(int ms);
  void Close();

  const std::vector<OutStep>& Steps() const { return steps_; }
  bool Empty() const { return steps_.empty(); }
  // All bytes of all steps, pauses and closes left out.
  Bytes AllBytes() const;
  bool HasClose() const;
  void Clear() { steps_.clear(); }
  void Append(const Output& other);

 private:
  std::vector<OutStep> steps_;
};

}  // namespace tessan::emu
