// The status object: twenty typed fields with "requested" and "filled"
// marks, filled by the protocol and copied into the host's UFRStatus record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/DateTime.h"
#include "ufr.h"

namespace tessan {

class TLog;
class TUFRresult;
class TErrorsHistory;
namespace platform {
class Clock;
}

enum class ShiftState : uint8_t { Closed = 0, Opened = 1, Opened24hExceeded = 2 };
const char* ShiftStateName(ShiftState state);
std::string PaperStatusText(int32_t paperStatus);

// Positions of the fields in the status object.
enum StatusFieldId : size_t {
  kReady,
  kBusy,
  kCanPrintUnfisc,
  kQueueSize,
  kDrawerOpened,
  kShiftState,
  kSerialNum,
  kLastShiftNum,
  kLastDocNum,
  kLastReceiptNum,
  kSaledValue,
  kCashRegValue,
  kPaperStatus,
  kXMLbuffer,
  kEKLZnearEnd,
  kOFDunSentCount,
  kOFDoldestUnSent,
  kInternalDT,
  kProgramDTmin,
  kEKLZdaysNearEnd,
  kStatusFieldCount
};

class TfpStatusField {
 public:
  TfpStatusField(TLog& log, StatusFieldId id) : log_(log), id_(id) {}
  virtual ~TfpStatusField() = default;

  // Stores the default value, logs it and marks the field filled.
  virtual void SetDefault() = 0;
  virtual std::string ValueText() const = 0;

  std::string Name() const;
  uint32_t RequestBit() const;
  StatusFieldId Id() const { return id_; }
  bool Requested() const { return requested_; }
  bool Filled() const { return filled_; }
  void Reset(uint32_t fields);

 protected:
  void MarkDefault();
  void MarkFilled() { filled_ = true; }

 private:
  TLog& log_;
  StatusFieldId id_;
  bool requested_ = false;
  bool filled_ = false;
};

template <typename T>
class TfpStatusFieldOf : public TfpStatusField {
 public:
  TfpStatusFieldOf(TLog& log, StatusFieldId id, T defaultValue)
      : TfpStatusField(log, id), default_(defaultValue), value_(defaultValue) {}
  void Set(const T& value) {
    value_ = value;
    MarkFilled();
  }
  const T& Value() const { return value_; }
  void SetDefault() override {
    value_ = default_;
    MarkDefault();
  }
  std::string ValueText() const override;

 private:
  T default_;
  T value_;
};

using TfpStatusFieldBL = TfpStatusFieldOf<bool>;
using TfpStatusFieldI = TfpStatusFieldOf<int32_t>;
using TfpStatusFieldSS = TfpStatusFieldOf<ShiftState>;
using TfpStatusFieldUS = TfpStatusFieldOf<std::string>;
using TfpStatusFieldI6 = TfpStatusFieldOf<int64_t>;

// Date-time fields whose default is "now" ask the clock at that moment.
class TfpStatusFieldDT : public TfpStatusField {
 public:
  TfpStatusFieldDT(TLog& log, StatusFieldId id, platform::Clock* nowSource, TDateTime fixed)
      : TfpStatusField(log, id), now_(nowSource), fixed_(fixed) {}
  void Set(TDateTime value) {
    value_ = value;
    MarkFilled();
  }
  TDateTime Value() const { return value_; }
  void SetDefault() override;
  std::string ValueText() const override;

 private:
  platform::Clock* now_;
  TDateTime fixed_;
  TDateTime value_ = 0;
};

class TfpStatus {
 public:
  TfpStatus(TLog& log, platform::Clock& clock);

  void ResetRequests(uint32_t fields);
  std::string RequestedText() const;
  std::string FilledText() const;
  uint32_t FilledMask() const;

  TfpStatusField& Field(StatusFieldId id) { return *fields_[id]; }
  const TfpStatusField& Field(StatusFieldId id) const { return *fields_[id]; }

  TfpStatusFieldBL& Ready() { return As<TfpStatusFieldBL>(kReady); }
  TfpStatusFieldBL& Busy() { return As<TfpStatusFieldBL>(kBusy); }
  TfpStatusFieldBL& CanPrintUnfisc() { return As<TfpStatusFieldBL>(kCanPrintUnfisc); }
  TfpStatusFieldI& QueueSize() { return As<TfpStatusFieldI>(kQueueSize); }
  TfpStatusFieldBL& DrawerOpened() { return As<TfpStatusFieldBL>(kDrawerOpened); }
  TfpStatusFieldSS& Shift() { return As<TfpStatusFieldSS>(kShiftState); }
  TfpStatusFieldUS& SerialNum() { return As<TfpStatusFieldUS>(kSerialNum); }
  TfpStatusFieldI& LastShiftNum() { return As<TfpStatusFieldI>(kLastShiftNum); }
  TfpStatusFieldI& LastDocNum() { return As<TfpStatusFieldI>(kLastDocNum); }
  TfpStatusFieldI& LastReceiptNum() { return As<TfpStatusFieldI>(kLastReceiptNum); }
  TfpStatusFieldI6& SaledValue() { return As<TfpStatusFieldI6>(kSaledValue); }
  TfpStatusFieldI6& CashRegValue() { return As<TfpStatusFieldI6>(kCashRegValue); }
  TfpStatusFieldI& PaperStatus() { return As<TfpStatusFieldI>(kPaperStatus); }
  TfpStatusFieldUS& XMLbuffer() { return As<TfpStatusFieldUS>(kXMLbuffer); }
  TfpStatusFieldBL& EKLZnearEnd() { return As<TfpStatusFieldBL>(kEKLZnearEnd); }
  TfpStatusFieldI& OFDunSentCount() { return As<TfpStatusFieldI>(kOFDunSentCount); }
  TfpStatusFieldDT& OFDoldestUnSent() { return As<TfpStatusFieldDT>(kOFDoldestUnSent); }
  TfpStatusFieldDT& InternalDT() { return As<TfpStatusFieldDT>(kInternalDT); }
  TfpStatusFieldDT& ProgramDTmin() { return As<TfpStatusFieldDT>(kProgramDTmin); }
  TfpStatusFieldI& EKLZdaysNearEnd() { return As<TfpStatusFieldI>(kEKLZdaysNearEnd); }

  // Copies the filled fields into the host's record (nothing beyond its
  // Size), adds the error history to the reply XML and reports the filled
  // fields. fiscalDocument says which call this is: its reply root and its
  // error handling differ from GetStatus.
  void ToHost(UFRStatus* record, uint32_t* fieldsFilled, TUFRresult& result,
              const TErrorsHistory* history, bool fiscalDocument);

 private:
  template <typename F>
  F& As(StatusFieldId id) {
    return static_cast<F&>(*fields_[id]);
  }

  // The steps of ToHost. xmlBuffer is the host's buffer for the reply XML
  // (null when the record has none) and bufferSize its usable size.
  void SetRequestedDefaults();
  void AddErrorHistory(const TErrorsHistory& history, const char* xmlBuffer, int32_t bufferSize,
                       bool fiscalDocument);
  void CopyXmlToHost(char* xmlBuffer, int32_t bufferSize, UFRStatus& work, TUFRresult& result,
                     bool fiscalDocument);

  TLog& log_;
  std::array<std::unique_ptr<TfpStatusField>, kStatusFieldCount> fields_;
};

}  // namespace tessan
