// The serial port on Windows: a synchronous, non-overlapped communications
// handle with fixed 8N1 line settings and no handshake lines. Every system
// call is traced at the OS-call log level, and every failure carries the
// Windows error code with its message and the line error flags.
#include "platform/SerialPort.h"

#include <cstring>
#include <string_view>

#include "base/Encoding.h"
#include "base/Text.h"
#include "platform/win32/SystemMessage.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform {
namespace {

// DcbText reads the flag word at byte offset 8, which holds only with this layout: the two DWORDs
// DCBlength and BaudRate come before it.
static_assert(sizeof(DCB) == 28, "the line settings block must have the 28-byte layout");

// The size of both the input and the output queue that OpenDevice asks of SetupComm.
constexpr DWORD kQueueSize = 1024;
constexpr DWORD kPurgeBoth = PURGE_TXCLEAR | PURGE_RXCLEAR;  // 0x0C

std::string Dump(const uint8_t* data, DWORD size) {
  return HexDump(std::string_view(reinterpret_cast<const char*>(data), size));
}

// The control block as the trace shows it; the bit fields are the 32-bit
// word that follows DCBlength and BaudRate.
std::string DcbText(const DCB& dcb) {
  uint32_t flags = 0;
  // Copying the bit fields as one word shows them all as a single hex value. With only fBinary
  // set, as the constructor leaves it, the word shows 00000001.
  std::memcpy(&flags, reinterpret_cast<const uint8_t*>(&dcb) + 8, sizeof flags);
  return Format(
      "DCBlength: %d, BaudRate: %d, Flags: %s, wReserved: %d, XonLim: %d, XoffLim: %d, "
      "ByteSize: %d, Parity: %d, StopBits: %d, XonChar: %s, XoffChar: %s, ErrorChar: %s, "
      "EofChar: %s, EvtChar: %s, wReserved1: %d",
      static_cast<int>(dcb.DCBlength), static_cast<int>(dcb.BaudRate), HexU(flags, 8).c_str(),
      dcb.wReserved, dcb.XonLim, dcb.XoffLim, dcb.ByteSize, dcb.Parity, dcb.StopBits,
      HexU(static_cast<uint8_t>(dcb.XonChar), 2).c_str(),
      HexU(static_cast<uint8_t>(dcb.XoffChar), 2).c_str(),
      HexU(static_cast<uint8_t>(dcb.ErrorChar), 2).c_str(),
      HexU(static_cast<uint8_t>(dcb.EofChar), 2).c_str(),
      HexU(static_cast<uint8_t>(dcb.EvtChar), 2).c_str(), dcb.wReserved1);
}

class Win32COMprt final : public TCOMprt {
 public:
  // Only the fields set here are non-zero: 8 data bits, no parity, one stop bit and binary mode.
  // Every flow control flag stays 0, so no handshake line is used.
  Win32COMprt(int portNumber, TraceSink* log, int baudRate) : TCOMprt(portNumber, log) {
    std::memset(&dcb_, 0, sizeof dcb_);
    dcb_.DCBlength = sizeof(DCB);
    dcb_.BaudRate = static_cast<DWORD>(baudRate);
    dcb_.ByteSize = 8;
    dcb_.Parity = NOPARITY;
    dcb_.StopBits = ONESTOPBIT;
    dcb_.fBinary = 1;
    operation_ = "Create";
    fOpen();
  }
  // Closing in the destructor releases the handle however the object ends.
  ~Win32COMprt() override { Close(); }

  bool Purge() override {
    Trace(Format("PurgeComm(0x%s)", HexU(kPurgeBoth, 8).c_str()));
    // Fail reads GetLastError and the line errors and returns what RecordFailure returns.
    if (!::PurgeComm(handle_, kPurgeBoth))
      return Fail(Format("PurgeComm(%s)", HexU(kPurgeBoth, 8).c_str()));
    lastError_.clear();
    return true;
  }

  bool WriteOnce(const uint8_t* buffer, int count, int timeoutMs) override {
    if (!OpenDevice()) return false;
    wanted_.writeMultiplier = 0;
    // The write timeout is a fixed total with no per-byte part. A timeout of zero or less gives a
    // constant of 0, and with a zero multiplier COMMTIMEOUTS then sets no total write timeout.
    wanted_.writeConstant = timeoutMs > 0 ? static_cast<DWORD>(timeoutMs) : 0;
    // If applying the timeouts fails, the write stops before any byte goes out.
    if (TimeoutsChanged() && !ApplyTimeouts()) return false;
    ClearErrorsBeforeIo();
    // The dump is built once and used in both the trace and the failure text.
    const std::string dump = Dump(buffer, static_cast<DWORD>(count));
    Trace(Format("WriteFile (%d) '%s'", count, dump.c_str()));
    DWORD written = 0;
    if (!::WriteFile(handle_, buffer, static_cast<DWORD>(count), &written, nullptr)) {
      return Fail(Format("WriteFile (%d) '%s'). Writed: %d", count, dump.c_str(),
                         static_cast<int>(written)));
    }
    Trace(Format("Writed:   (%d)", static_cast<int>(written)));
    // A call that succeeds but writes fewer bytes than asked still counts as a failure.
    if (written < static_cast<DWORD>(count)) {
      return Fail(
          Format("WriteFile send %d bytes but sended %d", count, static_cast<int>(written)));
    }
    lastError_.clear();
    return true;
  }

