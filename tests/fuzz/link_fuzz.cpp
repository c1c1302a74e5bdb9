// Fuzz target for the link's receiving side: the alternative protocol's
// receive state machine fed byte by byte, and whole commands in both
// protocols against a device whose every byte comes from the input. Time is
// virtual; a command must end within its bounded timeouts.
//
// Input: byte 0 chooses protocol, transport kind and command; the rest is
// what the device sends, in order.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Tessan.drv/link/AltFraming.h"
#include "Tessan.drv/link/LowLvl.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

#include "FuzzClock.h"

namespace {

using namespace tessan;

using fuzz::FuzzClock;

// A device that sends exactly the input bytes, then stays silent.
class StreamTransport final : public platform::ByteTransport {
 public:
  StreamTransport(FuzzClock& clock, const uint8_t* data, size_t size)
      : clock_(clock), data_(data), size_(size) {}

  platform::IoStatus Open() override { return Succeed(); }
  void Close() override {}
  bool IsOpen() const override { return true; }
  platform::IoStatus Purge() override { return Succeed(); }
  platform::IoStatus WriteAll(const uint8_t* /*data*/, size_t size) override {
    // Sending fails now and then, as a broken line would.
    if (size == 1 && pos_ < size_ && data_[pos_] == 0xEE) {
      return Fail(platform::IoStatus::kFailed, 5, "fuzz");
    }
    return Succeed();
  }
  platform::IoStatus ReadByte(uint8_t& byte, int timeoutMs) override {
    if (pos_ < size_) {
      byte = data_[pos_++];
      return Succeed();
    }
    clock_.SleepMs(timeoutMs);
    return Fail(platform::IoStatus::kTimeout, 0, "Timeout");
  }

 private:
  FuzzClock& clock_;
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "link_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const uint8_t* stream = data + 1;
  const size_t streamSize = size - 1;
  static constexpr uint32_t kCodes[] = {0x11, 0xFF01, 0x80, 0x00};
  const uint32_t code = kCodes[(control >> 2) & 3];

  // The state machine alone: it stops on its own or keeps asking for bytes.
  {
    TAltReceiver receiver(code, static_cast<uint16_t>(control));
    for (size_t i = 0; i < streamSize; ++i) {
      const TAltReceiver::Step step = receiver.Feed(stream[i]);
      if (step == TAltReceiver::Step::kMore) continue;
      if (step == TAltReceiver::Step::kDone) {
        Require(receiver.Code() == 0, "done with an error code");
        if (code > 0xFF) Require(receiver.Raw().size() >= 8, "fiscal storage answer too short");
      } else {
        Require(receiver.Code() != 0 && !receiver.Text().empty(), "failure without a text");
      }
      break;
    }
  }

  // A whole command.
  FuzzClock clock;
  auto log = TLog::InMemory((control & 0x10) != 0 ? kLogTalk : kLogWarning, clock);
  log->EndInitBlock();
  const uint8_t protocol = control & 1;
  TLowLvl link(protocol, *log, 30, clock,
               std::make_unique<StreamTransport>(clock, stream, streamSize), nullptr,
               (control & 2) != 0);
  TUFRresult result;
  const bool ok = link.SendCommand(code, {0x01, 0x02}, result);
  Require(ok == (result.Code() == 0), "success flag and code disagree");
  if (ok) Require(!link.Answer().empty() && link.Answer()[0] == 0, "success without error code 0");
  // Ten probes, five command attempts and ten recoveries with every wait in
  // full; three attempts of the alternative protocol.
  const int64_t bound = protocol == 0 ? 10 * 40000 + 5 * 85000 + 10 * 40000 : 3 * 2200;
  Require(clock.MonotonicMs() <= bound, "waited longer than the timeouts allow");
  return 0;
}
