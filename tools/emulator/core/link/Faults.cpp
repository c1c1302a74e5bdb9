/*
 * Turns fault texts into FaultRule values and back, and decides, frame by frame, which rules fire.
 * FaultInjector keeps the rules in the order they were added and walks them for each request
 * frame. Each rule either counts matching frames or draws from the one shared mt19937_64, and the
 * effects are gathered into a FrameFaults. The framing code then applies that FrameFaults to the
 * answer through Reshape, EmitAck and EmitFrame. The draws depend on the seed, the rule order and
 * the frame order, so adding or removing a rule changes the random choices of the rules after it.
 */
#include "core/link/Faults.h"

#include <algorithm>
#include <array>

#include "base/Text.h"

namespace tessan::emu {
namespace {

struct KindInfo {
  FaultKind kind;
  const char* name;
  int defaultMs;
  int defaultBytes;
};

// The default delay is longer than the link's 150/200 ms wait for the next
// byte of a frame; the default stall outlasts its first-byte wait.
constexpr std::array kKinds{
    KindInfo{FaultKind::kDrop, "drop", 0, 0},
    KindInfo{FaultKind::kCorrupt, "corrupt", 0, 0},
    KindInfo{FaultKind::kDelay, "delay", 300, 0},
    KindInfo{FaultKind::kNak, "nak", 0, 0},
    KindInfo{FaultKind::kLoseAnswer, "lose-answer", 0, 0},
    KindInfo{FaultKind::kTrash, "trash", 0, 4},
    KindInfo{FaultKind::kClose, "close", 0, 0},
    KindInfo{FaultKind::kStall, "stall", 3000, 0},
    // Long enough to outlast every retry of the driver's link on the
    // command under way, so that it waits out or gives up the silence.
    KindInfo{FaultKind::kMute, "mute", 30000, 0},
    KindInfo{FaultKind::kRefuse, "refuse", 0, 0},
    KindInfo{FaultKind::kLoseAck, "lose-ack", 0, 0},
    KindInfo{FaultKind::kGarbleAck, "garble-ack", 0, 0},
    KindInfo{FaultKind::kShortAnswer, "short-answer", 0, 1},
    KindInfo{FaultKind::kLongAnswer, "long-answer", 0, 4},
};

// Every FaultKind has a row in kKinds; the first row is only a fallback.
const KindInfo& Info(FaultKind kind) {
  for (const KindInfo& k : kKinds) {
    if (k.kind == kind) return k;
  }
  return kKinds[0];
}

// Negative values and values above max fail, so "-1" or "256" with max 255 are rejected rather
// than wrapped.
bool ParseUnsigned(std::string_view text, uint64_t max, uint64_t& out) {
  auto v = ParseInt64(text);
  if (!v || *v < 0 || static_cast<uint64_t>(*v) > max) return false;
  out = static_cast<uint64_t>(*v);
  return true;
}

bool ParseRate(std::string_view text, double& out) {
  const std::string s(text);
  // Only digits and dots are allowed, so signs, exponents and spaces are refused before stod runs:
  // "0.02" passes, "1e-3" does not.
  if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos) return false;
  try {
    size_t used = 0;
    out = std::stod(s, &used);
    // stod must use the whole text and the rate must lie in (0, 1]: "0" and "1.5" both fail.
    return used == s.size() && out > 0.0 && out <= 1.0;
  } catch (...) {
    return false;
  }
}

}  // namespace

const char* FaultKindName(FaultKind kind) {
  return Info(kind).name;
}

bool FaultApplies(FaultKind kind, Framing framing) {
  return framing == Framing::kOld || (kind != FaultKind::kLoseAck && kind != FaultKind::kGarbleAck);
}

std::string FaultRule::Text() const {
  std::string s = FaultKindName(kind);
  s += frame > 0 ? Format(":frame=%llu", static_cast<unsigned long long>(frame))
                 : Format(":rate=%g", rate);
  // Command codes above 0xFF are two bytes and print with four digits; the others print with two.
  if (command) s += ",cmd=" + HexU(*command, *command > 0xFF ? 4 : 2);
  if (ms > 0) s += Format(",ms=%d", ms);
  if (bytes > 0) s += Format(",bytes=%d", bytes);
  if (count > 0) s += Format(",count=%llu", static_cast<unsigned long long>(count));
  if (kind == FaultKind::kRefuse) s += ",code=" + HexU(code, 2);
  if (kind == FaultKind::kGarbleAck) s += ",byte=" + HexU(ackByte, 2);
  return s;
}

