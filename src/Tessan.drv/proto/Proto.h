// TProto: the protocol object of this printer family. It owns the link to
// the printer, identifies the printer at start and implements the host
// operations with printer commands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tessan.drv/link/Framing.h"
#include "fpCommon/base/DateTime.h"
#include "fpCommon/host/BaseProto.h"

namespace tessan {

class TLowLvl;

// FFD versions by the code the printer keeps in table 17, row 1, field 17.
inline constexpr uint8_t kFfdVersionCount = 5;
const char* FfdVersionName(uint8_t index);  // "1.0 Beta" ... "1.2"

class TProto : public TBaseProto {
 public:
  // Makes the link: a test hands in its own instead of the configured one.
  using LinkFactory = std::function<std::unique_ptr<TLowLvl>(TParameters&, TLog&, TUFRresult&)>;

  TProto(TParameters& parameters, TUFRresult& callerResult, TLog& log, TCallBacks& callbacks,
         platform::Clock& clock = platform::SystemClock(), LinkFactory linkFactory = {});
  ~TProto() override;

  void GetOptions(TOptionSet& options) override;
  void AddMenuItems(TMenu& menu) override;
  bool OpenDrawer(int32_t drawerNum, TUFRresult& result) override;

  // Runs one printer command through the link; success means the answer
  // came with device error code 0. The answer stays readable in the link.
  bool Execute(uint32_t code, const Bytes& parameters, TUFRresult& result);
  // Reads a settings table field: the value is the answer from byte 1 on.
  bool ReadTable(uint8_t table, uint16_t row, uint8_t field, Bytes& value, TUFRresult& result);
  // 11_GET_STATE: stores document number, flags, mode, submode, serial
  // number, last closed shift and device time.
  bool QueryState(TUFRresult& result);

  TLowLvl* Link() const { return link_.get(); }
  uint8_t FfdVersion() const { return ffdVersion_; }
  uint8_t Mode() const { return mode_; }
  uint8_t Submode() const { return submode_; }
  uint16_t Flags() const { return flags_; }
  uint16_t DocumentNumber() const { return documentNumber_; }
  const std::string& SerialNumber() const { return serialNumber_; }
  uint16_t LastClosedShift() const { return lastClosedShift_; }
  TDateTime DeviceTime() const { return deviceTime_; }

  // The checks of a value against limits that several operations share.
  static std::string CheckLimits(const std::string& name, int64_t value, int64_t minimum,
                                 int64_t maximum);

 private:
  bool Construct(TUFRresult& result, const LinkFactory& linkFactory);
  bool Connect(TUFRresult& result);
  bool ReadDeviceType(TUFRresult& result);
  bool ReadFfdVersion(TUFRresult& result);
  void ReadFirmwareAndClock();

  std::unique_ptr<TLowLvl> link_;
  uint16_t documentNumber_ = 0;
  uint16_t flags_ = 0;
  uint8_t mode_ = 0;
  uint8_t submode_ = 0;
  std::string serialNumber_;
  uint16_t lastClosedShift_ = 0;
  TDateTime deviceTime_ = 0;
  int32_t lineLength_ = 0;
  uint8_t ffdVersion_ = 4;
  int32_t boldLineLength_ = 0;
  int32_t defaultFont_ = -1;
  int32_t serialSource_ = 0;
  std::string cashierNamePrefix_;
  bool suppressItemKindLine_ = false;
  int32_t unfiscalLineDelay_ = 0;
  bool vat57Supported_ = false;
  bool vat22Supported_ = false;
  std::vector<std::string> workList_;
};

// The protocol class of this printer family.
TProtoClass TessanProtoClass();

}  // namespace tessan
