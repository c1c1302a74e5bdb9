// The composition root of the driver: what the exports work on. The driver
// library defines it with the machine's clock and this printer family's
// protocol class (SystemRoot.cpp); a test program may link the very same
// exports with a definition of its own, so that only the transport and the
// clock differ from what the host loads.
#pragma once

#include "fpCommon/host/DeviceTable.h"

namespace tessan {

// The process-wide table of open devices. Made on first use; closes every
// device still open when the process (or the library) ends.
TDeviceTable& DriverDevices();

}  // namespace tessan
