// A pseudo-terminal pair for tests and tools that stand in for a serial
// device: the driver opens the terminal side as "COM<n>", the test reads and
// writes the controlling side. POSIX only; on Windows Ok() is false and
// Error() says so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessan::platform {

class PseudoTerminal {
 public:
  PseudoTerminal();  // opens a pair in raw mode; check Ok()
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Ok() const;
  const std::string& Error() const;
  // The path of the terminal side, e.g. /dev/pts/3.
  const std::string& DevicePath() const;
  // Makes "COM<n>" of this process open the terminal side (sets TESSAN_COM<n>).
  bool BindAsComPort(int portNumber) const;
  // Removes that binding again.
  static void UnbindComPort(int portNumber);

  // The controlling side: write bytes the device "sends", read what the
  // driver wrote (up to maxBytes, waiting at most timeoutMs for the first and
  // taking what follows without waiting).
  bool Write(const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> Read(size_t maxBytes, int timeoutMs);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessan::platform
