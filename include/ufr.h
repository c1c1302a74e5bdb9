/*
 * ufr.h - the host interface of the Tessan fiscal-printer driver.
 *
 * The driver is loaded at run time (Tessan.dll on Windows, libTessan.so on
 * Linux) and driven through the fifteen UFR functions below. Every function
 * that takes a device number addresses the device the host opened under that
 * number with UFRInitXML or UFRInit; 0 is success and 5 means that no device
 * is open under the number. The message of the last result is read back with
 * UFRGetLastLogicError.
 *
 * On 32-bit Windows the functions use the stdcall convention and the records
 * keep the exact byte layouts given here. In a 64-bit build the address field
 * of UFRStatus is 8 bytes wide, which moves every later field by 4 bytes and
 * makes the record 124 bytes long; all other records are the same on both.
 */
#ifndef TESSAN_UFR_H
#define TESSAN_UFR_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define UFR_STDCALL __stdcall
#else
#define UFR_STDCALL
#endif

#if defined(TESSAN_BUILDING_DRIVER)
#if defined(_WIN32)
#define UFR_API
#else
#define UFR_API __attribute__((visibility("default")))
#endif
#else
#define UFR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* A date and time as whole days since 1899-12-30 and milliseconds since midnight. */
typedef struct UFRDateTime {
  int32_t Days;
  int32_t Milliseconds;
} UFRDateTime;

/* Status record filled by UFRGetStatus and UFRFiscalDocument. The host sets
 * Size to the number of bytes it supplies; only requested fields are written,
 * and nothing beyond Size. */
typedef struct UFRStatus {
  int32_t Size;
  uint8_t NotReady;
  uint8_t Busy;
  uint8_t CannotPrintUnfisc;
  int32_t QueueSize;
  uint8_t DrawerOpened;
  uint8_t ShiftState;    /* 0 closed, 1 open, 2 open for more than 24 hours */
  uint8_t SerialNum[36]; /* length byte, then up to 35 characters */
  uint16_t LastShiftNum;
  int32_t LastDocNum;
  int32_t LastReceiptNum;
  int64_t SaledValue;
  int64_t CashRegValue;
  int32_t PaperStatus;   /* bit 0 out, bit 1 low, bit 2 cover open, bit 7 other error */
  char* XMLBuffer;       /* host buffer for reply XML, or null */
  int32_t XMLBufferSize; /* in: its size; out: bytes needed when too small */
  uint8_t EKLZnearEnd;
  int32_t OFDunSentCount;
  UFRDateTime OFDoldestUnSent;
  UFRDateTime InternalDT;
  UFRDateTime ProgramDTmin;
  int32_t EKLZdaysNearEnd;
} UFRStatus;

/* Last result of a device, filled by UFRGetLastLogicError. */
typedef struct UFRLastLogicError {
  int32_t Size; /* always 520 */
  int32_t ResultCode;
  uint8_t MessageAnsi[256]; /* length byte + text in the system ANSI code page */
  uint8_t MessageUtf8[256]; /* length byte + text in UTF-8 */
} UFRLastLogicError;

/* Dialog request handed to InterfaceCallback. */
typedef struct UFRDialogInfo {
  int32_t Size;         /* always 528 */
  uint8_t Message[256]; /* length byte + text in the catalogue's code page */
  uint8_t Title[256];
  uint8_t Kind;      /* UFR_DLG_KIND_... */
  uint8_t Placement; /* 0, or 1 "Show here" */
  uint16_t Buttons;  /* UFR_BTN_... bits */
  int32_t Result;    /* out: UFR_MR_..., 0 on entry */
  uint32_t PassThrough;
} UFRDialogInfo;

#pragma pack(pop)

/* Size the driver assumes for the host's status record (120 in the Win32 build). */
#define UFR_STATUS_SIZE ((int32_t)sizeof(UFRStatus))
/* Host buffers for reply XML are expected to hold this many bytes. */
#define UFR_REPLY_BUFFER_SIZE 524288

