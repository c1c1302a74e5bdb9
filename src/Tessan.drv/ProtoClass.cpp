// The protocol class the driver is built with.
#include "fpCommon/host/BaseProto.h"

namespace tessan {

const TProtoClass& DriverProtoClass() {
  static const TProtoClass protoClass = [] {
    TProtoClass c = BaseProtoClass();
    // The lowest host interface protocol version the driver accepts, and the
    // depth of the error history it keeps per device.
    c.requiredProtocolVersion = 32;
    c.errorsHistoryDepth = 10;
    return c;
  }();
  return protoClass;
}

}  // namespace tessan
