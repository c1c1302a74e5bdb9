// Named parameter sets read from the host's initialisation XML. The device
// reads the same text twice: the five common parameters (log and language)
// and the 22 driver parameters (connection, passwords, printing options).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessan {

struct TParameterDef {
  std::string_view name;
  std::string_view defaultText;
  bool isInteger;
};

class TParameter {
 public:
  TParameter() = default;
  TParameter(std::string name, std::string integerValue, std::string stringValue, bool isDefault);

  const std::string& Name() const { return name_; }
  const std::string& IntegerValue() const { return integerValue_; }
  const std::string& StringValue() const { return stringValue_; }
  int64_t Value() const { return value_; }
  bool IsInteger() const { return isInteger_; }
  bool IsDefault() const { return isDefault_; }
  int64_t IntegerOr(int64_t fallback) const { return isInteger_ ? value_ : fallback; }
  // The text of a string parameter (the string form; the integer form when
  // the element gave only that).
  const std::string& Text() const { return stringValue_.empty() ? integerValue_ : stringValue_; }

 private:
  std::string name_;
  std::string integerValue_;
  std::string stringValue_;
  int64_t value_ = 0;
  bool isInteger_ = false;
  bool isDefault_ = false;
};

class TParameters {
 public:
  // Reads a parameter set; errorText is empty on success, else it says what
  // was wrong (the device turns it into result 302).
  TParameters(std::string_view xmlText, std::span<const TParameterDef> table,
              std::string& errorText);

  const TParameter& GetParam(size_t index) const;
  size_t Count() const { return params_.size(); }
  const std::string& XMLText() const { return xmlText_; }
  int32_t ProtocolVersion() const { return protocolVersion_; }
  const std::string& HostVersion() const { return hostVersion_; }

 private:
  bool Read(std::span<const TParameterDef> table, std::string& errorText);

  std::vector<TParameter> params_;
  std::string xmlText_;
  int32_t protocolVersion_ = 0;
  std::string hostVersion_;
};

// Positions of the common parameters.
enum CommonParam : size_t {
  kLogLevel = 0,
  kLogRotateSize = 1,
  kLogRotateCount = 2,
  kLogsFolderPath = 3,
  kMsgLanguage = 4,
};

// Positions of the driver parameters.
enum DriverParam : size_t {
  kProtocol = 0,
  kPhysicLayer = 1,
  kCOMnum = 2,
  kCOMbaud = 3,
  kTCPaddress = 4,
  kTCPport = 5,
  kPasswOperat = 6,
  kPasswAdmin = 7,
  kPassBefCut = 8,
  kDoubleWFont = 9,
  kDoubleHFont = 10,
  kLineLength = 11,
  kBoldLineLength = 12,
  kOFDStatusUnsendWarningTime = 13,
  kOFDStatusUnsendErrorTime = 14,
  kUseFnSerial = 15,
  kReportCounters = 16,
  kCashierNamePrefix = 17,
  kDoNotPrintTag1212 = 18,
  kNonPaperZReport = 19,
  kUnfiscLinesBetweenDelay = 20,
  kAlwaysPrintCorrRec = 21,
};

std::span<const TParameterDef> CommonParameterTable();
std::span<const TParameterDef> DriverParameterTable();

}  // namespace tessan
