/*
 * Serialises the initialisation reply and the service-menu result to XML with pugixml, and parses
 * the host's service-menu request. TUFRInitXMLReturn::XMLText writes its attributes, the set
 * option names, each menu item through that item's own WriteXML, then the hardware, data format
 * and change-index sections in a fixed order. HundredthsText formats the rounding multiplier for
 * that reply. TMenuOperation reports a parse failure through errorText and then leaves its fields
 * empty.
 */
#include "fpCommon/host/InitReply.h"

#include <cstdlib>

#include "fpCommon/xml/Xml.h"

namespace tessan {

const char* DialogTypeName(DialogType type) {
  switch (type) {
    case DialogType::DateInterval:
      return "DateInterval";
    case DialogType::NumberInterval:
      return "NumberInterval";
    case DialogType::OneDate:
      return "OneDate";
    case DialogType::OneNumber:
      return "OneNumber";
  }
  // Reached only for a value outside the four enumerators, which writes an empty dialogType.
  return "";
}

void TMenuItem_end_tag::WriteXML(pugi::xml_node parent) const {
  pugi::xml_node item = parent.append_child("MENUITEM");
  item.append_attribute("caption") = caption.c_str();
  // The caption is always written; these attributes appear only when they have a value.
  auto optional = [&](const char* name, const std::string& value) {
    if (!value.empty()) item.append_attribute(name) = value.c_str();
  };
  optional("operationId", operationId);
  optional("parameter", parameter);
  optional("purposeToLock", purposeToLock);
  optional("userRight", userRight);
  if (dialogInfo) {
    pugi::xml_node dialog = item.append_child("DIALOGINFO");
    dialog.append_attribute("dialogType") = DialogTypeName(dialogInfo->type);
    if (!dialogInfo->caption.empty())
      dialog.append_attribute("caption") = dialogInfo->caption.c_str();
  }
}

std::string HundredthsText(int64_t hundredths) {
  const bool negative = hundredths < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN representable, where negating the signed value
  // would overflow.
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(hundredths) : static_cast<uint64_t>(hundredths);
  // The whole part comes first: 1 gives "0", 150 gives "1", -205 gives "-2".
  std::string out = (negative ? "-" : "") + std::to_string(magnitude / 100);
  const uint64_t cents = magnitude % 100;
  if (cents != 0) {
    out += '.';
    out += static_cast<char>('0' + cents / 10);
    // A trailing zero digit is dropped: 150 gives 1.5, 205 gives 2.05, 1 gives 0.01, and 100 gives
    // 1 with no point.
    if (cents % 10 != 0) out += static_cast<char>('0' + cents % 10);
  }
  return out;
}

std::string TUFRInitXMLReturn::XMLText() const {
  pugi::xml_document doc;
  pugi::xml_node root = NewXmlDocument(doc, "UFRInitXMLReturn");
  root.append_attribute("MaxProtocolSupported") = MaxProtocolSupported;
  root.append_attribute("DriverName") = DriverName.c_str();
  root.append_attribute("VersionInfo") = VersionInfo.c_str();
  pugi::xml_node options = root.append_child("Options");
  // Runs up to kOptionLimit, past the named options, so a set bit without a name is written as its
  // index.
  for (int i = 0; i < kOptionLimit; ++i) {
    if (!HasOption(Options, i)) continue;
    const char* name = OptionName(i);
    options.append_child("Option").append_attribute("Name") =
        *name != '\0' ? name : std::to_string(i).c_str();
  }
  pugi::xml_node menu = root.append_child("MENU");
  for (const auto& item : Menu.Items())
    item->WriteXML(menu);
  // Hardware and Fiscal are always written; EndDate only when it is known.
  pugi::xml_node fiscal = root.append_child("Hardware").append_child("Fiscal");
  if (!Hardware.Fiscal.EndDate.empty()) {
    fiscal.append_attribute("EndDate") = Hardware.Fiscal.EndDate.c_str();
  }
  root.append_child("DataFormat").append_child("Rounding").append_attribute("Multiplier") =
      HundredthsText(DataFormat.Rounding.Multiplier).c_str();
  // Indexes are space-separated, so {3, 7} gives "3 7"; the element itself is written even when
  // the list is empty.
  std::string indexes;
  for (int32_t index : ChangeFromTypeIndexes.Indexes) {
    if (!indexes.empty()) indexes += ' ';
    indexes += std::to_string(index);
  }
  pugi::xml_node change = root.append_child("ChangeFromTypeIndexes");
  if (!indexes.empty()) change.text() = indexes.c_str();
  return XmlText(doc);
}

TMenuOperation::TMenuOperation(const std::string& text, std::string& errorText) : xmlText(text) {
  // Cleared first so that a successful parse leaves errorText empty.
  errorText.clear();
  pugi::xml_document doc;
  const THostXml parsed = ParseHostXml(doc, text);
  if (!parsed) {
    errorText = "MenuOperation xml loading syntax error: " +
                (parsed.noElement ? std::string("no document element") : parsed.error);
    return;
  }
  pugi::xml_node root = doc.document_element();
  // An absent attribute reads as an empty string through pugixml.
  operationId = root.attribute("operationId").value();
  parameter = root.attribute("parameter").value();
  if (pugi::xml_node dialog = root.child("DIALOGINFO")) {
    // Set whenever DIALOGINFO is present, even if from or to is missing.
    hasDialogInfo = true;
    from = dialog.attribute("from").value();
    to = dialog.attribute("to").value();
  }
}

std::string TMenuOperationResult::XMLText() const {
  pugi::xml_document doc;
  pugi::xml_node root = NewXmlDocument(doc, "MENUOPERATIONRESULT");
  root.append_attribute("operationId") = operationId.c_str();
  return XmlText(doc);
}

}  // namespace tessan
