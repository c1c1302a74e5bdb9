#include "Tessan.drv/decoder/NameTables.h"

#include <array>
#include <iterator>

namespace tessan {
namespace {

// N comes from the array type, so the bound always matches the table. The index is unsigned, so
// only values past the end are rejected. An entry that is itself nullptr, such as an unused index
// 0, is returned as is.
template <size_t N>
const char* ByIndex(const char* const (&names)[N], uint64_t index) {
  return index < N ? names[index] : nullptr;
}

// A row for tables whose codes are sparse or out of order, where an array index would not fit.
struct CodeName {
  uint64_t code;
  const char* name;
};

// The first row of a code wins: the model table holds a code twice.
template <size_t N>
const char* ByCode(const CodeName (&rows)[N], uint64_t code) {
  // A linear scan, so the order of the rows decides which of two equal codes is found.
  for (const CodeName& row : rows) {
    if (row.code == code) return row.name;
  }
  return nullptr;
}

constexpr const char* kPrintFlags[] = {
    "контрольная лента", "чековая лента",     "подкладной документ", "слип-чек", nullptr, nullptr,
    "перенос строк",     "отложенная печать",
};

// Bits 0 to 5 only; bits 6 and 7 fall outside the table and give nullptr.
constexpr const char* kTaxSystems[] = {
    "ОСН", "УСН доход", "УСН доход минус расход", "ЕНВД", "ЕСН", "ПСН",
};

constexpr const char* kWorkModes[] = {
    "Шифрование", "Автономный режим",      "Автоматический режим", "Применение в сфере услуг",
    "Режим БСО",  "Применение в интернет",
};

// The tax byte of an item operation names one rate per bit; with bit 7 set
// the bits select the printer's additional rates instead.
constexpr const char* kTaxRates[] = {
    "НДС 22%", "НДС 10%", "НДС 0%", "без НДС", "НДС 22/122", "НДС 10/110",
};
// Looked up by the same bit numbers as kTaxRates; choosing this table when bit 7 is set is left to
// the caller.
constexpr const char* kExtendedTaxRates[] = {
    "НДС 5%", "НДС 7%", "НДС 5/105", "НДС 7/107", "НДС 22%", "НДС 22/122",
};

constexpr const char* kFnPhases[] = {
    "проведена настройка ФН",
    "открыт фискальный режим",
    "закрыт фискальный режим",
    "закончена передача фискальных данных в ОФД",
};

constexpr const char* kFnWarnings[] = {
    "Срочная замена КС",
    "Исчерпание ресурса КС",
    "Переполнение памяти ФН",
    "Превышено время ожидания ответа ОФД",
};

// Reasons for changing the registration data, bit by bit as the fiscal data
// format numbers them (tag 1205); bits 22 to 30 carry no reason.
constexpr const char* kReregistrationReasons[] = {
    "Замена фискального накопителя",
    "Замена оператора фискальных данных",
    "Изменение наименования пользователя контрольно-кассовой техники",
    "Изменение адреса и (или) места установки (применения) контрольно-кассовой техники",
    "Перевод ККТ из автономного режима в режим передачи данных",
    "Перевод ККТ из режима передачи данных в автономный режим",
    "Изменение версии модели ККТ",
    "Изменение перечня систем налогообложения, применяемых при осуществлении расчетов",
    "Изменение номера автоматического устройства для расчетов, в составе которого применяется "
    "ККТ",
    "Перевод ККТ из автоматического режима в неавтоматический режим (осуществление расчетов "
    "кассиром)",
    "Перевод ККТ из неавтоматического режима (осуществление расчетов кассиром) в автоматический "
    "режим",
    "Перевод ККТ из режима, не позволяющего формировать БСО, в режим, позволяющий формировать "
    "БСО",
    "Перевод ККТ из режима, позволяющего формировать БСО, в режим, не позволяющий формировать "
    "БСО",
    "Перевод ККТ из режима расчетов в сети Интернет (позволяющего не печатать кассовый чек и БСО) "
    "в режим, позволяющий печатать кассовый чек и БСО",
    "Перевод ККТ из режима, позволяющего печатать кассовый чек и БСО, в режим расчетов в сети "
    "Интернет (позволяющего не печатать кассовый чек и БСО)",
    "Перевод ККТ из режима, позволяющего оказывать услуги платежного агента (субагента) или "
    "банковского платежного агента, в режим, не позволяющий оказывать такие услуги",
    "Перевод ККТ из режима, не позволяющего оказывать услуги платежного агента (субагента) или "
    "банковского платежного агента, в режим, позволяющий оказывать такие услуги",
    "Перевод ККТ из режима, позволяющего применять ККТ при приеме ставок и выплате денежных "
    "средств в виде выигрыша при осуществлении деятельности по проведению азартных игр, в режим, "
    "не позволяющий применять ККТ для этого",
    "Перевод ККТ из режима, не позволяющего применять ККТ при приеме ставок и выплате денежных "
    "средств в виде выигрыша при осуществлении деятельности по проведению азартных игр, в режим, "
    "позволяющий применять ККТ для этого",
    "Перевод ККТ из режима, позволяющего применять ККТ при приеме денежных средств при "
    "реализации лотерейных билетов и выплате выигрышей при проведении лотерей, в режим, не "
    "позволяющий применять ККТ для этого",
    "Перевод ККТ из режима, не позволяющего применять ККТ при приеме денежных средств при "
    "реализации лотерейных билетов и выплате выигрышей при проведении лотерей, в режим, "
    "позволяющий применять ККТ для этого",
    "Изменение версии ФФД",
};
// Bit 31 has a name but no entry in the table; ReregistrationReasonName tests for it before
// looking the bit up.
constexpr int kOtherReasonsBit = 31;

// Each row is the flag's name, then the text for a clear bit, then the text for a set bit. A slash
// in a row packs several meanings that share one bit.
constexpr std::array<DeviceFlagInfo, 16> kDeviceFlags = {{
    {"Рулон контрольной ленты", "Нет", "Есть"},
    {"Рулон чековой ленты", "Нет", "Есть"},
    {"Верхний датчик подкладного документа", "Нет", "Да"},
    {"Нижний датчик подкладного документа", "Нет", "Да"},
    {"Положение десятичной точки", "0 знаков", "2 знака"},
    {"ЭКЛЗ", "Нет", "Есть"},
    {"Оптический датчик контрольной ленты - бумага", "Нет", "Есть"},
    {"Оптический датчик чековой ленты - бумага", "Нет", "Есть"},
    {"Рычаг термоголовки контрольной ленты", "поднят", "опущен"},
    {"Рычаг термоголовки чековой ленты", "поднят", "опущен"},
    {"Крышка корпуса ККТ", "поднята", "опущена"},
    {"Денежный ящик", "закрыт", "окрыт"},
    {"Отказ правого датчика принтера/Бумага на входе в презентер/Модель принтера/Крышка корпуса "
     "ККТ контрольной ленты",
     "нет/нет/MLT-286/опущена", "да/да/MLT-286-1/поднята"},
    {"Отказ левого датчика принтера/Бумага на выходе из презентера", "Нет", "Да"},
    {"ЭКЛЗ почти заполнена", "Нет", "Да"},
    {"Точность количества/Буфер принтера", "нормальная/пуст", "увеличенная/непуст"},
}};

constexpr const char* kLanguages[] = {
    "русский",    "английский", "эстонский",  "казахский",   "белорусский", "армянский",
    "грузинский", "украинский", "киргизский", "туркменский", "молдавский",
};

// Codes 0x19, 0xFA and 0xFC each appear twice. ByCode(0x19) gives "ШТРИХ-ON-LINE" and never
// "РР-04Ф", and 0xFA and 0xFC give the 01Ф names, never the "(с УМ)" ones.
constexpr CodeName kModels[] = {
    {0xFA, "ШТРИХ-М-01Ф"},
    {0xFC, "ШТРИХ-ЛАЙТ-01Ф"},
    {0x16, "РИТЕЙЛ-01Ф"},
    {0x19, "ШТРИХ-ON-LINE"},
    {0x18, "РР-01Ф"},
    {0x17, "РР-02Ф"},
    {0x1A, "РР-03Ф"},
    {0x19, "РР-04Ф"},
    {0x13, "ШТРИХ-МОБАЙЛ-Ф"},
    {0x10, "ШТРИХ-МПЕЙ-Ф"},
    {0x11, "NCR-001Ф"},
    {0x2C, "ШТРИХ-ФР-02Ф"},
    {0x33, "ШТРИХ-МИНИ-02Ф"},
    {0x2B, "ЭЛВЕС-ФР-Ф"},
    {0x15, "ЯРУС-ТФ"},
    {0x14, "ЯРУС М2100Ф"},
    {0xFA, "ШТРИХ-М-02Ф (с УМ)"},
    {0xFC, "ШТРИХ-ЛАЙТ-02Ф (с УМ)"},
    {0x32, "ШТРИХ-МИНИ-01Ф (с УМ)"},
    {0xF9, "ШТРИХ-ФР-01Ф (с УМ)"},
    {0xC8, "ЭЛВЕС-МИНИ-Ф (с УМ)"},
    {0x96, "ЭЛВЕС-МФ (с УМ)"},
};

// Tables 1 to 24; index 0 is unused.
constexpr const char* kSettingsTables[] = {
    nullptr,
    "Тип и режим кассы",
    "Пароли кассиров и администраторов",
    "- (не используется)",
    "Текст в чеке",
    "Наименования типов оплаты",
    "Налоговые ставки",
    "Наименование отделов",
    "Настройка шрифтов",
    "Таблица формата чека",
    "Служебная",
    "Параметры кодирования QR-кодов",
    "Веб-ссылка",
    "Параметры термопечати",
    "Sdcard status (только для чтения)",
    "Сервер транзакций (не используется)",
    "Сетевой адрес",
    "Региональные настройки",
    "Fiscal storage",
    "Параметры ОФД",
    "Статус обмена ФН (только для чтения)",
    "Сетевые интерфейсы",
    "Сетевой адрес wifi",
    "Удаленный мониторинг и администрирование",
    "Встраиваемая интернет техника",
};

// The submode meanings the print wait acts on.
constexpr const char* kSubmodes[] = {
    "бумага есть, принтер свободен",     "пассивное отсутствие бумаги",
    "активное отсутствие бумаги",        "после активного отсутствия бумаги",
    "печать полного фискального отчета", "печать операции",
};

// The item kind names printed under an item; they differ from the fiscal
// data format's long names in kinds 13 and 30 to 33.
constexpr CodeName kItemKinds[] = {
    {1, "ТОВАР"},
    {2, "ПОДАКЦИЗНЫЙ ТОВАР"},
    {3, "РАБОТА"},
    {4, "УСЛУГА"},
    {5, "СТАВКА АЗАРТНОЙ ИГРЫ"},
    {6, "ВЫИГРЫШ АЗАРТНОЙ ИГРЫ"},
    {7, "ЛОТЕРЕЙНЫЙ БИЛЕТ"},
    {8, "ВЫИГРЫШ ЛОТЕРЕИ"},
    {9, "ПРЕДОСТАВЛЕНИЕ РИД"},
    {10, "ПЛАТЕЖ"},
    {11, "АГЕНТСКОЕ ВОЗНАГРАЖДЕНИЕ"},
    {12, "ВЫПЛАТА"},
    {13, "ИНОЙ предмет РАСЧЕТА"},
    {14, "ИМУЩЕСТВЕННОЕ ПРАВО"},
    {15, "ВНЕРЕАЛИЗАЦИОННЫЙ ДОХОД"},
    {16, "ИНЫЕ ПЛАТЕЖИ И ВЗНОСЫ"},
    {17, "ТОРГОВЫЙ СБОР"},
    {18, "КУРОРТНЫЙ СБОР"},
    {19, "ЗАЛОГ"},
    {20, "РАСХОД"},
    {21, "ВЗНОСЫ НА ОБЯЗАТЕЛЬНОЕ ПЕНСИОННОЕ СТРАХОВАНИЕ ИП"},
    {22, "ВЗНОСЫ НА ОБЯЗАТЕЛЬНОЕ ПЕНСИОННОЕ СТРАХОВАНИЕ"},
    {23, "ВЗНОСЫ НА ОБЯЗАТЕЛЬНОЕ МЕДИЦИНСКОЕ СТРАХОВАНИЕ ИП"},
    {24, "ВЗНОСЫ НА ОБЯЗАТЕЛЬНОЕ МЕДИЦИНСКОЕ СТРАХОВАНИЕ"},
    {25, "ВЗНОСЫ НА ОБЯЗАТЕЛЬНОЕ СОЦИАЛЬНОЕ СТРАХОВАНИЕ"},
    {26, "ПЛАТЕЖ КАЗИНО"},
    {27, "ВЫДАЧА ДЕНЕЖНЫХ СРЕДСТВ"},
    {30, "АТНМ"},
    {31, "АТМ"},
    {32, "ТНМ"},
    {33, "ТМ"},
};

// The names of one mode: full is the long form, and brief is the short form for the non-verbose
// log.
struct ModeNames {
  const char* full;
  const char* brief;  // nullptr: the full name serves both
};

// Modes 1 to 13; index 0 is unused.
constexpr ModeNames kModes[] = {
    {nullptr, nullptr},
    {"Выдача данных", nullptr},
    {"Открытая смена, 24 часа не кончились", "Откр. смена"},
    {"Открытая смена, 24 часа кончились", "Откр. смена ПРЕВЫШ. 24 ЧАСА"},
    {"Закрытая смена", "Закр. смена"},
    {"Блокировка по неправильному паролю налогового инспектора", nullptr},
    {"Ожидание подтверждения ввода даты", nullptr},
    {"Разрешение изменения положения десятичной точки", nullptr},
    {"Открытый документ", nullptr},
    {"Разрешение технологического обнуления", nullptr},
    {"Тестовый прогон", nullptr},
    {"Печать полного фискального отчета", nullptr},
    {"Работа с фискальным подкладным документом", nullptr},
    {"Печать подкладного документа", nullptr},
};

// Indexed by the state nibble of mode 8; mode 12 uses only the first four entries.
constexpr const char* kDocumentStates[] = {
    "продажа", "покупка", "возврат продажи", "возврат покупки", "нефискальный",
};

// Indexed by the state nibble of mode 13, from 0 to 6.
constexpr const char* kSheetStates[] = {
    "ожидание загрузки",   "загрузка и позиционирование",
    "позиционирование",    "печать",
    "печать закончена",    "выброс документа",
    "ожидание извлечения",
};

constexpr const char* kKeyUpdateStates[] = {
    "обновление не требуется",
    "требуется обновление",
};

constexpr const char* kLastPrintStates[] = {
    "печать завершена успешно",
    "произошёл обрыв бумаги",
    "ошибка принтера",
};

constexpr const char* kReceiptTypes[] = {
    "продажа",
    "покупка",
    "возврат продажи",
    "возврат покупки",
};

// The codes are sparse (for example 0x03 and 0x16 are absent), so the table is searched by code
// instead of indexed.
constexpr CodeName kFnDocuments[] = {
    {0x00, "нет открытого документа"},
    {0x01, "отчет о фискализации"},
    {0x02, "отчет об открытии смены"},
    {0x04, "кассовый чек"},
    {0x08, "отчет о закрытии смены"},
    {0x10, "отчет о закрытии фискального режима"},
    {0x11, "бланк строгой отчетности"},
    {0x12, "отчет об изменении параметров регистрации ККТ в связи с заменой ФН"},
    {0x13, "отчет об изменении параметров регистрации ККТ"},
    {0x14, "Кассовый чек коррекции"},
    {0x15, "БСО коррекции"},
    {0x17, "отчет о текущем состоянии расчетов"},
};

constexpr const char* kFnDocumentData[] = {"нет", "получены данные документа"};
constexpr const char* kShiftStates[] = {"закрыта", "открыта"};

// Index 0 is unused: operation types count from 1.
constexpr const char* kOperationTypes[] = {
    nullptr, "приход", "возврат прихода", "расход", "возврат расхода",
};

// The arrays reach this function as pointers, so their sizes are passed in. A negative bit is
// rejected before the cast, which would otherwise turn it into a huge index.
const char* BitName(const char* const* names, size_t count, int bit) {
  return bit >= 0 && static_cast<size_t>(bit) < count ? names[bit] : nullptr;
}

}  // namespace

const char* PrintFlagName(int bit) {
  return BitName(kPrintFlags, std::size(kPrintFlags), bit);
}
const char* TaxSystemName(int bit) {
  return BitName(kTaxSystems, std::size(kTaxSystems), bit);
}
const char* WorkModeName(int bit) {
  return BitName(kWorkModes, std::size(kWorkModes), bit);
}
const char* TaxRateName(int bit) {
  return BitName(kTaxRates, std::size(kTaxRates), bit);
}
const char* ExtendedTaxRateName(int bit) {
  return BitName(kExtendedTaxRates, std::size(kExtendedTaxRates), bit);
}
const char* FnPhaseName(int bit) {
  return BitName(kFnPhases, std::size(kFnPhases), bit);
}
const char* FnWarningName(int bit) {
  return BitName(kFnWarnings, std::size(kFnWarnings), bit);
}
// Bit 31 is checked first because the table ends at bit 21; bits 22 to 30 and any bit above 31
// give nullptr.
const char* ReregistrationReasonName(int bit) {
  if (bit == kOtherReasonsBit) return "Иные причины";
  return BitName(kReregistrationReasons, std::size(kReregistrationReasons), bit);
}

// The bit is masked to four bits, so any int selects a row: bit 17 gives row 1, and -1 gives row
// 15.
const DeviceFlagInfo& DeviceFlag(int bit) {
  return kDeviceFlags[static_cast<size_t>(bit) & 15];
}

// Eleven languages, codes 0 to 10.
const char* LanguageName(uint64_t value) {
  return ByIndex(kLanguages, value);
}
// Returns the first row with the code; see the duplicate codes in kModels.
const char* ModelName(uint64_t value) {
  return ByCode(kModels, value);
}
// Code 0 gives the table's nullptr first entry, and codes past 24 give nullptr as well.
const char* SettingsTableName(uint64_t value) {
  return ByIndex(kSettingsTables, value);
}
// Six meanings, codes 0 to 5.
const char* SubmodeName(uint64_t value) {
  return ByIndex(kSubmodes, value);
}
// The kinds run 1 to 27 and 30 to 33, so 0, 28, 29 and anything above 33 give nullptr.
const char* ItemKindName(uint64_t value) {
  return ByCode(kItemKinds, value);
}

// Mode 0 is in range but its full name is nullptr, so it is reported as unknown. The brief name is
// used only when the log is not verbose and a brief name exists: mode 2 gives "Откр. смена" when
// not verbose and the full text when verbose.
const char* ModeName(int mode, bool verbose) {
  if (mode < 0 || static_cast<size_t>(mode) >= std::size(kModes)) return nullptr;
  const ModeNames& names = kModes[mode];
  return !verbose && names.brief != nullptr ? names.brief : names.full;
}

const char* ModeStateName(int mode, int state) {
  // A negative state is rejected here because the mode-12 branch indexes the array directly,
  // without ByIndex.
  if (state < 0) return nullptr;
  switch (mode) {
    case 8:
      return ByIndex(kDocumentStates, static_cast<uint64_t>(state));
    case 12:  // a fiscal sheet document is one of the four receipts
      // The state is checked before indexing, so state 4 gives nullptr for mode 12 although mode 8
      // names it "нефискальный".
      return state < 4 ? kDocumentStates[state] : nullptr;
    case 13:
      return ByIndex(kSheetStates, static_cast<uint64_t>(state));
    default:
      return nullptr;
  }
}

const char* KeyUpdateStatusName(uint64_t value) {
  return ByIndex(kKeyUpdateStates, value);
}
const char* LastPrintStatusName(uint64_t value) {
  return ByIndex(kLastPrintStates, value);
}
const char* ReceiptTypeName(uint64_t value) {
  return ByIndex(kReceiptTypes, value);
}
const char* FnDocumentName(uint64_t value) {
  return ByCode(kFnDocuments, value);
}
const char* FnDocumentDataName(uint64_t value) {
  return ByIndex(kFnDocumentData, value);
}
const char* ShiftStateName(uint64_t value) {
  return ByIndex(kShiftStates, value);
}
// Code 0 hits the nullptr entry; codes 1 to 4 are named.
const char* OperationTypeName(uint64_t value) {
  return ByIndex(kOperationTypes, value);
}

std::string SetBitNames(uint64_t value, int bits, const char* (*name)(int bit),
                        const char* separator) {
  std::string text;
  // The bit < 64 bound keeps the shift of a uint64_t defined even when `bits` is larger.
  for (int bit = 0; bit < bits && bit < 64; ++bit) {
    if ((value >> bit & 1) == 0) continue;
    if (!text.empty()) text += separator;
    const char* n = name(bit);
    text += n != nullptr ? n : "??";
  }
  return text;
}

}  // namespace tessan
