// The protocol class the driver is built with.
#include "Tessan.drv/proto/Proto.h"

namespace tessan {

const TProtoClass& DriverProtoClass() {
  static const TProtoClass protoClass = TessanProtoClass();
  return protoClass;
}

}  // namespace tessan
