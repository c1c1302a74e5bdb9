#include "fpCommon/host/Parameters.h"

#include <array>
#include <exception>
#include <optional>

#include <pugixml.hpp>

#include "base/Text.h"
#include "fpCommon/xml/Xml.h"

namespace tessan {
namespace {

constexpr std::array<TParameterDef, 5> kCommonParameters = {{
    {"LogLevel", "3", true},
    {"LogRotateSize", "1048576", true},
    {"LogRotateCount", "10", true},
    {"LogsFolderPath", "", false},
    {"MsgLanguage", "ENG", false},
}};

// The printer's factory passwords and a site-network address; hosts always
// configure the real address.
constexpr std::array<TParameterDef, 22> kDriverParameters = {{
    {"Protocol", "0", true},
    {"PhysicLayer", "0", true},
    {"COMnum", "1", false},
    {"COMbaud", "115200", true},
    {"TCPaddress", "192.168.137.111", false},
    {"TCPport", "12345", true},
    {"PasswOperat", "1", true},
    {"PasswAdmin", "30", true},
    {"PassBefCut", "5", true},
    {"DoubleWFont", "4", true},
    {"DoubleHFont", "1", true},
    {"LineLength", "0", true},
    {"BoldLineLength", "0", true},
    {"OFDStatusUnsendWarningTime", "0", true},
    {"OFDStatusUnsendErrorTime", "0", true},
    {"UseFnSerial", "0", true},
    {"ReportCounters", "", false},
    {"CashierNamePrefix", "", false},
    {"DoNotPrintTag1212", "1", true},
    {"NonPaperZReport", "0", true},
    {"UnfiscLinesBetweenDelay", "0", true},
    {"AlwaysPrintCorrRec", "0", true},
}};

// Layout-A element texts carry the indentation of the file around the value.
// A blank run at either end that holds a line break is that layout and is
// dropped (at the end, from its first line break on); blanks on the value's
// own line belong to the value, so a prefix such as "Кассир " keeps its
// space.
std::string ElementText(const pugi::xml_node& element) {
  std::string_view s = element.text().get();
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t begin = 0;
  while (begin < s.size() && isBlank(s[begin]))
    ++begin;
  if (s.substr(0, begin).find_first_of("\r\n") != std::string_view::npos) s.remove_prefix(begin);
  size_t end = s.size();
  while (end > 0 && isBlank(s[end - 1]))
    --end;
  const size_t lineBreak = s.find_first_of("\r\n", end);
  if (lineBreak != std::string_view::npos) s = s.substr(0, lineBreak);
  return std::string(s);
}

// A value of a parameter the table says is an integer must be one.
bool CheckValue(const TParameterDef& def, const TParameter& param, std::string& errorText) {
  if (!def.isInteger || param.IsInteger()) return true;
  errorText = Format("Parameter %s value %s is not integer value", std::string(def.name).c_str(),
                     param.IntegerValue().c_str());
  return false;
}

bool CheckDefault(const TParameterDef& def, const TParameter& param, std::string& errorText) {
  if (!def.isInteger || param.IsInteger()) return true;
  errorText = Format("Parameter %s default value %s is not integer value",
                     std::string(def.name).c_str(), std::string(def.defaultText).c_str());
  return false;
}

TParameter MakeDefault(const TParameterDef& def) {
  const std::string text(def.defaultText);
  return def.isInteger ? TParameter(std::string(def.name), text, "", true)
                       : TParameter(std::string(def.name), "", text, true);
}

pugi::xml_node FindParameterNode(const pugi::xml_node& root, std::string_view name) {
  for (pugi::xml_node p : root.children("Parameter")) {
    if (name == p.attribute("Name").value()) return p;
  }
  return {};
}

// <DriverParameters> holds one <Parameter Name IntegerValue StringValue>
// per parameter; a parameter without one takes its default.
bool ReadParameterList(const pugi::xml_node& root, std::span<const TParameterDef> table,
                       std::vector<TParameter>& params, std::string& errorText) {
  for (size_t i = 0; i < table.size(); ++i) {
    const pugi::xml_node found = FindParameterNode(root, table[i].name);
    if (!found) {
      params[i] = MakeDefault(table[i]);
      if (!CheckDefault(table[i], params[i], errorText)) return false;
      continue;
    }
    params[i] = TParameter(std::string(table[i].name), found.attribute("IntegerValue").value(),
                           found.attribute("StringValue").value(), false);
    if (!CheckValue(table[i], params[i], errorText)) return false;
  }
  return true;
}

// One element two levels below any other root: the value of every
// parameter it names (in any case).
bool ReadElement(const pugi::xml_node& element, std::span<const TParameterDef> table,
                 std::vector<TParameter>& params, std::string& errorText) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (!AsciiIEquals(element.name(), table[i].name)) continue;
    // Blanks are never part of a number, wherever they stand.
    const std::string text = ElementText(element);
    params[i] = TParameter(element.name(), std::string(TrimControl(text)), text, false);
    if (!CheckValue(table[i], params[i], errorText)) return false;
  }
  return true;
}

