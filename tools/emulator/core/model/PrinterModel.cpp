/*
 * Executes one request body against the printer state. It splits off the command code, reads and
 * checks the password that the code's class requires, then runs the command's handler. It answers
 * with the command bytes, the error code and, only on success, the data. Refusal builds the same
 * shape of answer without running anything. ResetState replaces the whole state but keeps the
 * print timings and the tape listener.
 */
#include "core/model/PrinterModel.h"

#include <algorithm>

#include "core/model/PasswordClass.h"
#include "core/model/commands/Command.h"

namespace tessan::emu {

uint16_t PrinterModel::CommandCode(const Bytes& body) {
  if (body.empty()) return 0;
  // An FF prefix makes a two-byte code: FF 4A gives 0xFF4A, while a lone FF gives 0xFF.
  if (body[0] == 0xFF && body.size() >= 2) return static_cast<uint16_t>(0xFF00 | body[1]);
  return body[0];
}

Bytes PrinterModel::Refusal(const Bytes& request, uint8_t deviceError) {
  // Copies no more command bytes than the request has, so an empty request gives just the error
  // byte.
  const size_t commandSize = CommandCode(request) > 0xFF ? 2 : 1;
  Bytes answer(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(commandSize, request.size())));
  answer.push_back(deviceError);
  return answer;
}

TDateTime PrinterModel::DeviceTime() const {
  return clock_.Now() + state_.clockOffsetDays;
}

void PrinterModel::Advance() {
  state_.Advance(NowMs(), DeviceTime());
}

void PrinterModel::ResetState() {
  const Mechanism kept = state_.mechanism;
  TapeListener* const tapeListener = state_.tape.Listener();
  // A named fresh state: assigning a temporary trips GCC's maybe-uninitialized
  // warning inside std::map's move.
  PrinterState fresh;
  state_ = std::move(fresh);
  state_.mechanism.operationPrintMs = kept.operationPrintMs;
  state_.mechanism.reportPrintMs = kept.reportPrintMs;
  // Whoever writes the cut documents out goes on doing so; the paper of
  // the old state (and a document not cut yet) is gone.
  state_.tape.SetListener(tapeListener);
}

int PrinterModel::OperatorOf(uint32_t password) const {
  // Operators are tried from 1 upward, so when two share a password the lower number wins; 0 means
  // no match.
  for (int op = 1; op <= tables::kOperatorCount; ++op) {
    if (state_.tables.Number(tables::kOperators, static_cast<uint16_t>(op),
                             tables::kOperatorPassword) == password) {
      return op;
    }
  }
  return 0;
}

Bytes PrinterModel::Execute(const Bytes& request) {
  const uint16_t code = CommandCode(request);
  const size_t commandSize = code > 0xFF ? 2 : 1;
  Bytes answer(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(commandSize, request.size())));
  // Elapsed time is applied before the handler runs, so the command sees the state as it stands
  // now.
  Advance();
  // The parameters start right after the command bytes; a password comes first among them.
  ByteReader params(request, commandSize);
  CommandCall call{code, params, state_, DeviceTime(), NowMs(), errors::kOk, {}};
  const CommandDef* def = FindCommand(code);
  // An empty body or a lone FF cannot name a command.
  if (request.empty() || (request[0] == 0xFF && request.size() < 2)) {
    call.Fail(errors::kBadFormat);
  } else if (def == nullptr) {
    call.Fail(errors::kNotSupported);
  } else {
    bool passwordOk = true;
    switch (PasswordClassOf(code)) {
      case PasswordClass::kOperator: {
        const uint32_t password = params.U32();
        // A body too short for the password leaves the call in bad format, and the handler never
        // runs.
        if (call.BadFormat()) {
          passwordOk = false;
        } else if (const int op = OperatorOf(password); op == 0) {
          call.Fail(errors::kWrongPassword);
          passwordOk = false;
        } else {
          // The matched operator becomes the current one, which later documents record.
          state_.operatorNumber = static_cast<uint8_t>(op);
        }
        break;
      }
      case PasswordClass::kZero:
        // The four zero bytes are read only to skip them; their value is never checked.
        params.U32();
        passwordOk = !call.BadFormat();
        break;
      case PasswordClass::kNone:
        break;
    }
    if (passwordOk) def->handler(call);
  }
  // Lines printed outside any print come out at once.
  state_.MovePaper(NowMs());

  // A failed call answers with its command bytes and error code alone, with any data dropped.
  answer.push_back(call.error);
  if (call.error == errors::kOk) answer.insert(answer.end(), call.data.begin(), call.data.end());
  return answer;
}

}  // namespace tessan::emu
