// The system's text for a Windows error code (GetLastError, WSAGetLastError).
#pragma once

#include <string>

#include "platform/win32/windows_include.h"

namespace tessan::platform {

// UTF-8, without the trailing line end; empty when the system has none.
std::string SystemMessage(DWORD code);

}  // namespace tessan::platform
