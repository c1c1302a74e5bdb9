#include "core/state/FiscalStorage.h"

namespace tessan::emu {
namespace {

Bytes RegistrationReport(uint8_t taxSystems) {
  Bytes b;
  PutTlv(b, 1048, TlvText("ООО \"ТЕССАН-ТЕСТ\""));   // user
  PutTlv(b, 1018, TlvText("7701234567  "));          // taxpayer number, 12 characters
  PutTlv(b, 1037, TlvText("0000000001012345    "));  // registration number, 20
  PutTlv(b, 1062, TlvNumber(taxSystems, 1));
  PutTlv(b, 1209, TlvNumber(4, 1));  // FFD 1.2
  return b;
}

// A cash sale of one item for 150.00 with VAT 22 %.
Bytes SaleReceipt() {
  Bytes item;
  PutTlv(item, 1030, TlvText("Кофе"));
  PutTlv(item, 1079, TlvVln(15000));
  PutTlv(item, 1023, Bytes{0x00, 0x01});  // quantity 1, no decimals
  PutTlv(item, 1199, TlvNumber(1, 1));    // VAT rate 22 %
  PutTlv(item, 1212, TlvNumber(1, 1));    // goods
  PutTlv(item, 1214, TlvNumber(4, 1));    // full payment
  PutTlv(item, 1043, TlvVln(15000));
  Bytes b;
  PutTlv(b, 1038, TlvNumber(5, 4));  // shift
  PutTlv(b, 1042, TlvNumber(3, 4));  // receipt in the shift
  PutTlv(b, 1054, TlvNumber(1, 1));  // sale
  PutTlv(b, 1055, TlvNumber(1, 1));  // ОСН
  PutTlv(b, 1059, item);
  PutTlv(b, 1020, TlvVln(15000));
  PutTlv(b, 1031, TlvVln(15000));
  PutTlv(b, 1081, TlvVln(0));
  PutTlv(b, 1102, TlvVln(2705));
  return b;
}

}  // namespace

FiscalStorage::FiscalStorage() {
  lastFdNumber = 0;
  Issue(fdTypes::kRegistration, registrationTime, RegistrationReport(registeredTaxSystems));
  lastFdNumber = 99;
  Issue(fdTypes::kReceipt, 46357.0 + (10 * 60 + 15) / 1440.0 /* 2026-12-01 10:15 */, SaleReceipt());
  ofd.unsent.clear();  // the seeded documents reached the operator long ago
}

uint32_t FiscalStorage::Issue(uint16_t type, TDateTime time, Bytes body) {
  const uint32_t fd = ++lastFdNumber;
  Bytes tlv;
  PutTlv(tlv, 1012, TlvNumber(static_cast<uint64_t>(ToUnixSeconds(time)), 4));
  PutTlv(tlv, 1040, TlvNumber(fd, 4));
  PutTlv(tlv, 1041, TlvText(number));
  tlv.insert(tlv.end(), body.begin(), body.end());
  Bytes sign{0x00, 0x00};
  PutLE(sign, FiscalSign(fd), 4);
  PutTlv(tlv, 1077, sign);
  archive.documents[fd] = StoredDocument{type, std::move(tlv)};
  ofd.Add(fd, time);
  return fd;
}

uint32_t FiscalStorage::FiscalSign(uint32_t documentNumber) {
  // Any fixed function will do: the driver only passes the sign on.
  return 0x12345678u ^ (documentNumber * 2654435761u);
}

}  // namespace tessan::emu
