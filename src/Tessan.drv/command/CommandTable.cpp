#include "Tessan.drv/command/CommandTable.h"

#include <algorithm>
#include <array>

#include "Tessan.drv/command/CommandCodes.h"
#include "fpCommon/base/Text.h"

namespace tessan {
namespace {

using enum LinkPassword;

// One row per code the printer family knows, ascending. Rows without a name
// only carry an identifier and the link's password; rows without an
// identifier are described for the log only.
// clang-format off
constexpr std::array kCommands = std::to_array<CommandInfo>({
    {cmd::k00_none, "00_none", nullptr, kUnknown, 0, nullptr, nullptr},
    {cmd::k01_GET_DUMP, "01_GET_DUMP", "Запрос дампа", kPassword, 2, "", ""},
    {cmd::k02_GET_DATA, "02_GET_DATA", "Запрос данных", kPassword, 2, "", ""},
    {cmd::k03_ABORT_DATA_RECEIVING, "03_ABORT_DATA_RECEIVING", "Прерывание выдачи данных", kPassword, 2, "", ""},
    {cmd::k0D_FISCALIZE_W_LONG_PHM, "0D_FISCALIZE_W_LONG_PHM", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k0E_SET_LONG_FACTORY_NUM, "0E_SET_LONG_FACTORY_NUM", nullptr, kUnknown, 0, nullptr, nullptr},
    {cmd::k0F_GET_LONG_FACT_N_n_PHM, "0F_GET_LONG_FACT_N_n_PHM", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k10_SHORT_GET_STATE, "10_SHORT_GET_STATE", "Короткий запрос состояния", kPassword, 1, "", ""},
    {cmd::k11_GET_STATE, "11_GET_STATE", "Запрос состояния ККТ", kPassword, 1, "", "I[1]{Порядковый номер оператора|НомОп}S[2]{Версия ПО ККТ|ВерсПО}I[2]{Сборка ПО ККТ|СбркПО}d[3]{Дата ПО ККТ|ДатаПО}I[1]{Номер в зале|НомВЗал}I[2]{Сквозной номер текущего документа|СквозНомТекущДок}DF[2]{Флаги ККТ|Флаги}DM[1]{Режим ККТ|Режим}DS[1]{Подрежим ККТ|Подрежим}I[1]{Порт ККТ|Порт}S[2]{Версия ПО ФП (с ФН не используется)|ВерсПОФП}I[2]{Сборка ПО ФП (с ФН не используется)|СбркПОФП}d[3]{Дата ПО ФП (с ФН не используется)}d[3]{Дата}T[3]{Время}B[1]{Флаги ФП (Lo с ФН не используется)}H[4]{Заводской номер (Lo4)|ЗавНом}I[2]{Номер последней закрытой смены|НомПоследЗакрСмен}I[2]{Количество свободных записей в ФП|КолвоСвобЗапФП}I[1]{Количество перерегистраций (фискализаций)|КолвоРег}I[1]{Количество оставшихся перерегистраций (фискализаций)|КолвоРегОстал}I[6]{ИНН}B[1]{Флаги ФП (Hi с ФН не используется)}B[1]{Режим ФП (с ФН не используется)}H[2]{Заводской номер (Hi2)|ЗавНом}"},
    {cmd::k12_PRINT_BOLD_TEXT, "12_PRINT_BOLD_TEXT", "Печать жирной строки (шрифт 2}", kPassword, 1, "", ""},
    {cmd::k13_BEEP, "13_BEEP", "Гудок", kPassword, 1, "", ""},
    {cmd::k14_SET_EXCHANGE_PARAMS, "14_SET_EXCHANGE_PARAMS", "Установка параметров обмена", kPassword, 2, "", ""},
    {cmd::k15_GET_EXCHANGE_PARAMS, "15_GET_EXCHANGE_PARAMS", "Чтение параметров обмена", kPassword, 2, "", ""},
    {cmd::k16_TECHNOLOGIC_RESET, "16_TECHNOLOGIC_RESET", "Технологическое обнуление", kNone, 0, "", ""},
    {cmd::k17_PRINT_NORMAL_TEXT, "17_PRINT_NORMAL_TEXT", "Печать стандартной строки (шрифт 1}", kPassword, 1, "", ""},
    {cmd::k18_PRINT_HEADER, "18_PRINT_HEADER", "Печать заголовка документа", kPassword, 1, "", ""},
    {cmd::k19_TEST_WORKING, "19_TEST_WORKING", "Тестовый прогон", kPassword, 1, "", ""},
    {cmd::k1A_GET_CASH_REG_VALUE, "1A_GET_CASH_REG_VALUE", "Запрос денежного регистра", kPassword, 1, "", ""},
    {cmd::k1B_GET_OPER_REG_VALUE, "1B_GET_OPER_REG_VALUE", "Запрос операционного регистра", kPassword, 1, "", ""},
    {0x1C, nullptr, nullptr, kPassword, 0, nullptr, nullptr},
    {0x1D, nullptr, nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k1E_SET_TABLE, "1E_SET_TABLE", "Запись таблицы", kPassword, 2, "", ""},
    {cmd::k1F_GET_TABLE, "1F_GET_TABLE", "Чтение таблицы", kPassword, 2, "", ""},
    {cmd::k20_SET_DECIM_POINT_POS, "20_SET_DECIM_POINT_POS", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k21_SET_TIME, "21_SET_TIME", "Программирование времени", kPassword, 2, "", ""},
    {cmd::k22_SET_DATE, "22_SET_DATE", "Программирование даты", kPassword, 2, "", ""},
    {cmd::k23_CONFIRM_SET_DATE, "23_CONFIRM_SET_DATE", "Подтверждение программирования даты", kPassword, 2, "", ""},
    {cmd::k24_INIT_TABLE_VALUES, "24_INIT_TABLE_VALUES", "Инициализация таблиц начальными значениями", kPassword, 2, "", ""},
    {cmd::k25_CUT, "25_CUT", "Отрезка чека", kPassword, 1, "", ""},
    {cmd::k26_GET_FONT_PARAMS, "26_GET_FONT_PARAMS", "Прочитать параметры шрифта", kPassword, 2, "", ""},
    {cmd::k27_COMMON_ZEROING, "27_COMMON_ZEROING", "Общее гашение", kPassword, 2, "", ""},
    {cmd::k28_OPEN_DRAWER, "28_OPEN_DRAWER", "Открыть денежный ящик", kPassword, 1, "", ""},
    {cmd::k29_FEED_PAPER, "29_FEED_PAPER", "Протяжка", kPassword, 1, "", ""},
    {cmd::k2A_SLIP_DOC_EJECTION, "2A_SLIP_DOC_EJECTION", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k2B_STOP_TEST_WORKING, "2B_STOP_TEST_WORKING", "Прерывание тестового прогона", kPassword, 1, "", ""},
    {cmd::k2C_GET_OPER_REGS_VALUES, "2C_GET_OPER_REGS_VALUES", "Снятие показаний операционных регистров", kPassword, 2, "", ""},
    {cmd::k2D_GET_TABLE_STRUCT, "2D_GET_TABLE_STRUCT", "Запрос структуры таблицы", kPassword, 2, "", ""},
    {cmd::k2E_GET_FIELD_STRUCT, "2E_GET_FIELD_STRUCT", "Запрос структуры поля", kPassword, 2, "", ""},
    {cmd::k2F_PRINT_TEXT_CUR_FONT, "2F_PRINT_TEXT_CUR_FONT", "Печать строки данным шрифтом|ПечатьСтроки", kPassword, 1, "FP[1]{Флаги}I[1]{Номер шрифта|Шрифт}S[]{}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k40_DAILY_X_REPORT, "40_DAILY_X_REPORT", "Суточный отчет без гашения", kPassword, 2, "", ""},
    {cmd::k41_DAILY_Z_REPORT, "41_DAILY_Z_REPORT", "Суточный отчет с гашением", kPassword, 2, "", ""},
    {cmd::k42_SECTION_REPORT, "42_SECTION_REPORT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k43_TAX_REPORT, "43_TAX_REPORT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k44_CASHIER_REPORT, "44_CASHIER_REPORT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k45_BY_HOUR_REPORT, "45_BY_HOUR_REPORT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k46_GOODS_REPORT, "46_GOODS_REPORT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k4A_ADD_GOOD_IN_BASE, "4A_ADD_GOOD_IN_BASE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k4B_READ_GOOD_FROM_BASE, "4B_READ_GOOD_FROM_BASE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k4C_DELETE_GOOD_FROM_BASE, "4C_DELETE_GOOD_FROM_BASE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k4D_PRINT_GRAPHICS_512, "4D_PRINT_GRAPHICS_512", "Печать графики-512 с масштабированием", kPassword, 1, "", ""},
    {cmd::k4E_LOAD_GRAPHICS_512, "4E_LOAD_GRAPHICS_512", "Загрузка графики-512", kPassword, 1, "", ""},
    {0x4F, nullptr, "Печать графики с масштабированием", kUnknown, 1, "", ""},
    {cmd::k50_CASH_IN, "50_CASH_IN", "Внесение", kPassword, 1, "", ""},
    {cmd::k51_CASH_OUT, "51_CASH_OUT", "Выплата", kPassword, 1, "", ""},
    {cmd::k52_PRINT_CLISHE, "52_PRINT_CLISHE", "Печать клише", kPassword, 1, "", ""},
    {cmd::k53_END_DOC, "53_END_DOC", "Конец документа", kPassword, 1, "", ""},
    {cmd::k54_PRINT_PROMO_TEXT, "54_PRINT_PROMO_TEXT", "Печать рекламного текста", kPassword, 1, "", ""},
    {cmd::k60_SET_FACTORY_NUM, "60_SET_FACTORY_NUM", nullptr, kUnknown, 0, nullptr, nullptr},
    {cmd::k61_INIT_FISC_MEMORY, "61_INIT_FISC_MEMORY", nullptr, kNone, 0, nullptr, nullptr},
    {cmd::k62_GET_SUM_FROM_FM, "62_GET_SUM_FROM_FM", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k63_GET_LAST_FM_REC_DATE, "63_GET_LAST_FM_REC_DATE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k64_GET_DATE_n_SHIFT_DIAP, "64_GET_DATE_n_SHIFT_DIAP", nullptr, kZeroPassword, 0, nullptr, nullptr},
    {cmd::k65_FISCALIZATION, "65_FISCALIZATION", nullptr, kZeroPassword, 0, nullptr, nullptr},
    {cmd::k66_FISC_REP_DATE_BY_DATE, "66_FISC_REP_DATE_BY_DATE", nullptr, kZeroPassword, 0, nullptr, nullptr},
    {cmd::k67_FISC_REP_SHIFT_BY_SHIFT, "67_FISC_REP_SHIFT_BY_SHIFT", nullptr, kZeroPassword, 0, nullptr, nullptr},
    {cmd::k68_ABORT_FULL_REPORT, "68_ABORT_FULL_REPORT", nullptr, kZeroPassword, 0, nullptr, nullptr},
    {cmd::k69_GET_FISCALIZ_PARAMS, "69_GET_FISCALIZ_PARAMS", nullptr, kZeroPassword, 0, nullptr, nullptr},
    {cmd::k6A_TEST_FM_FOR_BAD_RECORD, "6A_TEST_FM_FOR_BAD_RECORD", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k6B_GET_ERROR_TEXT, "6B_GET_ERROR_TEXT", "Возврат названия ошибки", kNone, 0, "", ""},
    {cmd::k70_OPEN_FISC_SLIP_DOC, "70_OPEN_FISC_SLIP_DOC", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k71_OPEN_STAND_FISC_SLIP_DOC, "71_OPEN_STAND_FISC_SLIP_DOC", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k72_OPERATION_ON_SLIP_DOC, "72_OPERATION_ON_SLIP_DOC", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k73_STAND_OPERAT_ON_SLIP_DOC, "73_STAND_OPERAT_ON_SLIP_DOC", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k74_DISC_MARG_ON_SLIP_DOC, "74_DISC_MARG_ON_SLIP_DOC", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k75_STAND_DISCMARG_ON_SLIP_DOC, "75_STAND_DISCMARG_ON_SLIP_DOC", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k76_CLOSE_SLIP_DOC, "76_CLOSE_SLIP_DOC", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k77_STAND_CLOSE_SLIP_DOC, "77_STAND_CLOSE_SLIP_DOC", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k78_SLIP_DOC_CONFIG, "78_SLIP_DOC_CONFIG", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k79_SET_STAND_CONFIG_SLIP_DOC, "79_SET_STAND_CONFIG_SLIP_DOC", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k7A_FILL_BUF_SLIP_UNFISC_INFO, "7A_FILL_BUF_SLIP_UNFISC_INFO", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k7B_CLEAR_BUF_STR_SLIP_FROM_UF, "7B_CLEAR_BUF_STR_SLIP_FROM_UF", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k7C_CLEAR_ALL_BUF_SLIP_FROM_UF, "7C_CLEAR_ALL_BUF_SLIP_FROM_UF", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k7D_PRINT_SLIP_DOC, "7D_PRINT_SLIP_DOC", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k7E_COMMON_CONFIG_SLIP_DOC, "7E_COMMON_CONFIG_SLIP_DOC", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k80_SALE, "80_SALE", "Продажа", kPassword, 1, "Q[5]{Количество}A[5]{Цена}I[1]{Номер отдела}I[1]{Налог 1}I[1]{Налог 2}I[1]{Налог 3}I[1]{Налог 4}S[]{Текст}", "I[1]{Порядковый номер оператора|НомОп}"},
    {cmd::k81_BUY, "81_BUY", "Покупка", kPassword, 1, "", ""},
    {cmd::k82_SALE_RETURN, "82_SALE_RETURN", "Возврат продажи", kPassword, 1, "", ""},
    {cmd::k83_BUY_RETURN, "83_BUY_RETURN", "Возврат покупки", kPassword, 1, "", ""},
    {cmd::k84_STORNO, "84_STORNO", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k85_CLOSE_RECEIPT, "85_CLOSE_RECEIPT", "Закрытие чека", kPassword, 1, "", ""},
    {cmd::k86_DISCOUNT, "86_DISCOUNT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k87_MARGIN, "87_MARGIN", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k88_VOID_RECEIPT, "88_VOID_RECEIPT", "Аннулирование чека", kPassword, 1, "", ""},
    {cmd::k89_SUBTOTAL, "89_SUBTOTAL", "Подытог чека", kPassword, 1, "", ""},
    {cmd::k8A_DISCOUNT_STORNO, "8A_DISCOUNT_STORNO", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k8B_MARGIN_STORNO, "8B_MARGIN_STORNO", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k8C_PRINT_LAST_RECEIPT_COPY, "8C_PRINT_LAST_RECEIPT_COPY", "Печать копии чека", kPassword, 1, "", ""},
    {cmd::k8D_OPEN_RECEIPT, "8D_OPEN_RECEIPT", "Открыть чек", kPassword, 1, "", ""},
    {cmd::k8E_CLOSE_RECEIPT_EXTEND, "8E_CLOSE_RECEIPT_EXTEND", "Закрытие чека расширенное", kPassword, 1, "", ""},
    {cmd::k90_FUEL_BY_DOSE, "90_FUEL_BY_DOSE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k91_FUEL_BY_SUM, "91_FUEL_BY_SUM", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k92_FUEL_RECEIPT_CORRECTION, "92_FUEL_RECEIPT_CORRECTION", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k93_SET_RK_DOSE_IN_ml, "93_SET_RK_DOSE_IN_ml", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k94_SET_RK_DOSE_IN_MONEY, "94_SET_RK_DOSE_IN_MONEY", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k95_SALE_FUEL, "95_SALE_FUEL", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k96_STOP_RK, "96_STOP_RK", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k97_START_RK, "97_START_RK", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k98_RESET_RK, "98_RESET_RK", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k99_RESET_ALL_TRK, "99_RESET_ALL_TRK", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k9A_SET_TRK_PARAMS, "9A_SET_TRK_PARAMS", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k9B_GET_SUM_LITR_COUNTER, "9B_GET_SUM_LITR_COUNTER", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k9E_GET_CUR_RK_DOSE, "9E_GET_CUR_RK_DOSE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::k9F_GET_RK_STATE, "9F_GET_RK_STATE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kA0_EKLZ_DEPARTM_REP_BY_DATE, "A0_EKLZ_DEPARTM_REP_BY_DATE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kA1_EKLZ_DEPARTM_REP_BY_SHFT, "A1_EKLZ_DEPARTM_REP_BY_SHFT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kA2_EKLZ_CLOSE_REP_BY_DATE, "A2_EKLZ_CLOSE_REP_BY_DATE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kA3_EKLZ_CLOSE_REP_BY_SHFT, "A3_EKLZ_CLOSE_REP_BY_SHFT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kA4_SHIFT_RESULTS_BY_SHIFT_N, "A4_SHIFT_RESULTS_BY_SHIFT_N", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kA5_DOC_FROM_EKLZ_BY_KPK_NUM, "A5_DOC_FROM_EKLZ_BY_KPK_NUM", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kA6_GET_CHECKOUT_TAPE_BY_SH_N, "A6_GET_CHECKOUT_TAPE_BY_SH_N", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kA7_ABORT_FULL_REPORT_OR_PRINT, "A7_ABORT_FULL_REPORT_OR_PRINT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kA8_GET_EKLZ_ACTIVISAT_RESULT, "A8_GET_EKLZ_ACTIVISAT_RESULT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kA9_EKLZ_ACTIVISATION, "A9_EKLZ_ACTIVISATION", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kAA_CLOSE_EKLZ_ARCHIEVE, "AA_CLOSE_EKLZ_ARCHIEVE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kAB_GET_EKLZ_REGISTRATION_NUM, "AB_GET_EKLZ_REGISTRATION_NUM", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kAC_EKLZ_TERMINATION, "AC_EKLZ_TERMINATION", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kAD_GET_EKLZ_CODE_1_STATE, "AD_GET_EKLZ_CODE_1_STATE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kAE_GET_EKLZ_CODE_2_STATE, "AE_GET_EKLZ_CODE_2_STATE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kAF_EKLZ_INTEGRITY_TEST, "AF_EKLZ_INTEGRITY_TEST", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kB0_CONTINUE_PRINT, "B0_CONTINUE_PRINT", "Продолжение печати", kPassword, 2, "", ""},
    {cmd::kB1_GET_EKLZ_VERSION, "B1_GET_EKLZ_VERSION", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kB2_EKLZ_ARCHIEVE_INIT, "B2_EKLZ_ARCHIEVE_INIT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kB3_GET_EKLZ_REPORT_DATA, "B3_GET_EKLZ_REPORT_DATA", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kB4_GET_EKLZ_CTRL_TAPE, "B4_GET_EKLZ_CTRL_TAPE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kB5_GET_EKLZ_DOC, "B5_GET_EKLZ_DOC", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kB6_GET_EKLZ_DEP_REP_BY_DATE, "B6_GET_EKLZ_DEP_REP_BY_DATE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kB7_GET_EKLZ_DEP_REP_BY_SHFT, "B7_GET_EKLZ_DEP_REP_BY_SHFT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kB8_GET_EKLZ_CL_SH_REP_BY_DATE, "B8_GET_EKLZ_CL_SH_REP_BY_DATE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kB9_GET_EKLZ_CL_SH_REP_BY_SHFT, "B9_GET_EKLZ_CL_SH_REP_BY_SHFT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kBA_GET_EKLZ_SHIFT_RES_BY_SH_N, "BA_GET_EKLZ_SHIFT_RES_BY_SH_N", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kBB_GET_EKLZ_ACTIVISATION_RES, "BB_GET_EKLZ_ACTIVISATION_RES", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kBC_GET_EKLZ_ERROR, "BC_GET_EKLZ_ERROR", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kC0_LOAD_PICTURE, "C0_LOAD_PICTURE", "Загрузка графики", kPassword, 1, "", ""},
    {cmd::kC1_PRINT_PICTURE, "C1_PRINT_PICTURE", "Печать графики", kPassword, 1, "", ""},
    {cmd::kC2_PRINT_EAN_13_BARCODE, "C2_PRINT_EAN_13_BARCODE", "Печать штрих-кода EAN-13", kPassword, 1, "", ""},
    {cmd::kC3_PRINT_EXTENDED_PICTURE, "C3_PRINT_EXTENDED_PICTURE", "Печать расширенной графики", kPassword, 1, "", ""},
    {cmd::kC4_LOAD_EXTENDED_PICTURE, "C4_LOAD_EXTENDED_PICTURE", "Загрузка расширенной графики", kPassword, 1, "", ""},
    {cmd::kC5_PRINT_GRAPHIC_LINE, "C5_PRINT_GRAPHIC_LINE", "Печать графической линии", kPassword, 1, "", ""},
    {cmd::kC6_DAILY_ZERO_REP_IN_BUFFER, "C6_DAILY_ZERO_REP_IN_BUFFER", "Суточный отчет с гашением в буфер", kPassword, 1, "", ""},
    {cmd::kC7_PRINT_REPORT_FROM_BUFFER, "C7_PRINT_REPORT_FROM_BUFFER", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kC8_GET_PRINT_BUFFER_STR_COUNT, "C8_GET_PRINT_BUFFER_STR_COUNT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kC9_GET_STR_FROM_PRINT_BUFFER, "C9_GET_STR_FROM_PRINT_BUFFER", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kCA_CLEAR_PRINT_BUFFER, "CA_CLEAR_PRINT_BUFFER", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kCB_PINRT_HARDWARE_BARCODE, "CB_PINRT_HARDWARE_BARCODE", "Печать штрих-кода средствами принтера", kPassword, 1, "", ""},
    {cmd::kCC_CLOSE_RECEIPT_RETURN_KPK, "CC_CLOSE_RECEIPT_RETURN_KPK", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kCD_GET_EKLZ_ACTIVISAT_PARAMS, "CD_GET_EKLZ_ACTIVISAT_PARAMS", nullptr, kZeroPassword, 0, nullptr, nullptr},
    {cmd::kCE_GET_RANDOME_SEQUENCE, "CE_GET_RANDOME_SEQUENCE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kCF_AUTHENTICATION, "CF_AUTHENTICATION", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kD0_GET_STATE_LONG, "D0_GET_STATE_LONG", "Запрос состояния принтера длинное", kPassword, 1, "", ""},
    {cmd::kD1_ERROR_CODES, "D1_ERROR_CODES", "Запрос состояния принтера короткое", kPassword, 1, "", ""},
    {cmd::kD2_GET_BRIEF_REP_SHFT_BY_SHFT, "D2_GET_BRIEF_REP_SHFT_BY_SHFT", nullptr, kZeroPassword, 0, nullptr, nullptr},
    {cmd::kD3_GET_BRIEF_REP_DATE_BY_DATE, "D3_GET_BRIEF_REP_DATE_BY_DATE", nullptr, kZeroPassword, 0, nullptr, nullptr},
    {cmd::kD4_GET_EKLZ_CODE_3_STATE, "D4_GET_EKLZ_CODE_3_STATE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kDB_GET_REPORT_BUFFER_STR, "DB_GET_REPORT_BUFFER_STR", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kDC_CLEAR_REPORT_BUFFER, "DC_CLEAR_REPORT_BUFFER", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kDD_LOAD_DATA, "DD_LOAD_DATA", "Загрузка данных", kPassword, 1, "", ""},
    {cmd::kDE_PRINT_MULTIDIMENS_BARCODE, "DE_PRINT_MULTIDIMENS_BARCODE", "Печать многомерного штрих-кода", kPassword, 1, "", ""},
    {cmd::kDF_CTRL_TAPE_OPERATION, "DF_CTRL_TAPE_OPERATION", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kE0_OPEN_SHIFT, "E0_OPEN_SHIFT", "Открыть смену", kPassword, 1, "", ""},
    {cmd::kE1_FINISH_PRINT_PD, "E1_FINISH_PRINT_PD", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kE2_OPEN_UNFISCAL_DOCUMENT, "E2_OPEN_UNFISCAL_DOCUMENT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kE3_CLOSE_UNFISCAL_DOCUMENT, "E3_CLOSE_UNFISCAL_DOCUMENT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kE4_PRINT_PROP, "E4_PRINT_PROP", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kE5_GET_BILL_ACCEPTOR, "E5_GET_BILL_ACCEPTOR", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kE6_GET_REGS_BILL_ACCEPTOR, "E6_GET_REGS_BILL_ACCEPTOR", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kE7_BILL_ACCEPTOR_REPORT, "E7_BILL_ACCEPTOR_REPORT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kE8_OPERATIONAL_REPORT_NI, "E8_OPERATIONAL_REPORT_NI", nullptr, kZeroPassword, 0, nullptr, nullptr},
    {0xE9, nullptr, nullptr, kPassword, 0, nullptr, nullptr},
    {0xEA, nullptr, nullptr, kPassword, 0, nullptr, nullptr},
    {0xEB, nullptr, nullptr, kPassword, 0, nullptr, nullptr},
    {0xEC, nullptr, nullptr, kPassword, 0, nullptr, nullptr},
    {0xED, nullptr, nullptr, kPassword, 0, nullptr, nullptr},
    {0xEE, nullptr, nullptr, kPassword, 0, nullptr, nullptr},
    {0xEF, nullptr, nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kF0_VALVE_MANAGE, "F0_VALVE_MANAGE", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kF1_GIVE_RECEIPT, "F1_GIVE_RECEIPT", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kF2_CLOSE_ARCHIEVE_MFP, "F2_CLOSE_ARCHIEVE_MFP", nullptr, kPassword, 0, nullptr, nullptr},
    {cmd::kF3_SET_PASSWORD_CTO, "F3_SET_PASSWORD_CTO", nullptr, kUnknown, 0, nullptr, nullptr},
    {cmd::kF7_EXTENDET_QUERY, "F7_EXTENDET_QUERY", "Расширенный запрос", kNone, 0, "", ""},
    {cmd::kFC_GET_DEVICE_TYPE, "FC_GET_DEVICE_TYPE", "Получить тип устройства", kNone, 0, "", ""},
    {cmd::kFD_SERVICE_CMD, "FD_SERVICE_CMD", nullptr, kUnknown, 0, nullptr, nullptr},
    {cmd::kFE_SERVICE_CMD, "FE_SERVICE_CMD", "Сервисная команда", kNone, 0, "", ""},
    {cmd::kFF01_GET_FN_STATUS, "FF01_GET_FN_STATUS", "Запрос статуса ФН", kPassword, 2, "", ".[1]{Состояние фазы жизни}.[1]{Текущий документ}.[1]{Данные документа}.[1]{Состояние смены}.[1]{Флаги предупреждения}DT[5]{Дата и время}S[16]{Номер ФН}I[4]{Номер последнего ФД}"},
    {cmd::kFF02_GET_FN_NUMBER, "FF02_GET_FN_NUMBER", "Запрос номера ФН", kPassword, 2, "", ""},
    {cmd::kFF03_GET_FN_EXPIRED_DATE, "FF03_GET_FN_EXPIRED_DATE", "Запрос срока действия ФН", kPassword, 2, "", ""},
    {cmd::kFF04_GET_FN_VERSION, "FF04_GET_FN_VERSION", "Запрос версии ФН", kPassword, 2, "", ""},
    {0xFF05, nullptr, "Начать отчет о регистрации ККТ", kUnknown, 2, "", ""},
    {0xFF06, nullptr, "Сформировать отчёт о регистрации ККТ", kUnknown, 2, "", ""},
    {0xFF07, nullptr, "Сброс состояния ФН", kUnknown, 2, "", ""},
    {cmd::kFF08_CANCELDOC, "FF08_CANCELDOC", "Отменить документ в ФН", kPassword, 2, "", ""},
    {cmd::kFF09_GET_REGISTRATION_INFO, "FF09_GET_REGISTRATION_INFO", "Запрос итогов последней фискализации", kPassword, 2, "", ""},
    {cmd::kFF0A_FIND_FD_BY_NUMBER, "FF0A_FIND_FD_BY_NUMBER", "Найти фискальный документ по номеру", kPassword, 2, "", ""},
    {0xFF0B, nullptr, "Открыть смену в ФН", kUnknown, 2, "", ""},
    {cmd::kFF0C_SET_OFD_TLV, "FF0C_SET_OFD_TLV", "Передать произвольную TLV структуру", kPassword, 2, "", ""},
    {0xFF0D, nullptr, "Операция со скидками и надбавками", kUnknown, 2, "", ""},
    {0xFF0E, nullptr, "Запрос параметра открытия ФН", kUnknown, 2, "", ""},
    {0xFF30, nullptr, "Запросить о наличие данных в буфере", kUnknown, 2, "", ""},
    {0xFF31, nullptr, "Прочитать блок данных из буфера", kUnknown, 2, "", ""},
    {cmd::kFF32_DATA_BUFFER_WRITE_START, "FF32_DATA_BUFFER_WRITE_START", "Начать запись данных в буфер", kPassword, 2, "", ""},
    {cmd::kFF33_DATA_BUFFER_WRITE, "FF33_DATA_BUFFER_WRITE", "Записать блок данных в буфер", kPassword, 2, "", ""},
    {0xFF34, nullptr, "Сформировать отчёт о перерегистрации ККТ", kUnknown, 2, "", ""},
    {cmd::kFF35_BEGIN_RECEIPTCORRECTION, "FF35_BEGIN_RECEIPTCORRECTION", "Начать формирование чека коррекции", kPassword, 2, "", ""},
    {cmd::kFF36_RECEIPTCORRECTION, "FF36_RECEIPTCORRECTION", "Сформировать чек коррекции", kPassword, 2, "", ""},
    {0xFF37, nullptr, "Начать формирование отчёта о состоянии расчётов", kUnknown, 2, "", ""},
    {cmd::kFF38_PRINT_OFD_STATUS, "FF38_PRINT_OFD_STATUS", "Сформировать отчёт о состоянии расчётов", kPassword, 2, "", ""},
    {cmd::kFF39_GET_OFD_STATUS, "FF39_GET_OFD_STATUS", "Получить статус информационного обмена", kPassword, 2, "", ""},
    {cmd::kFF3A_QUERY_FD_AS_TLV, "FF3A_QUERY_FD_AS_TLV", "Запросить фискальный документ в TLV формате", kPassword, 2, "", ""},
    {cmd::kFF3B_READ_FD_AS_TLV, "FF3B_READ_FD_AS_TLV", "Чтение TLV фискального документа", kPassword, 2, "", ""},
    {0xFF3C, nullptr, "Запрос квитанции о получении данных в ОФД по номеру документа", kUnknown, 2, "", ""},
    {0xFF3D, nullptr, "Начать закрытие фискального режима", kUnknown, 2, "", ""},
    {0xFF3E, nullptr, "Закрыть фискальный режим", kUnknown, 2, "", ""},
    {0xFF3F, nullptr, "Запрос количества ФД на которые нет квитанции", kUnknown, 2, "", ""},
    {cmd::kFF40_GET_SHIFT_STATUS, "FF40_GET_SHIFT_STATUS", "Запрос параметров текущей смены", kPassword, 2, "", ""},
    {cmd::kFF41_BEGIN_SHIFTOPEN, "FF41_BEGIN_SHIFTOPEN", "Начать открытие смены", kPassword, 2, "", ""},
    {cmd::kFF42_BEGIN_SHIFTCLOSE, "FF42_BEGIN_SHIFTCLOSE", "Начать закрытие смены", kPassword, 2, "", ""},
    {0xFF43, nullptr, "Закрыть смену в ФН", kUnknown, 2, "", ""},
    {cmd::kFF45_CLOSE_RECEIPT_EXTEND2, "FF45_CLOSE_RECEIPT_EXTEND2", "Закрытие чека расширенное вариант №2", kPassword, 2, "", ""},
    {cmd::kFF46_OPERATION_V2, "FF46_OPERATION_V2", "Операция V2", kPassword, 2, ".[1]{Тип операции}Q[6]{Количество}A[5]{Цена}A[5]{Сумма операций}A[5]{Налог}.[1]{Налоговая ставка}I[1]{Номер отдела}PK[1]{Признак способа расчёта}IK[1]{Признак предмета расчёта}S[]{Наименование товара}", ""},
    {cmd::kFF4A_RECEIPTCORRECTION2, "FF4A_RECEIPTCORRECTION2", "Сформировать чек коррекции V2", kPassword, 2, "", ""},
    {0xFF4B, nullptr, "Скидка, надбавка на чек для Dovavuda", kUnknown, 2, "", ""},
    {0xFF4C, nullptr, "Запрос итогов фискализации (перерегистрации)V2", kUnknown, 2, "", ""},
    {cmd::kFF4D_SET_OFD_TLV_CMD, "FF4D_SET_OFD_TLV_CMD", "Передать произвольную TLV структуру привязанную к операции", kPassword, 2, "", ""},
    {0xFF4E, nullptr, "Запись блока данных прошивки ФР на SD карту", kUnknown, 2, "", ""},
    {0xFF50, nullptr, "Онлайн платёж", kUnknown, 0, "", ""},
    {0xFF51, nullptr, "Статус онлайн платежа", kUnknown, 0, "", ""},
    {0xFF52, nullptr, "Получить реквизит последнего онлайн платежа", kUnknown, 0, "", ""},
    {0xFF60, nullptr, "Запрос параметра фискализации", kUnknown, 2, "", ""},
    {cmd::kFF61_CHECK_MARKING_GOODS, "FF61_CHECK_MARKING_GOODS", "Проверка маркированного товара", kPassword, 1, "", ""},
    {0xFF62, nullptr, "Синхронизировать регистры со счётчиком ФН", kUnknown, 2, "", ""},
    {0xFF63, nullptr, "Запрос ресурса свободной памяти в ФН", kUnknown, 2, "", ""},
    {0xFF64, nullptr, "Передача в ФН TLV из буфера", kUnknown, 2, "", ""},
    {0xFF65, nullptr, "Получить случайную последовательность", kUnknown, 1, "", ""},
    {0xFF66, nullptr, "Авторизоваться", kUnknown, 1, "", ""},
    {cmd::kFF67_ASSIGN_MARKING_TO_ITEM, "FF67_ASSIGN_MARKING_TO_ITEM", "Привязка маркированного товара к позиции", kPassword, 1, "", ""},
    {0xFF68, nullptr, "Получить состояние по передаче уведомлений о реализации маркированных товаров", kUnknown, 1, "", ""},
    {cmd::kFF69_CONFIRM_ENTERED_MARKING, "FF69_CONFIRM_ENTERED_MARKING", "Принять или отвергнуть введенный код маркировки", kPassword, 1, "", ""},
    {0xFF70, nullptr, "Запрос статуса по работе с кодами маркировки", kUnknown, 1, "", ""},
    {0xFF71, nullptr, "Начать выгрузку уведомлений о реализации маркированных товаров", kUnknown, 1, "", ""},
    {0xFF72, nullptr, "Прочитать блок уведомления", kUnknown, 1, "", ""},
    {0xFF73, nullptr, "Подтвердить выгрузку уведомления", kUnknown, 1, "", ""},
    {0xFF74, nullptr, "Запрос исполнения ФН", kUnknown, 1, "", ""},
    {0xFF75, nullptr, "Запрос общего размера данных документа в ФН", kUnknown, 1, "", ""},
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