/* Host callbacks. InterfaceCallback receives the driver module's instance
 * handle, the device number, 1, 1 and the dialog record, and writes the
 * cashier's answer into the record's Result field. PropCallback is kept but
 * never called. */
typedef void(UFR_STDCALL* UFRInterfaceCallback)(void* instance, int32_t number, int32_t one,
                                                int32_t alsoOne, UFRDialogInfo* dialog);
typedef void(UFR_STDCALL* UFRPropCallback)(void);

/* Status request bits (Fields of UFRGetStatus, FieldsFilled of UFRFiscalDocument). */
#define UFR_SF_READY_BUSY 0x00000002u
#define UFR_SF_CAN_PRINT_UNFISC 0x00000004u
#define UFR_SF_QUEUE_SIZE 0x00000008u
#define UFR_SF_DRAWER_OPENED 0x00000010u
#define UFR_SF_PAPER_STATUS 0x00000020u
#define UFR_SF_SHIFT_STATE 0x00000100u
#define UFR_SF_SERIAL_NUM 0x00000200u
#define UFR_SF_LAST_SHIFT_NUM 0x00000400u
#define UFR_SF_LAST_DOC_NUM 0x00000800u
#define UFR_SF_LAST_RECEIPT_NUM 0x00001000u
#define UFR_SF_SALED_VALUE 0x00002000u
#define UFR_SF_FN_OFD 0x00004000u /* EKLZnearEnd, OFDunSentCount, OFDoldestUnSent */
#define UFR_SF_CASH_REG_VALUE 0x00008000u
#define UFR_SF_INTERNAL_DT 0x00010000u
#define UFR_SF_PROGRAM_DT_MIN 0x00020000u
#define UFR_SF_EKLZ_DAYS_NEAR_END 0x00040000u

/* Option numbers of UFRGetOptions: bit i of *Options is option i. */
enum UFROption {
  UFR_OPT_TEXT = 0,
  UFR_OPT_ZERO_RECEIPT = 1,
  UFR_OPT_DELETE_RECEIPT = 2,
  UFR_OPT_ZREPORT = 3,
  UFR_OPT_MONEY_IN_OUT = 4,
  UFR_OPT_XREPORT = 5,
  UFR_OPT_SPECIAL_REPORT = 6,
  UFR_OPT_ZERO_SALE = 7,
  UFR_OPT_PROGRAM = 8,
  UFR_OPT_FULL_LAST_SHIFT = 9,
  UFR_OPT_ALL_MONEY_OUT = 10,
  UFR_OPT_TEXT_IN_RECEIPT = 11,
  UFR_OPT_BARCODE_IN_NOT_FISC = 12,
  UFR_OPT_ZCLEAR_MONEY = 13,
  UFR_OPT_CHECK_COPY = 14,
  UFR_OPT_TEXT_IN_LINE = 15,
  UFR_OPT_ITEM_DEPARTMENTS = 16,
  UFR_OPT_ONLY_FIXED = 17,
  UFR_OPT_TEXT_OPEN_SHIFT = 18,
  UFR_OPT_DRAWER_OPEN = 19,
  UFR_OPT_DRAWER_STATE = 20,
  UFR_OPT_CUSTOMER_DISPLAY = 21,
  UFR_OPT_SLIP = 22,
  UFR_OPT_CALC_CHANGE = 23,
  UFR_OPT_Z_WHEN_CLOSED_SHIFT = 24,
  UFR_OPT_ABS_DISCOUNT_SUM = 25,
  UFR_OPT_FISC_INVOICE = 26,
  UFR_OPT_CASH_REG_VALUE = 27,
  UFR_OPT_FIXED_NAMES = 28,
  UFR_OPT_DELETE_RETURN = 29,
  UFR_OPT_DISC_WITH_TAXES = 30,
  UFR_OPT_CAN_IGNORE_TAXES = 31,
  UFR_OPT_ABS_ITEM_DISCOUNT = 32,
  UFR_OPT_ABS_ITEM_MARKUP = 33,
  UFR_OPT_ABS_MARKUP_SUM = 34,
  UFR_OPT_MAX_ONE_MARKUP_DISCOUNT = 35,
  UFR_OPT_BILL = 36,
  UFR_OPT_CREATE_CLOSE_ORDER = 37,
  UFR_OPT_CORRECTION = 38,
  UFR_OPT_RETURN_RECEIPT = 39,
  UFR_OPT_PAY_UNGROUPED = 40,
  UFR_OPT_LOGGER = 41,
  UFR_OPT_WORK_WITHOUT_PAPER = 42,
  UFR_OPT_CORRECT_PRICE_TO_PAY = 43,
  UFR_OPT_ROUND_DISCOUNT_ONLY = 44,
  UFR_OPT_CORRECTION_RECEIPT = 45,
  UFR_OPT_MANY_CASH_IN_OUT_PAYMENTS = 46,
  UFR_OPT_OPEN_SHIFT_REPORT = 47,
  UFR_OPT_CANCEL_ORDER = 48,
  UFR_OPT_CANCEL_BILL = 49,
  UFR_OPT_CHECK_MARKING = 50,
  UFR_OPT_CORRECTION_RECEIPT2 = 51,
  UFR_OPT_GET_DOCUMENT_DATA = 52,
  UFR_OPT_USE_LINE_ROUNDING = 53
};

