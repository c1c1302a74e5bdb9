/*
 * Tests how TUFRresult turns a code, message and operation into text, and checks the driver's
 * table of result codes against the host integration guide. They also cover when a later Set or
 * SetIfMessage keeps earlier fields, and how TErrorsHistory fills up. A TUFRresult built with a
 * history pointer adds each non-zero Set to that history. The history drops its oldest entries
 * once it reaches its capacity.
 */
#include <gtest/gtest.h>

#include <string>

#include "fpCommon/diag/ErrorsHistory.h"
#include "fpCommon/result/ResultCodes.h"
#include "fpCommon/result/UFRresult.h"
#include "support/TestSupport.h"

namespace tessan {
namespace {

// Code 0 prints "Ok" whatever message and operation it gets. Any other code prints its name, then
// " - message" only when the message is non-empty, then " in operation()". A code missing from the
// table is named "Unknown error: " followed by the number.
TEST(UFRresult, FullTextAndNames) {
  TUFRresult r;
  r.Set(0, "ignored", "Init");
  EXPECT_EQ(r.FullText(), "Ok");
  r.Set(106, "Unfilled result", "PrintUnfiscal");
  EXPECT_EQ(r.FullText(), "LowInternalError - Unfilled result in PrintUnfiscal()");
  r.Set(304, "", "GetZReportData");
  EXPECT_EQ(r.FullText(), "AssertInsufficientBufferSize in GetZReportData()");
  r.Set(999);
  EXPECT_EQ(r.CodeName(), "Unknown error: 999");
}

// The integration guide's table of results is the driver's own table: every
// code the driver returns, when and what the host does about it, and the
// codes it never returns named apart. On a mismatch the test prints the
// section as it should read.
TEST(ResultCodes, TheIntegrationGuideListsTheDriversTable) {
  // Builds the results section as the guide should read: a header, a separator, then one row per
  // produced code, in the table's order.
  std::string rows = "| Code | Name | When | What the host does |\n|---|---|---|---|\n";
  std::string namedOnly = "Named only, never returned by this driver:";
  for (const ResultCodeInfo& info : ResultCodeTable()) {
    EXPECT_EQ(ResultCodeName(info.code), info.name);
    // Each entry must have a host action exactly when the driver returns that code, so no row of
    // the guide has an empty last column.
    EXPECT_EQ(info.produced, !info.hostAction.empty()) << info.code;
    if (info.produced) {
      rows += "| " + std::to_string(info.code) + " | " + std::string(info.name) + " | " +
              std::string(info.when) + " | " + std::string(info.hostAction) + " |\n";
    } else {
      namedOnly += " " + std::to_string(info.code) + " " + std::string(info.name) + ",";
    }
  }
  // Swaps the last entry's trailing comma for a full stop, so "... 7 Name," ends the sentence as
  // "... 7 Name.".
  namedOnly.back() = '.';
  const std::string guide = test::ReadFile(TESSAN_TEST_DATA_DIR "/../../docs/host-integration.md");
  ASSERT_FALSE(guide.empty());
  const size_t section = guide.find("\n## 4. Results\n");
  const size_t tableAt = guide.find("| Code |", section);
  // The table runs from its header to the first blank line. Taking tableEnd + 1 keeps the newline
  // that ends the last row, which rows also ends with.
  const size_t tableEnd = guide.find("\n\n", tableAt);
  ASSERT_NE(section, std::string::npos);
  ASSERT_NE(tableEnd, std::string::npos);
  // When they differ, the message prints the expected table and the named-only sentence, ready to
  // paste into the guide.
  EXPECT_EQ(guide.substr(tableAt, tableEnd + 1 - tableAt), rows) << rows << "\n" << namedOnly;
  EXPECT_NE(guide.find(namedOnly + "\n", tableEnd), std::string::npos) << namedOnly;
  // FindResultCode is dereferenced, so each of these codes must be in the table, marked as never
  // returned.
  for (const int32_t code : {1, 2, 7, 101, 104, 202, 203, 204, 301})
    EXPECT_FALSE(FindResultCode(code)->produced) << code;
}

// Set with code 0 and an empty operation keeps the last operation. SetIfMessage changes nothing
// and returns false when its message is empty, even with a non-zero code.
TEST(UFRresult, StageNameAndSetIfMessage) {
  TUFRresult r;
  r.Set(200, "printer", "FR_11_GetState");
  r.Set(0, "", "");
  EXPECT_EQ(r.Operation(), "FR_11_GetState");
  r.Set(0, "", "Init");
  EXPECT_EQ(r.Operation(), "Init");
  r.Set(5, "kept", "Stage");
  EXPECT_FALSE(r.SetIfMessage(303, "", "Other"));
  EXPECT_EQ(r.Code(), 5);
  EXPECT_EQ(r.Message(), "kept");
  EXPECT_EQ(r.Operation(), "Stage");
  EXPECT_TRUE(r.SetIfMessage(303, "bad", ""));
  EXPECT_EQ(r.Code(), 303);
}

TEST(ErrorsHistory, KeepsTheLastEntriesOldestFirst) {
  test::VirtualClock clock;
  TErrorsHistory history(10, clock);
  TUFRresult r(&history);
  r.Set(0);
  EXPECT_EQ(history.Count(), 0);  // success is not an error
  // Twelve errors into a capacity of 10 push out errors 1 and 2, so the oldest entry kept is error
  // 3.
  for (int i = 1; i <= 12; ++i)
    r.Set(200, "error " + std::to_string(i), "Stage");
  ASSERT_EQ(history.Count(), 10);
  pugi::xml_document doc;
  const pugi::xml_node last = history.LastErrors(doc);
  EXPECT_STREQ(last.name(), "LastErrors");
  EXPECT_STREQ(last.first_child().attribute("errorText").value(),
               "LogicError - error 3 in Stage()");
  EXPECT_STREQ(last.last_child().attribute("errorText").value(),
               "LogicError - error 12 in Stage()");
  EXPECT_EQ(last.first_child().attribute("errorCode").as_int(), 200);
  // The default VirtualClock time is stamped on each entry and written in the XML form with
  // milliseconds.
  EXPECT_STREQ(last.first_child().attribute("dateTime").value(), "2026-12-05T12:00:00.000");
}

// A capacity of 0 keeps every entry: all 50 stay.
TEST(ErrorsHistory, ZeroCapacityMeansUnlimited) {
  test::VirtualClock clock;
  TErrorsHistory history(0, clock);
  for (int i = 0; i < 50; ++i)
    history.AddError(8, "x");
  EXPECT_EQ(history.Count(), 50);
}

}  // namespace
}  // namespace tessan
