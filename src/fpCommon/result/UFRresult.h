// The outcome of an operation: code, message, the stage where it arose, and
// the error history that records every failure.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "fpCommon/result/ResultCodes.h"

namespace tessan {

class TErrorsHistory;

class TUFRresult {
 public:
  explicit TUFRresult(TErrorsHistory* history = nullptr) : history_(history) {}
  TUFRresult(const TUFRresult&) = delete;
  TUFRresult& operator=(const TUFRresult&) = delete;

  // Code and message as one consistent pair, safe to take from another
  // thread while the owner is setting a new result (the host reads the last
  // error without waiting for a running call).
  struct Snapshot {
    int32_t code = 0;
    std::string message;
  };
  Snapshot Take() const;

  int32_t Code() const { return code_; }
  const std::string& Message() const { return message_; }  // UTF-8
  const std::string& Operation() const { return operation_; }
  TErrorsHistory* History() const { return history_; }

  // Stores code and message; an empty operation keeps the previous stage
  // name. Every non-zero code is appended to the history.
  void Set(int32_t code, const std::string& message = {}, const std::string& operation = {});
  // Takes code, message and stage name of another result.
  void SetFrom(const TUFRresult& other) { Set(other.code_, other.message_, other.operation_); }
  // Set, but only when the message is not empty; tells whether it did.
  bool SetIfMessage(int32_t code, const std::string& message, const std::string& operation = {});
  // Names the stage under way without touching code or message.
  void SetOperation(const std::string& operation) {
    std::lock_guard<std::mutex> guard(lock_);
    operation_ = operation;
  }
  // Code 0 and an empty message, as Set(0): the stage name stays.
  void Clear();

  std::string CodeName() const { return ResultCodeName(code_); }
  // "Ok", or the code's name followed by " - message" and " in stage()".
  std::string FullText() const;

 private:
  int32_t code_ = 0;
  std::string message_;
  std::string operation_;
  TErrorsHistory* history_;
  mutable std::mutex lock_;  // writers against Take(); the owner reads without it
};

}  // namespace tessan
