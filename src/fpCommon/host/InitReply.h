// The initialisation reply (capabilities, service menu, hardware and data
// format facts) and the service-menu request and reply.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "fpCommon/host/Options.h"

namespace tessan {

enum class DialogType : uint8_t { DateInterval, NumberInterval, OneDate, OneNumber };
const char* DialogTypeName(DialogType type);

struct TDialogInfo {
  DialogType type = DialogType::DateInterval;
  std::string caption;
};

class TMenuItem_tag {
 public:
  virtual ~TMenuItem_tag() = default;
  // Writes the item as a MENUITEM element under parent.
  virtual void WriteXML(pugi::xml_node parent) const = 0;
};

class TMenuItem_end_tag : public TMenuItem_tag {
 public:
  TMenuItem_end_tag(std::string caption, std::string operationId, std::string parameter)
      : caption(std::move(caption)),
        operationId(std::move(operationId)),
        parameter(std::move(parameter)) {}
  void WriteXML(pugi::xml_node parent) const override;

  std::string caption;
  std::string operationId;
  std::string parameter;
  std::string purposeToLock;
  std::string userRight;
  std::optional<TDialogInfo> dialogInfo;
};

class TMenu {
 public:
  void Add(std::unique_ptr<TMenuItem_tag> item) { items_.push_back(std::move(item)); }
  const std::vector<std::unique_ptr<TMenuItem_tag>>& Items() const { return items_; }

 private:
  std::vector<std::unique_ptr<TMenuItem_tag>> items_;
};

struct TFiscal_tag {
  std::string EndDate;  // yyyy-mm-dd, empty when unknown
};
struct THardware_tag {
  TFiscal_tag Fiscal;
};
struct TRounding_tag {
  int64_t Multiplier = 1;  // hundredths: 1 means 0.01
};
struct TDataFormat_tag {
  TRounding_tag Rounding;
};
struct TChangeFromTypeIndexes_tag {
  std::vector<int32_t> Indexes;
};

class TUFRInitXMLReturn {
 public:
  TUFRInitXMLReturn(int32_t maxProtocolSupported, std::string driverName, std::string versionInfo,
                    TOptionSet options)
      : MaxProtocolSupported(maxProtocolSupported),
        DriverName(std::move(driverName)),
        VersionInfo(std::move(versionInfo)),
        Options(options) {}

  std::string XMLText() const;

  int32_t MaxProtocolSupported;
  std::string DriverName;
  std::string VersionInfo;
  TOptionSet Options;
  TMenu Menu;
  THardware_tag Hardware;
  TDataFormat_tag DataFormat;
  TChangeFromTypeIndexes_tag ChangeFromTypeIndexes;
};

// The service-menu request of UFRMenuOperation.
class TMenuOperation {
 public:
  // Parses the request; on a syntax error errorText says why.
  TMenuOperation(const std::string& xmlText, std::string& errorText);

  std::string operationId;
  std::string parameter;
  bool hasDialogInfo = false;
  std::string from;
  std::string to;
  std::string xmlText;
};

class TMenuOperationResult {
 public:
  explicit TMenuOperationResult(std::string operationId) : operationId(std::move(operationId)) {}
  std::string XMLText() const;

  std::string operationId;
};

// Multiplier in hundredths as a decimal number: 1 gives 0.01, 150 gives 1.5.
std::string HundredthsText(int64_t hundredths);

}  // namespace tessan