// Any other root: the parameters are the elements two levels below it; a
// parameter no element names takes its default.
bool ReadElements(const pugi::xml_node& root, std::span<const TParameterDef> table,
                  std::vector<TParameter>& params, std::string& errorText) {
  for (pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    for (pugi::xml_node element : child.children()) {
      if (element.type() != pugi::node_element) continue;
      if (!ReadElement(element, table, params, errorText)) return false;
    }
  }
  for (size_t i = 0; i < table.size(); ++i) {
    if (!params[i].Name().empty()) continue;
    params[i] = MakeDefault(table[i]);
    if (!CheckDefault(table[i], params[i], errorText)) return false;
  }
  return true;
}

}  // namespace

TParameter::TParameter(std::string name, std::string integerValue, std::string stringValue,
                       bool isDefault)
    : name_(std::move(name)),
      integerValue_(std::move(integerValue)),
      stringValue_(std::move(stringValue)),
      isDefault_(isDefault) {
  if (const auto v = ParseInt64(integerValue_)) {
    value_ = *v;
    isInteger_ = true;
  }
}

std::span<const TParameterDef> CommonParameterTable() {
  return kCommonParameters;
}
std::span<const TParameterDef> DriverParameterTable() {
  return kDriverParameters;
}

TParameters::TParameters(std::string_view xmlText, std::span<const TParameterDef> table,
                         std::string& errorText)
    : xmlText_(xmlText) {
  errorText = "DriverParameters.Create unknown error";
  try {
    if (Read(table, errorText)) errorText.clear();
  } catch (const std::exception& e) {
    errorText = e.what();
  }
  // A set that stopped early still answers every index: the missing ones
  // read as their defaults.
  params_.resize(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    if (params_[i].Name().empty()) params_[i] = MakeDefault(table[i]);
  }
}

const TParameter& TParameters::GetParam(size_t index) const {
  static const TParameter kNone;
  return index < params_.size() ? params_[index] : kNone;
}

bool TParameters::Read(std::span<const TParameterDef> table, std::string& errorText) {
  pugi::xml_document doc;
  const THostXml parsed = ParseHostXml(doc, xmlText_);
  if (!parsed.error.empty()) {
    errorText = "XML parse error: " + parsed.error;
    return false;
  }
  const pugi::xml_node root = doc.document_element();
  if (!root) {
    errorText = "XML parse error: no document element";
    return false;
  }
  const auto version = ParseInt64(root.attribute("ProtocolVersion").value());
  protocolVersion_ = version && *version >= INT32_MIN && *version <= INT32_MAX
                         ? static_cast<int32_t>(*version)
                         : 0;
  hostVersion_ = root.attribute("HostVersion").value();
  params_.assign(table.size(), TParameter());

  if (AsciiIEquals(root.name(), "DriverParameters")) {
    return ReadParameterList(root, table, params_, errorText);
  }
  return ReadElements(root, table, params_, errorText);
}

}  // namespace tessan
