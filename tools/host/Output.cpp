/*
 * Formats the host's output: Line writes one line to stdout without flushing, and Flush is called
 * explicitly where output must show before the run waits. Text from the driver's records is taken
 * out of length-prefixed or zero-terminated buffers, bounded by the buffer size, and shown quoted
 * with control bytes escaped. PrintStatus prints only the status groups whose mask bits are set,
 * in record order, then the buffer size and the XML. PrintLastError prints the last-error record
 * unless the driver left it empty.
 */
#include "Output.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/DateTime.h"
#include "base/Encoding.h"
#include "base/Text.h"
#include "fpCommon/result/ResultCodes.h"
#include "platform/Charset.h"

namespace tessan::host {

void Line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void Flush() {
  std::fflush(stdout);
}

// Bytes from 0x80 up pass through, so UTF-8 stays readable; a tab becomes \t, byte 0x01 becomes
// \x01 and DEL becomes \x7F.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      out += Format("\\x%02X", u);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The first byte is the length and the text follows it. The length is clamped to capacity - 1, so
// a length byte of 255 in a 41-byte field yields 40 bytes, and capacity 0 reads nothing.
std::string ShortString(const uint8_t* field, size_t capacity) {
  if (capacity == 0) return {};
  const size_t n = std::min<size_t>(field[0], capacity - 1);
  return std::string(reinterpret_cast<const char*>(field + 1), n);
}

std::string ZeroTerminated(const char* buffer, size_t capacity) {
  if (buffer == nullptr) return {};
  // With no zero byte within capacity, the whole buffer is taken.
  const void* end = std::memchr(buffer, 0, capacity);
  return std::string(buffer, end != nullptr ? static_cast<const char*>(end) - buffer : capacity);
}

void Block(const std::string& label, const std::string& text) {
  if (text.empty()) {
    Line("  " + label + ": (empty)");
    return;
  }
  Line("  " + label + ":");
  std::vector<std::string> lines = Split(text, '\n');
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();  // the text's own last line end
  for (const std::string& line : lines) {
    std::string_view view = line;
    // Lines ending in CR LF lose the CR, so CRLF and LF texts print alike.
    if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
    Line("    " + std::string(view));
  }
}

std::string CodeText(int32_t code) {
  return Format("%d %s", code, ResultCodeName(code).c_str());
}

namespace {

std::string DateTimeText(const UFRDateTime& value) {
  // Days and milliseconds become one day count with a fraction: Days 45000 with 43200000 ms (half
  // a day) gives 45000.5, which is shown as noon of that day.
  const TDateTime dt = static_cast<double>(value.Days) +
                       static_cast<double>(value.Milliseconds) / static_cast<double>(kMsPerDay);
  return Format("%d, %d (%s)", value.Days, value.Milliseconds,
                FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", dt).c_str());
}

std::string ShiftStateText(uint8_t value) {
  switch (value) {
    case 0:
      return "0 (closed)";
    case 1:
      return "1 (open)";
    case 2:
      return "2 (open for more than 24 hours)";
    default:
      return Format("%u (unknown)", value);
  }
}

std::string Field(const char* name, const std::string& value) {
  return Format("  %s: %s", name, value.c_str());
}

}  // namespace

std::string PaperStatusText(int32_t value) {
  // Cast to unsigned so that the high bits shift down with zeros. For 0x0583, bits 0x01, 0x02 and
  // 0x80 are set and bits >> 8 is 5, giving "Out, Low, Other printer error: 5". Bits 0x08 to 0x40
  // are not shown, and a value with none of the four named bits gives "Ok".
  const auto bits = static_cast<uint32_t>(value);
  std::string out;
  auto add = [&out](const std::string& text) { out += (out.empty() ? "" : ", ") + text; };
  if ((bits & 0x01) != 0) add("Out");
  if ((bits & 0x02) != 0) add("Low");
  if ((bits & 0x04) != 0) add("The door is open");
  if ((bits & 0x80) != 0) {
    add((bits >> 8) != 0 ? Format("Other printer error: %u", bits >> 8) : "Other printer error");
  }
  return out.empty() ? "Ok" : out;
}

void PrintStatus(const UFRStatus& s, uint32_t fields, const char* xmlBuffer, size_t xmlCapacity) {
  if ((fields & UFR_SF_READY_BUSY) != 0) {
    Line(Field("NotReady", std::to_string(s.NotReady)));
    Line(Field("Busy", std::to_string(s.Busy)));
  }
  if ((fields & UFR_SF_CAN_PRINT_UNFISC) != 0) {
    Line(Field("CannotPrintUnfisc", std::to_string(s.CannotPrintUnfisc)));
  }
  if ((fields & UFR_SF_QUEUE_SIZE) != 0) Line(Field("QueueSize", std::to_string(s.QueueSize)));
  if ((fields & UFR_SF_DRAWER_OPENED) != 0) {
    Line(Field("DrawerOpened", std::to_string(s.DrawerOpened)));
  }
  if ((fields & UFR_SF_SHIFT_STATE) != 0) Line(Field("ShiftState", ShiftStateText(s.ShiftState)));
  if ((fields & UFR_SF_SERIAL_NUM) != 0) {
    Line(Field("SerialNum", Quoted(ShortString(s.SerialNum, sizeof s.SerialNum))));
  }
  if ((fields & UFR_SF_LAST_SHIFT_NUM) != 0) {
    Line(Field("LastShiftNum", std::to_string(s.LastShiftNum)));
  }
  if ((fields & UFR_SF_LAST_DOC_NUM) != 0) Line(Field("LastDocNum", std::to_string(s.LastDocNum)));
  if ((fields & UFR_SF_LAST_RECEIPT_NUM) != 0) {
    Line(Field("LastReceiptNum", std::to_string(s.LastReceiptNum)));
  }
  if ((fields & UFR_SF_SALED_VALUE) != 0) Line(Field("SaledValue", std::to_string(s.SaledValue)));
  if ((fields & UFR_SF_CASH_REG_VALUE) != 0) {
    Line(Field("CashRegValue", std::to_string(s.CashRegValue)));
  }
  if ((fields & UFR_SF_PAPER_STATUS) != 0) {
    Line(Field("PaperStatus", Format("0x%08X (%s)", static_cast<uint32_t>(s.PaperStatus),
                                     PaperStatusText(s.PaperStatus).c_str())));
  }
  if ((fields & UFR_SF_FN_OFD) != 0) {
    Line(Field("EKLZnearEnd", std::to_string(s.EKLZnearEnd)));
    Line(Field("OFDunSentCount", std::to_string(s.OFDunSentCount)));
    Line(Field("OFDoldestUnSent", DateTimeText(s.OFDoldestUnSent)));
  }
  if ((fields & UFR_SF_INTERNAL_DT) != 0) Line(Field("InternalDT", DateTimeText(s.InternalDT)));
  if ((fields & UFR_SF_PROGRAM_DT_MIN) != 0) {
    Line(Field("ProgramDTmin", DateTimeText(s.ProgramDTmin)));
  }
  if ((fields & UFR_SF_EKLZ_DAYS_NEAR_END) != 0) {
    Line(Field("EKLZdaysNearEnd", std::to_string(s.EKLZdaysNearEnd)));
  }
  // XMLBufferSize is printed whatever the mask is; the XML is read only up to xmlCapacity, and not
  // at all when no buffer was handed.
  Line(Field("XMLBufferSize", std::to_string(s.XMLBufferSize)));
  if (xmlBuffer != nullptr) Block("XMLBuffer", ZeroTerminated(xmlBuffer, xmlCapacity));
}

void PrintLastError(const UFRLastLogicError& e) {
  if (e.Size == 0) {
    // The host clears the record first: the driver fills it only for an open device.
    Line("  record untouched (no device under this number)");
    return;
  }
  Line(Field("Size", std::to_string(e.Size)));
  Line(Field("ResultCode", CodeText(e.ResultCode)));
  const std::string utf8 = ShortString(e.MessageUtf8, sizeof e.MessageUtf8);
  const std::string ansi = ShortString(e.MessageAnsi, sizeof e.MessageAnsi);
  Line(Field("MessageUtf8", Quoted(utf8)));
  // MessageAnsi is in the system ANSI code page; shown decoded back to UTF-8.
  Line(Field("MessageAnsi", Quoted(platform::CodePageToUtf8(ansi, platform::kCodePageSystem))));
}

}  // namespace tessan::host
