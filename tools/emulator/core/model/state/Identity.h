// Who the emulated printer says it is: the device type answer, the firmware
// and serial number of the state answer. Nothing here changes while the
// printer works; tests set it to play other models of the family.
#pragma once

#include <cstdint>
#include <string>

namespace tessan::emu {

struct Identity {
  // Device type answer (FC).
  uint8_t deviceType = 0;
  uint8_t deviceSubtype = 4;
  uint8_t protocolVersion = 1;
  uint8_t protocolSubversion = 2;
  uint8_t model = 0xFA;
  uint8_t language = 0;              // 0 = Russian
  std::string name = "ШТРИХ-М-01Ф";  // UTF-8; sent in cp1251

  // Firmware (state answer).
  std::string firmwareVersion = "C2";  // two characters, logged as "C.2"
  uint16_t firmwareBuild = 36227;
  uint8_t firmwareDay = 14, firmwareMonth = 3, firmwareYear = 25;  // year - 2000

  // Whether the printer draws barcodes itself (C2, CB, DE); a model
  // without them answers those commands with 0x37.
  bool drawsBarcodes = true;

  uint32_t serialNumber = 12345;
  uint8_t numberInHall = 1;
};

}  // namespace tessan::emu
