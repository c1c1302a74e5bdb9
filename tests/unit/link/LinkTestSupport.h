// A scripted stand-in for the printer behind a TLowLvl: a scripted byte
// transport under the link's real framings, in virtual time.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tessan.drv/decoder/FrameLog.h"
#include "Tessan.drv/link/AltFraming.h"
#include "Tessan.drv/link/LowLvl.h"
#include "Tessan.drv/link/OldFraming.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "support/LogLines.h"
#include "support/TestSupport.h"

namespace tessan::test {

// "02 03 11" -> {0x02, 0x03, 0x11}.
inline Bytes H(const std::string& hex) {
  Bytes out;
  for (const std::string& part : Split(hex, ' ')) {
    if (!part.empty()) out.push_back(static_cast<uint8_t>(std::stoul(part, nullptr, 16)));
  }
  return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline std::vector<Bytes> Times(int n, const Bytes& b) {
  return std::vector<Bytes>(static_cast<size_t>(n), b);
}

inline std::string Hex(const Bytes& b) {
  return HexDump(b, true);
}

inline std::vector<std::string> HexList(const std::vector<Bytes>& list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const Bytes& b : list)
    out.push_back(Hex(b));
  return out;
}

// The printer's side of the line, scripted: every write is recorded byte
// for byte and answered from a script; reads hand out the scripted bytes
// and, when there are none, let the virtual clock run for the whole timeout
// and time out, as a silent line would.
class ScriptedTransport final : public platform::ByteTransport {
 public:
  explicit ScriptedTransport(VirtualClock& clock) : clock_(clock) {}

  // The reply to the i-th write.
  std::vector<Bytes> replies;
  // Produces bytes once the scripted ones are used up (nullopt: silence).
  std::function<std::optional<uint8_t>()> endless;
  // Writes (counted from 0) that fail.
  std::set<int> failingSends;
  // Reads (counted from 0) that raise, as a broken test double would.
  std::set<int> throwingRecvs;

  std::vector<Bytes> sent;  // what went out, one entry per successful write
  int sendCalls = 0;
  int recvCalls = 0;
  // What the framing announced of the bytes to come, and how many scripted
  // bytes were unread at that moment.
  struct Announcement {
    size_t count;
    platform::Arrival arrival;
    size_t unread;
  };
  std::vector<Announcement> announced;

  platform::IoStatus Open() override { return Succeed(); }
  void Close() override {}
  bool IsOpen() const override { return true; }
  platform::IoStatus Purge() override {
    input_.clear();
    return Succeed();
  }
  platform::IoStatus WriteAll(const uint8_t* data, size_t size) override {
    const int index = sendCalls++;
    if (failingSends.count(index) != 0) {
      return Fail(platform::IoStatus::kFailed, 5, "fake port error");
    }
    sent.emplace_back(data, data + size);
    if (static_cast<size_t>(index) < replies.size()) {
      input_.insert(input_.end(), replies[static_cast<size_t>(index)].begin(),
                    replies[static_cast<size_t>(index)].end());
    }
    return Succeed();
  }
  platform::IoStatus ReadByte(uint8_t& byte, int timeoutMs) override {
    const int index = recvCalls++;
    if (throwingRecvs.count(index) != 0) {
      Fail(platform::IoStatus::kFailed, 5, "fake port error");
      throw std::runtime_error("scripted failure");
    }
    if (!input_.empty()) {
      byte = input_.front();
      input_.pop_front();
      return Succeed();
    }
    if (endless) {
      if (auto next = endless()) {
        byte = *next;
        return Succeed();
      }
    }
    clock_.Advance(timeoutMs);
    return Fail(platform::IoStatus::kTimeout, 0, "Timeout");
  }

  void Expect(size_t count, platform::Arrival arrival) override {
    announced.push_back({count, arrival, input_.size()});
  }

  size_t Unread() const { return input_.size(); }

 private:
  VirtualClock& clock_;
  std::deque<uint8_t> input_;
};

// The log of the frames, made before the link that tells it of them.
struct FrameLogHolder {
  explicit FrameLogHolder(TLog& log) : frameLog(log) {}
  TFrameLog frameLog;
};

// A link over a scripted line, its frames in the log as the driver logs
// them. The script's members are reachable through the link.
class ScriptedLink : private FrameLogHolder, public TLowLvl {
 public:
  ScriptedLink(uint8_t protocol, TLog& log, VirtualClock& clock, uint32_t password = 30,
               bool tcp = false)
      : FrameLogHolder(log),
        TLowLvl(protocol, log, password, clock, std::make_unique<ScriptedTransport>(clock),
                &frameLog, tcp),
        script(static_cast<ScriptedTransport&>(*Transport())),
        replies(script.replies),
        endless(script.endless),
        failingSends(script.failingSends),
        throwingRecvs(script.throwingRecvs),
        sent(script.sent),
        sendCalls(script.sendCalls),
        recvCalls(script.recvCalls),
        clock_(clock) {}

  ScriptedTransport& script;
  std::vector<Bytes>& replies;
  std::function<std::optional<uint8_t>()>& endless;
  std::set<int>& failingSends;
  std::set<int>& throwingRecvs;
  std::vector<Bytes>& sent;
  int& sendCalls;
  int& recvCalls;

  using TLowLvl::SetCurrentCommand;

  size_t Unread() const { return script.Unread(); }

  // An old framing of its own over the same line and log, for single
  // attempts; it checks answers against the link's current command.
  std::unique_ptr<TOldFraming> OldFraming(bool tcp = false) {
    auto framing = std::make_unique<TOldFraming>(script, Log(), clock_, frameLog, tcp);
    framing->SetCommand(CommandCode());
    return framing;
  }

 private:
  VirtualClock& clock_;
};

// An old-protocol answer frame: STX, LEN, command bytes, error code, data, LRC.
inline Bytes OldAnswer(uint32_t code, const Bytes& errorAndData) {
  return TOldFraming::BuildFrame(code, errorAndData);
}

// An alternative-protocol frame as the device sends it: the command bytes
// echoed (both for a fiscal storage command), then error code and data.
inline Bytes AltAnswer(uint32_t code, uint16_t sequence, const Bytes& errorAndData) {
  return TAltFraming::BuildFrame(code, sequence, errorAndData);
}

}  // namespace tessan::test