  void Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    // Pending line errors are cleared before the handle is closed. Neither result is checked,
    // since the handle goes away regardless.
    Trace("ClearCommError()");
    DWORD errors = 0;
    COMSTAT stat{};
    ::ClearCommError(handle_, &errors, &stat);
    Trace("CloseHandle()");
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    // Called once the handle is gone, because the timeouts recorded as applied were set on that
    // handle.
    ForgetAppliedTimeouts();
  }

  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  // The Windows error code is taken first, before anything else can change it.
  bool Fail(const std::string& step) {
    const DWORD error = ::GetLastError();
    DWORD flags = 0;
    COMSTAT stat{};
    Trace("ClearCommError()");
    // If ClearCommError itself fails, the flags count as none rather than whatever it left behind.
    if (!::ClearCommError(handle_, &flags, &stat)) flags = 0;
    return RecordFailure(Format("%s : WinErr: 0x%s (%s) ComErr: %s", step.c_str(),
                                HexU(error, 8).c_str(), SystemMessage(error).c_str(),
                                CommErrorText(flags).c_str()));
  }

  // Reads and resets the line error flags; pending errors are worth a warning.
  void ClearErrorsBeforeIo() {
    Trace("ClearCommError()");
    DWORD flags = 0;
    COMSTAT stat{};
    if (!::ClearCommError(handle_, &flags, &stat)) flags = 0;
    // Only non-zero flags are logged, as a warning. With no log they are dropped.
    if (flags != 0 && log_ != nullptr) {
      log_->Write(kTraceWarning, "ClearCommError = " + CommErrorText(flags));
    }
  }

  bool ApplyTimeouts() {
    COMMTIMEOUTS ct{};
    ct.ReadIntervalTimeout = wanted_.readInterval;
    ct.ReadTotalTimeoutMultiplier = wanted_.readMultiplier;
    ct.ReadTotalTimeoutConstant = wanted_.readConstant;
    ct.WriteTotalTimeoutMultiplier = wanted_.writeMultiplier;
    ct.WriteTotalTimeoutConstant = wanted_.writeConstant;
    const std::string step = "SetCommTimeouts(" + TimeoutsText(wanted_) + ")";
    Trace(step);
    if (!::SetCommTimeouts(handle_, &ct)) return Fail(step);
    // applied_ changes only after the system accepts the values, so a failed call is tried again
    // on the next transfer.
    applied_ = wanted_;
    return true;
  }

  bool OpenDevice() override {
    // An open handle is reused. ReadOnce and WriteOnce call this first, so the port opens on first
    // use and again after Close.
    if (handle_ != INVALID_HANDLE_VALUE) return true;
    // The "\\.\" form also reaches COM10 and above.
    const std::string path = "\\\\.\\" + portName_;
    const std::string createStep =
        Format("CreateFile(%s, %s, %s)", path.c_str(),
               HexU(GENERIC_READ | GENERIC_WRITE, 8).c_str(), HexU(OPEN_EXISTING, 8).c_str());
    Trace(createStep);
    // Share mode 0 opens the port exclusively. Flags 0 keep the handle non-overlapped, so ReadFile
    // and WriteFile block until they finish or the timeouts run out.
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Fail(createStep);
    // handle_ is set before the later steps so that Fail can query line errors on it and Close can
    // release it.
    handle_ = handle;
    ClearErrorsBeforeIo();
    const std::string setupStep =
        Format("SetupComm(%s, %s)", HexU(kQueueSize, 8).c_str(), HexU(kQueueSize, 8).c_str());
    Trace(setupStep);
    if (!::SetupComm(handle_, kQueueSize, kQueueSize)) return Fail(setupStep);
    ClearErrorsBeforeIo();
    const std::string stateStep = "SetCommState(" + DcbText(dcb_) + ")";
    Trace(stateStep);
    if (!::SetCommState(handle_, &dcb_)) return Fail(stateStep);
    // A freshly opened handle gets the wanted timeouts here, before its first transfer.
    if (TimeoutsChanged() && !ApplyTimeouts()) return false;
    lastError_.clear();
    return true;
  }

  bool ReadOnce(uint8_t* buffer, int count, int intervalMs, int timeoutMs,
                int& readCount) override {
    if (!OpenDevice()) return false;
    // The wanted read timeouts are recomputed for every read from its count and its two waits.
    wanted_ = ReadTimeouts(wanted_, count, intervalMs, timeoutMs);
    if (TimeoutsChanged() && !ApplyTimeouts()) return false;
    ClearErrorsBeforeIo();
    Trace(Format("ReadFile(%d)", count));
    DWORD read = 0;
    const BOOL ok = ::ReadFile(handle_, buffer, static_cast<DWORD>(count), &read, nullptr);
    // The dump is taken before ok is checked, because read can be non-zero on failure and those
    // bytes then show in the failure text.
    const std::string dump = Dump(buffer, read);
    if (!ok) {
      return Fail(
          Format("ReadFile(%d). Readed: (%d) '%s'", count, static_cast<int>(read), dump.c_str()));
    }
    Trace(Format("Readed: (%d) '%s'", static_cast<int>(read), dump.c_str()));
    // readCount is added to, not set, so it must be zeroed before the first of several reads that
    // build up one total.
    readCount += static_cast<int>(read);
    lastError_.clear();
    return true;
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DCB dcb_;
};

}  // namespace

// The system applies the read and write timeouts itself (COMMTIMEOUTS): the
// clock is not needed here.
std::unique_ptr<TCOMprt> TCOMprt::Create(int portNumber, TraceSink* log, int baudRate,
                                         Clock& /*clock*/) {
  return std::make_unique<Win32COMprt>(portNumber, log, baudRate);
}

}  // namespace tessan::platform
