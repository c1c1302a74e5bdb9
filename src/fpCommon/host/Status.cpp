/*
 * Copies a status object into the host's UFRStatus record. Each of the twenty fields carries a
 * requested mark, set from the host's bit mask by Reset, and a filled mark, set when a value or a
 * default is stored. ToHost first gives every requested but unfilled field its default and reads
 * as much of the host's record as its Size allows. It then merges the error history into the reply
 * XML, writes the filled fields into that copy, moves the XML into the host's buffer, and writes
 * the copy and the filled mask back. kFields must follow StatusFieldId order, because Name and
 * RequestBit index it by id.
 */
#include "fpCommon/host/Status.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>

#include "base/Text.h"
#include "fpCommon/diag/ErrorsHistory.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "fpCommon/xml/Xml.h"
#include "platform/Clock.h"
#include "platform/HostCode.h"

namespace tessan {
namespace {

// A field's log name and its bit in the host's request mask. Several fields share a bit (Ready and
// Busy; the three fiscal-storage fields), so one bit requests them all, and filling any of them
// sets that bit in FilledMask. XMLbuffer's bit is zero, so it is never requested and never shows
// in the mask.
struct FieldInfo {
  const char* name;
  uint32_t requestBit;
};

// Field names (as the logs show them) and the request bits of the host's mask.
constexpr FieldInfo kFields[kStatusFieldCount] = {
    {"Ready", UFR_SF_READY_BUSY},
    {"Busy", UFR_SF_READY_BUSY},
    {"CanPrintUnfisc", UFR_SF_CAN_PRINT_UNFISC},
    {"QueueSize", UFR_SF_QUEUE_SIZE},
    {"DrawerOpened", UFR_SF_DRAWER_OPENED},
    {"ShiftState", UFR_SF_SHIFT_STATE},
    {"SerialNum", UFR_SF_SERIAL_NUM},
    {"LastShiftNum", UFR_SF_LAST_SHIFT_NUM},
    {"LastDocNum", UFR_SF_LAST_DOC_NUM},
    {"LastReceiptNum", UFR_SF_LAST_RECEIPT_NUM},
    {"SaledValue", UFR_SF_SALED_VALUE},
    {"CashRegValue", UFR_SF_CASH_REG_VALUE},
    {"PaperStatus", UFR_SF_PAPER_STATUS},
    {"XMLbuffer", 0},
    {"EKLZnearEnd", UFR_SF_FN_OFD},
    {"OFDunSentCount", UFR_SF_FN_OFD},
    {"OFDoldestUnSent", UFR_SF_FN_OFD},
    {"InternalDT", UFR_SF_INTERNAL_DT},
    {"ProgramDTmin", UFR_SF_PROGRAM_DT_MIN},
    {"EKLZdaysNearEnd", UFR_SF_EKLZ_DAYS_NEAR_END},
};

// Splits a date-time into whole days and milliseconds for the host's two int32 fields; both are
// narrowed by a plain cast.
UFRDateTime HostDateTime(TDateTime value) {
  int64_t days = 0;
  int64_t ms = 0;
  SplitDateTime(value, days, ms);
  return UFRDateTime{static_cast<int32_t>(days), static_cast<int32_t>(ms)};
}

// A length byte, then up to 35 characters, the rest zero.
void PutSerialNumber(const std::string& serial, UFRStatus& record) {
  // A longer serial is cut: a 40-character serial sends length byte 35 and its first 35
  // characters.
  const size_t len = std::min<size_t>(serial.size(), 35);
  std::memset(record.SerialNum, 0, sizeof record.SerialNum);
  record.SerialNum[0] = static_cast<uint8_t>(len);
  std::memcpy(record.SerialNum + 1, serial.data(), len);
}

// The host's record may be an older, shorter one: fields beyond its Size
// are neither read nor written. Returns how many bytes of it count.
size_t ReadHostRecord(const UFRStatus* record, UFRStatus& work) {
  // With no record nothing is read, and n = 0 also keeps ToHost from writing a record back.
  if (record == nullptr) return 0;
  int32_t size = 0;
  // Size leads the record, so it is read alone first to learn how much more may be touched.
  platform::CopyFromHost(&size, record, sizeof size);
  // A negative Size gives 0, and one larger than this build's record gives its full size; bytes
  // past n keep the zeros ToHost gave work.
  const auto n = static_cast<size_t>(std::clamp<int64_t>(size, 0, sizeof(UFRStatus)));
  platform::CopyFromHost(&work, record, n);
  return n;
}

// One field of the host's record: the status field that fills it, and how.
struct RecordRow {
  StatusFieldId field;
  void (*fill)(TfpStatus& status, UFRStatus& record);
};

// How each filled field goes into the host's record, one row per field the
// record carries. XMLbuffer has none: its text goes into the host's own
// buffer (CopyXmlToHost).
constexpr RecordRow kRecordRows[] = {
    {kReady, [](TfpStatus& s, UFRStatus& r) { r.NotReady = s.Ready().Value() ? 0 : 1; }},
    {kBusy, [](TfpStatus& s, UFRStatus& r) { r.Busy = s.Busy().Value() ? 1 : 0; }},
    {kCanPrintUnfisc,
     [](TfpStatus& s, UFRStatus& r) { r.CannotPrintUnfisc = s.CanPrintUnfisc().Value() ? 0 : 1; }},
    {kQueueSize, [](TfpStatus& s, UFRStatus& r) { r.QueueSize = s.QueueSize().Value(); }},
    {kDrawerOpened,
     [](TfpStatus& s, UFRStatus& r) { r.DrawerOpened = s.DrawerOpened().Value() ? 1 : 0; }},
    {kShiftState,
     [](TfpStatus& s, UFRStatus& r) { r.ShiftState = static_cast<uint8_t>(s.Shift().Value()); }},
    {kSerialNum, [](TfpStatus& s, UFRStatus& r) { PutSerialNumber(s.SerialNum().Value(), r); }},
    {kLastShiftNum,
     [](TfpStatus& s, UFRStatus& r) {
       // Clamped to the record's 16-bit field: 70000 goes out as 65535, and -1 as 0.
       r.LastShiftNum = static_cast<uint16_t>(std::clamp(s.LastShiftNum().Value(), 0, 65535));
     }},
    {kLastDocNum, [](TfpStatus& s, UFRStatus& r) { r.LastDocNum = s.LastDocNum().Value(); }},
    {kLastReceiptNum,
     [](TfpStatus& s, UFRStatus& r) { r.LastReceiptNum = s.LastReceiptNum().Value(); }},
    {kSaledValue, [](TfpStatus& s, UFRStatus& r) { r.SaledValue = s.SaledValue().Value(); }},
    {kCashRegValue, [](TfpStatus& s, UFRStatus& r) { r.CashRegValue = s.CashRegValue().Value(); }},
    {kPaperStatus, [](TfpStatus& s, UFRStatus& r) { r.PaperStatus = s.PaperStatus().Value(); }},
    {kEKLZnearEnd,
     [](TfpStatus& s, UFRStatus& r) { r.EKLZnearEnd = s.EKLZnearEnd().Value() ? 1 : 0; }},
    {kOFDunSentCount,
     [](TfpStatus& s, UFRStatus& r) { r.OFDunSentCount = s.OFDunSentCount().Value(); }},
    {kOFDoldestUnSent,
     [](TfpStatus& s, UFRStatus& r) {
       r.OFDoldestUnSent = HostDateTime(s.OFDoldestUnSent().Value());
     }},
    {kInternalDT,
     [](TfpStatus& s, UFRStatus& r) { r.InternalDT = HostDateTime(s.InternalDT().Value()); }},
    {kProgramDTmin,
     [](TfpStatus& s, UFRStatus& r) { r.ProgramDTmin = HostDateTime(s.ProgramDTmin().Value()); }},
    {kEKLZdaysNearEnd,
     [](TfpStatus& s, UFRStatus& r) { r.EKLZdaysNearEnd = s.EKLZdaysNearEnd().Value(); }},
};

// Only filled fields are written, so an unfilled one keeps the bytes the host passed in (or zero
// past its Size). Fields past the Size are written into work too, but only n bytes of work reach
// the host.
void FillRecord(TfpStatus& status, UFRStatus& work) {
  for (const RecordRow& row : kRecordRows) {
    if (status.Field(row.field).Filled()) row.fill(status, work);
  }
}

}  // namespace

const char* ShiftStateName(ShiftState state) {
  switch (state) {
    case ShiftState::Closed:
      return "Closed";
    case ShiftState::Opened:
      return "Opened";
    case ShiftState::Opened24hExceeded:
      return "Opened24hExceeded";
  }
  return "Unknown";
}

// Joins the flagged conditions with commas; the other low-byte bits are not shown. Example: 0x0581
// gives "Out, Other printer error: 5", and 0 gives "Ok".
std::string PaperStatusText(int32_t paperStatus) {
  std::string out;
  auto add = [&](const std::string& part) {
    if (!out.empty()) out += ", ";
    out += part;
  };
  if (paperStatus & 0x01) add("Out");
  if (paperStatus & 0x02) add("Low");
  if (paperStatus & 0x04) add("The door is open");
  if (paperStatus & 0x80) {
    const int32_t detail = paperStatus >> 8;
    add(detail != 0 ? Format("Other printer error: %d", detail) : "Other printer error");
  }
  return out.empty() ? "Ok" : out;
}

// id_ indexes kFields directly, so it must be below kStatusFieldCount.
std::string TfpStatusField::Name() const {
  return kFields[id_].name;
}
uint32_t TfpStatusField::RequestBit() const {
  return kFields[id_].requestBit;
}

// The field is requested when its bit is in the host's mask, and a value filled by an earlier call
// stops counting.
void TfpStatusField::Reset(uint32_t fields) {
  requested_ = (RequestBit() & fields) != 0;
  filled_ = false;
}

// A default counts as filled, so it is copied to the host and reported in FilledMask like a value
// read from the device.
void TfpStatusField::MarkDefault() {
  log_.Writef(kLogDevice, "Status.%s set default value", Name().c_str());
  filled_ = true;
}

template <>
std::string TfpStatusFieldOf<bool>::ValueText() const {
  return value_ ? "True" : "False";
}
template <>
std::string TfpStatusFieldOf<int32_t>::ValueText() const {
  return std::to_string(value_);
}
template <>
std::string TfpStatusFieldOf<int64_t>::ValueText() const {
  return std::to_string(value_);
}
template <>
std::string TfpStatusFieldOf<ShiftState>::ValueText() const {
  return ShiftStateName(value_);
}
template <>
std::string TfpStatusFieldOf<std::string>::ValueText() const {
  return value_;
}

// With a clock (OFDoldestUnSent, InternalDT) the default is the time of this call; without one
// (ProgramDTmin) it is the fixed value, 0 as constructed.
void TfpStatusFieldDT::SetDefault() {
  value_ = now_ != nullptr ? now_->Now() : fixed_;
  MarkDefault();
}

std::string TfpStatusFieldDT::ValueText() const {
  return FormatDateTime("yyyy-mm-dd hh:nn:ss", value_);
}

// Each slot must hold the concrete type its accessor static_casts to. The third argument is the
// default: Ready and CanPrintUnfisc default to true, and EKLZdaysNearEnd to 365.
TfpStatus::TfpStatus(TLog& log, platform::Clock& clock) : log_(log) {
  fields_[kReady] = std::make_unique<TfpStatusFieldBL>(log, kReady, true);
  fields_[kBusy] = std::make_unique<TfpStatusFieldBL>(log, kBusy, false);
  fields_[kCanPrintUnfisc] = std::make_unique<TfpStatusFieldBL>(log, kCanPrintUnfisc, true);
  fields_[kQueueSize] = std::make_unique<TfpStatusFieldI>(log, kQueueSize, 0);
  fields_[kDrawerOpened] = std::make_unique<TfpStatusFieldBL>(log, kDrawerOpened, false);
  fields_[kShiftState] = std::make_unique<TfpStatusFieldSS>(log, kShiftState, ShiftState::Closed);
  fields_[kSerialNum] = std::make_unique<TfpStatusFieldUS>(log, kSerialNum, std::string());
  fields_[kLastShiftNum] = std::make_unique<TfpStatusFieldI>(log, kLastShiftNum, 0);
  fields_[kLastDocNum] = std::make_unique<TfpStatusFieldI>(log, kLastDocNum, 0);
  fields_[kLastReceiptNum] = std::make_unique<TfpStatusFieldI>(log, kLastReceiptNum, 0);
  fields_[kSaledValue] = std::make_unique<TfpStatusFieldI6>(log, kSaledValue, 0);
  fields_[kCashRegValue] = std::make_unique<TfpStatusFieldI6>(log, kCashRegValue, 0);
  fields_[kPaperStatus] = std::make_unique<TfpStatusFieldI>(log, kPaperStatus, 0);
  fields_[kXMLbuffer] = std::make_unique<TfpStatusFieldUS>(log, kXMLbuffer, std::string());
  fields_[kEKLZnearEnd] = std::make_unique<TfpStatusFieldBL>(log, kEKLZnearEnd, false);
  fields_[kOFDunSentCount] = std::make_unique<TfpStatusFieldI>(log, kOFDunSentCount, 0);
  fields_[kOFDoldestUnSent] = std::make_unique<TfpStatusFieldDT>(log, kOFDoldestUnSent, &clock, 0);
  fields_[kInternalDT] = std::make_unique<TfpStatusFieldDT>(log, kInternalDT, &clock, 0);
  fields_[kProgramDTmin] = std::make_unique<TfpStatusFieldDT>(log, kProgramDTmin, nullptr, 0);
  fields_[kEKLZdaysNearEnd] = std::make_unique<TfpStatusFieldI>(log, kEKLZdaysNearEnd, 365);
}

void TfpStatus::ResetRequests(uint32_t fields) {
  for (auto& f : fields_)
    f->Reset(fields);
}

// Each name is followed by ", ", the last one too. XMLbuffer never appears, because it is never
// requested.
std::string TfpStatus::RequestedText() const {
  std::string out;
  for (const auto& f : fields_) {
    if (f->Requested()) out += f->Name() + ", ";
  }
  return out;
}

std::string TfpStatus::FilledText() const {
  std::string out;
  for (const auto& f : fields_) {
    if (f->Filled()) out += f->Name() + ": " + f->ValueText() + "; ";
  }
  return out;
}

// Fields that share a bit collapse into it: filling Ready alone sets the Ready/Busy bit.
uint32_t TfpStatus::FilledMask() const {
  uint32_t mask = 0;
  for (const auto& f : fields_) {
    if (f->Filled()) mask |= f->RequestBit();
  }
  return mask;
}

// Runs first in ToHost, so afterwards every requested field is filled and is reported in the mask.
void TfpStatus::SetRequestedDefaults() {
  for (auto& f : fields_) {
    if (f->Requested() && !f->Filled()) f->SetDefault();
  }
}

void TfpStatus::AddErrorHistory(const TErrorsHistory& history, const char* xmlBuffer,
                                int32_t bufferSize, bool fiscalDocument) {
  // Without a host buffer there is nowhere to put the history, so it is only logged, and only when
  // it holds errors.
  if (xmlBuffer == nullptr) {
    if (history.Count() > 0) {
      log_.Write(kLogDevice, "XMLBuffer is nil, driver cannot return error history: " +
                                 history.LastErrorsText());
    }
    return;
  }
  pugi::xml_document doc;
  const std::string& current = XMLbuffer().Value();
  // The protocol's reply text is extended if it parses. Otherwise a new document with the root for
  // this call type is started, and any unparsable text is replaced.
  if (!XMLbuffer().Filled() || current.empty() || !ParseOwnXml(doc, current)) {
    NewXmlDocument(doc, fiscalDocument ? "FiscalDocumentReturn" : "GetStatusReturn");
  }
  pugi::xml_node root = doc.document_element();
  pugi::xml_node info = root.child("PrinterInfo");
  if (!info) info = root.append_child("PrinterInfo");
  history.LastErrors(info);
  const std::string text = XmlText(doc);
  // The text is kept only if it fits with two zero bytes, the test CopyXmlToHost applies: a
  // 100-byte text needs bufferSize 102 or more. It is stored even when the history added nothing;
  // when it does not fit, the earlier text stays.
  if (static_cast<int64_t>(text.size()) + 1 < bufferSize) {
    XMLbuffer().Set(text);
  } else if (history.Count() > 0) {
    log_.Writef(kLogDevice,
                "Not enough space in XMLBuffer to add error history, %d bytes are needed, %d "
                "bytes are available: %s",
                static_cast<int>(text.size() + 1), bufferSize, history.LastErrorsText().c_str());
  }
}

void TfpStatus::CopyXmlToHost(char* xmlBuffer, int32_t bufferSize, UFRStatus& work,
                              TUFRresult& result, bool fiscalDocument) {
  const bool hasText = XMLbuffer().Filled();
  const std::string& text = XMLbuffer().Value();
  // The text, its terminating zero and one more zero.
  const int64_t needed = static_cast<int64_t>(text.size()) + 2;
  std::string error;
  try {
    if (hasText && needed <= bufferSize) {
      platform::CopyToHost(xmlBuffer, text.data(), text.size());
      // The two-byte copy of the "\0" literal writes both zero bytes: a 10-byte text needs a
      // buffer of 12.
      platform::CopyToHost(xmlBuffer + text.size(), "\0", 2);
      return;
    }
    // Having no text is not an error: the host just gets an empty string.
    if (hasText) {
      error = Format("Need UFRStatus.XMLBufferSize %d or more", static_cast<int>(needed));
    }
    // No text went in (none, or too long): the host finds an empty text
    // rather than what its buffer held before, which could be taken for
    // this call's reply.
    if (bufferSize >= 1) platform::CopyToHost(xmlBuffer, "", 1);
  } catch (const platform::HostFault& fault) {
    // A fault while writing into the host's memory becomes the reported error instead of leaving
    // the call.
    error = "UFRStatusIntern.XMLBuffer copy exception";
    log_.Write(kLogError, fault.what());
  }
  if (error.empty()) return;
  // The needed size goes back in the record so the host can retry with a larger buffer.
  if (hasText) work.XMLBufferSize = static_cast<int32_t>(needed);
  // A fiscal document, or a call that already failed, keeps its result; the shortage is only
  // logged.
  if (fiscalDocument || result.Code() != 0) {
    log_.Write(kLogDevice, error);
  } else {
    result.Set(kAssertInsufficientBufferSize, error);
  }
}

void TfpStatus::ToHost(UFRStatus* record, uint32_t* fieldsFilled, TUFRresult& result,
                       const TErrorsHistory* history, bool fiscalDocument) {
  SetRequestedDefaults();
  UFRStatus work{};
  const size_t n = ReadHostRecord(record, work);
  // An address cut by a short Size, or without its size field, is no buffer.
  const bool hasBuffer = n >= offsetof(UFRStatus, XMLBufferSize) + sizeof(work.XMLBufferSize);
  char* const xmlBuffer = hasBuffer ? work.XMLBuffer : nullptr;
  const int32_t hostSize = work.XMLBufferSize;  // a copy: the record is packed
  const int32_t bufferSize = hasBuffer && hostSize > 0 ? hostSize : 0;

  // The history goes into the XML before the XML is copied out. CopyXmlToHost may still set
  // XMLBufferSize in work, so the record is written back only after it.
  if (history != nullptr) AddErrorHistory(*history, xmlBuffer, bufferSize, fiscalDocument);
  FillRecord(*this, work);
  if (xmlBuffer != nullptr) CopyXmlToHost(xmlBuffer, bufferSize, work, result, fiscalDocument);

  // Only the n bytes that were read are written back, so a shorter, older record is never overrun.
  if (record != nullptr) platform::CopyToHost(record, &work, n);
  if (fieldsFilled != nullptr) {
    const uint32_t mask = FilledMask();
    platform::CopyToHost(fieldsFilled, &mask, sizeof mask);
  }
}

}  // namespace tessan
