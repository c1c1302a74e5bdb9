// Russian texts for the values of enumerated fiscal data tags: the packet
// decoder of the log explains the values it meets with them, the receipt
// prints item kind names, and the marking check maps status values to the
// reply's result codes. All texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace tessan {

// Tag 1209: "(тег 1209) "Номер версии ФФД" 4 - 1.2".
std::string FfdVersionText(int64_t value);
// Tag 2004, the fiscal storage's check of a marking code.
std::string MarkingCheckResultText(int64_t value);
// Tag 2106, the check of the goods data; three lines for a byte value.
std::string GoodsCheckResultText(int64_t value);
// Tag 2105, request processing codes.
std::string RequestProcessingCodeText(int64_t value);
// Tag 2109, the marking system's answer on the goods status.
std::string GoodsStatusAnswerText(int64_t value);
// Tag 2108, measure of quantity ("шт/ед", "кг" ...; "??" when unknown).
std::string QuantityMeasureText(int64_t value);
// Tag 1214, payment method ("ПОЛНЫЙ РАСЧЕТ" ...); empty when unknown.
std::string PaymentMethodText(int64_t value);
// Tag 1212, item kind, long names used for printing; empty when unknown.
std::string ItemKindText(int64_t value);
// The CheckMarkingInfo Result code for a marking status value: "0" for 1, 5,
// 7 and 17, "1" for 15, "2" for any other.
std::string MarkingResultCode(int64_t status);

}  // namespace tessan
