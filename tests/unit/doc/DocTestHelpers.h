// Helpers of the document and fiscal data tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Errors.h"
#include "fpCommon/document/FiscalDocument.h"

namespace tessan::test {

// The message of the TException the call raises, or "(no exception)".
inline std::string RaisedMessage(const std::function<void()>& call) {
  try {
    call();
  } catch (const TException& e) {
    return e.what();
  }
  return "(no exception)";
}

// A fiscal document loaded from text; the test fails when it does not load.
struct LoadedFiscal {
  explicit LoadedFiscal(const std::string& xml) : doc(xml, error) { EXPECT_EQ(error, "") << xml; }
  const TFiscalDocument_Tag& Root() const { return doc.Root(); }
  std::string error;
  TFiscalDocument doc;
};

}  // namespace tessan::test
