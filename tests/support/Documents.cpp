/*
 * Builds the XML text of fiscal documents by concatenation and printf-style formatting, with no
 * escaping of the names or attributes passed in, and reads values back out of reply XML. QrText
 * and QrOfJournal give two QR strings for the same receipt, one taken from the driver's reply and
 * one rebuilt from the printer's journal entry, so the two can be compared.
 */
#include "support/Documents.h"

#include "base/Text.h"

namespace tessan::test {
namespace {

// Finds the first place the text name=" appears anywhere, even as the tail of a longer attribute
// name. A missing name gives an empty string, and a missing closing quote takes the rest of the
// text.
std::string Attribute(const std::string& xml, const std::string& name) {
  const std::string key = name + "=\"";
  const size_t at = xml.find(key);
  if (at == std::string::npos) return {};
  const size_t end = xml.find('"', at + key.size());
  std::string value = xml.substr(at + key.size(), end - at - key.size());
  // Each pass searches from the start of the value again, so nested escapes collapse fully:
  // a&amp;amp;b becomes a&b.
  for (size_t amp; (amp = value.find("&amp;")) != std::string::npos;)
    value.replace(amp, 5, "&");
  return value;
}

}  // namespace

std::string Item(const std::string& name, int64_t quantity, int64_t price, int64_t value,
                 const std::string& attributes, const std::string& inner) {
  // Every item goes to department 1 with tax rate index 1. The attributes land inside the opening
  // tag after Department, and inner goes before the Taxes element.
  return Format(R"(<Item Name="%s" Quantity="%lld" PricePerOne="%lld" Value="%lld" )"
                R"(Department="1" %s>)",
                name.c_str(), static_cast<long long>(quantity), static_cast<long long>(price),
                static_cast<long long>(value), attributes.c_str()) +
         inner + R"(<Taxes><Tax TaxRateIndex="1"/></Taxes></Item>)";
}

std::string Discount(int64_t value, const std::string& name) {
  return Format(R"(<Discounts><Discount Name="%s" Value="%lld"/></Discounts>)", name.c_str(),
                static_cast<long long>(value));
}

std::string Payment(int typeIndex, int64_t value, const std::string& name) {
  return Format(R"(<Payment Name="%s" TypeIndex="%d" Value="%lld"/>)", name.c_str(), typeIndex,
                static_cast<long long>(value));
}

std::string Receipt(const std::string& items, const std::string& payments,
                    const std::string& docType, const std::string& extra,
                    const std::string& receiptAttributes) {
  // receiptAttributes is joined directly after <Receipt, hence the leading space in its default.
  // extra sits between Items and Payments, where Discount's output fits.
  return R"(<FiscalDocument DocType=")" + docType +
         R"("><Header><Operator Name="Кассир Иванова"/></Header><Receipt)" + receiptAttributes +
         "><Items>" + items + "</Items>" + extra + "<Payments>" + payments +
         "</Payments></Receipt></FiscalDocument>";
}

std::string Report(const std::string& type) {
  return R"(<FiscalDocument DocType="Report"><Header><Operator Name="Кассир Иванова"/>)"
         R"(</Header><Report ReportType=")" +
         type + R"("/></FiscalDocument>)";
}

std::string CashInOut(int64_t value) {
  // Always a single cash payment with TypeIndex 1.
  return Format(R"(<FiscalDocument DocType="CashInOut"><Header><Operator Name="Кассир"/>)"
                R"(</Header><Payment Name="Наличные" TypeIndex="1" Value="%lld"/>)"
                R"(</FiscalDocument>)",
                static_cast<long long>(value));
}

std::string QrText(const std::string& replyXml) {
  return Attribute(replyXml, "GlobalId");
}

std::string QrOfJournal(const JournalDocument& doc, const std::string& fnNumber, int operation) {
  // The journal's time is yyyy-mm-ddThh:nn; the storage keeps minutes.
  const std::string& t = doc.time;
  // Takes year, month, day, hour and minute from the fixed positions 0-3, 5-6, 8-9, 11-12 and
  // 14-15, and appends 00 for the seconds.
  const std::string when = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2) + "T" +
                           t.substr(11, 2) + t.substr(14, 2) + "00";
  return "t=" + when + "&s=" + doc.Field("total") + "&fn=" + fnNumber +
         Format("&i=%u&fp=", doc.number) + doc.Field("fp") + Format("&n=%d", operation);
}

}  // namespace tessan::test
