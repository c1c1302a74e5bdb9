// Doubles for the protocol code's tests: a printer reduced to "this command
// gets these answers", a host that answers dialogs, and answer builders.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Tessan.drv/command/CommandTable.h"
#include "Tessan.drv/link/LowLvl.h"
#include "Tessan.drv/proto/Printer.h"
#include "base/Encoding.h"
#include "fpCommon/host/CallBacks.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "support/TestSupport.h"

namespace tessan::test {

// One command as the printer received it: code and parameters (without the
// password the link put in front).
struct SentCommand {
  uint32_t code;
  Bytes params;
  bool operator==(const SentCommand&) const = default;
};

// Each command takes the next of its scripted answers (error code first);
// the last one stays for every later call. A command without a script gets
// device error 0x37 (not supported). `onCommand`, when set, sees every
// command first and may answer it itself; an answer in `lostAnswers` never
// arrives.
class FakePrinterLink : public TLowLvl {
 public:
  FakePrinterLink(TLog& log, platform::Clock& clock) : TLowLvl(0, log, 30, clock, nullptr) {}

  bool SendRecv(const Bytes& payload, TUFRresult& result) override {
    const uint32_t code = CommandCode();
    const size_t skip = LinkPasswordOf(code) == LinkPassword::kNone ? 0 : 4;
    const Bytes params(
        payload.begin() + static_cast<std::ptrdiff_t>(std::min(skip, payload.size())),
        payload.end());
    sent.push_back({code, params});
    std::optional<Bytes> answer = onCommand ? onCommand(code, params) : std::nullopt;
    if (auto lost = lostAnswers.find(code); lost != lostAnswers.end() && lost->second > 0) {
      --lost->second;
      result.Set(kLowAnswerTimeout, "NOANSW", "TLowLvl.SendRecvTriesOld");
      return false;
    }
    if (answer) {
      SetAnswer(*answer);
      result.Clear();
      return true;
    }
    auto it = script.find(code);
    if (it == script.end() || it->second.empty()) {
      SetAnswer({0x37});
    } else {
      SetAnswer(it->second.front());
      if (it->second.size() > 1) it->second.pop_front();
    }
    result.Clear();
    return true;
  }

  // Replaces the answers of a command.
  void Answer(uint32_t code, std::vector<Bytes> answers) {
    script[code] = std::deque<Bytes>(answers.begin(), answers.end());
  }
  // The codes sent, in order.
  std::vector<uint32_t> Codes() const {
    std::vector<uint32_t> out;
    for (const SentCommand& c : sent)
      out.push_back(c.code);
    return out;
  }
  int Count(uint32_t code) const {
    int n = 0;
    for (const SentCommand& c : sent)
      n += c.code == code ? 1 : 0;
    return n;
  }

  std::map<uint32_t, std::deque<Bytes>> script;
  std::function<std::optional<Bytes>(uint32_t, const Bytes&)> onCommand;
  // Commands whose next answers never arrive: the link gives up on them.
  std::map<uint32_t, int> lostAnswers;
  std::vector<SentCommand> sent;
};

// The host's dialog callback for tests: records every dialog and answers
// with the next scripted result (the last one repeats; Ok when none).
class DialogHost {
 public:
  struct Dialog {
    std::string title;  // UTF-8
    std::string message;
    uint16_t buttons;
  };

  DialogHost() { current_ = this; }
  ~DialogHost() { current_ = nullptr; }
  DialogHost(const DialogHost&) = delete;
  DialogHost& operator=(const DialogHost&) = delete;

  void Attach(TCallBacks& callbacks) { callbacks.SetCallBacks(&Callback, nullptr); }

  std::vector<int32_t> answers;
  std::function<void()> onDialog;  // runs before the answer goes back
  std::vector<Dialog> dialogs;

 private:
  static std::string Text(const uint8_t* field) {
    return Cp1251ToUtf8(std::string(reinterpret_cast<const char*>(field + 1), field[0]));
  }
  static void UFR_STDCALL Callback(void*, int32_t, int32_t, int32_t, UFRDialogInfo* dialog) {
    DialogHost& host = *current_;
    host.dialogs.push_back({Text(dialog->Title), Text(dialog->Message), dialog->Buttons});
    if (host.onDialog) host.onDialog();
    int32_t answer = UFR_MR_OK;
    if (!host.answers.empty()) {
      answer = host.answers.front();
      if (host.answers.size() > 1) host.answers.erase(host.answers.begin());
    }
    dialog->Result = answer;
  }
  static inline DialogHost* current_ = nullptr;
};

// The world of the printer procedures: a virtual clock, a log in memory, the
// host's callbacks, the default parameters, a scripted link and the printer
// over them. Fixtures derive from it beside ::testing::Test.
class PrinterRig {
 protected:
  explicit PrinterRig(TDateTime start = 46361.5 /* 2026-12-05 12:00 */) : clock_(start) {}

  VirtualClock clock_;
  std::unique_ptr<TLog> log_ = TLog::InMemory(5, clock_);
  TCallBacks callbacks_{*log_};
  std::string error_;
  TParameters params_{"<x><P></P></x>", DriverParameterTable(), error_};
  TUFRresult own_;
  TUFRresult result_;
  FakePrinterLink link_{*log_, clock_};
  TPrinter printer_{link_, *log_, callbacks_, clock_, params_, own_};
};

// A state answer (11) with the given mode byte, submode and flags; the rest
// a plausible idle printer: operator 30, clock 05.12.2026 13:40:01, serial
// 12345, firmware 3.1 build 12345 of 14.03.2025.
inline Bytes StateAnswer(uint8_t mode = 4, uint8_t submode = 0, uint16_t flags = 0x0082,
                         uint8_t operatorNumber = 30) {
  Bytes a(49, 0);
  a[1] = operatorNumber;
  a[2] = '3';
  a[3] = '1';
  a[4] = 0x39;
  a[5] = 0x30;
  a[6] = 14;
  a[7] = 3;
  a[8] = 25;
  a[12] = static_cast<uint8_t>(flags);
  a[13] = static_cast<uint8_t>(flags >> 8);
  a[14] = mode;
  a[15] = submode;
  a[24] = 5;
  a[25] = 12;
  a[26] = 26;
  a[27] = 13;
  a[28] = 40;
  a[29] = 1;
  a[31] = 0x39;
  a[32] = 0x30;
  return a;
}

// The parameters of every command of one code, in order.
inline std::vector<Bytes> ParamsOf(const FakePrinterLink& link, uint32_t code) {
  std::vector<Bytes> out;
  for (const SentCommand& c : link.sent) {
    if (c.code == code) out.push_back(c.params);
  }
  return out;
}

// FF01 with the given open fiscal-storage document (0: none).
inline Bytes FnStatusAnswer(uint8_t openDocument = 0, uint32_t lastDocument = 7) {
  Bytes a = {0, 0x03, openDocument, 0, 0, 0, 26, 12, 5, 13, 40};
  const std::string number = "9999078900001234";
  a.insert(a.end(), number.begin(), number.end());
  AppendLE(a, lastDocument, 4);
  return a;
}

// A field structure answer (2E) whose field holds `size` bytes.
inline Bytes FieldStructAnswer(uint8_t size, bool numeric = false) {
  Bytes a(43 + 8, 0);
  a[41] = numeric ? 0 : 1;
  a[42] = size;
  return a;
}

}  // namespace tessan::test