namespace {

// A hexadecimal value of at most `digits` digits, "0x" allowed in front.
bool ParseHex(std::string_view text, size_t digits, uint64_t max, uint64_t& out) {
  // The digit limit applies after the prefix is removed: for cmd, "0x1A2B" passes and "1A2B3"
  // fails.
  if (AsciiIStartsWith(text, "0x")) text.remove_prefix(2);
  return !text.empty() && text.size() <= digits &&
         ParseUnsigned("0x" + std::string(text), max, out);
}

enum class OptionResult { kOk, kBadValue, kUnknown };

// One KEY=VALUE option into the rule.
OptionResult ParseOption(const std::string& key, const std::string& value, FaultRule& rule,
                         bool& haveFrame, bool& haveRate) {
  uint64_t n = 0;
  bool ok = true;
  if (key == "frame") {
    // A rule set with frame=K fires on the K-th matching frame, so K must be at least 1.
    ok = ParseUnsigned(value, UINT32_MAX, n) && n >= 1;
    rule.frame = n;
    haveFrame = true;
  } else if (key == "rate") {
    ok = ParseRate(value, rule.rate);
    haveRate = true;
  } else if (key == "cmd") {
    ok = ParseHex(value, 4, 0xFFFF, n);
    rule.command = static_cast<uint16_t>(n);
  } else if (key == "ms") {
    ok = ParseUnsigned(value, 600000, n) && n >= 1;
    rule.ms = static_cast<int>(n);
  } else if (key == "bytes") {
    ok = ParseUnsigned(value, 255, n) && n >= 1;
    rule.bytes = static_cast<int>(n);
  } else if (key == "code") {
    // Device error 0 is refused here, so that code != 0 can later stand for "a code was given".
    ok = ParseHex(value, 2, 0xFF, n) && n >= 1;
    rule.code = static_cast<uint8_t>(n);
  } else if (key == "byte") {
    // An ACK in the ACK's place would be no fault at all.
    ok = rule.kind == FaultKind::kGarbleAck && ParseHex(value, 2, 0xFF, n) && n != kAck;
    rule.ackByte = static_cast<uint8_t>(n);
  } else if (key == "count") {
    ok = ParseUnsigned(value, UINT32_MAX, n) && n >= 1;
    rule.count = n;
  } else {
    return OptionResult::kUnknown;
  }
  return ok ? OptionResult::kOk : OptionResult::kBadValue;
}

}  // namespace

std::optional<FaultRule> ParseFault(std::string_view text, std::string& error) {
  const size_t colon = text.find(':');
  const std::string_view kindName = text.substr(0, colon);
  FaultRule rule;
  const KindInfo* info = nullptr;
  // Fault names must match exactly, and the part before the first colon is the name:
  // "drop:rate=0.1" gives drop.
  for (const KindInfo& k : kKinds) {
    if (kindName == k.name) info = &k;
  }
  if (info == nullptr) {
    error = "unknown fault kind '" + std::string(kindName) + "'";
    return std::nullopt;
  }
  rule.kind = info->kind;
  rule.ms = info->defaultMs;
  rule.bytes = info->defaultBytes;
  bool haveFrame = false;
  bool haveRate = false;
  // Without a colon there are no options, and the frame/rate check below then rejects the text.
  const std::vector<std::string> items = colon == std::string_view::npos
                                             ? std::vector<std::string>{}
                                             : Split(text.substr(colon + 1), ',');
  for (const std::string& item : items) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) {
      error = "option '" + item + "' needs a value";
      return std::nullopt;
    }
    const std::string key = item.substr(0, eq);
    switch (ParseOption(key, item.substr(eq + 1), rule, haveFrame, haveRate)) {
      case OptionResult::kOk:
        continue;
      case OptionResult::kBadValue:
        error = "bad value in '" + item + "'";
        return std::nullopt;
      case OptionResult::kUnknown:
        error = "unknown fault option '" + key + "'";
        return std::nullopt;
    }
  }
  // Both given or neither given fail alike: "drop" alone and "drop:frame=2,rate=0.5" are both
  // errors.
  if (haveFrame == haveRate) {
    error = "give exactly one of frame=K or rate=P";
    return std::nullopt;
  }
  // code is accepted for every kind during parsing; this check ties it to refuse both ways.
  if ((rule.kind == FaultKind::kRefuse) != (rule.code != 0)) {
    error = "code=HEX goes with refuse, and refuse needs it";
    return std::nullopt;
  }
  return rule;
}

int FaultInjector::Add(const FaultRule& rule) {
  // Ids grow for good and are never reused after Remove, so an old id cannot hit a new rule.
  faults_.push_back(Entry{nextId_, rule, 0, 0});
  return nextId_++;
}

bool FaultInjector::Remove(int id) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->id == id) {
      faults_.erase(it);
      return true;
    }
  }
  return false;
}

double FaultInjector::Uniform() {
  // The top 53 bits of the draw are scaled by 2^-53, so the result lies in [0, 1) and is the same
  // on every platform.
  return static_cast<double>(rng_() >> 11) * (1.0 / 9007199254740992.0);  // 53 bits
}