/* Dialog kinds, buttons and answers of InterfaceCallback. */
enum UFRDialogKind {
  UFR_DLG_WARNING = 0,
  UFR_DLG_ERROR = 1,
  UFR_DLG_INFORMATION = 2,
  UFR_DLG_CONFIRMATION = 3,
  UFR_DLG_CUSTOM = 4,
  UFR_DLG_ZREP_CONFIRM = 5
};
#define UFR_BTN_YES 0x0001u
#define UFR_BTN_NO 0x0002u
#define UFR_BTN_OK 0x0004u
#define UFR_BTN_CANCEL 0x0008u
#define UFR_BTN_ABORT 0x0010u
#define UFR_BTN_RETRY 0x0020u
#define UFR_BTN_IGNORE 0x0040u
#define UFR_BTN_ALL 0x0080u
#define UFR_BTN_NO_TO_ALL 0x0100u
#define UFR_BTN_YES_TO_ALL 0x0200u
#define UFR_BTN_HELP 0x0400u
enum UFRModalResult {
  UFR_MR_NONE = 0,
  UFR_MR_OK = 1,
  UFR_MR_CANCEL = 2,
  UFR_MR_ABORT = 3,
  UFR_MR_RETRY = 4,
  UFR_MR_IGNORE = 5,
  UFR_MR_YES = 6,
  UFR_MR_NO = 7,
  UFR_MR_ALL = 8,
  UFR_MR_NO_TO_ALL = 9,
  UFR_MR_YES_TO_ALL = 10,
  UFR_MR_TIMEOUT = 254,
  UFR_MR_INTERNAL_ERROR = 255
};

/* The exports. Text arguments are zero-terminated (null counts as empty) and
 * may also name a file that holds the text. Short string outputs receive a
 * length byte and the characters, at most the given maximum (buffer size - 1). */
UFR_API int32_t UFR_STDCALL UFRInit(int32_t Number, const char* XMLParams,
                                    UFRInterfaceCallback InterfaceCallback,
                                    UFRPropCallback PropCallback);
UFR_API int32_t UFR_STDCALL UFRInitXML(int32_t Number, const char* XMLParams,
                                       UFRInterfaceCallback InterfaceCallback,
                                       UFRPropCallback PropCallback, char* XMLReturn);
UFR_API void UFR_STDCALL UFRDone(int32_t Number);
UFR_API int32_t UFR_STDCALL UFRGetStatus(int32_t Number, UFRStatus* Status, uint32_t Fields);
UFR_API int32_t UFR_STDCALL UFRFiscalDocument(int32_t Number, const char* XMLDoc, UFRStatus* Status,
                                              uint32_t* FieldsFilled);
