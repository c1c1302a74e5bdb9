// FF61: the storage checks a marking code. What it finds is scripted from
// the control channel (MarkingScript); the answer carries it in the bytes
// the driver reads: the check result (tag 2004), why no local check was
// made, the code type (tag 2100) and the online part (answer code, tag 2106,
// server attributes). FF69 and FF67 follow inside a receipt: the cashier
// accepts the checked code (MarkingScript), and the code is bound to its
// position (PrinterState::AssignMarking).
#include "core/model/commands/Command.h"

namespace tessan::emu {
namespace {

// Marking code type (tag 2100) by the code's length: the long codes carry a
// verification key, the short ones do not.
uint8_t CodeType(size_t length) {
  if (length >= 88) return 2;  // 88-character key, checked by the storage
  if (length >= 44) return 4;  // 44-character key, checked by the storage
  return 1;                    // a short code
}

}  // namespace

// Request: estimated status (byte), 0x00, code length (byte), 0x00, code.
// Answer: 1 check result (2004), 2 reason for no local check, 3 code type
// (2100), 4 count n, then n bytes: the storage's answer code to the online
// check, the goods check result (2106), the server's answer attributes.
void CheckMarking(CommandCall& c) {
  c.params.U8();  // estimated status: the storage does not judge by it
  c.params.U8();
  const uint8_t length = c.params.U8();
  c.params.U8();
  const Bytes code = c.params.Rest();
  if (c.BadFormat()) return;
  if (length == 0) return c.Fail(errors::kBadParameters);
  if (code.size() != length) return c.Fail(errors::kBadFormat);

  const uint8_t type = CodeType(code.size());
  switch (c.state.marking.Check(ToString(code))) {
    case MarkingOutcome::kValid:
      c.data = {0x03, 0x00, type, 0};
      break;
    case MarkingOutcome::kInvalid:
      c.data = {0x01, 0x00, type, 0};
      break;
    case MarkingOutcome::kValidOnline:
      // No key in the storage for this code; the server confirms the code,
      // its status and the goods (2106 bits 0 to 3).
      c.data = {0x00, 0x02, type, 3, 0x00, 0x0F, 0x00};
      break;
    case MarkingOutcome::kInvalidOnline:
      // The server knows the code but the goods do not match (bit 1 clear).
      c.data = {0x00, 0x02, type, 3, 0x00, 0x05, 0x00};
      break;
    case MarkingOutcome::kNotChecked:
      // No local check for another reason, and no answer from a server.
      c.data = {0x00, 0x04, type, 1, 0x20};
      break;
    case MarkingOutcome::kNotRecognised:
      c.Fail(errors::kMarkingNotRecognised);
      break;
  }
}

// FF69: the cashier's decision on the code checked last (byte: 1 accept,
// 0 reject). No answer data.
void ConfirmMarking(CommandCall& c) {
  const uint8_t decision = c.params.U8();
  if (c.BadFormat()) return;
  if (decision > 1) return c.Fail(errors::kBadParameters);
  if (const uint8_t err = c.state.marking.Confirm(decision == 1)) c.Fail(err);
}

// FF67: code length (byte), the code, and 0xFF when the code was not
// checked online. Binds the code to the position registered last; a code
// checked online must be the one checked and accepted last.
void AssignMarking(CommandCall& c) {
  const uint8_t length = c.params.U8();
  Bytes rest = c.params.Rest();
  if (c.BadFormat()) return;
  bool offline = false;
  if (rest.size() == static_cast<size_t>(length) + 1 && rest.back() == 0xFF) {
    offline = true;
    rest.pop_back();
  }
  if (length == 0 || rest.size() != length) return c.Fail(errors::kBadFormat);
  if (const uint8_t err = c.state.AssignMarking(ToString(rest), offline)) c.Fail(err);
}

}  // namespace tessan::emu
