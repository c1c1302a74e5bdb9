// Fiscal data tags and printer places that several operations name: one
// definition each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessan {

constexpr uint16_t kCalculationSignTag = 1054;  // признак расчета
constexpr uint16_t kCorrectionTypeTag = 1173;   // тип коррекции
constexpr uint16_t kCorrectedDateTag = 1178;  // дата совершения корректируемого расчета
constexpr uint16_t kOrderNumberTag = 1179;  // номер предписания налогового органа
constexpr uint16_t kCashierInnTag = 1203;  // ИНН кассира
// An INN travels as 12 characters.
constexpr size_t kInnWidth = 12;
// The settings table of the operators (their names), and the money register
// that holds the cash in the drawer.
constexpr uint8_t kOperatorTable = 2;
constexpr uint8_t kCashInDrawerRegister = 241;

}  // namespace tessan
