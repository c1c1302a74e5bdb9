/*
 * Checks how TfpStatus copies its values into a host UFRStatus record through ToHost: which
 * requested fields are written or defaulted, that writing stops at the record's own Size, how
 * strings are cut and numbers clamped, and how the XML buffer carries a reply and the error
 * history. The later tests cover the text helpers for paper, shift and dialog codes, TCallBacks
 * handing a dialog record to a host callback and logging its answer, and the XML that the init
 * reply and menu operations build and parse. Each TEST_F gets a fresh fixture with a virtual clock
 * and an in-memory log it can search.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fpCommon/diag/ErrorsHistory.h"
#include "fpCommon/host/CallBacks.h"
#include "fpCommon/host/InitReply.h"
#include "fpCommon/host/Status.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "support/TestSupport.h"

namespace tessan {
namespace {

class StatusRecord : public ::testing::Test {
 protected:
  // A host record followed by guard bytes that must never change.
  struct Host {
    // Size is its first field, so bytes 0 to 3 are set by MakeHost and never serve as guard bytes.
    UFRStatus record;
    unsigned char guard[16];
  };
  // Every byte, padding and guard included, starts as 0xAB, so any byte ToHost writes shows up as
  // a change; only Size is set afterwards.
  Host MakeHost(int32_t size) {
    Host h;
    std::memset(&h, 0xAB, sizeof h);
    h.record.Size = size;
    return h;
  }
  test::VirtualClock clock;
  // Declared before status because status keeps a reference to *log; reordering these members
  // would bind status to an unconstructed log.
  std::unique_ptr<TLog> log = TLog::InMemory(3, clock);
  TfpStatus status{*log, clock};
  TUFRresult result;
};

// Only the ready and busy fields are requested; since the status holds no value for them, ToHost
// writes 0, still reports them in the filled mask and logs that a default was used.
TEST_F(StatusRecord, UnfilledRequestsGetDefaultsAndCountAsFilled) {
  status.ResetRequests(UFR_SF_READY_BUSY);
  Host h = MakeHost(sizeof(UFRStatus));
  h.record.XMLBuffer = nullptr;
  uint32_t filled = 0;
  status.ToHost(&h.record, &filled, result, nullptr, true);
  EXPECT_EQ(+h.record.NotReady, 0);
  EXPECT_EQ(+h.record.Busy, 0);
  EXPECT_EQ(+h.record.CannotPrintUnfisc, 0xAB);  // not requested: untouched
  EXPECT_EQ(filled, UFR_SF_READY_BUSY);
  EXPECT_NE(log->RecordsText().find("Status.Ready set default value"), std::string::npos);
}

// Every field is requested, yet each record must keep all bytes from its Size onward, up to and
// including the guard, at 0xAB.
TEST_F(StatusRecord, ShortRecordsAreNotWrittenBeyondTheirSize) {
  status.ResetRequests(0xFFFFFFFF);
  for (int32_t size : {0, 12, 81, 500}) {
    Host h = MakeHost(size);
    status.ToHost(&h.record, nullptr, result, nullptr, false);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&h);
    // A negative size counts as 0 and a size beyond the record is capped at it, so for 500 only
    // the guard is checked; for 12 the bytes from offset 12 on must stay 0xAB.
    const size_t limit = std::min<size_t>(std::max(size, 0), sizeof(UFRStatus));
    // The scan starts no lower than 4 because the Size field itself was written by MakeHost.
    for (size_t i = std::max<size_t>(limit, 4); i < sizeof h; ++i) {
      ASSERT_EQ(bytes[i], 0xAB) << "size " << size << " byte " << i;
    }
    if (size == 12) {
      EXPECT_EQ(+h.record.DrawerOpened, 0);  // offset 11 is inside
      EXPECT_EQ(+h.record.ShiftState, 0xAB);
    }
  }
  // A short record is not an error: the call still succeeds.
  EXPECT_EQ(result.Code(), 0);
}

TEST_F(StatusRecord, ValuesAreCutAndClamped) {
  status.ResetRequests(0xFFFFFFFF);
  // The first byte of SerialNum holds the length, so a 40-character number arrives cut to 35
  // characters.
  status.SerialNum().Set(std::string(40, '7'));
  // 70000 does not fit the record's field and is clamped to 65535 rather than wrapped.
  status.LastShiftNum().Set(70000);
  status.Shift().Set(ShiftState::Opened24hExceeded);
  status.InternalDT().Set(EncodeDateTime({2026, 12, 5, 0, 0, 1}));
  Host h = MakeHost(sizeof(UFRStatus));
  h.record.XMLBuffer = nullptr;
  status.ToHost(&h.record, nullptr, result, nullptr, false);
  EXPECT_EQ(h.record.SerialNum[0], 35);
  EXPECT_EQ(+h.record.LastShiftNum, 65535);
  EXPECT_EQ(+h.record.ShiftState, 2);
  EXPECT_EQ(+h.record.InternalDT.Days, 46361);
  // The time 00:00:01 arrives as 1000 milliseconds within the day.
  EXPECT_EQ(+h.record.InternalDT.Milliseconds, 1000);
  EXPECT_EQ(+h.record.EKLZdaysNearEnd, 365);
  // A date the status never set arrives as day 0.
  EXPECT_EQ(+h.record.ProgramDTmin.Days, 0);
}

TEST_F(StatusRecord, XmlBufferSizeRules) {
  struct Case {
    size_t textLength;
    int32_t bufferSize;
    bool fits;
  };
  // A 99-character text is refused with a buffer of 100 and accepted with 101; 101 is the size the
  // refusal asks for.
  for (const Case c : {Case{99, 100, false}, Case{99, 101, true}}) {
    TUFRresult r;
    status.ResetRequests(0);
    status.XMLbuffer().Set(std::string(c.textLength, 'x'));
    std::vector<char> buffer(200, '#');
    Host h = MakeHost(sizeof(UFRStatus));
    h.record.XMLBuffer = buffer.data();
    h.record.XMLBufferSize = c.bufferSize;
    status.ToHost(&h.record, nullptr, r, nullptr, false);
    if (c.fits) {
      EXPECT_EQ(r.Code(), 0);
      EXPECT_EQ(+h.record.XMLBufferSize, c.bufferSize);
      EXPECT_EQ(std::string(buffer.data()), std::string(c.textLength, 'x'));
      // Nothing past the text and its terminator is written: the byte at 101 keeps its fill.
      EXPECT_EQ(buffer[101], '#');
    } else {
      EXPECT_EQ(r.Code(), kAssertInsufficientBufferSize);
      EXPECT_EQ(r.Message(), "Need UFRStatus.XMLBufferSize 101 or more");
      // On refusal the needed size is written back into XMLBufferSize so the host can retry with a
      // larger buffer.
      EXPECT_EQ(+h.record.XMLBufferSize, 101);
      // The host finds an empty text, not what the buffer held before.
      EXPECT_EQ(buffer[0], '\0');
      EXPECT_EQ(buffer[1], '#');
    }
  }
  // An error history too long for the buffer is only logged, and the
  // status call succeeds; the buffer holds an empty text all the same.
  {
    TErrorsHistory history(10, clock);
    history.AddError(200, "LogicError - paper in PrintReceipt()");
    TUFRresult r;
    status.ResetRequests(0);
    std::vector<char> buffer(40, '#');
    Host h = MakeHost(sizeof(UFRStatus));
    h.record.XMLBuffer = buffer.data();
    // 16 bytes cannot hold the history XML built from the added error.
    h.record.XMLBufferSize = 16;
    status.ToHost(&h.record, nullptr, r, &history, false);
    EXPECT_EQ(r.Code(), 0);
    EXPECT_EQ(+h.record.XMLBufferSize, 16);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '#');
  }
  // In a fiscal document call the same shortage is only logged.
  TUFRresult r;
  // ResetRequests is not called again here, so the requests of the previous block still hold.
  status.XMLbuffer().Set(std::string(99, 'x'));
  std::vector<char> buffer(10);
  Host h = MakeHost(sizeof(UFRStatus));
  h.record.XMLBuffer = buffer.data();
  h.record.XMLBufferSize = 10;
  // The last argument marks a fiscal document call; with it the shortage leaves the result code at
  // 0 while XMLBufferSize still reports 101.
  status.ToHost(&h.record, nullptr, r, nullptr, true);
  EXPECT_EQ(r.Code(), 0);
  EXPECT_EQ(+h.record.XMLBufferSize, 101);
}

// With no reply text of its own, the status wraps the history in a GetStatusReturn root under the
// XML declaration; rfind at position 0 tests for a prefix.
TEST_F(StatusRecord, ErrorHistoryTravelsInTheXmlBuffer) {
  TErrorsHistory history(10, clock);
  history.AddError(200, "LogicError - paper in PrintReceipt()");
  status.ResetRequests(0);
  std::vector<char> buffer(1000);
  Host h = MakeHost(sizeof(UFRStatus));
  h.record.XMLBuffer = buffer.data();
  h.record.XMLBufferSize = 1000;
  status.ToHost(&h.record, nullptr, result, &history, false);
  const std::string xml = buffer.data();
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" "
                      "encoding=\"utf-8\"?><GetStatusReturn><PrinterInfo><LastErrors><Error",
                      0),
            0u)
      << xml;
  EXPECT_NE(xml.find("errorCode=\"200\""), std::string::npos);
  // A reply the protocol already wrote keeps its declaration under the
  // history.
  status.ResetRequests(0);
  // This reply's root is self-closing; the history is put inside it as PrinterInfo, after the
  // reply's own attributes.
  status.XMLbuffer().Set(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><FiscalDocumentReturn DocNum=\"7\"/>");
  // The buffer is cleared so that the prefix check cannot match text left by the first call.
  std::fill(buffer.begin(), buffer.end(), '\0');
  status.ToHost(&h.record, nullptr, result, &history, true);
  EXPECT_EQ(std::string(buffer.data())
                .rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><FiscalDocumentReturn "
                       "DocNum=\"7\"><PrinterInfo><LastErrors><Error",
                       0),
            0u)
      << buffer.data();
  // Without a buffer the history goes to the log.
  h.record.XMLBuffer = nullptr;
  status.ToHost(&h.record, nullptr, result, &history, false);
  EXPECT_NE(log->RecordsText().find("XMLBuffer is nil, driver cannot return error history: "),
            std::string::npos);
}

TEST(StatusTexts, PaperAndShift) {
  EXPECT_EQ(PaperStatusText(0), "Ok");
  // Two flags set give both their names joined by a comma.
  EXPECT_EQ(PaperStatusText(0x03), "Out, Low");
  // Here the text carries 5, the high byte of 0x0580.
  EXPECT_EQ(PaperStatusText(0x0580), "Other printer error: 5");
  EXPECT_STREQ(ShiftStateName(ShiftState::Opened), "Opened");
}

TEST(CallBacks, NamesOfButtonsAndAnswers) {
  EXPECT_EQ(DialogButtonsText(0x000C), "OK, Cancel");
  // An answer code without a name is written as mr_ and its number; the name for 254 ends with a
  // space.
  EXPECT_EQ(DialogResultName(254), "Timeout ");
  EXPECT_EQ(DialogResultName(77), "mr_77");
  EXPECT_EQ(DialogKindName(5), "ZRepConfirm");
}

// A plain function pointer cannot capture state, so the record the callback received is kept in
// this global for the test to inspect.
UFRDialogInfo g_seen;
void UFR_STDCALL RecordingCallback(void*, int32_t, int32_t, int32_t, UFRDialogInfo* dialog) {
  g_seen = *dialog;
  dialog->Result = UFR_MR_TIMEOUT;
}

#if defined(_WIN32)
// A host whose dialog dereferences null: the driver gets "Cancel" and the
// fault's description, and the process goes on.
void UFR_STDCALL FaultingCallback(void*, int32_t, int32_t, int32_t, UFRDialogInfo* dialog) {
  // volatile keeps the null read from being removed, so the access fault really happens inside the
  // callback.
  volatile int* nowhere = nullptr;
  dialog->Result = *nowhere;
}

TEST(CallBacks, AFaultingCallbackAnswersCancel) {
  test::VirtualClock clock;
  auto log = TLog::InMemory(3, clock);
  TCallBacks callbacks(*log);
  callbacks.SetCallBacks(&FaultingCallback, nullptr);
  // Run twice to see that a fault does not disable later calls: each one answers Cancel.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(callbacks.ShowCashDialog("Error", "text", 0, 0, 0x000C, DialogKind::Error),
              UFR_MR_CANCEL);
  }
  EXPECT_NE(log->RecordsText().find("-> 2 (Cancel) External exception on InterfaceCallbackProc: "
                                    "Access violation at address "),
            std::string::npos)
      << log->RecordsText();
  // After the faults a working callback is installed and is used as usual.
  callbacks.SetCallBacks(&RecordingCallback, nullptr);
  EXPECT_EQ(callbacks.ShowCashDialog("Title", "text", 7, 1, 0x0004, DialogKind::Warning),
            UFR_MR_TIMEOUT);
}
#endif

TEST(CallBacks, DialogRecordAndAnswers) {
  test::VirtualClock clock;
  auto log = TLog::InMemory(3, clock);
  TCallBacks callbacks(*log);
  // No callback is set, so the dialog is answered with Cancel without any host being called and
  // the log says so.
  EXPECT_EQ(callbacks.ShowCashDialog("Error", "text", 0xFFFFFFFF, 0, 0x000C, DialogKind::Error),
            UFR_MR_CANCEL);
  EXPECT_NE(log->RecordsText().find("InterfaceCallbackProc is not assigned"), std::string::npos);

  callbacks.SetCallBacks(&RecordingCallback, nullptr);
  {
    // Each callback's offset in its module is given with all the digits of
    // an address.
    const std::string lines = log->RecordsText();
    // Two hex digits per pointer byte: 8 on a 32-bit build and 16 on a 64-bit one.
    const size_t digits = sizeof(void*) * 2;
    const size_t at = lines.find("InterfaceCallback: at 0x");
    ASSERT_NE(at, std::string::npos);
    // 24 is the length of "InterfaceCallback: at 0x"; the offset runs from there to the next
    // space.
    const std::string offset = lines.substr(at + 24, lines.find(' ', at + 24) - at - 24);
    EXPECT_EQ(offset.size(), digits) << offset;
    EXPECT_EQ(offset.find_first_not_of("0123456789ABCDEF"), std::string::npos) << offset;
    // PropCallback was passed as null and is logged as an all-zero offset.
    EXPECT_NE(lines.find("PropCallback     : at 0x" + std::string(digits, '0') + " in "),
              std::string::npos);
  }
  const std::string longText(300, 'm');
  EXPECT_EQ(callbacks.ShowCashDialog("Title", longText, 7, 1, 0x0004, DialogKind::Warning),
            UFR_MR_TIMEOUT);
  EXPECT_EQ(+g_seen.Size, 528);
  // A 300-character text reaches the host cut to 255, its length in the first byte; the
  // 5-character title keeps its length 5.
  EXPECT_EQ(g_seen.Message[0], 255);
  EXPECT_EQ(g_seen.Title[0], 5);
  EXPECT_EQ(+g_seen.Buttons, 0x0004);
  EXPECT_EQ(+g_seen.Placement, 1);
  EXPECT_EQ(+g_seen.PassThrough, 7u);
  const std::string text = log->RecordsText();
  // The log keeps the full text, unlike the record handed to the host.
  EXPECT_NE(text.find("Enter ShowCashDialog(Title, " + longText + ", Warning, [OK], Show here, 7)"),
            std::string::npos);
  EXPECT_NE(text.find("-> 254 (Timeout ) "), std::string::npos);
}

TEST(InitReply, XmlForm) {
  // The option bits come out as Option elements in bit order; bit 53 needs a 64-bit mask.
  TUFRInitXMLReturn reply(79, "Driver", "7.79.209.0", OptionBit(0) | OptionBit(3) | OptionBit(53));
  reply.Menu.Add(std::make_unique<TMenuItem_end_tag>(
      "Print Z-report", "{1223134F-1398-4972-AB0B-2CDE9E639EAA}", "2"));
  const std::string xml = reply.XMLText();
  EXPECT_EQ(
      xml,
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><UFRInitXMLReturn MaxProtocolSupported=\"79\" "
      "DriverName=\"Driver\" VersionInfo=\"7.79.209.0\"><Options><Option Name=\"Text\"/>"
      "<Option Name=\"ZReport\"/><Option Name=\"UseLineRounding\"/></Options><MENU>"
      "<MENUITEM caption=\"Print Z-report\" operationId=\"{1223134F-1398-4972-AB0B-2CDE9E639EAA}\" "
      "parameter=\"2\"/></MENU><Hardware><Fiscal/></Hardware><DataFormat><Rounding "
      "Multiplier=\"0.01\"/></DataFormat><ChangeFromTypeIndexes/></UFRInitXMLReturn>");
  // Hundredths are written without trailing zeros: 150 becomes 1.5 and 100 becomes 1.
  EXPECT_EQ(HundredthsText(150), "1.5");
  EXPECT_EQ(HundredthsText(100), "1");
}

TEST(InitReply, MenuOperationRequest) {
  std::string error;
  // The attributes are read from the root whatever its name; a DIALOGINFO child sets hasDialogInfo
  // and its from, and an absent to stays empty.
  const TMenuOperation op("<Any operationId=\"{x}\" parameter=\"1\"><DIALOGINFO from=\"3\"/></Any>",
                          error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(op.operationId, "{x}");
  EXPECT_EQ(op.parameter, "1");
  EXPECT_TRUE(op.hasDialogInfo);
  EXPECT_EQ(op.from, "3");
  EXPECT_EQ(op.to, "");
  // An unclosed tag, two roots, a 0xFF byte in an attribute and an empty text each give the syntax
  // error and leave operationId empty.
  for (const char* bad : {"<Any", "<Any operationId=\"{x}\"/><Any operationId=\"{y}\"/>",
                          "<Any operationId=\"\xFF\"/>", ""}) {
    error.clear();
    const TMenuOperation refused(bad, error);
    EXPECT_EQ(error.rfind("MenuOperation xml loading syntax error: ", 0), 0u) << bad;
    EXPECT_EQ(refused.operationId, "") << bad;
  }
  EXPECT_EQ(TMenuOperationResult("{x}").XMLText(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><MENUOPERATIONRESULT operationId=\"{x}\"/>");
}

}  // namespace
}  // namespace tessan
