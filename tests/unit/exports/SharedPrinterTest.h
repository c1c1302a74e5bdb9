// Export tests against one virtual printer that a test suite shares: the
// suite starts it, each test finds it in its factory state and the driver
// loaded, and a device a test opened is closed after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "loader/DriverLoader.h"
#include "support/Emulator.h"
#include "support/LoadedDriver.h"
#include "ufr.h"

namespace tessan::test {

class SharedPrinterTest : public ::testing::Test {
 protected:
  explicit SharedPrinterTest(int32_t device) : device_(device) {}

  // For the suite's SetUpTestSuite.
  static void StartPrinter(const Emulator::Options& options) {
    std::string error;
    emulator_ = Emulator::Start(options, error).release();
    if (emulator_ == nullptr) std::fprintf(stderr, "no virtual printer: %s\n", error.c_str());
  }
  static void TearDownTestSuite() {
    delete emulator_;
    emulator_ = nullptr;
  }
  void SetUp() override {
    std::string error;
    x_ = LoadedExports(error);
    ASSERT_NE(x_, nullptr) << error;
    ASSERT_NE(emulator_, nullptr);
    emulator_->Reset();
  }
  void TearDown() override {
    if (opened_) x_->Done(device_);
    opened_ = false;
  }

  UFRLastLogicError LastLogicError() {
    UFRLastLogicError e;
    std::memset(&e, 0, sizeof e);
    e.Size = sizeof e;
    x_->GetLastLogicError(device_, &e);
    return e;
  }
  std::string LastError() {
    const UFRLastLogicError e = LastLogicError();
    return std::string(reinterpret_cast<const char*>(e.MessageUtf8) + 1, e.MessageUtf8[0]);
  }
  int32_t LastCode() { return LastLogicError().ResultCode; }

  const int32_t device_;
  const host::DriverExports* x_ = nullptr;
  bool opened_ = false;
  // One suite runs at a time, so the suites share the slot.
  static inline Emulator* emulator_ = nullptr;
};

}  // namespace tessan::test
