/*
 * Wraps one device number of the driver's exports for a test: construction initializes it from XML
 * and destruction ends it. Each call returns its code, the last logic error's message and any
 * reply XML. The driver's dialog callback is answered by a process-wide function set through
 * SetDialogAnswer, and each dialog is counted for DialogsShown.
 */
#include "support/HostDevice.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/Encoding.h"

namespace tessan::test {
namespace {

std::mutex dialogLock;
DialogAnswer dialogAnswer;
std::atomic<int> dialogsShown{0};

// The text is length-prefixed: the first byte gives the count of CP1251 bytes that follow, and
// they come back as UTF-8.
std::string ShortText(const uint8_t* text) {
  return Cp1251ToUtf8(std::string(reinterpret_cast<const char*>(text) + 1, text[0]));
}

void UFR_STDCALL OnDialog(void*, int32_t, int32_t, int32_t, UFRDialogInfo* info) {
  if (info == nullptr) return;
  ++dialogsShown;
  DialogAnswer answer;
  {
    std::lock_guard<std::mutex> lock(dialogLock);
    // The answer is copied under the lock and called after the lock is released, so it may itself
    // call SetDialogAnswer without deadlock. With none set, every dialog gets UFR_MR_OK.
    answer = dialogAnswer;
  }
  info->Result = answer ? answer(ShortText(info->Title)) : UFR_MR_OK;
}

}  // namespace

void SetDialogAnswer(DialogAnswer answer) {
  std::lock_guard<std::mutex> lock(dialogLock);
  dialogAnswer = std::move(answer);
}

int DialogsShown() {
  return dialogsShown.load();
}

HostDevice::HostDevice(const host::DriverExports& exports, int32_t number,
                       const std::string& config)
    : exports_(exports), number_(number) {
  // The init code is stored, not checked, and the destructor calls Done whether or not init
  // succeeded.
  initCode_ = exports_.InitXML(number, config.c_str(), OnDialog, nullptr, nullptr);
}

HostDevice::~HostDevice() {
  exports_.Done(number_);
}

Reply HostDevice::LastError() {
  UFRLastLogicError e;
  // Zeroing first makes a message the driver leaves unset read as empty, since its first byte is
  // its length.
  std::memset(&e, 0, sizeof e);
  exports_.GetLastLogicError(number_, &e);
  Reply r;
  r.code = e.ResultCode;
  r.message.assign(reinterpret_cast<const char*>(e.MessageUtf8) + 1, e.MessageUtf8[0]);
  return r;
}

Reply HostDevice::Fiscal(const std::string& xml) {
  std::vector<char> buffer(UFR_REPLY_BUFFER_SIZE, '\0');
  UFRStatus status;
  std::memset(&status, 0, sizeof status);
  status.Size = UFR_STATUS_SIZE;
  status.XMLBuffer = buffer.data();
  status.XMLBufferSize = static_cast<int32_t>(buffer.size());
  uint32_t filled = 0;
  const int32_t code = exports_.FiscalDocument(number_, xml.c_str(), &status, &filled);
  Reply r = LastError();
  // The export's own return value replaces the code of the last logic error. The reply is read up
  // to its first NUL, which the zero-filled buffer supplies when the driver writes less than its
  // size.
  r.code = code;
  r.xml = buffer.data();
  return r;
}

Reply HostDevice::Menu(const std::string& xml) {
  char* reply = nullptr;
  const int32_t code = exports_.MenuOperation(number_, xml.c_str(), &reply);
  Reply r = LastError();
  r.code = code;
  // The reply is copied into the Reply; a null pointer leaves xml empty.
  if (reply != nullptr) r.xml = reply;
  return r;
}

Reply HostDevice::ZReportData() {
  std::vector<char> buffer(UFR_REPLY_BUFFER_SIZE, '\0');
  int32_t size = static_cast<int32_t>(buffer.size());
  const int32_t code = exports_.GetZReportData(number_, buffer.data(), &size);
  Reply r = LastError();
  r.code = code;
  r.xml = buffer.data();
  return r;
}

}  // namespace tessan::test
