/*
 * Holds the fixed tables behind the document vocabularies and the lookups over them. Tables are
 * indexed by the header's enum positions and sized by its count constants. Number-to-text lookups
 * check bounds and give an empty text outside them. Text-to-number lookups scan linearly with
 * exact, case-sensitive comparison and give 0 for an unknown text. The TEnumTexts lists wrap the
 * small attribute vocabularies that T_Attr's converters match against.
 */
#include "fpCommon/document/DocumentTypes.h"

#include <array>

namespace tessan {
namespace {

// name is the host's DocType text; description is the driver's text, empty for "Nothing".
struct DocTypeEntry {
  std::string_view name;
  std::string_view description;
};

// Indexed by TDocType: the host's DocType texts in the order that gives
// their numbers.
constexpr std::array<DocTypeEntry, kDocTypeCount> kDocTypes = {{
    {"Nothing", ""},
    {"Receipt", "Фискальный чек продажи"},
    {"Invoice", "Фискальный чек как счет-фактура"},
    {"Deletion", "Удаление чека"},
    {"ReturnReceipt", "Возврат по чеку"},
    {"ReceiptCopy", "Копия чека"},
    {"Return", "Чек возврата"},
    {"ReturnDeletion", "Чек возврата по чеку"},
    {"CashInOut", "Внесение/инкассация денег"},
    {"CollectAll", "Изъятие всех денег за смену"},
    {"Report", "Отчёты (X, Z, специальные)"},
    {"Custom", "Custom"},
    {"Bill", "Счёт"},
    {"CreateOrder", "Открытие заказа"},
    {"Correction", "Изменение количества товара в созданном заказе"},
    {"CloseOrder", "Закрытие пустого заказа"},
    {"CancelSeat", "Превращение заказа на место в общий заказ"},
    {"PrintLog", "Логгирование"},
    {"CorrectionReceipt", "Чек коррекции"},
    {"CancelOrder", "Отмена заказа"},
    {"CancelBill", "Отмена счета/пречека"},
    {"CheckMarking", "Проверка обязательной маркировки"},
    {"CorrectionReceipt2", "Чек коррекции по ФФД 1.1+"},
    {"GetDocumentData", "Получение фискальных данных"},
    {"CancelOrderAsReceipt", "Отмена заказа как чек"},
}};

// Indexed by TReportType; "Nothing" at 0 doubles as the result for an unknown name.
constexpr std::array<std::string_view, kReportTypeCount> kReportTypes = {{
    "Nothing",
    "X",
    "Z",
    "BriefByDate",
    "DetailByDate",
    "BriefByNumber",
    "LastShift",
    "ByArticul",
    "ZeroCheck",
    "OFDStatus",
    "OpenShiftReport",
}};

// Indexed by the receipt's taxation system number 0..5.
constexpr std::array<std::string_view, kTaxationSystemCount> kTaxationSystems = {{
    "Общая",
    "Упрощенная Доход",
    "Упрощенная Доход минус Расход",
    "Единый налог на вмененный доход",
    "Единый сельскохозяйственный налог",
    "Патентная система налогообложения",
}};

constexpr std::string_view kRawEncodings[] = {"No", "Base64"};
constexpr std::string_view kBarCodeTextPositions[] = {"No", "Top", "Bottom", "Top&Bottom"};
constexpr std::string_view kBarCodeTypes[] = {"EAN-13", "Code-128", "Code-39", "QRCode"};
constexpr std::string_view kQRcodeCorrLevels[] = {"7%", "15%", "25%", "30%"};
constexpr std::string_view kQRcodeAligns[] = {"Center", "Left", "Right"};
constexpr std::string_view kUnfPositions[] = {"Before", "After"};

// N comes from the array itself, so count always equals the list's length.
template <size_t N>
constexpr TEnumTexts MakeEnum(std::string_view name, const std::string_view (&texts)[N]) {
  return TEnumTexts{name, texts, static_cast<int32_t>(N)};
}

}  // namespace

const TEnumTexts kRawEncodingTexts = MakeEnum("RawEncoding", kRawEncodings);
const TEnumTexts kBarCodeTextPosTexts = MakeEnum("BarCodeTextPos", kBarCodeTextPositions);
const TEnumTexts kBarCodeTypeTexts = MakeEnum("BarCodeType", kBarCodeTypes);
const TEnumTexts kQRcodeCorrLvlTexts = MakeEnum("QRcodeCorrLvl", kQRcodeCorrLevels);
const TEnumTexts kQRcodeAlignTexts = MakeEnum("QRcodeAlign", kQRcodeAligns);
const TEnumTexts kUnfPositionTexts = MakeEnum("UnfPosition", kUnfPositions);

// Exact, linear comparison; for example, "qrcode" gives -1 against kBarCodeTypeTexts, and
// AsBarCodeType then throws.
int32_t TEnumTexts::Find(std::string_view text) const {
  for (int32_t i = 0; i < count; ++i) {
    if (texts[i] == text) return i;
  }
  return -1;
}

std::string_view DocTypeName(int32_t type) {
  // The check covers negative numbers too: both 25 and -1 give an empty name.
  return type >= 0 && type < kDocTypeCount ? kDocTypes[type].name : std::string_view();
}

std::string_view DocTypeDescription(int32_t type) {
  return type >= 0 && type < kDocTypeCount ? kDocTypes[type].description : std::string_view();
}

// "Nothing" itself and an unknown text both map to 0, so callers cannot tell them apart.
int32_t DocTypeFromName(std::string_view name) {
  for (int32_t i = 0; i < kDocTypeCount; ++i) {
    if (kDocTypes[i].name == name) return i;
  }
  return kDocNothing;
}

std::string_view ReportTypeName(int32_t type) {
  return type >= 0 && type < kReportTypeCount ? kReportTypes[type] : std::string_view();
}

int32_t ReportTypeFromName(std::string_view name) {
  for (int32_t i = 0; i < kReportTypeCount; ++i) {
    if (kReportTypes[i] == name) return i;
  }
  return kReportNothing;
}

// Takes int64_t, so any 64-bit value is range-checked before it is used as an index.
std::string_view TaxationSystemName(int64_t taxType) {
  return taxType >= 0 && taxType < kTaxationSystemCount ? kTaxationSystems[taxType]
                                                        : std::string_view();
}

}  // namespace tessan
