// The document steps of the device operations.
#include <string>

#include "fpCommon/host/Device.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {

bool TUFRdevice::RunFiscalDocument(const std::string& /*xmlDoc*/) {
  result_->Set(kOk);
  return true;
}

bool TUFRdevice::RunUnfiscal(const std::string& /*xmlDoc*/, const char* /*parseStage*/,
                             const char* stage, bool /*display*/) {
  result_->SetOperation(stage);
  result_->Set(kOk);
  return true;
}

bool TUFRdevice::RunProgram(const std::string& /*xmlDoc*/) {
  result_->SetOperation("Programming");
  result_->Set(kOk);
  return true;
}

bool TUFRdevice::RunZReportData(std::string& /*text*/, bool& present) {
  present = false;
  return true;
}

}  // namespace tessan