UFR_API int32_t UFR_STDCALL UFRUnfiscalPrint(int32_t Number, const char* XMLDoc, uint32_t Flags);
UFR_API int32_t UFR_STDCALL UFRCustomerDisplay(int32_t Number, const char* XMLDoc, uint32_t Flags);
UFR_API int32_t UFR_STDCALL UFRProgram(int32_t Number, const char* XMLDoc);
UFR_API int32_t UFR_STDCALL UFROpenDrawer(int32_t Number, int32_t DrawerNum);
UFR_API int32_t UFR_STDCALL UFRGetZReportData(int32_t Number, char* XMLBuffer, int32_t* BufferSize);
UFR_API int32_t UFR_STDCALL UFRMenuOperation(int32_t Number, const char* XMLOperation,
                                             char** ReplyBuffer);
UFR_API int32_t UFR_STDCALL UFRGetOptions(int32_t Number, uint64_t* Options, uint8_t* DriverName,
                                          int32_t DriverNameMax, uint8_t* VersionInfo,
                                          int32_t VersionInfoMax, uint8_t* DriverState,
                                          int32_t DriverStateMax);
UFR_API void UFR_STDCALL UFRGetLastLogicError(int32_t Number, UFRLastLogicError* ErrorInfo);
UFR_API int32_t UFR_STDCALL UFRMaxProtocolSupported(void);
UFR_API void UFR_STDCALL UFRStarted(int32_t Number);

/* Pointer types for hosts that resolve the exports at run time. */
typedef int32_t(UFR_STDCALL* UFRInit_t)(int32_t, const char*, UFRInterfaceCallback,
                                        UFRPropCallback);
typedef int32_t(UFR_STDCALL* UFRInitXML_t)(int32_t, const char*, UFRInterfaceCallback,
                                           UFRPropCallback, char*);
typedef void(UFR_STDCALL* UFRDone_t)(int32_t);
typedef int32_t(UFR_STDCALL* UFRGetStatus_t)(int32_t, UFRStatus*, uint32_t);
typedef int32_t(UFR_STDCALL* UFRFiscalDocument_t)(int32_t, const char*, UFRStatus*, uint32_t*);
typedef int32_t(UFR_STDCALL* UFRUnfiscalPrint_t)(int32_t, const char*, uint32_t);
typedef int32_t(UFR_STDCALL* UFRCustomerDisplay_t)(int32_t, const char*, uint32_t);
typedef int32_t(UFR_STDCALL* UFRProgram_t)(int32_t, const char*);
typedef int32_t(UFR_STDCALL* UFROpenDrawer_t)(int32_t, int32_t);
typedef int32_t(UFR_STDCALL* UFRGetZReportData_t)(int32_t, char*, int32_t*);
typedef int32_t(UFR_STDCALL* UFRMenuOperation_t)(int32_t, const char*, char**);
typedef int32_t(UFR_STDCALL* UFRGetOptions_t)(int32_t, uint64_t*, uint8_t*, int32_t, uint8_t*,
                                              int32_t, uint8_t*, int32_t);
typedef void(UFR_STDCALL* UFRGetLastLogicError_t)(int32_t, UFRLastLogicError*);
typedef int32_t(UFR_STDCALL* UFRMaxProtocolSupported_t)(void);
typedef void(UFR_STDCALL* UFRStarted_t)(int32_t);

#ifdef __cplusplus
} /* extern "C" */

