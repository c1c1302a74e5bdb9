// The vocabularies the fiscal document's attributes are read against: the
// document types of DocType with the driver's descriptions, the report types
// of ReportType, and the names of the taxation systems of TaxType.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessan {

// Positions in the document type table; AsDocType returns one of them.
enum TDocType : int32_t {
  kDocNothing = 0,
  kDocReceipt = 1,
  kDocInvoice = 2,
  kDocDeletion = 3,
  kDocReturnReceipt = 4,
  kDocReceiptCopy = 5,
  kDocReturn = 6,
  kDocReturnDeletion = 7,
  kDocCashInOut = 8,
  kDocCollectAll = 9,
  kDocReport = 10,
  kDocCustom = 11,
  kDocBill = 12,
  kDocCreateOrder = 13,
  kDocCorrection = 14,
  kDocCloseOrder = 15,
  kDocCancelSeat = 16,
  kDocPrintLog = 17,
  kDocCorrectionReceipt = 18,
  kDocCancelOrder = 19,
  kDocCancelBill = 20,
  kDocCheckMarking = 21,
  kDocCorrectionReceipt2 = 22,
  kDocGetDocumentData = 23,
  kDocCancelOrderAsReceipt = 24,
};
inline constexpr int32_t kDocTypeCount = 25;

// The DocType text of a type ("Receipt"); empty outside 0..24.
std::string_view DocTypeName(int32_t type);
// The driver's description of a type ("Фискальный чек продажи"); empty for
// "Nothing" and outside 0..24.
std::string_view DocTypeDescription(int32_t type);
// Exact, case-sensitive match; 0 ("Nothing") for an unknown text.
int32_t DocTypeFromName(std::string_view name);

// Positions in the report type table; AsReportType returns one of them.
enum TReportType : int32_t {
  kReportNothing = 0,
  kReportX = 1,
  kReportZ = 2,
  kReportBriefByDate = 3,
  kReportDetailByDate = 4,
  kReportBriefByNumber = 5,
  kReportLastShift = 6,
  kReportByArticul = 7,
  kReportZeroCheck = 8,
  kReportOFDStatus = 9,
  kReportOpenShiftReport = 10,
};
inline constexpr int32_t kReportTypeCount = 11;

std::string_view ReportTypeName(int32_t type);      // empty outside 0..10
int32_t ReportTypeFromName(std::string_view name);  // 0 for an unknown text

// Name of the receipt's taxation system number 0..5 ("Общая" ...); empty for
// any other number.
std::string_view TaxationSystemName(int64_t taxType);
inline constexpr int32_t kTaxationSystemCount = 6;

// The enumerated attributes of the non-fiscal document, by their position in
// the lists the converters of T_Attr match against.
enum TRawEncoding : int32_t { kRawEncodingNo = 0, kRawEncodingBase64 = 1 };
enum TBarCodeTextPos : int32_t {
  kBarCodeTextNo = 0,
  kBarCodeTextTop = 1,
  kBarCodeTextBottom = 2,
  kBarCodeTextTopBottom = 3,
};
enum TBarCodeType : int32_t {
  kBarCodeEAN13 = 0,
  kBarCodeCode128 = 1,
  kBarCodeCode39 = 2,
  kBarCodeQRCode = 3,
};
enum TQRcodeCorrLvl : int32_t {
  kQRcodeCorr7 = 0,
  kQRcodeCorr15 = 1,
  kQRcodeCorr25 = 2,
  kQRcodeCorr30 = 3
};
enum TQRcodeAlign : int32_t { kQRcodeCenter = 0, kQRcodeLeft = 1, kQRcodeRight = 2 };
enum TUnfPosition : int32_t { kUnfBefore = 0, kUnfAfter = 1 };

// A list of the accepted texts of one enumerated attribute; the converter's
// name for it is the name used in its error message.
struct TEnumTexts {
  std::string_view converterName;  // "BarCodeType"
  const std::string_view* texts;
  int32_t count;
  // Exact, case-sensitive position of the text, or -1.
  int32_t Find(std::string_view text) const;
};
extern const TEnumTexts kRawEncodingTexts;     // "No", "Base64"
extern const TEnumTexts kBarCodeTextPosTexts;  // "No", "Top", "Bottom", "Top&Bottom"
extern const TEnumTexts kBarCodeTypeTexts;     // "EAN-13", "Code-128", "Code-39", "QRCode"
extern const TEnumTexts kQRcodeCorrLvlTexts;   // "7%", "15%", "25%", "30%"
extern const TEnumTexts kQRcodeAlignTexts;     // "Center", "Left", "Right"
extern const TEnumTexts kUnfPositionTexts;     // "Before", "After"

}  // namespace tessan
