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
  kLoseAck,     // old protocol: executed and answered, but the ACK before the answer is lost
  kGarbleAck,   // old protocol: as kLoseAck, another byte goes out in the ACK's place
  // Executed; a successful answer goes out well framed but shorter than its
  // layout (its last `bytes` data bytes left out: an older firmware), or
  // longer (`bytes` more: a newer firmware's added fields).
  kShortAnswer,
  kLongAnswer,
};

// The framing a request frame arrived in: some faults belong to one only.
enum class Framing { kOld, kAlt };

// A byte that is none of the old protocol's STX, ENQ, ACK and NAK: what a
// garbled ACK turns into unless told otherwise.
inline constexpr uint8_t kDefaultGarbledAck = 0xFE;

struct FaultRule {
  FaultKind kind = FaultKind::kDrop;
  uint64_t frame = 0;               // fire once, on the k-th matching frame after the fault was set
  double rate = 0.0;                // else: chance per matching frame
  std::optional<uint16_t> command;  // match only this command's frames
  int ms = 0;                       // delay / stall length
  int bytes = 0;
  uint8_t code = 0;                      // refuse: the device error
  uint64_t count = 0;                    // rate faults: fire at most this often (0 = no limit)
  uint8_t ackByte = kDefaultGarbledAck;  // garble-ack: what goes out instead of ACK
  // bytes: trash length, or how much shorter or longer a short-answer or
  // long-answer makes the answer's data

  std::string Text() const;  // canonical form, parseable again
};

// Parses "KIND[:key=value,...]". Keys: frame=K | rate=P (exactly one),
// cmd=HEX, ms=N, bytes=N, count=N, code=HEX, byte=HEX. nullopt with a reason
// on error.
std::optional<FaultRule> ParseFault(std::string_view text, std::string& error);

const char* FaultKindName(FaultKind kind);
// Whether a kind can hit a frame of this framing. The ACK faults have no
// handshake to act on in the alternative framing: there they never fire and
// their frame=K counts old-protocol frames only.
bool FaultApplies(FaultKind kind, Framing framing);

// The faults that hit one request frame. Random positions are drawn when the
// frame arrives and applied to the answer when it is built.
struct FrameFaults {
  int fired = 0;
  std::vector<const char*> kinds;  // the names of those that fired
  bool close = false;
  int stallMs = 0;
  bool nak = false;
  bool loseAnswer = false;
  int muteMs = 0;          // executed, then silence on every connection
  uint8_t refuseCode = 0;  // answered with this device error, unexecuted
  // Old protocol: what goes out where the ACK of the request belongs;
  // nullopt when it is lost.
  std::optional<uint8_t> ackByte = kAck;
  std::optional<uint64_t> dropDraw;
  std::optional<uint64_t> corruptDraw;
  uint8_t corruptMask = 0;
  std::optional<uint64_t> delayDraw;
  int delayMs = 0;
  Bytes trash;
  int shortBy = 0;  // data bytes a successful answer loses at its end
  int longBy = 0;   // data bytes it gains

  // A successful answer (command, error byte 0, data) made shorter or
  // longer as decided, before it is framed: the frame itself is sound.
  void Reshape(Bytes& answer) const;
  // Sends the old protocol's ACK of the request, lost or garbled as decided.
  void EmitAck(Output& out) const;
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
  // Removes every fault and ends what faults left running (a stall).
  void Clear() {
    faults_.clear();
    ++clears_;
  }
  // Changes with every Clear(): a stall that began under another value is over.
  uint64_t Clears() const { return clears_; }

  struct Entry {
    int id;
    FaultRule rule;
    uint64_t seen = 0;  // matching frames since the fault was set
    uint64_t fired = 0;
  };
  const std::vector<Entry>& List() const { return faults_; }

  // Called once per well-formed request frame with its command code and the
  // framing it came in.
  FrameFaults OnFrame(uint16_t code, Framing framing = Framing::kOld);

 private:
  double Uniform();  // [0, 1), the same on every platform
  // What a fault that fired does to the frame, its random choices drawn.
  void Fire(const FaultRule& rule, FrameFaults& f);

  std::mt19937_64 rng_;
  std::vector<Entry> faults_;
  int nextId_ = 1;
  uint64_t clears_ = 0;
};

}  // namespace tessan::emu
