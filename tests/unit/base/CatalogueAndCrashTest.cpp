/*
 * Tests the message catalogue singleton TDict, the rule that derives the module's base name from
 * its path, and the crash-report writer. Catalogue tests write XLIFF files into a temporary folder
 * and load a language from the prefix dir + "Tessan". They then check the translations, code page,
 * charset and formatting that result. Crash-report tests point the module path into the temporary
 * folder in SetUp, so StackDump and StackDumpAt write Tessan.stk there. Every fixture clears what
 * it set up afterwards: the shared catalogue, or the module-path override.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/Text.h"
#include "fpCommon/diag/CrashReport.h"
#include "fpCommon/i18n/MessageCatalogue.h"
#include "platform/Files.h"
#include "platform/Module.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace tessan {
namespace {

// Builds a minimal XLIFF document whose file element carries the given target-language and
// orvexlng:charset attributes. units is spliced verbatim between the body tags, so an empty string
// gives a file with no trans-units.
std::string Xliff(const char* language, const char* charset, const char* units) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xliff><file target-language=\"") +
         language + "\" orvexlng:charset=\"" + charset + "\"><body>" + units +
         "</body></file></xliff>";
}

class Catalogue : public ::testing::Test {
 protected:
  // The catalogue is one process-wide instance, so clearing it keeps one test's loaded entries out
  // of the next.
  void TearDown() override { TDict::Instance().Clear(); }
  void Load(const char* language) {
    // Only the prefix is given. The tests below show both Tessan.<language>.xlf and other
    // Tessan.*.xlf names being read from the folder.
    TDict::Instance().LoadLanguageFrom(dir.Path() + "Tessan", language);
  }
  test::TempDir dir;
};

TEST_F(Catalogue, WithoutFilesTextsPassUnchanged) {
  Load("ENG");
  EXPECT_EQ(TDict::Instance().Translate("Error"), "Error");
  // With no catalogue file the code page is 1251. The charset test below shows it changing once a
  // file gives another charset.
  EXPECT_EQ(TDict::Instance().CodePage(), 1251);
}

TEST_F(Catalogue, LanguageFiltersAndLaterFilesWin) {
  test::WriteFile(dir.File("Tessan.extra.xlf"),
                  Xliff("RUS", "204",
                        "<trans-unit><source>Error</source><target>Ошибка</target></trans-unit>"
                        "<trans-unit><source>Skip</source><target></target></trans-unit>"));
  // Named after the language: loaded whatever it says about itself.
  test::WriteFile(dir.File("Tessan.RUS.xlf"),
                  Xliff("ENG", "204",
                        "<trans-unit><source>Cancel</source><target>Отмена</target></trans-unit>"));
  // Both files take part for RUS. The extra file qualifies through its target-language attribute,
  // the RUS file through its name even though it declares ENG.
  Load("RUS");
  TDict& dict = TDict::Instance();
  EXPECT_EQ(dict.Translate("error"), "Ошибка");  // letter case does not matter
  EXPECT_EQ(dict.Translate("Cancel"), "Отмена");
  // An empty target is not taken as a translation, so the source comes back unchanged.
  EXPECT_EQ(dict.Translate("Skip"), "Skip");
  // After reloading with ENG the Russian entries are gone, so loading a language does not add to
  // what was loaded before.
  Load("ENG");
  EXPECT_EQ(dict.Translate("Error"), "Error");  // the extra file is Russian only
}

TEST_F(Catalogue, CharsetDecidesTheHostCodePage) {
  test::WriteFile(dir.File("Tessan.ENG.xlf"), Xliff("ENG", "85", ""));
  Load("ENG");
  EXPECT_EQ(TDict::Instance().CodePage(), 65001);
  EXPECT_EQ(TDict::Instance().ToHostEncoding("Ок"), "Ок");
  // A charset that is not a number gives 204, not the 85 read by the previous load.
  test::WriteFile(dir.File("Tessan.ENG.xlf"), Xliff("ENG", "abc", ""));
  Load("ENG");
  EXPECT_EQ(TDict::Instance().Charset(), 204);
  // Content that cannot be parsed leaves the catalogue empty instead of making the load fail.
  test::WriteFile(dir.File("Tessan.ENG.xlf"), "not xml at all");
  Load("ENG");
  EXPECT_EQ(TDict::Instance().Size(), 0u);
}

TEST_F(Catalogue, TranslatedTemplatesThatDoNotFitAreNotFormatted) {
  test::WriteFile(
      dir.File("Tessan.ENG.xlf"),
      Xliff("ENG", "204",
            "<trans-unit><source>Port %d</source><target>Порт %d</target></trans-unit>"
            "<trans-unit><source>Value %d</source><target>Значение %d %s</target></trans-unit>"));
  Load("ENG");
  TDict& dict = TDict::Instance();
  EXPECT_EQ(dict.FormatTranslated("Port %d", 3), "Порт 3");
  // The translation has a %s that the single argument cannot fill. The result is therefore the
  // source formatted with the argument, a space, and then the translated template left raw.
  EXPECT_EQ(dict.FormatTranslated("Value %d", 7), "Value 7 Значение %d %s");
  EXPECT_EQ(dict.FormatTranslated("Untranslated %s", "x"), "Untranslated x");
}

// The driver's own files are named after its module: the file name without
// its last extension, and for a shared object without "lib" and ".so…".
TEST(ModuleNames, BaseNameKeepsAllButTheLastExtension) {
  const struct {
    const char* path;
    const char* base;
  } cases[] = {
      {"C:\\POS\\Tessan.dll", "Tessan"},
      {"C:\\POS.v1\\Tessan.v2.dll", "Tessan.v2"},
      {"/opt/pos/my.fiscal.driver.dll", "my.fiscal.driver"},
      {"/opt/pos/libTessan.so", "Tessan"},
      {"/opt/pos/libTessan.so.7.79", "Tessan"},
      {"/opt/pos/libTessan.solo.so", "Tessan.solo"},
      {"/opt/pos/Tessan", "Tessan"},
  };
  // Each case overrides the module path, so only the given string decides the name. The
  // libTessan.solo.so case shows that only the trailing .so part is cut, not the first ".so" in
  // the name.
  for (const auto& c : cases) {
    platform::SetModulePathForTesting(c.path);
    EXPECT_EQ(platform::ModuleBaseName(), c.base) << c.path;
  }
  // An empty path clears the override for the tests that follow.
  platform::SetModulePathForTesting("");
}

class CrashReports : public ::testing::Test {
 protected:
  // The dump file follows the module path: Tessan.dll in the temporary folder gives Tessan.stk
  // beside it.
  void SetUp() override { platform::SetModulePathForTesting(dir.File("Tessan.dll")); }
  void TearDown() override { platform::SetModulePathForTesting(""); }
  test::TempDir dir;
  test::VirtualClock clock;
};

TEST_F(CrashReports, DescribesTheActiveExceptionAndAppendsToTheDumpFile) {
  std::string report;
  try {
    throw std::runtime_error("boom");
  } catch (...) {
    // Called inside the catch so that an exception is active. The report opens with the function
    // name, a colon and that exception's message.
    report = StackDump("UFRGetStatus", clock);
  }
  EXPECT_EQ(report.rfind("UFRGetStatus: boom\r\n", 0), 0u);
  EXPECT_NE(report.find("-------------------Start STACK------------------\r\n"), std::string::npos);
  EXPECT_NE(report.find("-------------------END STACK------------------\r\n"), std::string::npos);
  // Outside any handler and with an empty name, the first line is a fixed text instead.
  EXPECT_EQ(StackDump("", clock).rfind("Unprocessed exception\r\n", 0), 0u);
  const std::string file = test::ReadFile(dir.File("Tessan.stk"));
  // The file still begins with the first report after the second dump has been written, so dumps
  // are added after what the file already holds.
  EXPECT_EQ(file.rfind(report, 0), 0u);
}

TEST_F(CrashReports, AFaultReportOpensWithTheModuleOfTheFaultingAddress) {
  // Any code address in a loaded module can serve as the fault address. DescribeAddress gives the
  // offset and module name that the report must repeat.
  const void* address = reinterpret_cast<const void*>(&StackDumpFileName);
  uintptr_t offset = 0;
  std::string module;
  ASSERT_TRUE(platform::DescribeAddress(address, offset, module));
  const std::string report = StackDumpAt("UFRGetStatus: Access violation", address, clock);
  // The line after the message is the offset as 8 hex digits, a dot and the module name, and the
  // stack section follows it.
  EXPECT_EQ(report.rfind("UFRGetStatus: Access violation\r\n" + HexU(offset, 8) + "." + module +
                             "\r\n-------------------Start STACK------------------\r\n",
                         0),
            0u)
      << report;
  EXPECT_NE(test::ReadFile(dir.File("Tessan.stk")).find(report), std::string::npos);
}

TEST_F(CrashReports, AModuleInACyrillicFolderGetsItsDumpFileBesideIt) {
  // FsPath turns the UTF-8 string into a filesystem path, so the non-ASCII folder is created under
  // its real name.
  const std::string folder = dir.Path() + "Касса/";
  fs::create_directories(platform::FsPath(folder));
  platform::SetModulePathForTesting(folder + "Tessan.dll");
  const std::string report = StackDump("UFRGetStatus", clock);
  const fs::path dump = platform::FsPath(folder + "Tessan.stk");
  ASSERT_TRUE(fs::exists(dump));
  // A size equal to the report shows that the new file was created beside the module and holds
  // only this dump.
  EXPECT_EQ(fs::file_size(dump), report.size());
}

TEST_F(CrashReports, AFullDumpFileRollsOver) {
  {
    std::ofstream big(dir.File("Tessan.stk"), std::ios::binary);
    big << "old report";
  }
  // Padding the file to kStackDumpRollSize makes it count as full before the next dump.
  fs::resize_file(dir.File("Tessan.stk"), kStackDumpRollSize);
  test::WriteFile(dir.File("Tessan.tx1"), "older");
  StackDump("fresh", clock);
  // The full file has taken the place of the old Tessan.tx1, whose size was 5 bytes, and the new
  // report starts a fresh Tessan.stk.
  EXPECT_EQ(fs::file_size(dir.File("Tessan.tx1")), static_cast<uintmax_t>(kStackDumpRollSize));
  EXPECT_EQ(test::ReadFile(dir.File("Tessan.stk")).rfind("fresh\r\n", 0), 0u);
}

}  // namespace
}  // namespace tessan
