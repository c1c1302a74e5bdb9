// Windows has no pseudo-terminals of the kind the serial tests need.
#include "platform/PseudoTerminal.h"

namespace tessan::platform {

struct PseudoTerminal::Impl {
  std::string path;
  // Only this fixed text and an empty path are held, so Error and DevicePath can hand out
  // references that live as long as the object.
  std::string error = "pseudo-terminals are not supported on Windows";
};

PseudoTerminal::PseudoTerminal() : impl_(std::make_unique<Impl>()) {}
PseudoTerminal::~PseudoTerminal() = default;
// Ok is always false here, and every other call fails or does nothing.
bool PseudoTerminal::Ok() const {
  return false;
}
const std::string& PseudoTerminal::Error() const {
  return impl_->error;
}
const std::string& PseudoTerminal::DevicePath() const {
  return impl_->path;
}
bool PseudoTerminal::BindAsComPort(int) const {
  return false;
}
void PseudoTerminal::UnbindComPort(int) {}
bool PseudoTerminal::Write(const std::vector<uint8_t>&) {
  return false;
}
std::vector<uint8_t> PseudoTerminal::Read(size_t, int) {
  return {};
}

}  // namespace tessan::platform
