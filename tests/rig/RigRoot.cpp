// The composition root of a test program built on the rig: the driver's
// exports get a device table whose devices run on the rig's virtual clock
// and whose protocol objects reach the printer through the rig's pipes. The
// protocol class is the driver's own but for how the link is made: always
// the TCP link, with the configured protocol, password, address and port.
#include "Tessan.drv/link/LowLvlTCP.h"
#include "Tessan.drv/proto/Proto.h"
#include "base/Text.h"
#include "driver/DriverRoot.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/result/UFRresult.h"
#include "rig/Rig.h"

namespace tessan {
namespace {

std::unique_ptr<TLowLvl> PipeLink(TParameters& parameters, TLog& log, FrameTrace& trace,
                                  TUFRresult& result, platform::Clock& clock) {
  const int64_t layer = parameters.GetParam(kPhysicLayer).Value();
  if (layer != 1) {
    // The rig has no serial lines.
    result.Set(kAssertInvalidXMLInitializationParams,
               Format("PhysicalLayer: %lld", static_cast<long long>(layer)));
    return nullptr;
  }
  const int64_t protocol = parameters.GetParam(kProtocol).Value();
  if (protocol != 0 && protocol != 1) {
    result.Set(kAssertInvalidXMLInitializationParams, "Protocol");
    return nullptr;
  }
  const int64_t port = parameters.GetParam(kTCPport).Value();
  if (port < 1 || port > 65535) {
    result.Set(kAssertInvalidXMLInitializationParams, "TCPport");
    return nullptr;
  }
  const auto password = static_cast<uint32_t>(parameters.GetParam(kPasswAdmin).Value());
  return std::make_unique<TLowLvlTCP>(
      parameters.GetParam(kTCPaddress).Text(), static_cast<uint8_t>(protocol), log, password,
      static_cast<uint16_t>(port), clock, &trace,
      [](const std::string& host, uint16_t p, int /*connectTimeoutMs*/) {
        return rig::Rig::Instance().NewClient(host, p);
      });
}

TProtoClass RigProtoClass() {
  TProtoClass c = TessanProtoClass();
  c.create = [](TParameters& p, TUFRresult& r, TLog& l, TCallBacks& cb, platform::Clock& clock) {
    return std::make_unique<TProto>(
        p, r, l, cb, clock,
        [&clock](TParameters& parameters, TLog& log, FrameTrace& trace, TUFRresult& result) {
          return PipeLink(parameters, log, trace, result, clock);
        });
  };
  return c;
}

}  // namespace

TDeviceTable& DriverDevices() {
  // The rig is made first, so it outlives the table, which closes the
  // devices still open at exit.
  rig::Rig& rig = rig::Rig::Instance();
  static const TProtoClass protoClass = RigProtoClass();
  static TDeviceTable table(protoClass, rig.Clock());
  return table;
}

}  // namespace tessan
