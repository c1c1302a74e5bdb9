/*
 * Keeps one result under a mutex so that Take can copy code and message as a pair, and passes
 * every non-zero result to the error history.
 */
#include "fpCommon/result/UFRresult.h"

#include "fpCommon/diag/ErrorsHistory.h"

namespace tessan {

void TUFRresult::Set(int32_t code, const std::string& message, const std::string& operation) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    code_ = code;
    message_ = message;
    if (!operation.empty()) operation_ = operation;
  }
  // The history is fed after the lock is released, so AddError never runs while lock_ is held.
  if (code_ != 0 && history_ != nullptr) history_->AddError(code_, FullText());
}

TUFRresult::Snapshot TUFRresult::Take() const {
  std::lock_guard<std::mutex> guard(lock_);
  return Snapshot{code_, message_};
}

bool TUFRresult::SetIfMessage(int32_t code, const std::string& message,
                              const std::string& operation) {
  if (message.empty()) return false;
  Set(code, message, operation);
  return true;
}

void TUFRresult::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  code_ = 0;
  message_.clear();
}

// For code 103, message "no reply" and stage "Print", the text is "LowAnswerTimeout - no reply in
// Print()".
std::string TUFRresult::FullText() const {
  std::string text = CodeName();
  if (code_ == 0) return text;
  if (!message_.empty()) text += " - " + message_;
  if (!operation_.empty()) text += " in " + operation_ + "()";
  return text;
}

}  // namespace tessan