FrameFaults FaultInjector::OnFrame(uint16_t code, Framing framing) {
  FrameFaults f;
  for (Entry& e : faults_) {
    const FaultRule& s = e.rule;
    if (!FaultApplies(s.kind, framing)) continue;
    // Frames of other commands and other framings leave seen unchanged, so frame=K counts only
    // frames this rule can hit.
    if (s.command && *s.command != code) continue;
    ++e.seen;
    bool fire = false;
    if (s.frame > 0) {
      // Frame rules fire only on the exact match; once seen passes K they never fire again, and
      // count does not limit them.
      fire = e.seen == s.frame;
    } else {
      // Draw even when the count is used up, so that clearing one fault
      // does not shift the random choices of the others.
      fire = Uniform() < s.rate && (s.count == 0 || e.fired < s.count);
    }
    if (!fire) continue;
    ++e.fired;
    ++f.fired;
    f.kinds.push_back(FaultKindName(s.kind));
    Fire(s, f);
  }
  return f;
}

void FaultInjector::Fire(const FaultRule& s, FrameFaults& f) {
  switch (s.kind) {
    case FaultKind::kDrop:
      f.dropDraw = rng_();
      break;
    case FaultKind::kCorrupt:
      f.corruptDraw = rng_();
      // The mask lies in 1..255, so the corrupted byte always differs from the original.
      f.corruptMask = static_cast<uint8_t>(1 + rng_() % 255);
      break;
    case FaultKind::kDelay:
      f.delayDraw = rng_();
      f.delayMs = s.ms;
      break;
    case FaultKind::kNak:
      f.nak = true;
      break;
    case FaultKind::kLoseAnswer:
      f.loseAnswer = true;
      break;
    case FaultKind::kTrash:
      for (int i = 0; i < s.bytes; ++i) {
        // Never a frame start or escape byte, so the garbage cannot pass
        // for the beginning of an answer.
        uint8_t b = 0;
        // Redrawn until the byte is none of the three start and escape bytes; each redraw takes
        // another value from the generator.
        do {
          b = static_cast<uint8_t>(rng_());
        } while (b == kStx || b == kAltStart || b == kAltEscape);
        f.trash.push_back(b);
      }
      break;
    case FaultKind::kClose:
      f.close = true;
      break;
    case FaultKind::kStall:
      // When several stall or mute rules fire on one frame, the longest length wins; for refuse,
      // the last rule in the list sets the code.
      f.stallMs = std::max(f.stallMs, s.ms);
      break;
    case FaultKind::kMute:
      f.muteMs = std::max(f.muteMs, s.ms);
      break;
    case FaultKind::kRefuse:
      f.refuseCode = s.code;
      break;
    case FaultKind::kLoseAck:
      f.ackByte.reset();
      break;
    // When lose-ack comes later in the list, it resets ackByte anyway, so either order ends with
    // the ACK lost.
    case FaultKind::kGarbleAck:
      // A lost ACK stays lost when both fire on one frame.
      if (f.ackByte) f.ackByte = s.ackByte;
      break;
    case FaultKind::kShortAnswer:
      f.shortBy = std::max(f.shortBy, s.bytes);
      break;
    case FaultKind::kLongAnswer:
      f.longBy = std::max(f.longBy, s.bytes);
      break;
  }
}

void FrameFaults::Reshape(Bytes& answer) const {
  if (shortBy == 0 && longBy == 0) return;
  // A leading 0xFF marks a two-byte command code, which moves the error byte to the third
  // position.
  const size_t head = !answer.empty() && answer[0] == 0xFF ? 3 : 2;  // command, error byte
  if (answer.size() < head || answer[head - 1] != 0) return;
  // The cut is capped at the data length, so the command and the error byte always stay: a 5-byte
  // answer with head 2 and shortBy 4 loses 3 bytes.
  const size_t cut = std::min(answer.size() - head, static_cast<size_t>(shortBy));
  answer.resize(answer.size() - cut);
  // Fields this printer's firmware does not know: a recognisable filler.
  answer.insert(answer.end(), static_cast<size_t>(longBy), uint8_t{0xA5});
}

void FrameFaults::EmitAck(Output& out) const {
  if (ackByte) out.Send(*ackByte);
}

void FrameFaults::EmitFrame(Output& out, Bytes frame) const {
  out.Send(trash);
  // Drawn positions are taken modulo the frame's size at each step, so the drop index uses the
  // size after the corruption and the delay uses the size after the drop.
  if (corruptDraw && !frame.empty()) frame[*corruptDraw % frame.size()] ^= corruptMask;
  if (dropDraw && !frame.empty()) {
    frame.erase(frame.begin() + static_cast<std::ptrdiff_t>(*dropDraw % frame.size()));
  }
  // Example: a 10-byte frame with delayDraw 7 gives at = 1 + 7 % 9 = 8, so 8 bytes go out, then
  // the pause, then the last 2.
  if (delayDraw && frame.size() > 1) {
    // A gap between two bytes of the frame, never before the first one.
    const size_t at = 1 + *delayDraw % (frame.size() - 1);
    out.Send(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(at)));
    out.Pause(delayMs);
    out.Send(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(at), frame.end()));
    return;
  }
  out.Send(frame);
}

}  // namespace tessan::emu
