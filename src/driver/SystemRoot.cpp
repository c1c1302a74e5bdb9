// The driver as the host loads it: devices of this printer family whose
// waits run on the machine's clock. This is the only place that chooses the
// system clock; everything below takes the clock it is given.
#include "driver/DriverRoot.h"

#include "platform/Clock.h"

namespace tessan {

TDeviceTable& DriverDevices() {
  static TDeviceTable table(DriverProtoClass(), platform::SystemClock());
  return table;
}

}  // namespace tessan
