/*
 * Collects warnings about taxpayer numbers and marking codes without stopping the document. Values
 * are read through optional accessors with empty defaults, so a missing element or attribute gives
 * an empty value that the number check passes over. Each check runs inside Guarded, so a
 * TException raised while reading drops only that check. Warnings keep the order the checks run:
 * three document-level numbers, then each item's agent and supplier numbers, then each item's
 * marking code.
 */
#include "fpCommon/fiscal/DocumentChecks.h"

#include <functional>

#include "base/Encoding.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/document/Base64.h"
#include "fpCommon/document/FiscalDocumentTags.h"
#include "fpCommon/fiscal/TlvTag.h"
#include "fpCommon/fiscal/Validators.h"

namespace tessan {
namespace {

class Checker {
 public:
  void Inn(unsigned tag, const std::string& value, const char* path) {
    // An empty value counts as absent. Control characters are trimmed only for validation; the
    // warning shows the value as the document gave it.
    if (value.empty() || IsValidInn(TrimControl(value))) return;
    warnings_.push_back(
        Format("Тег %u содержит некорректное значение ИНН: %s (%s)", tag, value.c_str(), path));
  }

  void Marking(const TItem_Tag& item) {
    const std::string& value = item.MarkingData(true).Value(true, "").AsUTF8();
    const std::string name = item.Name(true, "").AsUTF8();
    // An undecodable value yields the base64 warning and stops the check there.
    const auto code = Base64Decode(value);
    if (!code) {
      warnings_.push_back(
          Format("Маркировка %s содержит некорректное base64 значение (у товара \"%s\")",
                 value.c_str(), name.c_str()));
      return;
    }
    // A code valid as either a GTIN or a GS1 marking code passes.
    if (IsValidGtin(*code) || IsValidGs1MarkingCode(*code)) return;
    // The code is whatever bytes the host sent; the log takes UTF-8.
    const std::string shown = IsValidUtf8(*code) ? *code : Cp1251ToUtf8(*code);
    warnings_.push_back(
        Format("Маркировка %s содержит некорректное значение \"%s\" - не GTIN и не GS1 (у товара "
               "\"%s\")",
               value.c_str(), shown.c_str(), name.c_str()));
  }

  // Runs one check; a value that does not even read is not this check's
  // business.
  void Guarded(const std::function<void()>& check) {
    try {
      // Only TException is swallowed; any other exception still reaches the caller.
      check();
    } catch (const TException&) {
    }
  }

  std::vector<std::string> Take() { return std::move(warnings_); }

 private:
  std::vector<std::string> warnings_;
};

}  // namespace

std::vector<std::string> CheckFiscalDocumentValues(const TFiscalDocument_Tag& root) {
  Checker check;
  check.Guarded([&] {
    check.Inn(1203, root.Header(true).Operator(true).TaxPayerIdNum(true, "").AsUTF8(),
              "FiscalDocument/Header/Operator/TaxPayerIdNum");
  });
  check.Guarded([&] {
    check.Inn(1228, root.FFD(true).FindTag(1228, true, "").AsUTF8(),
              "FiscalDocument/FFD[Tag=\"1228\"]");
  });
  check.Guarded([&] {
    check.Inn(1228, root.Invoice(true).INN(true, "").AsUTF8(), "FiscalDocument/Invoice/INN");
  });
  const auto& items = root.Receipt(true).Items();
  for (const auto& item : items) {
    check.Guarded([&] {
      // The item's raw TLV attributes are read as a tree under 1059. The agent's number (1016) is
      // looked up only inside a present 1223; the supplier's (1226) is looked up directly.
      const TTLVtagPtr tree = BuildTLVTree(1059, item->RawTLVAttributes());
      const TTLVtagPtr agent = tree->Find(1223, true);
      if (!agent->IsAbsent()) {
        check.Inn(1016, agent->Find(1016, true)->Value(),
                  "FiscalDocument/Receipt/Items/Item/RawTLVAttributes/STLV[Id=\"1223\"]/"
                  "TLVSTR[Id=\"1016\"]");
      }
      check.Inn(1226, tree->Find(1226, true)->Value(),
                "FiscalDocument/Receipt/Items/Item/RawTLVAttributes/TLVSTR[Id=\"1226\"]");
    });
  }
  // A second pass, so every number warning comes before any marking warning; items without marking
  // data are skipped.
  for (const auto& item : items) {
    if (item->HasMarkingData()) check.Guarded([&] { check.Marking(*item); });
  }
  return check.Take();
}

}  // namespace tessan
