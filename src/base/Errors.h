// Exceptions raised inside the driver. Document converters raise TException
// with a message naming the element path; internal consistency checks raise
// TAssertion, which also names the source that made the check. Device
// operations catch both and turn them into result codes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessan {

class TException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TAssertion : public TException {
 public:
  TAssertion(const std::string& message, std::string source)
      : TException(message + " (" + source + ")"), source_(std::move(source)) {}
  const std::string& Source() const { return source_; }

 private:
  std::string source_;
};

// A refusal of the host's input that names its own result code: the device
// operation ends with that code and the message, not with an internal
// exception and a crash report.
class TRefusal : public TException {
 public:
  TRefusal(int32_t code, const std::string& message) : TException(message), code_(code) {}
  int32_t Code() const { return code_; }

 private:
  int32_t code_;
};

// Raises a TAssertion when the condition does not hold.
inline void Check(bool condition, const std::string& message, const char* source) {
  if (!condition) throw TAssertion(message, source);
}

// The message of the exception being handled; only inside a catch block.
inline std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace tessan
