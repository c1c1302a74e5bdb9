// A scripted stand-in for the printer behind a TLowLvl: every SendData is
// recorded byte for byte and answered from a script; RecvChar hands out the
// scripted bytes and, when there are none, lets the virtual clock run for
// the whole timeout and fails, as a silent line would.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tessan.drv/link/AltProtocol.h"
#include "Tessan.drv/link/LowLvl.h"
#include "Tessan.drv/link/OldProtocol.h"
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
  for (const Bytes& b : list)
    out.push_back(Hex(b));
  return out;
}

class ScriptedLink : public TLowLvl {
 public:
  ScriptedLink(uint8_t protocol, TLog& log, VirtualClock& clock, uint32_t password = 30,
               bool tcp = false)
      : TLowLvl(protocol, log, password, clock), clock_(clock), tcp_(tcp) {}

  // The reply to the i-th SendData call.
  std::vector<Bytes> replies;
  // Produces bytes once the scripted ones are used up (nullopt: silence).
  std::function<std::optional<uint8_t>()> endless;
  // SendData calls (counted from 0) that fail.
  std::set<int> failingSends;
  // Raises from the n-th RecvChar call (counted from 0).
  std::set<int> throwingRecvs;

  std::vector<Bytes> sent;  // what went out, one entry per successful SendData
  int sendCalls = 0;
  int recvCalls = 0;

  using TLowLvl::SetCurrentCommand;

  std::string GetLastErrorText() override { return "fake port error"; }

  bool SendData(const Bytes& data) override {
    const int index = sendCalls++;
    if (failingSends.count(index) != 0) return false;
    sent.push_back(data);
    // Both real transports discard unread input before they send.
    input_.clear();
    if (static_cast<size_t>(index) < replies.size()) {
      input_.insert(input_.end(), replies[static_cast<size_t>(index)].begin(),
                    replies[static_cast<size_t>(index)].end());
    }
    return true;
  }

  bool RecvChar(uint8_t& byte, int timeoutMs) override {
    const int index = recvCalls++;
    if (throwingRecvs.count(index) != 0) throw std::runtime_error("scripted failure");
    if (!input_.empty()) {
      byte = input_.front();
      input_.pop_front();
      return true;
    }
    if (endless) {
      if (auto next = endless()) {
        byte = *next;
        return true;
      }
    }
    clock_.Advance(timeoutMs);
    return false;
  }

  size_t Unread() const { return input_.size(); }

 protected:
  bool IsTcpTransport() const override { return tcp_; }

 private:
  VirtualClock& clock_;
  bool tcp_;
  std::deque<uint8_t> input_;
};

// An old-protocol answer frame: STX, LEN, command bytes, error code, data, LRC.
inline Bytes OldAnswer(uint32_t code, const Bytes& errorAndData) {
  return TOldProtocol::BuildFrame(code, errorAndData);
}

// An alternative-protocol frame as the device sends it: the command bytes
// echoed (both for a fiscal storage command), then error code and data.
inline Bytes AltAnswer(uint32_t code, uint16_t sequence, const Bytes& errorAndData) {
  return TAltProtocol::BuildFrame(code, sequence, errorAndData);
}

}  // namespace tessan::test
