#include "core/model/state/FiscalStorage.h"

#include "core/model/state/Receipt.h"

namespace tessan::emu {
namespace {

constexpr uint16_t kSignTag = 1077;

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
  journal.clear();     // and were made before the printer's time
}

const JournalEntry& FiscalStorage::Issue(uint16_t type, TDateTime time, Bytes body,
                                         JournalEntry entry) {
  const uint32_t fd = ++lastFdNumber;
  Bytes tlv;
  PutTlv(tlv, 1012, TlvNumber(static_cast<uint64_t>(ToUnixSeconds(time)), 4));
  PutTlv(tlv, 1040, TlvNumber(fd, 4));
  PutTlv(tlv, 1041, TlvText(number));
  tlv.insert(tlv.end(), body.begin(), body.end());
  tlv.insert(tlv.end(), attributes.begin(), attributes.end());
  const uint32_t sign = FiscalSign(tlv);
  Bytes signValue{0x00, 0x00};  // the sign's two high bytes: zero
  PutLE(signValue, sign, 4);
  PutTlv(tlv, kSignTag, signValue);
  archive.documents[fd] = StoredDocument{type, std::move(tlv)};
  ofd.Add(fd, time);
  entry.number = fd;
  entry.type = type;
  entry.time = time;
  entry.sign = sign;
  entry.tags = std::move(attributeTags);
  attributes.clear();
  attributeTags.clear();
  openDocument = fnDocuments::kNone;
  documentData = 0;
  journal.push_back(std::move(entry));
  return journal.back();
}

void FiscalStorage::AddAttribute(uint16_t tag, const Bytes& tlv) {
  attributes.insert(attributes.end(), tlv.begin(), tlv.end());
  attributeTags.push_back(tag);
  documentData = 1;
}

void FiscalStorage::CancelDocument() {
  openDocument = fnDocuments::kNone;
  documentData = 0;
  attributes.clear();
  attributeTags.clear();
}

uint32_t FiscalStorage::SignOf(uint32_t documentNumber) const {
  auto it = archive.documents.find(documentNumber);
  if (it == archive.documents.end()) return 0;
  const std::optional<Bytes> value = FindTlv(it->second.tlv, kSignTag);
  if (!value || value->size() < 6) return 0;
  return static_cast<uint32_t>((*value)[2] | ((*value)[3] << 8) | ((*value)[4] << 16) |
                               (static_cast<uint32_t>((*value)[5]) << 24));
}

uint32_t FiscalStorage::FiscalSign(const Bytes& documentData) {
  // FNV-1a over the document's data: the driver only passes the sign on,
  // but a sign that follows the data shows a document read back unchanged.
  uint32_t hash = 2166136261u;
  for (uint8_t b : documentData) {
    hash ^= b;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace tessan::emu
