#include "Tessan.drv/command/CommandTable.h"

#include <algorithm>
#include <array>

#include "Tessan.drv/command/CommandCodes.h"
#include "base/Text.h"

namespace tessan {
namespace {

using enum LinkPassword;

// One row per code the printer family knows, ascending. Rows without a name
// only carry an identifier and the link's password; rows without an
// identifier are described for the log only.
// clang-format off
constexpr std::array kCommands = std::to_array<CommandInfo>({
    {cmd::k00_none, "00_none", nullptr, kUnknown, nullptr, nullptr},
    {cmd::k01_GET_DUMP, "01_GET_DUMP", "Запрос дампа", kPassword, "I[1]{Код устройства|Устройство}", "I[2]{Количество блоков данных|Блоков}"},
    {cmd::k02_GET_DATA, "02_GET_DATA", "Запрос данных", kPassword, "", "I[1]{Код устройства|Устройство}I[2]{Номер блока данных|НомБлока}H[]{Содержимое блока данных|Данные}"},
    {cmd::k03_ABORT_DATA_RECEIVING, "03_ABORT_DATA_RECEIVING", "Прерывание выдачи данных", kPassword, "", ""},
    {cmd::k0D_FISCALIZE_W_LONG_PHM, "0D_FISCALIZE_W_LONG_PHM", nullptr, kPassword, nullptr, nullptr},
    {cmd::k0E_SET_LONG_FACTORY_NUM, "0E_SET_LONG_FACTORY_NUM", nullptr, kUnknown, nullptr, nullptr},
    {cmd::k0F_GET_LONG_FACT_N_n_PHM, "0F_GET_LONG_FACT_N_n_PHM", nullptr, kPassword, nullptr, nullptr},
    {cmd::k10_SHORT_GET_STATE, "10_SHORT_GET_STATE", "Короткий запрос состояния", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}DF[2]{Флаги ККТ|Флаги}DM[1]{Режим ККТ|Режим}DS[1]{Подрежим ККТ|Подрежим}I[1]{Количество операций в чеке (младший байт)|ОперацийLo}I[1]{Напряжение резервной батареи|НапрБат}I[1]{Напряжение источника питания|НапрПит}I[1]{Код ошибки ФП|ОшибкаФП}I[1]{Код ошибки ЭКЛЗ|ОшибкаЭКЛЗ}I[1]{Количество операций в чеке (старший байт)|ОперацийHi}.[1]{Статус обновления ключей|ОбнКлючей}.[1]{Статус последней печати|ПослПечать}H[]{Зарезервировано|Резерв}"},
    {cmd::k11_GET_STATE, "11_GET_STATE", "Запрос состояния ККТ", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}S[2]{Версия ПО ККТ|ВерсПО}I[2]{Сборка ПО ККТ|СбркПО}d[3]{Дата ПО ККТ|ДатаПО}I[1]{Номер в зале|НомВЗал}I[2]{Сквозной номер текущего документа|СквозНомТекущДок}DF[2]{Флаги ККТ|Флаги}DM[1]{Режим ККТ|Режим}DS[1]{Подрежим ККТ|Подрежим}I[1]{Порт ККТ|Порт}S[2]{Версия ПО ФП (с ФН не используется)|ВерсПОФП}I[2]{Сборка ПО ФП (с ФН не используется)|СбркПОФП}d[3]{Дата ПО ФП (с ФН не используется)}d[3]{Дата}T[3]{Время}B[1]{Флаги ФП (Lo с ФН не используется)}H[4]{Заводской номер (Lo4)|ЗавНом}I[2]{Номер последней закрытой смены|НомПоследЗакрСмен}I[2]{Количество свободных записей в ФП|КолвоСвобЗапФП}I[1]{Количество перерегистраций (фискализаций)|КолвоРег}I[1]{Количество оставшихся перерегистраций (фискализаций)|КолвоРегОстал}I[6]{ИНН}B[1]{Флаги ФП (Hi с ФН не используется)}B[1]{Режим ФП (с ФН не используется)}H[2]{Заводской номер (Hi2)|ЗавНом}"},
    {cmd::k12_PRINT_BOLD_TEXT, "12_PRINT_BOLD_TEXT", "Печать жирной строки (шрифт 2}", kPassword, "FP[1]{Флаги}S[]{Текст}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k13_BEEP, "13_BEEP", "Гудок", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k14_SET_EXCHANGE_PARAMS, "14_SET_EXCHANGE_PARAMS", "Установка параметров обмена", kPassword, "I[1]{Номер порта|Порт}I[1]{Код скорости обмена|Скорость}I[1]{Тайм-аут приема байта|Таймаут}", ""},
    {cmd::k15_GET_EXCHANGE_PARAMS, "15_GET_EXCHANGE_PARAMS", "Чтение параметров обмена", kPassword, "I[1]{Номер порта|Порт}", "I[1]{Код скорости обмена|Скорость}I[1]{Тайм-аут приема байта|Таймаут}"},
    {cmd::k16_TECHNOLOGIC_RESET, "16_TECHNOLOGIC_RESET", "Технологическое обнуление", kNone, "", ""},
    {cmd::k17_PRINT_NORMAL_TEXT, "17_PRINT_NORMAL_TEXT", "Печать стандартной строки (шрифт 1}", kPassword, "FP[1]{Флаги}S[]{Текст}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k18_PRINT_HEADER, "18_PRINT_HEADER", "Печать заголовка документа", kPassword, "S[30]{Название документа|Документ}I[2]{Номер документа|НомДок}", "I[1]{Порядковый номер оператора|НомОп}I[2]{Сквозной номер документа|СквозНомДок}"},
    {cmd::k19_TEST_WORKING, "19_TEST_WORKING", "Тестовый прогон", kPassword, "I[1]{Период вывода в минутах|Период}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k1A_GET_CASH_REG_VALUE, "1A_GET_CASH_REG_VALUE", "Запрос денежного регистра", kPassword, "I[1]{Номер регистра|Регистр}", "I[1]{Порядковый номер оператора|НомОп}A[6]{Содержимое регистра|Значение}"},
    {cmd::k1B_GET_OPER_REG_VALUE, "1B_GET_OPER_REG_VALUE", "Запрос операционного регистра", kPassword, "I[1]{Номер регистра|Регистр}", "I[1]{Порядковый номер оператора|НомОп}I[2]{Содержимое регистра|Значение}"},
    {0x1C, nullptr, nullptr, kPassword, nullptr, nullptr},
    {0x1D, nullptr, nullptr, kPassword, nullptr, nullptr},
    {cmd::k1E_SET_TABLE, "1E_SET_TABLE", "Запись таблицы", kPassword, "TA[1]{Таблица}I[2]{Ряд}I[1]{Поле}H[]{Значение}", ""},
    {cmd::k1F_GET_TABLE, "1F_GET_TABLE", "Чтение таблицы", kPassword, "TA[1]{Таблица}I[2]{Ряд}I[1]{Поле}", "H[]{Значение}"},
    {cmd::k20_SET_DECIM_POINT_POS, "20_SET_DECIM_POINT_POS", nullptr, kPassword, nullptr, nullptr},
    {cmd::k21_SET_TIME, "21_SET_TIME", "Программирование времени", kPassword, "T[3]{Время}", ""},
    {cmd::k22_SET_DATE, "22_SET_DATE", "Программирование даты", kPassword, "d[3]{Дата}", ""},
    {cmd::k23_CONFIRM_SET_DATE, "23_CONFIRM_SET_DATE", "Подтверждение программирования даты", kPassword, "d[3]{Дата}", ""},
    {cmd::k24_INIT_TABLE_VALUES, "24_INIT_TABLE_VALUES", "Инициализация таблиц начальными значениями", kPassword, "", ""},
    {cmd::k25_CUT, "25_CUT", "Отрезка чека", kPassword, "I[1]{Тип отрезки (0 - полная, 1 - неполная)}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k26_GET_FONT_PARAMS, "26_GET_FONT_PARAMS", "Прочитать параметры шрифта", kPassword, "I[1]{Номер шрифта|Шрифт}", "I[2]{Ширина области печати в точках|ШиринаПечати}I[1]{Ширина символа с учетом межсимвольного интервала в точках|ШиринаСимвола}I[1]{Высота символа с учетом межстрочного интервала в точках|ВысотаСимвола}I[1]{Количество шрифтов|Шрифтов}"},
    {cmd::k27_COMMON_ZEROING, "27_COMMON_ZEROING", "Общее гашение", kPassword, "", ""},
    {cmd::k28_OPEN_DRAWER, "28_OPEN_DRAWER", "Открыть денежный ящик", kPassword, "I[1]{Номер денежного ящика|Ящик}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k29_FEED_PAPER, "29_FEED_PAPER", "Протяжка", kPassword, "FP[1]{Флаги}I[1]{Количество строк|Строк}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k2A_SLIP_DOC_EJECTION, "2A_SLIP_DOC_EJECTION", nullptr, kPassword, nullptr, nullptr},
    {cmd::k2B_STOP_TEST_WORKING, "2B_STOP_TEST_WORKING", "Прерывание тестового прогона", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k2C_GET_OPER_REGS_VALUES, "2C_GET_OPER_REGS_VALUES", "Снятие показаний операционных регистров", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k2D_GET_TABLE_STRUCT, "2D_GET_TABLE_STRUCT", "Запрос структуры таблицы", kPassword, "TA[1]{Таблица}", "S[40]{Название таблицы|Название}I[2]{Количество рядов|Рядов}I[1]{Количество полей|Полей}"},
    {cmd::k2E_GET_FIELD_STRUCT, "2E_GET_FIELD_STRUCT", "Запрос структуры поля", kPassword, "TA[1]{Таблица}I[1]{Поле}", "S[40]{Название поля|Название}I[1]{Тип поля (0 - число, 1 - строка)}I[1]{Количество байт|Размер}H[]{Минимальное и максимальное значения поля|МинМакс}"},
    {cmd::k2F_PRINT_TEXT_CUR_FONT, "2F_PRINT_TEXT_CUR_FONT", "Печать строки данным шрифтом|ПечатьСтроки", kPassword, "FP[1]{Флаги}I[1]{Номер шрифта|Шрифт}S[]{}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k40_DAILY_X_REPORT, "40_DAILY_X_REPORT", "Суточный отчет без гашения", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k41_DAILY_Z_REPORT, "41_DAILY_Z_REPORT", "Суточный отчет с гашением", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k42_SECTION_REPORT, "42_SECTION_REPORT", nullptr, kPassword, nullptr, nullptr},
    {cmd::k43_TAX_REPORT, "43_TAX_REPORT", nullptr, kPassword, nullptr, nullptr},
    {cmd::k44_CASHIER_REPORT, "44_CASHIER_REPORT", nullptr, kPassword, nullptr, nullptr},
    {cmd::k45_BY_HOUR_REPORT, "45_BY_HOUR_REPORT", nullptr, kPassword, nullptr, nullptr},
    {cmd::k46_GOODS_REPORT, "46_GOODS_REPORT", nullptr, kPassword, nullptr, nullptr},
    {cmd::k4A_ADD_GOOD_IN_BASE, "4A_ADD_GOOD_IN_BASE", nullptr, kPassword, nullptr, nullptr},
    {cmd::k4B_READ_GOOD_FROM_BASE, "4B_READ_GOOD_FROM_BASE", nullptr, kPassword, nullptr, nullptr},
    {cmd::k4C_DELETE_GOOD_FROM_BASE, "4C_DELETE_GOOD_FROM_BASE", nullptr, kPassword, nullptr, nullptr},
    {cmd::k4D_PRINT_GRAPHICS_512, "4D_PRINT_GRAPHICS_512", "Печать графики-512 с масштабированием", kPassword, "I[1]{Масштаб по вертикали|МасштабВ}I[1]{Масштаб по горизонтали|МасштабГ}I[2]{Номер начальной линии|НачЛиния}I[2]{Количество линий|Линий}FP[1]{Флаги}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k4E_LOAD_GRAPHICS_512, "4E_LOAD_GRAPHICS_512", "Загрузка графики-512", kPassword, "I[1]{Длина линии в байтах|ДлинаЛинии}I[2]{Номер начальной линии|НачЛиния}I[2]{Количество линий|Линий}I[1]{Тип графического буфера|Буфер}H[]{Графическая информация|Графика}", "I[1]{Порядковый номер оператора|НомОп}"},
    {0x4F, nullptr, "Печать графики с масштабированием", kUnknown, "I[1]{Начальная линия|НачЛиния}I[1]{Конечная линия|КонЛиния}I[1]{Коэффициент масштабирования|Масштаб}FP[1]{Флаги}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k50_CASH_IN, "50_CASH_IN", "Внесение", kPassword, "A[5]{Сумма}", "I[1]{Порядковый номер оператора|НомОп}I[2]{Сквозной номер документа|СквозНомДок}"},
    {cmd::k51_CASH_OUT, "51_CASH_OUT", "Выплата", kPassword, "A[5]{Сумма}", "I[1]{Порядковый номер оператора|НомОп}I[2]{Сквозной номер документа|СквозНомДок}"},
    {cmd::k52_PRINT_CLISHE, "52_PRINT_CLISHE", "Печать клише", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k53_END_DOC, "53_END_DOC", "Конец документа", kPassword, "I[1]{Параметр (0 - без рекламного текста, 1 - с рекламным текстом)}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k54_PRINT_PROMO_TEXT, "54_PRINT_PROMO_TEXT", "Печать рекламного текста", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k60_SET_FACTORY_NUM, "60_SET_FACTORY_NUM", nullptr, kUnknown, nullptr, nullptr},
    {cmd::k61_INIT_FISC_MEMORY, "61_INIT_FISC_MEMORY", nullptr, kNone, nullptr, nullptr},
    {cmd::k62_GET_SUM_FROM_FM, "62_GET_SUM_FROM_FM", nullptr, kPassword, nullptr, nullptr},
    {cmd::k63_GET_LAST_FM_REC_DATE, "63_GET_LAST_FM_REC_DATE", nullptr, kPassword, nullptr, nullptr},
    {cmd::k64_GET_DATE_n_SHIFT_DIAP, "64_GET_DATE_n_SHIFT_DIAP", nullptr, kZeroPassword, nullptr, nullptr},
    {cmd::k65_FISCALIZATION, "65_FISCALIZATION", nullptr, kZeroPassword, nullptr, nullptr},
    {cmd::k66_FISC_REP_DATE_BY_DATE, "66_FISC_REP_DATE_BY_DATE", nullptr, kZeroPassword, nullptr, nullptr},
    {cmd::k67_FISC_REP_SHIFT_BY_SHIFT, "67_FISC_REP_SHIFT_BY_SHIFT", nullptr, kZeroPassword, nullptr, nullptr},
    {cmd::k68_ABORT_FULL_REPORT, "68_ABORT_FULL_REPORT", nullptr, kZeroPassword, nullptr, nullptr},
    {cmd::k69_GET_FISCALIZ_PARAMS, "69_GET_FISCALIZ_PARAMS", nullptr, kZeroPassword, nullptr, nullptr},
    {cmd::k6A_TEST_FM_FOR_BAD_RECORD, "6A_TEST_FM_FOR_BAD_RECORD", nullptr, kPassword, nullptr, nullptr},
    {cmd::k6B_GET_ERROR_TEXT, "6B_GET_ERROR_TEXT", "Возврат названия ошибки", kNone, "I[1]{Код ошибки|КодОшибки}", "S[]{Название ошибки|Название}"},
    {cmd::k70_OPEN_FISC_SLIP_DOC, "70_OPEN_FISC_SLIP_DOC", nullptr, kPassword, nullptr, nullptr},
    {cmd::k71_OPEN_STAND_FISC_SLIP_DOC, "71_OPEN_STAND_FISC_SLIP_DOC", nullptr, kPassword, nullptr, nullptr},
    {cmd::k72_OPERATION_ON_SLIP_DOC, "72_OPERATION_ON_SLIP_DOC", nullptr, kPassword, nullptr, nullptr},
    {cmd::k73_STAND_OPERAT_ON_SLIP_DOC, "73_STAND_OPERAT_ON_SLIP_DOC", nullptr, kPassword, nullptr, nullptr},
    {cmd::k74_DISC_MARG_ON_SLIP_DOC, "74_DISC_MARG_ON_SLIP_DOC", nullptr, kPassword, nullptr, nullptr},
    {cmd::k75_STAND_DISCMARG_ON_SLIP_DOC, "75_STAND_DISCMARG_ON_SLIP_DOC", nullptr, kPassword, nullptr, nullptr},
    {cmd::k76_CLOSE_SLIP_DOC, "76_CLOSE_SLIP_DOC", nullptr, kPassword, nullptr, nullptr},
    {cmd::k77_STAND_CLOSE_SLIP_DOC, "77_STAND_CLOSE_SLIP_DOC", nullptr, kPassword, nullptr, nullptr},
    {cmd::k78_SLIP_DOC_CONFIG, "78_SLIP_DOC_CONFIG", nullptr, kPassword, nullptr, nullptr},
    {cmd::k79_SET_STAND_CONFIG_SLIP_DOC, "79_SET_STAND_CONFIG_SLIP_DOC", nullptr, kPassword, nullptr, nullptr},
    {cmd::k7A_FILL_BUF_SLIP_UNFISC_INFO, "7A_FILL_BUF_SLIP_UNFISC_INFO", nullptr, kPassword, nullptr, nullptr},
    {cmd::k7B_CLEAR_BUF_STR_SLIP_FROM_UF, "7B_CLEAR_BUF_STR_SLIP_FROM_UF", nullptr, kPassword, nullptr, nullptr},
    {cmd::k7C_CLEAR_ALL_BUF_SLIP_FROM_UF, "7C_CLEAR_ALL_BUF_SLIP_FROM_UF", nullptr, kPassword, nullptr, nullptr},
    {cmd::k7D_PRINT_SLIP_DOC, "7D_PRINT_SLIP_DOC", nullptr, kPassword, nullptr, nullptr},
    {cmd::k7E_COMMON_CONFIG_SLIP_DOC, "7E_COMMON_CONFIG_SLIP_DOC", nullptr, kPassword, nullptr, nullptr},
    {cmd::k80_SALE, "80_SALE", "Продажа", kPassword, "Q[5]{Количество}A[5]{Цена}I[1]{Номер отдела}I[1]{Налог 1}I[1]{Налог 2}I[1]{Налог 3}I[1]{Налог 4}S[]{Текст}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k81_BUY, "81_BUY", "Покупка", kPassword, "Q[5]{Количество}A[5]{Цена}I[1]{Номер отдела}I[1]{Налог 1}I[1]{Налог 2}I[1]{Налог 3}I[1]{Налог 4}S[]{Текст}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k82_SALE_RETURN, "82_SALE_RETURN", "Возврат продажи", kPassword, "Q[5]{Количество}A[5]{Цена}I[1]{Номер отдела}I[1]{Налог 1}I[1]{Налог 2}I[1]{Налог 3}I[1]{Налог 4}S[]{Текст}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k83_BUY_RETURN, "83_BUY_RETURN", "Возврат покупки", kPassword, "Q[5]{Количество}A[5]{Цена}I[1]{Номер отдела}I[1]{Налог 1}I[1]{Налог 2}I[1]{Налог 3}I[1]{Налог 4}S[]{Текст}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k84_STORNO, "84_STORNO", nullptr, kPassword, nullptr, nullptr},
    {cmd::k85_CLOSE_RECEIPT, "85_CLOSE_RECEIPT", "Закрытие чека", kPassword, "A[5]{Сумма наличных|Оплата1}A[5]{Сумма типа оплаты 2|Оплата2}A[5]{Сумма типа оплаты 3|Оплата3}A[5]{Сумма типа оплаты 4|Оплата4}P[2]{Скидка или надбавка на чек|Скидка}I[1]{Налог 1}I[1]{Налог 2}I[1]{Налог 3}I[1]{Налог 4}S[]{Текст}", "I[1]{Порядковый номер оператора|НомОп}A[5]{Сдача}"},
    {cmd::k86_DISCOUNT, "86_DISCOUNT", nullptr, kPassword, nullptr, nullptr},
    {cmd::k87_MARGIN, "87_MARGIN", nullptr, kPassword, nullptr, nullptr},
    {cmd::k88_VOID_RECEIPT, "88_VOID_RECEIPT", "Аннулирование чека", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k89_SUBTOTAL, "89_SUBTOTAL", "Подытог чека", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}A[5]{Подытог чека|Подытог}"},
    {cmd::k8A_DISCOUNT_STORNO, "8A_DISCOUNT_STORNO", nullptr, kPassword, nullptr, nullptr},
    {cmd::k8B_MARGIN_STORNO, "8B_MARGIN_STORNO", nullptr, kPassword, nullptr, nullptr},
    {cmd::k8C_PRINT_LAST_RECEIPT_COPY, "8C_PRINT_LAST_RECEIPT_COPY", "Печать копии чека", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k8D_OPEN_RECEIPT, "8D_OPEN_RECEIPT", "Открыть чек", kPassword, ".[1]{Тип документа}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k8E_CLOSE_RECEIPT_EXTEND, "8E_CLOSE_RECEIPT_EXTEND", "Закрытие чека расширенное", kPassword, "A[5]{Сумма наличных|Оплата1}A[5]{Сумма типа оплаты 2|Оплата2}A[5]{Сумма типа оплаты 3|Оплата3}A[5]{Сумма типа оплаты 4|Оплата4}A[5]{Сумма типа оплаты 5|Оплата5}A[5]{Сумма типа оплаты 6|Оплата6}A[5]{Сумма типа оплаты 7|Оплата7}A[5]{Сумма типа оплаты 8|Оплата8}A[5]{Сумма типа оплаты 9|Оплата9}A[5]{Сумма типа оплаты 10|Оплата10}A[5]{Сумма типа оплаты 11|Оплата11}A[5]{Сумма типа оплаты 12|Оплата12}A[5]{Сумма типа оплаты 13|Оплата13}A[5]{Сумма типа оплаты 14|Оплата14}A[5]{Сумма типа оплаты 15|Оплата15}A[5]{Сумма типа оплаты 16|Оплата16}P[2]{Скидка или надбавка на чек|Скидка}I[1]{Налог 1}I[1]{Налог 2}I[1]{Налог 3}I[1]{Налог 4}S[]{Текст}", "I[1]{Порядковый номер оператора|НомОп}A[5]{Сдача}"},
    {cmd::k90_FUEL_BY_DOSE, "90_FUEL_BY_DOSE", nullptr, kPassword, nullptr, nullptr},
    {cmd::k91_FUEL_BY_SUM, "91_FUEL_BY_SUM", nullptr, kPassword, nullptr, nullptr},
    {cmd::k92_FUEL_RECEIPT_CORRECTION, "92_FUEL_RECEIPT_CORRECTION", nullptr, kPassword, nullptr, nullptr},
    {cmd::k93_SET_RK_DOSE_IN_ml, "93_SET_RK_DOSE_IN_ml", nullptr, kPassword, nullptr, nullptr},
    {cmd::k94_SET_RK_DOSE_IN_MONEY, "94_SET_RK_DOSE_IN_MONEY", nullptr, kPassword, nullptr, nullptr},
    {cmd::k95_SALE_FUEL, "95_SALE_FUEL", nullptr, kPassword, nullptr, nullptr},
    {cmd::k96_STOP_RK, "96_STOP_RK", nullptr, kPassword, nullptr, nullptr},
    {cmd::k97_START_RK, "97_START_RK", nullptr, kPassword, nullptr, nullptr},
    {cmd::k98_RESET_RK, "98_RESET_RK", nullptr, kPassword, nullptr, nullptr},
    {cmd::k99_RESET_ALL_TRK, "99_RESET_ALL_TRK", nullptr, kPassword, nullptr, nullptr},
    {cmd::k9A_SET_TRK_PARAMS, "9A_SET_TRK_PARAMS", nullptr, kPassword, nullptr, nullptr},
    {cmd::k9B_GET_SUM_LITR_COUNTER, "9B_GET_SUM_LITR_COUNTER", nullptr, kPassword, nullptr, nullptr},
    {cmd::k9E_GET_CUR_RK_DOSE, "9E_GET_CUR_RK_DOSE", nullptr, kPassword, nullptr, nullptr},
    {cmd::k9F_GET_RK_STATE, "9F_GET_RK_STATE", nullptr, kPassword, nullptr, nullptr},
    {cmd::kA0_EKLZ_DEPARTM_REP_BY_DATE, "A0_EKLZ_DEPARTM_REP_BY_DATE", nullptr, kPassword, nullptr, nullptr},
    {cmd::kA1_EKLZ_DEPARTM_REP_BY_SHFT, "A1_EKLZ_DEPARTM_REP_BY_SHFT", nullptr, kPassword, nullptr, nullptr},
    {cmd::kA2_EKLZ_CLOSE_REP_BY_DATE, "A2_EKLZ_CLOSE_REP_BY_DATE", nullptr, kPassword, nullptr, nullptr},
    {cmd::kA3_EKLZ_CLOSE_REP_BY_SHFT, "A3_EKLZ_CLOSE_REP_BY_SHFT", nullptr, kPassword, nullptr, nullptr},
    {cmd::kA4_SHIFT_RESULTS_BY_SHIFT_N, "A4_SHIFT_RESULTS_BY_SHIFT_N", nullptr, kPassword, nullptr, nullptr},
    {cmd::kA5_DOC_FROM_EKLZ_BY_KPK_NUM, "A5_DOC_FROM_EKLZ_BY_KPK_NUM", nullptr, kPassword, nullptr, nullptr},
    {cmd::kA6_GET_CHECKOUT_TAPE_BY_SH_N, "A6_GET_CHECKOUT_TAPE_BY_SH_N", nullptr, kPassword, nullptr, nullptr},
    {cmd::kA7_ABORT_FULL_REPORT_OR_PRINT, "A7_ABORT_FULL_REPORT_OR_PRINT", nullptr, kPassword, nullptr, nullptr},
    {cmd::kA8_GET_EKLZ_ACTIVISAT_RESULT, "A8_GET_EKLZ_ACTIVISAT_RESULT", nullptr, kPassword, nullptr, nullptr},
    {cmd::kA9_EKLZ_ACTIVISATION, "A9_EKLZ_ACTIVISATION", nullptr, kPassword, nullptr, nullptr},
    {cmd::kAA_CLOSE_EKLZ_ARCHIEVE, "AA_CLOSE_EKLZ_ARCHIEVE", nullptr, kPassword, nullptr, nullptr},
    {cmd::kAB_GET_EKLZ_REGISTRATION_NUM, "AB_GET_EKLZ_REGISTRATION_NUM", nullptr, kPassword, nullptr, nullptr},
    {cmd::kAC_EKLZ_TERMINATION, "AC_EKLZ_TERMINATION", nullptr, kPassword, nullptr, nullptr},
    {cmd::kAD_GET_EKLZ_CODE_1_STATE, "AD_GET_EKLZ_CODE_1_STATE", nullptr, kPassword, nullptr, nullptr},
    {cmd::kAE_GET_EKLZ_CODE_2_STATE, "AE_GET_EKLZ_CODE_2_STATE", nullptr, kPassword, nullptr, nullptr},
    {cmd::kAF_EKLZ_INTEGRITY_TEST, "AF_EKLZ_INTEGRITY_TEST", nullptr, kPassword, nullptr, nullptr},
    {cmd::kB0_CONTINUE_PRINT, "B0_CONTINUE_PRINT", "Продолжение печати", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::kB1_GET_EKLZ_VERSION, "B1_GET_EKLZ_VERSION", nullptr, kPassword, nullptr, nullptr},
    {cmd::kB2_EKLZ_ARCHIEVE_INIT, "B2_EKLZ_ARCHIEVE_INIT", nullptr, kPassword, nullptr, nullptr},
    {cmd::kB3_GET_EKLZ_REPORT_DATA, "B3_GET_EKLZ_REPORT_DATA", nullptr, kPassword, nullptr, nullptr},
    {cmd::kB4_GET_EKLZ_CTRL_TAPE, "B4_GET_EKLZ_CTRL_TAPE", nullptr, kPassword, nullptr, nullptr},
    {cmd::kB5_GET_EKLZ_DOC, "B5_GET_EKLZ_DOC", nullptr, kPassword, nullptr, nullptr},
    {cmd::kB6_GET_EKLZ_DEP_REP_BY_DATE, "B6_GET_EKLZ_DEP_REP_BY_DATE", nullptr, kPassword, nullptr, nullptr},
    {cmd::kB7_GET_EKLZ_DEP_REP_BY_SHFT, "B7_GET_EKLZ_DEP_REP_BY_SHFT", nullptr, kPassword, nullptr, nullptr},
    {cmd::kB8_GET_EKLZ_CL_SH_REP_BY_DATE, "B8_GET_EKLZ_CL_SH_REP_BY_DATE", nullptr, kPassword, nullptr, nullptr},
    {cmd::kB9_GET_EKLZ_CL_SH_REP_BY_SHFT, "B9_GET_EKLZ_CL_SH_REP_BY_SHFT", nullptr, kPassword, nullptr, nullptr},
    {cmd::kBA_GET_EKLZ_SHIFT_RES_BY_SH_N, "BA_GET_EKLZ_SHIFT_RES_BY_SH_N", nullptr, kPassword, nullptr, nullptr},
    {cmd::kBB_GET_EKLZ_ACTIVISATION_RES, "BB_GET_EKLZ_ACTIVISATION_RES", nullptr, kPassword, nullptr, nullptr},
    {cmd::kBC_GET_EKLZ_ERROR, "BC_GET_EKLZ_ERROR", nullptr, kPassword, nullptr, nullptr},
    {cmd::kC0_LOAD_PICTURE, "C0_LOAD_PICTURE", "Загрузка графики", kPassword, "I[1]{Номер линии|Линия}H[]{Графическая информация|Графика}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::kC1_PRINT_PICTURE, "C1_PRINT_PICTURE", "Печать графики", kPassword, "I[1]{Начальная линия|НачЛиния}I[1]{Конечная линия|КонЛиния}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::kC2_PRINT_EAN_13_BARCODE, "C2_PRINT_EAN_13_BARCODE", "Печать штрих-кода EAN-13", kPassword, "I[5]{Штрих-код}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::kC3_PRINT_EXTENDED_PICTURE, "C3_PRINT_EXTENDED_PICTURE", "Печать расширенной графики", kPassword, "I[2]{Начальная линия|НачЛиния}I[2]{Конечная линия|КонЛиния}FP[1]{Флаги}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::kC4_LOAD_EXTENDED_PICTURE, "C4_LOAD_EXTENDED_PICTURE", "Загрузка расширенной графики", kPassword, "I[2]{Номер линии|Линия}H[]{Графическая информация|Графика}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::kC5_PRINT_GRAPHIC_LINE, "C5_PRINT_GRAPHIC_LINE", "Печать графической линии", kPassword, "I[2]{Количество повторов линии|Повторов}FP[1]{Флаги}H[]{Графическая информация|Графика}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::kC6_DAILY_ZERO_REP_IN_BUFFER, "C6_DAILY_ZERO_REP_IN_BUFFER", "Суточный отчет с гашением в буфер", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::kC7_PRINT_REPORT_FROM_BUFFER, "C7_PRINT_REPORT_FROM_BUFFER", nullptr, kPassword, nullptr, nullptr},
    {cmd::kC8_GET_PRINT_BUFFER_STR_COUNT, "C8_GET_PRINT_BUFFER_STR_COUNT", nullptr, kPassword, nullptr, nullptr},
    {cmd::kC9_GET_STR_FROM_PRINT_BUFFER, "C9_GET_STR_FROM_PRINT_BUFFER", nullptr, kPassword, nullptr, nullptr},
    {cmd::kCA_CLEAR_PRINT_BUFFER, "CA_CLEAR_PRINT_BUFFER", nullptr, kPassword, nullptr, nullptr},
    {cmd::kCB_PINRT_HARDWARE_BARCODE, "CB_PINRT_HARDWARE_BARCODE", "Печать штрих-кода средствами принтера", kPassword, "I[1]{Высота штрих-кода|Высота}I[1]{Ширина штрих-кода|Ширина}S[1]{Положение текста|ПозТекста}S[1]{Тип штрих-кода|Тип}S[1]{Резерв}S[]{Штрих-код}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::kCC_CLOSE_RECEIPT_RETURN_KPK, "CC_CLOSE_RECEIPT_RETURN_KPK", nullptr, kPassword, nullptr, nullptr},
    {cmd::kCD_GET_EKLZ_ACTIVISAT_PARAMS, "CD_GET_EKLZ_ACTIVISAT_PARAMS", nullptr, kZeroPassword, nullptr, nullptr},
    {cmd::kCE_GET_RANDOME_SEQUENCE, "CE_GET_RANDOME_SEQUENCE", nullptr, kPassword, nullptr, nullptr},
    {cmd::kCF_AUTHENTICATION, "CF_AUTHENTICATION", nullptr, kPassword, nullptr, nullptr},
    {cmd::kD0_GET_STATE_LONG, "D0_GET_STATE_LONG", "Запрос состояния принтера длинное", kPassword, "", "H[]{Состояние принтера|Состояние}"},
    {cmd::kD1_ERROR_CODES, "D1_ERROR_CODES", "Запрос состояния принтера короткое", kPassword, "", "H[9]{Состояние принтера|Состояние}B[1]{Флаги печати (бит 0 - печать завершена)|ФлагиПечати}H[]{Прочие данные состояния|Прочее}"},
    {cmd::kD2_GET_BRIEF_REP_SHFT_BY_SHFT, "D2_GET_BRIEF_REP_SHFT_BY_SHFT", nullptr, kZeroPassword, nullptr, nullptr},
    {cmd::kD3_GET_BRIEF_REP_DATE_BY_DATE, "D3_GET_BRIEF_REP_DATE_BY_DATE", nullptr, kZeroPassword, nullptr, nullptr},
    {cmd::kD4_GET_EKLZ_CODE_3_STATE, "D4_GET_EKLZ_CODE_3_STATE", nullptr, kPassword, nullptr, nullptr},
    {cmd::kDB_GET_REPORT_BUFFER_STR, "DB_GET_REPORT_BUFFER_STR", nullptr, kPassword, nullptr, nullptr},
    {cmd::kDC_CLEAR_REPORT_BUFFER, "DC_CLEAR_REPORT_BUFFER", nullptr, kPassword, nullptr, nullptr},
    {cmd::kDD_LOAD_DATA, "DD_LOAD_DATA", "Загрузка данных", kPassword, "I[1]{Тип данных|ТипДанных}I[1]{Номер блока данных|НомБлока}H[]{Данные}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::kDE_PRINT_MULTIDIMENS_BARCODE, "DE_PRINT_MULTIDIMENS_BARCODE", "Печать многомерного штрих-кода", kPassword, "I[1]{Тип штрих-кода|Тип}I[2]{Длина данных штрих-кода|ДлинаДанных}I[1]{Номер начального блока данных|НачБлок}I[1]{Параметр 1 (версия)|Параметр1}I[1]{Параметр 2|Параметр2}I[1]{Параметр 3 (размер точки)|Параметр3}I[1]{Параметр 4|Параметр4}I[1]{Параметр 5 (уровень коррекции)|Параметр5}I[1]{Выравнивание}", "I[1]{Параметр 1|Параметр1}I[1]{Параметр 2|Параметр2}I[1]{Параметр 3|Параметр3}I[1]{Параметр 4|Параметр4}I[1]{Параметр 5|Параметр5}I[2]{Ширина изображения в точках|Ширина}I[2]{Высота изображения в точках|Высота}"},
    {cmd::kDF_CTRL_TAPE_OPERATION, "DF_CTRL_TAPE_OPERATION", nullptr, kPassword, nullptr, nullptr},
    {cmd::kE0_OPEN_SHIFT, "E0_OPEN_SHIFT", "Открыть смену", kPassword, "", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::kE1_FINISH_PRINT_PD, "E1_FINISH_PRINT_PD", nullptr, kPassword, nullptr, nullptr},
    {cmd::kE2_OPEN_UNFISCAL_DOCUMENT, "E2_OPEN_UNFISCAL_DOCUMENT", nullptr, kPassword, nullptr, nullptr},
    {cmd::kE3_CLOSE_UNFISCAL_DOCUMENT, "E3_CLOSE_UNFISCAL_DOCUMENT", nullptr, kPassword, nullptr, nullptr},
    {cmd::kE4_PRINT_PROP, "E4_PRINT_PROP", nullptr, kPassword, nullptr, nullptr},
    {cmd::kE5_GET_BILL_ACCEPTOR, "E5_GET_BILL_ACCEPTOR", nullptr, kPassword, nullptr, nullptr},
    {cmd::kE6_GET_REGS_BILL_ACCEPTOR, "E6_GET_REGS_BILL_ACCEPTOR", nullptr, kPassword, nullptr, nullptr},
    {cmd::kE7_BILL_ACCEPTOR_REPORT, "E7_BILL_ACCEPTOR_REPORT", nullptr, kPassword, nullptr, nullptr},
    {cmd::kE8_OPERATIONAL_REPORT_NI, "E8_OPERATIONAL_REPORT_NI", nullptr, kZeroPassword, nullptr, nullptr},
    {0xE9, nullptr, nullptr, kPassword, nullptr, nullptr},
    {0xEA, nullptr, nullptr, kPassword, nullptr, nullptr},
    {0xEB, nullptr, nullptr, kPassword, nullptr, nullptr},
    {0xEC, nullptr, nullptr, kPassword, nullptr, nullptr},
    {0xED, nullptr, nullptr, kPassword, nullptr, nullptr},
    {0xEE, nullptr, nullptr, kPassword, nullptr, nullptr},
    {0xEF, nullptr, nullptr, kPassword, nullptr, nullptr},
    {cmd::kF0_VALVE_MANAGE, "F0_VALVE_MANAGE", nullptr, kPassword, nullptr, nullptr},
    {cmd::kF1_GIVE_RECEIPT, "F1_GIVE_RECEIPT", nullptr, kPassword, nullptr, nullptr},
    {cmd::kF2_CLOSE_ARCHIEVE_MFP, "F2_CLOSE_ARCHIEVE_MFP", nullptr, kPassword, nullptr, nullptr},
    {cmd::kF3_SET_PASSWORD_CTO, "F3_SET_PASSWORD_CTO", nullptr, kUnknown, nullptr, nullptr},
    {cmd::kF7_EXTENDET_QUERY, "F7_EXTENDET_QUERY", "Расширенный запрос", kNone, "I[1]{Тип запроса|Тип}H[]{Данные запроса|Данные}", "H[]{Данные ответа|Данные}"},
    {cmd::kFC_GET_DEVICE_TYPE, "FC_GET_DEVICE_TYPE", "Получить тип устройства", kNone, "", "I[1]{Тип устройства|Тип}I[1]{Подтип устройства|Подтип}I[1]{Версия протокола|ВерсПрот}I[1]{Подверсия протокола|ПодверсПрот}MO[1]{Модель устройства|Модель}LA[1]{Язык устройства|Язык}S[]{Название устройства|Название}"},
    {cmd::kFD_SERVICE_CMD, "FD_SERVICE_CMD", nullptr, kUnknown, nullptr, nullptr},
    {cmd::kFE_SERVICE_CMD, "FE_SERVICE_CMD", "Сервисная команда", kNone, "H[]{Данные команды|Данные}", "H[]{Данные ответа|Данные}"},
    {cmd::kFF01_GET_FN_STATUS, "FF01_GET_FN_STATUS", "Запрос статуса ФН", kPassword, "", ".[1]{Состояние фазы жизни}.[1]{Текущий документ}.[1]{Данные документа}.[1]{Состояние смены}.[1]{Флаги предупреждения}DT[5]{Дата и время}S[16]{Номер ФН}I[4]{Номер последнего ФД}"},
    {cmd::kFF02_GET_FN_NUMBER, "FF02_GET_FN_NUMBER", "Запрос номера ФН", kPassword, "", "S[16]{Номер ФН}"},
    {cmd::kFF03_GET_FN_EXPIRED_DATE, "FF03_GET_FN_EXPIRED_DATE", "Запрос срока действия ФН", kPassword, "", "D[3]{Срок действия ФН|СрокДействия}I[1]{Оставшееся количество перерегистраций|ОсталосьПеререг}I[1]{Количество сделанных перерегистраций|СделаноПеререг}"},
    {cmd::kFF04_GET_FN_VERSION, "FF04_GET_FN_VERSION", "Запрос версии ФН", kPassword, "", "S[16]{Версия ПО ФН|ВерсияФН}I[1]{Тип ПО ФН (0 - отладочная, 1 - серийная)|ТипПО}"},
    {0xFF05, nullptr, "Начать отчет о регистрации ККТ", kUnknown, "", ""},
    {0xFF06, nullptr, "Сформировать отчёт о регистрации ККТ", kUnknown, "S[12]{ИНН}S[20]{Регистрационный номер ККТ|РНМ}TT[1]{Системы налогообложения|СНО}WM[1]{Режимы работы|Режим}", "I[4]{Номер ФД|НомФД}I[4]{Фискальный признак|ФП}"},
    {0xFF07, nullptr, "Сброс состояния ФН", kUnknown, "I[1]{Код запроса|КодЗапроса}", ""},
    {cmd::kFF08_CANCELDOC, "FF08_CANCELDOC", "Отменить документ в ФН", kPassword, "", ""},
    {cmd::kFF09_GET_REGISTRATION_INFO, "FF09_GET_REGISTRATION_INFO", "Запрос итогов последней фискализации", kPassword, "", "DT[5]{Дата и время}S[12]{ИНН}S[20]{Регистрационный номер ККТ|РНМ}TT[1]{Системы налогообложения|СНО}WM[1]{Режимы работы|Режим}FD[4]{Коды причин перерегистрации|Причины}I[4]{Номер ФД|НомФД}I[4]{Фискальный признак|ФП}"},
    {cmd::kFF0A_FIND_FD_BY_NUMBER, "FF0A_FIND_FD_BY_NUMBER", "Найти фискальный документ по номеру", kPassword, "I[4]{Номер ФД|НомФД}", "I[1]{Тип фискального документа|ТипФД}I[1]{Получена квитанция из ОФД|Квитанция}DT[5]{Дата и время}I[4]{Номер ФД|НомФД}I[4]{Фискальный признак|ФП}I[1]{Тип операции}A[5]{Сумма операции|Сумма}"},
    {0xFF0B, nullptr, "Открыть смену в ФН", kUnknown, "", ""},
    {cmd::kFF0C_SET_OFD_TLV, "FF0C_SET_OFD_TLV", "Передать произвольную TLV структуру", kPassword, "TL[]{TLV структура|TLV}", ""},
    {0xFF0D, nullptr, "Операция со скидками и надбавками", kUnknown, "I[1]{Тип операции}Q[5]{Количество}A[5]{Цена}A[5]{Скидка}A[5]{Надбавка}I[1]{Номер отдела}I[1]{Налог 1}I[1]{Налог 2}I[1]{Налог 3}I[1]{Налог 4}I[5]{Штрих-код}S[]{Текст}", ""},
    {0xFF0E, nullptr, "Запрос параметра открытия ФН", kUnknown, "I[2]{Номер тега|Тег}", "H[]{Значение параметра|Значение}"},
    {0xFF30, nullptr, "Запросить о наличие данных в буфере", kUnknown, "", "I[2]{Количество байт в буфере|Байт}I[1]{Максимальный размер блока данных|МаксБлок}"},
    {0xFF31, nullptr, "Прочитать блок данных из буфера", kUnknown, "I[2]{Начальное смещение|Смещение}I[1]{Количество запрашиваемых байт|Байт}", "H[]{Данные}"},
    {cmd::kFF32_DATA_BUFFER_WRITE_START, "FF32_DATA_BUFFER_WRITE_START", "Начать запись данных в буфер", kPassword, "I[2]{Размер данных|Размер}", "I[1]{Максимальный размер блока данных|МаксБлок}"},
    {cmd::kFF33_DATA_BUFFER_WRITE, "FF33_DATA_BUFFER_WRITE", "Записать блок данных в буфер", kPassword, "I[2]{Начальное смещение|Смещение}I[1]{Размер блока|Размер}H[]{Данные}", ""},
    {0xFF34, nullptr, "Сформировать отчёт о перерегистрации ККТ", kUnknown, "I[1]{Код причины перерегистрации|Причина}", "I[4]{Номер ФД|НомФД}I[4]{Фискальный признак|ФП}"},
    {cmd::kFF35_BEGIN_RECEIPTCORRECTION, "FF35_BEGIN_RECEIPTCORRECTION", "Начать формирование чека коррекции", kPassword, "", ""},
    {cmd::kFF36_RECEIPTCORRECTION, "FF36_RECEIPTCORRECTION", "Сформировать чек коррекции", kPassword, "A[5]{Итог чека|Итог}I[1]{Тип операции}", "I[2]{Номер чека|НомЧека}I[4]{Номер ФД|НомФД}I[4]{Фискальный признак|ФП}"},
    {0xFF37, nullptr, "Начать формирование отчёта о состоянии расчётов", kUnknown, "", ""},
    {cmd::kFF38_PRINT_OFD_STATUS, "FF38_PRINT_OFD_STATUS", "Сформировать отчёт о состоянии расчётов", kPassword, "", "I[4]{Номер ФД|НомФД}I[4]{Фискальный признак|ФП}I[4]{Количество неподтвержденных документов|Неподтверждено}D[3]{Дата первого неподтвержденного документа|ДатаПервого}"},
    {cmd::kFF39_GET_OFD_STATUS, "FF39_GET_OFD_STATUS", "Получить статус информационного обмена", kPassword, "", "B[1]{Статус информационного обмена|СтатусОбмена}I[1]{Состояние чтения сообщения для ОФД|ЧтениеСообщения}I[2]{Количество сообщений для ОФД|Сообщений}I[4]{Номер первого в очереди документа для ОФД|НомПервого}DT[5]{Дата и время первого в очереди документа для ОФД|ДатаПервого}"},
    {cmd::kFF3A_QUERY_FD_AS_TLV, "FF3A_QUERY_FD_AS_TLV", "Запросить фискальный документ в TLV формате", kPassword, "I[4]{Номер ФД|НомФД}", "I[2]{Тип фискального документа|ТипФД}I[2]{Длина фискального документа|ДлинаФД}"},
    {cmd::kFF3B_READ_FD_AS_TLV, "FF3B_READ_FD_AS_TLV", "Чтение TLV фискального документа", kPassword, "", "TL[]{Данные фискального документа|TLV}"},
    {0xFF3C, nullptr, "Запрос квитанции о получении данных в ОФД по номеру документа", kUnknown, "I[4]{Номер ФД|НомФД}", "H[]{Квитанция}"},
    {0xFF3D, nullptr, "Начать закрытие фискального режима", kUnknown, "", ""},
    {0xFF3E, nullptr, "Закрыть фискальный режим", kUnknown, "S[20]{Регистрационный номер ККТ|РНМ}", "I[4]{Номер ФД|НомФД}I[4]{Фискальный признак|ФП}"},
    {0xFF3F, nullptr, "Запрос количества ФД на которые нет квитанции", kUnknown, "", "I[2]{Количество неподтвержденных ФД|Неподтверждено}"},
    {cmd::kFF40_GET_SHIFT_STATUS, "FF40_GET_SHIFT_STATUS", "Запрос параметров текущей смены", kPassword, "", "I[1]{Состояние смены (0 - закрыта, 1 - открыта)|СостСмены}I[2]{Номер смены|НомСмены}I[2]{Номер чека в смене|НомЧека}"},
    {cmd::kFF41_BEGIN_SHIFTOPEN, "FF41_BEGIN_SHIFTOPEN", "Начать открытие смены", kPassword, "", ""},
    {cmd::kFF42_BEGIN_SHIFTCLOSE, "FF42_BEGIN_SHIFTCLOSE", "Начать закрытие смены", kPassword, "", ""},
    {0xFF43, nullptr, "Закрыть смену в ФН", kUnknown, "", "I[2]{Номер смены|НомСмены}I[4]{Номер ФД|НомФД}I[4]{Фискальный признак|ФП}"},
    {cmd::kFF45_CLOSE_RECEIPT_EXTEND2, "FF45_CLOSE_RECEIPT_EXTEND2", "Закрытие чека расширенное вариант №2", kPassword, "A[5]{Сумма наличных|Оплата1}A[5]{Сумма типа оплаты 2|Оплата2}A[5]{Сумма типа оплаты 3|Оплата3}A[5]{Сумма типа оплаты 4|Оплата4}A[5]{Сумма типа оплаты 5|Оплата5}A[5]{Сумма типа оплаты 6|Оплата6}A[5]{Сумма типа оплаты 7|Оплата7}A[5]{Сумма типа оплаты 8|Оплата8}A[5]{Сумма типа оплаты 9|Оплата9}A[5]{Сумма типа оплаты 10|Оплата10}A[5]{Сумма типа оплаты 11|Оплата11}A[5]{Сумма типа оплаты 12|Оплата12}A[5]{Сумма типа оплаты 13|Оплата13}A[5]{Сумма типа оплаты 14|Оплата14}A[5]{Сумма типа оплаты 15|Оплата15}A[5]{Сумма типа оплаты 16|Оплата16}I[1]{Округление до рубля в копейках|Округление}A[5]{Налог 1}A[5]{Налог 2}A[5]{Налог 3}A[5]{Налог 4}A[5]{Налог 5}A[5]{Налог 6}TT[1]{Система налогообложения|СНО}S[]{Текст}", "A[5]{Сдача}I[4]{Номер ФД|НомФД}I[4]{Фискальный признак|ФП}DT[5]{Дата и время}"},
    {cmd::kFF46_OPERATION_V2, "FF46_OPERATION_V2", "Операция V2", kPassword, ".[1]{Тип операции}Q[6]{Количество}A[5]{Цена}A[5]{Сумма операций}A[5]{Налог}.[1]{Налоговая ставка}I[1]{Номер отдела}PK[1]{Признак способа расчёта}IK[1]{Признак предмета расчёта}S[]{Наименование товара}", ""},
    {cmd::kFF4A_RECEIPTCORRECTION2, "FF4A_RECEIPTCORRECTION2", "Сформировать чек коррекции V2", kPassword, "I[1]{Тип коррекции (тег 1173)|ТипКоррекции}I[1]{Признак расчета (тег 1054)|ПризнакРасчета}A[5]{Сумма расчета (тег 1020)|Итог}A[5]{Сумма наличными (тег 1031)|Наличными}A[5]{Сумма электронными (тег 1081)|Электронными}A[5]{Сумма предоплатой (тег 1215)|Предоплатой}A[5]{Сумма постоплатой (тег 1216)|Постоплатой}A[5]{Сумма встречным представлением (тег 1217)|ВстречнымПредставлением}A[5]{Сумма НДС 20% (тег 1102)|НДС20}A[5]{Сумма НДС 10% (тег 1103)|НДС10}A[5]{Сумма с НДС 0% (тег 1104)|НДС0}A[5]{Сумма без НДС (тег 1105)|БезНДС}A[5]{Сумма НДС 20/120 (тег 1106)|НДС20_120}A[5]{Сумма НДС 10/110 (тег 1107)|НДС10_110}TT[1]{Система налогообложения (тег 1055)|СНО}", "I[2]{Номер чека|НомЧека}I[4]{Номер ФД|НомФД}I[4]{Фискальный признак|ФП}"},
    {0xFF4B, nullptr, "Скидка, надбавка на чек для Dovavuda", kUnknown, "H[]{Данные скидки или надбавки|Данные}", ""},
    {0xFF4C, nullptr, "Запрос итогов фискализации (перерегистрации)V2", kUnknown, "H[]{Параметры запроса|Параметры}", "H[]{Итоги фискализации|Итоги}"},
    {cmd::kFF4D_SET_OFD_TLV_CMD, "FF4D_SET_OFD_TLV_CMD", "Передать произвольную TLV структуру привязанную к операции", kPassword, "TL[]{TLV структура|TLV}", ""},
    {0xFF4E, nullptr, "Запись блока данных прошивки ФР на SD карту", kUnknown, "H[]{Блок данных прошивки|Данные}", ""},
    {0xFF50, nullptr, "Онлайн платёж", kUnknown, "H[]{Данные платежа|Данные}", "H[]{Результат платежа|Результат}"},
    {0xFF51, nullptr, "Статус онлайн платежа", kUnknown, "", "H[]{Статус платежа|Статус}"},
    {0xFF52, nullptr, "Получить реквизит последнего онлайн платежа", kUnknown, "H[]{Параметры запроса|Параметры}", "H[]{Значение реквизита|Значение}"},
    {0xFF60, nullptr, "Запрос параметра фискализации", kUnknown, "H[]{Параметры запроса|Параметры}", "H[]{Значение параметра|Значение}"},
    {cmd::kFF61_CHECK_MARKING_GOODS, "FF61_CHECK_MARKING_GOODS", "Проверка маркированного товара", kPassword, "I[1]{Планируемый статус товара|Статус}I[1]{Режим обработки|Режим}I[1]{Длина кода маркировки|ДлинаКМ}I[1]{Длина TLV|ДлинаTLV}S[]{Код маркировки|КМ}", "B[1]{Результат проверки КМ (тег 2004)|Тег2004}I[1]{Причина не проведения локальной проверки|Причина}I[1]{Тип КМ (тег 2100)|Тег2100}I[1]{Длина ответа сервера|ДлинаОтвета}H[1]{Код ответа ФН на команду онлайн-проверки|КодОтвета}B[1]{Результат проверки сведений о товаре (тег 2106)|Тег2106}TL[]{Реквизиты ответа сервера|Реквизиты}"},
    {0xFF62, nullptr, "Синхронизировать регистры со счётчиком ФН", kUnknown, "", ""},
    {0xFF63, nullptr, "Запрос ресурса свободной памяти в ФН", kUnknown, "", "I[4]{Ресурс данных 5-летнего хранения|Ресурс5Лет}I[4]{Ресурс данных 30-дневного хранения|Ресурс30Дней}"},
    {0xFF64, nullptr, "Передача в ФН TLV из буфера", kUnknown, "", ""},
    {0xFF65, nullptr, "Получить случайную последовательность", kUnknown, "", "H[]{Случайная последовательность|Последовательность}"},
    {0xFF66, nullptr, "Авторизоваться", kUnknown, "H[]{Данные авторизации|Данные}", ""},
    {cmd::kFF67_ASSIGN_MARKING_TO_ITEM, "FF67_ASSIGN_MARKING_TO_ITEM", "Привязка маркированного товара к позиции", kPassword, "I[1]{Длина кода маркировки|ДлинаКМ}.[]{Код маркировки|КМ}", "H[]{Результат привязки|Результат}"},
    {0xFF68, nullptr, "Получить состояние по передаче уведомлений о реализации маркированных товаров", kUnknown, "", "H[]{Состояние передачи уведомлений|Состояние}"},
    {cmd::kFF69_CONFIRM_ENTERED_MARKING, "FF69_CONFIRM_ENTERED_MARKING", "Принять или отвергнуть введенный код маркировки", kPassword, "I[1]{Решение (0 - отвергнуть, 1 - принять)|Решение}", "H[]{Результат}"},
    {0xFF70, nullptr, "Запрос статуса по работе с кодами маркировки", kUnknown, "", "H[]{Статус работы с кодами маркировки|Статус}"},
    {0xFF71, nullptr, "Начать выгрузку уведомлений о реализации маркированных товаров", kUnknown, "", "H[]{Данные уведомления|Уведомление}"},
    {0xFF72, nullptr, "Прочитать блок уведомления", kUnknown, "H[]{Параметры чтения|Параметры}", "H[]{Блок уведомления|Блок}"},
    {0xFF73, nullptr, "Подтвердить выгрузку уведомления", kUnknown, "H[]{Параметры подтверждения|Параметры}", ""},
    {cmd::kFF74_FN_EXECUTION, "FF74_FN_EXECUTION", "Запрос исполнения ФН", kPassword, "", "I[1]{Поддержка ОСУ (0 нет, 1 не активна, 2 активна)|ОСУ}"},
    {0xFF75, nullptr, "Запрос общего размера данных документа в ФН", kUnknown, "I[4]{Номер ФД|НомФД}", "I[4]{Размер данных документа|Размер}"},
});
// clang-format on

constexpr int HexDigit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The identifier starts with the code in hexadecimal ("FF46_OPERATION_V2").
constexpr bool IdentifierMatchesCode(const CommandInfo& row) {
  if (row.identifier == nullptr) return true;
  uint32_t value = 0;
  int digits = 0;
  for (const char* p = row.identifier; *p != '_'; ++p, ++digits) {
    const int d = HexDigit(*p);
    if (d < 0) return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return value == row.code && digits == (row.code > 0xFF ? 4 : 2);
}

constexpr bool TableIsConsistent() {
  for (size_t i = 0; i < kCommands.size(); ++i) {
    if (i > 0 && kCommands[i - 1].code >= kCommands[i].code) return false;
    if (!IdentifierMatchesCode(kCommands[i])) return false;
    const bool described = kCommands[i].name != nullptr;
    if (described != (kCommands[i].request != nullptr && kCommands[i].answer != nullptr)) {
      return false;
    }
  }
  return true;
}
static_assert(TableIsConsistent(),
              "command rows must ascend, identifiers must start with their code, and a "
              "described row needs both layouts");

}  // namespace

std::span<const CommandInfo> CommandTable() {
  return kCommands;
}

const CommandInfo* FindCommandInfo(uint32_t code) {
  const auto it = std::lower_bound(kCommands.begin(), kCommands.end(), code,
                                   [](const CommandInfo& row, uint32_t c) { return row.code < c; });
  return it != kCommands.end() && it->code == code ? &*it : nullptr;
}

const char* CommandIdentifierName(uint32_t code) {
  const CommandInfo* row = FindCommandInfo(code);
  return row != nullptr ? row->identifier : nullptr;
}

std::string CommandIdentifier(uint32_t code) {
  const char* name = CommandIdentifierName(code);
  if (name != nullptr) return std::string("Команда ") + name;
  return "Команда " + HexU(code, 4) + "h: ??";
}

LinkPassword LinkPasswordOf(uint32_t code) {
  const CommandInfo* row = FindCommandInfo(code);
  return row != nullptr ? row->linkPassword : LinkPassword::kUnknown;
}

}  // namespace tessan
