// The log as an administrator meets it while a device works: the day's file
// moved away, deleted, or its whole folder removed between two calls. The
// file is open only while a batch of lines is written, so each of these
// succeeds (under Windows too), and every later line reaches a file at the
// configured path again, with the init block at its head.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "platform/Files.h"
#include "support/Emulator.h"
#include "support/TestSupport.h"
#include "ufr.h"
#include "unit/exports/SharedPrinterTest.h"

namespace fs = std::filesystem;

namespace tessan {
namespace {

class LogFiles : public test::SharedPrinterTest {
 protected:
  LogFiles() : SharedPrinterTest(kDevice) {}
  static void SetUpTestSuite() { StartPrinter(test::Emulator::Options{}); }

  int32_t Open() {
    const std::string config = "<xmlConfig ProtocolVersion=\"32\"><Parameters><LogsFolderPath>" +
                               Folder() + "</LogsFolderPath>" + emulator_->TcpParameters(0) +
                               "</Parameters></xmlConfig>";
    opened_ = true;
    return x_->InitXML(kDevice, config.c_str(), nullptr, nullptr, nullptr);
  }
  std::string Folder() const { return dir_.File("logs"); }

  // The day's log file in the folder (the only one), or empty.
  std::string DayFile() const {
    std::error_code ec;
    for (fs::directory_iterator it(platform::FsPath(Folder()), ec), end; !ec && it != end;
         it.increment(ec)) {
      if (it->path().extension() == ".log") return platform::Utf8Path(it->path());
    }
    return {};
  }
  // Waits until the day's file shows the text: the writer thread writes a
  // line shortly after it is logged.
  bool Shows(const std::string& text) const {
    for (int attempt = 0; attempt < 500; ++attempt) {
      const std::string file = DayFile();
      if (!file.empty() && test::ReadFile(file).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A call that talks to the printer, and one whose call line carries a mark.
  void Work(const std::string& mark) {
    UFRStatus status;
    std::memset(&status, 0, sizeof status);
    status.Size = sizeof status;
    EXPECT_EQ(x_->GetStatus(kDevice, &status, UFR_SF_SHIFT_STATE), 0) << LastError();
    const std::string nothing = "<FiscalDocument DocType=\"Nothing\" Mark=\"" + mark + "\"/>";
    EXPECT_EQ(x_->FiscalDocument(kDevice, nothing.c_str(), nullptr, nullptr), 0) << LastError();
  }

  static constexpr int32_t kDevice = 44;
  test::TempDir dir_;
};

TEST_F(LogFiles, MovedDeletedOrRemovedWhileADeviceWorksTheNextLinesGoToThePath) {
  enum class Act { kMoveFile, kDeleteFile, kRemoveFolder };
  for (const Act act : {Act::kMoveFile, Act::kDeleteFile, Act::kRemoveFolder}) {
    SCOPED_TRACE(static_cast<int>(act));
    std::error_code ec;
    fs::remove_all(platform::FsPath(Folder()), ec);
    ASSERT_EQ(Open(), 0) << LastError();
    Work("before");
    ASSERT_TRUE(Shows("Mark=\"before\""));
    const std::string day = DayFile();
    const std::string moved = dir_.File("moved.log");
    fs::remove(platform::FsPath(moved), ec);

    // The device stays open; the administrator's step must succeed.
    switch (act) {
      case Act::kMoveFile:
        fs::rename(platform::FsPath(day), platform::FsPath(moved), ec);
        break;
      case Act::kDeleteFile:
        fs::remove(platform::FsPath(day), ec);
        break;
      case Act::kRemoveFolder:
        fs::remove_all(platform::FsPath(Folder()), ec);
        break;
    }
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_FALSE(fs::exists(platform::FsPath(day)));

    for (const char* mark : {"after 1", "after 2", "after 3"})
      Work(mark);
    ASSERT_TRUE(Shows("Mark=\"after 3\""));
    ASSERT_EQ(DayFile(), day);
    const std::string text = test::ReadFile(day);
    // A file made afresh: the byte-order mark and the init block first.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF\r\n++++++++++++ copy of init block enter {", 0), 0u);
    EXPECT_NE(text.find("call UFR.Init "), std::string::npos);
    for (const char* mark : {"after 1", "after 2", "after 3"})
      EXPECT_NE(text.find("Mark=\"" + std::string(mark) + "\""), std::string::npos) << mark;
    EXPECT_NE(text.find("exit UFR.GetStatus"), std::string::npos);
    EXPECT_EQ(text.find("Mark=\"before\""), std::string::npos);
    if (act == Act::kMoveFile) {
      const std::string old = test::ReadFile(moved);
      EXPECT_NE(old.find("Mark=\"before\""), std::string::npos);
      EXPECT_EQ(old.find("after 1"), std::string::npos);
    }
    x_->Done(kDevice);
    opened_ = false;
  }
}

// While the device starts the log takes lines up to level 5 whatever its
// level: the handshakes of the link's start-up are in the file and in the
// init block at its head; after the start, level 3 leaves them out.
TEST_F(LogFiles, StartUpAtLevel3ShowsItsHandshakes) {
  ASSERT_EQ(Open(), 0) << LastError();
  Work("later");
  ASSERT_TRUE(Shows("Mark=\"later\""));
  const std::string text = test::ReadFile(DayFile());
  const size_t blockEnd = text.find("copy of init block leave }");
  const size_t started = text.find("exit UFR.Init[", blockEnd);
  ASSERT_NE(blockEnd, std::string::npos);
  ASSERT_NE(started, std::string::npos);
  for (const char* line : {"[PHY]          Send <ENQ> => 05", "[PHY]          Send <ACK> => 06"}) {
    SCOPED_TRACE(line);
    const size_t inBlock = text.find(line);
    EXPECT_LT(inBlock, blockEnd);
    EXPECT_LT(text.find(line, blockEnd), started);
    EXPECT_EQ(text.find(line, started), std::string::npos);
  }
  EXPECT_NE(text.find("Recv <NAK> <= 15"), std::string::npos);
}

}  // namespace
}  // namespace tessan