/* The layouts are part of the contract: check every offset. */
#define UFR_XMLBUF_SHIFT (sizeof(void*) - 4)
static_assert(sizeof(UFRDateTime) == 8, "UFRDateTime");
static_assert(offsetof(UFRStatus, Size) == 0, "UFRStatus.Size");
static_assert(offsetof(UFRStatus, NotReady) == 4, "UFRStatus.NotReady");
static_assert(offsetof(UFRStatus, Busy) == 5, "UFRStatus.Busy");
static_assert(offsetof(UFRStatus, CannotPrintUnfisc) == 6, "UFRStatus.CannotPrintUnfisc");
static_assert(offsetof(UFRStatus, QueueSize) == 7, "UFRStatus.QueueSize");
static_assert(offsetof(UFRStatus, DrawerOpened) == 11, "UFRStatus.DrawerOpened");
static_assert(offsetof(UFRStatus, ShiftState) == 12, "UFRStatus.ShiftState");
static_assert(offsetof(UFRStatus, SerialNum) == 13, "UFRStatus.SerialNum");
static_assert(offsetof(UFRStatus, LastShiftNum) == 49, "UFRStatus.LastShiftNum");
static_assert(offsetof(UFRStatus, LastDocNum) == 51, "UFRStatus.LastDocNum");
static_assert(offsetof(UFRStatus, LastReceiptNum) == 55, "UFRStatus.LastReceiptNum");
static_assert(offsetof(UFRStatus, SaledValue) == 59, "UFRStatus.SaledValue");
static_assert(offsetof(UFRStatus, CashRegValue) == 67, "UFRStatus.CashRegValue");
static_assert(offsetof(UFRStatus, PaperStatus) == 75, "UFRStatus.PaperStatus");
static_assert(offsetof(UFRStatus, XMLBuffer) == 79, "UFRStatus.XMLBuffer");
static_assert(offsetof(UFRStatus, XMLBufferSize) == 83 + UFR_XMLBUF_SHIFT,
              "UFRStatus.XMLBufferSize");
static_assert(offsetof(UFRStatus, EKLZnearEnd) == 87 + UFR_XMLBUF_SHIFT, "UFRStatus.EKLZnearEnd");
static_assert(offsetof(UFRStatus, OFDunSentCount) == 88 + UFR_XMLBUF_SHIFT,
              "UFRStatus.OFDunSentCount");
static_assert(offsetof(UFRStatus, OFDoldestUnSent) == 92 + UFR_XMLBUF_SHIFT,
              "UFRStatus.OFDoldestUnSent");
static_assert(offsetof(UFRStatus, InternalDT) == 100 + UFR_XMLBUF_SHIFT, "UFRStatus.InternalDT");
static_assert(offsetof(UFRStatus, ProgramDTmin) == 108 + UFR_XMLBUF_SHIFT,
              "UFRStatus.ProgramDTmin");
static_assert(offsetof(UFRStatus, EKLZdaysNearEnd) == 116 + UFR_XMLBUF_SHIFT,
              "UFRStatus.EKLZdaysNearEnd");
static_assert(sizeof(UFRStatus) == 120 + UFR_XMLBUF_SHIFT, "UFRStatus size");
static_assert(offsetof(UFRLastLogicError, Size) == 0, "UFRLastLogicError.Size");
static_assert(offsetof(UFRLastLogicError, ResultCode) == 4, "UFRLastLogicError.ResultCode");
static_assert(offsetof(UFRLastLogicError, MessageAnsi) == 8, "UFRLastLogicError.MessageAnsi");
static_assert(offsetof(UFRLastLogicError, MessageUtf8) == 264, "UFRLastLogicError.MessageUtf8");
static_assert(sizeof(UFRLastLogicError) == 520, "UFRLastLogicError size");
static_assert(offsetof(UFRDialogInfo, Size) == 0, "UFRDialogInfo.Size");
static_assert(offsetof(UFRDialogInfo, Message) == 4, "UFRDialogInfo.Message");
static_assert(offsetof(UFRDialogInfo, Title) == 260, "UFRDialogInfo.Title");
static_assert(offsetof(UFRDialogInfo, Kind) == 516, "UFRDialogInfo.Kind");
static_assert(offsetof(UFRDialogInfo, Placement) == 517, "UFRDialogInfo.Placement");
static_assert(offsetof(UFRDialogInfo, Buttons) == 518, "UFRDialogInfo.Buttons");
static_assert(offsetof(UFRDialogInfo, Result) == 520, "UFRDialogInfo.Result");
static_assert(offsetof(UFRDialogInfo, PassThrough) == 524, "UFRDialogInfo.PassThrough");
static_assert(sizeof(UFRDialogInfo) == 528, "UFRDialogInfo size");
#endif /* __cplusplus */

#endif /* TESSAN_UFR_H */
