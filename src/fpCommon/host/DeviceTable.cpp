/*
 * Keeps the devices the host has opened in a vector of shared slots guarded by one mutex, plus a
 * list of numbers reserved while their devices are being built. Insert reserves a number under the
 * lock, builds the device outside it, then moves it into the first empty slot or a new one at the
 * end. Find, Close and SlotOf scan the same slots under the same lock. Close empties a slot
 * instead of erasing it, so slot indexes stay stable until Clear. DocumentArgument turns an
 * export's text argument into document text, reading a file when the text names one.
 */
#include "fpCommon/host/DeviceTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/Files.h"
#include "platform/HostCode.h"

namespace tessan {

std::shared_ptr<TUFRdevice> TDeviceTable::Find(int32_t number) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& slot : slots_) {
    if (slot && slot->Number() == number) return slot;
  }
  return nullptr;
}

int32_t TDeviceTable::Open(int32_t number, const std::string& xmlParams,
                           UFRInterfaceCallback interfaceCallback, UFRPropCallback propCallback,
                           char* xmlReturn) {
  return Insert(number, [&] {
    return std::make_shared<TUFRdevice>(number, xmlParams, interfaceCallback, propCallback,
                                        xmlReturn, protoClass_, clock_);
  });
}

int32_t TDeviceTable::OpenUnread(int32_t number, const std::string& fault) {
  return Insert(number,
                [&] { return std::make_shared<TUFRdevice>(number, fault, protoClass_, clock_); });
}

int32_t TDeviceTable::Insert(int32_t number,
                             const std::function<std::shared_ptr<TUFRdevice>()>& make) {
  {
    // The number belongs to the first caller that reserves it, before any
    // device is built: a second open of the same number is refused at once
    // instead of building a device (and talking to its printer) for nothing.
    std::lock_guard<std::mutex> guard(lock_);
    // A number that is reserved or already sits in a slot is refused with kInvalidHandle before
    // make runs.
    if (TakenLocked(number)) return kInvalidHandle;
    reserved_.push_back(number);
  }
  std::shared_ptr<TUFRdevice> device;
  try {
    // Opening talks to the printer: it runs outside the table lock so other
    // devices are not held up.
    device = make();
  } catch (...) {
    // If building throws, the reservation is dropped so the number can be opened again; otherwise
    // every later open of it would be refused.
    Unreserve(number);
    throw;
  }
  // The code is read before the lock is taken, and the device is stored even when the code reports
  // a failed initialisation.
  const int32_t code = device->InitCode();
  std::lock_guard<std::mutex> guard(lock_);
  // The reservation is present here: this call pushed it, TakenLocked stops a second reservation
  // of the number, and Unreserve runs only on the throwing path.
  reserved_.erase(std::find(reserved_.begin(), reserved_.end(), number));
  // Reuses the first emptied slot: with slots {A, null, C} the new device lands at index 1.
  for (auto& slot : slots_) {
    if (!slot) {
      slot = std::move(device);
      return code;
    }
  }
  slots_.push_back(std::move(device));
  return code;
}

bool TDeviceTable::TakenLocked(int32_t number) const {
  if (std::find(reserved_.begin(), reserved_.end(), number) != reserved_.end()) return true;
  for (const auto& slot : slots_) {
    if (slot && slot->Number() == number) return true;
  }
  return false;
}

void TDeviceTable::Unreserve(int32_t number) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto at = std::find(reserved_.begin(), reserved_.end(), number);
  if (at != reserved_.end()) reserved_.erase(at);
}

void TDeviceTable::Close(int32_t number) {
  std::lock_guard<std::mutex> guard(lock_);
  // Counts the devices still open, so the last one gets BeforeLastInstanceDestroyed before its
  // slot is released.
  size_t open = 0;
  std::shared_ptr<TUFRdevice>* found = nullptr;
  for (auto& slot : slots_) {
    if (!slot) continue;
    ++open;
    if (found == nullptr && slot->Number() == number) found = &slot;
  }
  if (found == nullptr) return;
  if (open == 1) (*found)->BeforeLastInstanceDestroyed();
  // Leaves an empty slot rather than shrinking the vector; a caller still holding a reference from
  // Find keeps the device alive.
  found->reset();
}

void TDeviceTable::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& slot : slots_)
    slot.reset();
  // After the resets the vector itself is emptied, so SlotCount reads zero.
  slots_.clear();
}

size_t TDeviceTable::SlotCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return slots_.size();
}

int TDeviceTable::SlotOf(int32_t number) const {
  std::lock_guard<std::mutex> guard(lock_);
  // Emptied slots are counted too, so an index stays valid across Close of other devices.
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i] && slots_[i]->Number() == number) return static_cast<int>(i);
  }
  return -1;
}

std::string DocumentArgument(const char* text) {
  std::string value = platform::HostText(text);
  // Only something shaped like a path is looked up on disk.
  if (value.empty() || value.size() > 1024 || value.find_first_of("<\r\n") != std::string::npos) {
    return value;
  }
  std::error_code ec;
  const std::filesystem::path path = platform::FsPath(value);
  if (!std::filesystem::is_regular_file(path, ec)) return value;
  std::ifstream in(path, std::ios::binary);
  if (!in) return value;
  std::string content;
  std::string line;
  // A trailing CR is stripped and CR LF appended to every line, so "a\nb" and "a\r\nb\r\n" both
  // give "a\r\nb\r\n"; an empty file gives empty text.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    content += line;
    content += "\r\n";
  }
  return content;
}

}  // namespace tessan
