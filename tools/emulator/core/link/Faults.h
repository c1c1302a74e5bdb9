// Seeded, reproducible fault injection.
//
// A fault is described by a short text such as "corrupt:rate=0.02" or
// "lose-answer:frame=5,cmd=11". Faults are decided once per well-formed
// request frame, in the order the frames arrive, from one seeded generator,
// so the same seed and the same traffic give the same faults.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Bytes.h"
#include "core/link/Output.h"

namespace tessan::emu {

enum class FaultKind {
  kDrop,        // one byte of the answer frame is left out
  kCorrupt,     // one byte of the answer frame is altered
  kDelay,       // the answer frame stops for a while in the middle
  kNak,         // the request is refused unexecuted (old protocol: NAK)
  kLoseAnswer,  // executed, but the answer never leaves; it stays pending
  kTrash,       // garbage bytes go out in front of the answer frame
  kClose,       // the connection is dropped as the request arrives
  kStall,       // the printer goes deaf and mute for a while
  kMute,        // executed, then the printer says nothing at all for a while
  kRefuse,      // answered with a device error, unexecuted
};

struct FaultRule {
  FaultKind kind = FaultKind::kDrop;
  uint64_t frame = 0;               // fire once, on the k-th matching frame after the fault was set
  double rate = 0.0;                // else: chance per matching frame
  std::optional<uint16_t> command;  // match only this command's frames
  int ms = 0;                       // delay / stall length
  int bytes = 0;                    // trash length
  uint8_t code = 0;                 // refuse: the device error
  uint64_t count = 0;               // rate faults: fire at most this often (0 = no limit)

  std::string Text() const;  // canonical form, parseable again
};

// Parses "KIND[:key=value,...]". Keys: frame=K | rate=P (exactly one),
// cmd=HEX, ms=N, bytes=N, count=N, code=HEX. nullopt with a reason on error.
std::optional<FaultRule> ParseFault(std::string_view text, std::string& error);

const char* FaultKindName(FaultKind kind);

// The faults that hit one request frame. Random positions are drawn when the
// frame arrives and applied to the answer when it is built.
struct FrameFaults {
  int fired = 0;
  bool close = false;
  int stallMs = 0;
  bool nak = false;
  bool loseAnswer = false;
  int muteMs = 0;          // executed, then silence on every connection
  uint8_t refuseCode = 0;  // answered with this device error, unexecuted
  std::optional<uint64_t> dropDraw;
  std::optional<uint64_t> corruptDraw;
  uint8_t corruptMask = 0;
  std::optional<uint64_t> delayDraw;
  int delayMs = 0;
  Bytes trash;

  // Sends an answer frame through the byte faults: trash first, then the
  // frame with a byte altered, left out or held back.
  void EmitFrame(Output& out, Bytes frame) const;
};

class FaultInjector {
 public:
  explicit FaultInjector(uint64_t seed = 1) : rng_(seed) {}

  void Reseed(uint64_t seed) { rng_.seed(seed); }
  int Add(const FaultRule& rule);  // returns the fault's id
  bool Remove(int id);
  void Clear() { faults_.clear(); }

  struct Entry {
    int id;
    FaultRule rule;
    uint64_t seen = 0;  // matching frames since the fault was set
    uint64_t fired = 0;
  };
  const std::vector<Entry>& List() const { return faults_; }

  // Called once per well-formed request frame with its command code.
  FrameFaults OnFrame(uint16_t code);

 private:
  double Uniform();  // [0, 1), the same on every platform

  std::mt19937_64 rng_;
  std::vector<Entry> faults_;
  int nextId_ = 1;
};

}  // namespace tessan::emu
