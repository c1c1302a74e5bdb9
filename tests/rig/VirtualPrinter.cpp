/*
 * Wraps one emulator core for the rig and keeps, beside the core's counters, an ordered list of
 * executed command codes and the time and position of the first fault. Receive is the single path
 * bytes take into a session: it diffs the core's per-code counters around each delivery to extend
 * that list, and runs a pending fault action. Control and its helpers parse the core's text
 * replies. RunForeignCommand builds an old-framing request and feeds it through Receive on a
 * throwaway session.
 */
#include "rig/VirtualPrinter.h"

#include <stdexcept>

#include "base/Text.h"
#include "support/Journal.h"

namespace tessan::rig {

VirtualPrinter::VirtualPrinter(platform::Clock& clock, uint64_t seed)
    : clock_(clock), emulator_(clock, emu::ProtocolChoice::kAuto, seed) {}

// Sets the first-fault markers back to -1, meaning none fired; an action armed by OnNextFault
// stays armed.
void VirtualPrinter::ForgetExecuted() {
  executed_.clear();
  firstFaultAtMs_ = -1;
  firstFaultAfter_ = -1;
}

void VirtualPrinter::RunForeignCommand(uint16_t code, const std::vector<uint8_t>& parameters) {
  std::vector<uint8_t> body;
  // Two-byte codes go high byte first: 0x1234 gives 0x12 then 0x34, while 0x45 gives the single
  // byte 0x45.
  if (code > 0xFF) body.push_back(static_cast<uint8_t>(code >> 8));
  body.push_back(static_cast<uint8_t>(code & 0xFF));
  for (const uint8_t b : {30, 0, 0, 0})  // the administrator's password
    body.push_back(b);
  body.insert(body.end(), parameters.begin(), parameters.end());
  std::vector<uint8_t> frame = {0x02, static_cast<uint8_t>(body.size())};
  frame.insert(frame.end(), body.begin(), body.end());
  // The check byte is the length byte XORed with every body byte; the leading 0x02 is left out of
  // it.
  uint8_t lrc = frame[1];
  for (const uint8_t b : body)
    lrc ^= b;
  frame.push_back(lrc);
  // Not a connection of the driver's: it stays out of the record.
  const std::unique_ptr<emu::LinkSession> session = emulator_.NewSession();
  const int64_t now = clock_.MonotonicMs();
  Receive(*session, frame.data(), frame.size(), now);
  const uint8_t ack = 0x06;
  // The answer Receive returns is discarded both times; the ack byte goes in a second delivery at
  // the same virtual moment.
  Receive(*session, &ack, 1, now);
}

std::vector<std::string> VirtualPrinter::Control(const std::string& command) {
  const std::string reply = emulator_.Control(command);
  std::vector<std::string> lines;
  size_t at = 0;
  // Stops at the first "ok" line and ignores anything after it. An "error:" line throws with the
  // command in front, as in "get k: error: ...". A reply that ends with neither also throws.
  while (at < reply.size()) {
    size_t end = reply.find('\n', at);
    if (end == std::string::npos) end = reply.size();
    std::string line = reply.substr(at, end - at);
    at = end + 1;
    if (line == "ok") return lines;
    if (line.rfind("error:", 0) == 0)
      throw std::runtime_error(std::string(command).append(": ").append(line));
    lines.push_back(std::move(line));
  }
  throw std::runtime_error(command + ": the reply has no last line");
}

std::string VirtualPrinter::Get(const std::string& key) {
  const std::vector<std::string> lines = Control("get " + key);
  // Only the first data line counts; no data lines give an empty string.
  return lines.empty() ? std::string() : lines.front();
}

std::map<std::string, int64_t> VirtualPrinter::Counters() {
  return test::ParseCounters(Control("counters"));
}

emu::Output VirtualPrinter::Receive(emu::LinkSession& session, const uint8_t* data, size_t size,
                                    int64_t nowMs) {
  // The counters say how often each command ran, not in which order: the
  // difference before and after the bytes gives the order, since a request
  // is written whole and runs as it arrives.
  const std::map<uint16_t, uint64_t> before = emulator_.Stats().executed;
  const uint64_t firedBefore = emulator_.Stats().faultsFired;
  emu::Output out = session.Receive(data, size, nowMs);
  // Codes are appended in the map's ascending order. When one delivery runs two different codes,
  // their order here follows the code values, not their arrival.
  for (const auto& [code, count] : emulator_.Stats().executed) {
    const auto it = before.find(code);
    const uint64_t was = it == before.end() ? 0 : it->second;
    for (uint64_t i = was; i < count; ++i)
      executed_.push_back(code);
  }
  // The first-fault position counts the commands appended just above, so a command run in the same
  // delivery as the fault is included.
  if (emulator_.Stats().faultsFired != firedBefore) {
    if (firstFaultAtMs_ < 0) {
      firstFaultAtMs_ = nowMs;
      firstFaultAfter_ = static_cast<int>(executed_.size());
    }
    if (onFault_) {
      // The action is moved out and the member cleared before it runs, so an action that arms
      // another OnNextFault leaves the new one armed.
      auto action = std::move(onFault_);
      onFault_ = nullptr;
      action(*this);
    }
  }
  return out;
}

}  // namespace tessan::rig
