// The sample documents of tests/data/documents, each through the driver's
// export that takes it, against the factory virtual printer: every one goes
// through, in the order of a cashier's day (the drawer holds the change
// float before the collection takes from it). A sample added later runs
// too, after the known ones. And what a real printer refuses, the virtual
// one refuses: a sale with the cover open fails with the printer's device
// error and nothing is fiscalised, while the status says the cover is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FiscalTestSupport.h"

namespace tessan::test {
namespace {

constexpr int32_t kSamplesDevice = 64;

// The known samples in the order a day brings them.
const char* const kDay[] = {
    "program.xml",
    "cash-in.xml",
    "sale.xml",
    "check-marking.xml",
    "marking-sale.xml",
    "return.xml",
    "correction.xml",
    "correction2.xml",
    "get-document-data.xml",
    "unfiscal.xml",
    "report-x.xml",
    "report-brief-by-date.xml",
    "report-detail-by-date.xml",
    "report-brief-by-number.xml",
    "cash-out.xml",
    "report-z.xml",
};

std::vector<std::string> SamplesInDayOrder() {
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(DataFile("documents"))) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".xml" &&
        std::find(std::begin(kDay), std::end(kDay), name) == std::end(kDay)) {
      others.push_back(name);
    }
  }
  std::sort(others.begin(), others.end());
  std::vector<std::string> order(std::begin(kDay), std::end(kDay));
  order.insert(order.end(), others.begin(), others.end());
  return order;
}

class Samples : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    emu_ = StartPrinter(error, false);
    ASSERT_NE(emu_, nullptr) << error;
    device_ = std::make_unique<Device>(kSamplesDevice, Config(*emu_, {}, logs_));
    ASSERT_EQ(device_->InitCode(), 0) << device_->LastError().message;
  }

  // The export a document is for, by its root element.
  Reply Run(const std::string& xml) {
    if (xml.find("<FiscalDocument") != std::string::npos) return device_->Fiscal(xml);
    Reply r;
    if (xml.find("<Unfiscal") != std::string::npos) {
      r.code = Exports().UnfiscalPrint(kSamplesDevice, xml.c_str(), 0);
    } else {
      r.code = Exports().Program(kSamplesDevice, xml.c_str());
    }
    r.message = device_->LastError().message;
    return r;
  }

  std::unique_ptr<Emulator> emu_;
  TempDir logs_;
  std::unique_ptr<Device> device_;
};

TEST_F(Samples, EveryOneGoesThroughTheFactoryPrinter) {
  for (const std::string& name : SamplesInDayOrder()) {
    SCOPED_TRACE(name);
    const std::string xml = ReadFile(DataFile("documents/" + name));
    ASSERT_FALSE(xml.empty());
    const Reply reply = Run(xml);
    EXPECT_EQ(reply.code, 0) << reply.message;
  }
  // What they did: the shift opened by the first receipt and closed by the
  // Z report, with every receipt and correction between.
  std::vector<std::string> kinds;
  for (const JournalDocument& d : ReadJournal(*emu_))
    kinds.push_back(d.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"shift-open", "receipt", "receipt", "receipt",
                                             "correction", "correction", "shift-close"}));
}

TEST_F(Samples, ASaleWithTheCoverOpenIsRefusedAndReported) {
  emu_->Control("set cover 1");
  const size_t before = ReadJournal(*emu_).size();
  const Reply reply = device_->Fiscal(ReadFile(DataFile("documents/sale.xml")));
  EXPECT_EQ(reply.code, 200);
  EXPECT_NE(reply.message.find("(77h)"), std::string::npos) << reply.message;
  EXPECT_EQ(ReadJournal(*emu_).size(), before) << "nothing fiscalised";

  UFRStatus status;
  std::memset(&status, 0, sizeof status);
  status.Size = sizeof status;
  ASSERT_EQ(Exports().GetStatus(kSamplesDevice, &status, UFR_SF_PAPER_STATUS), 0);
  EXPECT_NE(status.PaperStatus & 0x04, 0) << "the cover is open";

  emu_->Control("set cover 0");
  EXPECT_EQ(device_->Fiscal(ReadFile(DataFile("documents/sale.xml"))).code, 0);
}

}  // namespace
}  // namespace tessan::test
