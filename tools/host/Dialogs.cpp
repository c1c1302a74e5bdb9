/*
 * Prints each dialog the driver raises and writes an answer into its record, chosen by the policy
 * that SetDialogPolicy stores for the whole process. The Ok and Cancel modes pick one offered
 * button through fixed preference lists. Fixed returns the stored code unchanged. Ask prompts on
 * the terminal until a name or a code is typed. Button bits turn into answer codes by their
 * position in one table.
 */
#include "Dialogs.h"

#include <iostream>

#include "Output.h"
#include "base/Encoding.h"
#include "base/Text.h"
#include "fpCommon/host/CallBacks.h"
#include "platform/Charset.h"

namespace tessan::host {
namespace {

// Read by every callback; until SetDialogPolicy is called it holds the header's defaults, Cancel
// mode and code page 1251.
DialogPolicy g_policy;

// The answer that each button stands for, by button bit.
constexpr int32_t kButtonAnswers[] = {
    UFR_MR_YES,    UFR_MR_NO,  UFR_MR_OK,        UFR_MR_CANCEL,     UFR_MR_ABORT, UFR_MR_RETRY,
    UFR_MR_IGNORE, UFR_MR_ALL, UFR_MR_NO_TO_ALL, UFR_MR_YES_TO_ALL, UFR_MR_NONE /* Help */};

// Only a single bit 1 << i has an answer, the table's entry i: bit 0x4 gives UFR_MR_OK. Bits past
// the table and masks of several bits give UFR_MR_NONE.
int32_t AnswerOfButton(uint16_t bit) {
  for (size_t i = 0; i < std::size(kButtonAnswers); ++i) {
    if (bit == (1u << i)) return kButtonAnswers[i];
  }
  return UFR_MR_NONE;
}

// An answer typed on the terminal: an answer name ("ok", "retry") or a code.
bool ParseAnswer(const std::string& text, int32_t& answer) {
  // Numbers are tried first, so a typed "4" is code 4 and never a name. Names are matched
  // case-insensitively against each code from UFR_MR_NONE to UFR_MR_YES_TO_ALL.
  if (const auto number = ParseInt64(text)) {
    if (*number < INT32_MIN || *number > INT32_MAX) return false;
    answer = static_cast<int32_t>(*number);
    return true;
  }
  for (int32_t code = UFR_MR_NONE; code <= UFR_MR_YES_TO_ALL; ++code) {
    if (AsciiIEquals(text, DialogResultName(code))) {
      answer = code;
      return true;
    }
  }
  return false;
}

int32_t AskOnTerminal(uint16_t buttons) {
  std::string offered;
  for (unsigned i = 0; i < 16; ++i) {
    const uint16_t bit = static_cast<uint16_t>(1u << i);
    // Buttons whose answer is UFR_MR_NONE, such as Help, are left out of the list; with none left,
    // the prompt offers "ok".
    if ((buttons & bit) == 0 || AnswerOfButton(bit) == UFR_MR_NONE) continue;
    offered += (offered.empty() ? "" : ", ") + AsciiLower(DialogButtonsText(bit));
  }
  for (;;) {
    std::cout << "  answer (" << (offered.empty() ? "ok" : offered) << ", or a code): ";
    std::cout.flush();
    std::string line;
    // At end of input the prompt line is closed and the Cancel mode's answer is given, so a run
    // without a terminal still finishes.
    if (!std::getline(std::cin, line)) {
      std::cout << '\n';
      return AutomaticAnswer(DialogMode::Cancel, buttons);
    }
    int32_t answer = 0;
    const std::string_view typed = TrimControl(line);
    if (typed.empty()) continue;
    if (ParseAnswer(std::string(typed), answer)) return answer;
    std::cout << "  not an answer: " << typed << '\n';
  }
}

}  // namespace

bool ParseDialogMode(const std::string& text, DialogPolicy& policy) {
  if (AsciiIEquals(text, "ok")) {
    policy.mode = DialogMode::Ok;
  } else if (AsciiIEquals(text, "cancel")) {
    policy.mode = DialogMode::Cancel;
  } else if (AsciiIEquals(text, "ask")) {
    policy.mode = DialogMode::Ask;
  } else {
    const auto number = ParseInt64(text);
    if (!number || *number < INT32_MIN || *number > INT32_MAX) return false;
    policy.mode = DialogMode::Fixed;
    policy.fixedAnswer = static_cast<int32_t>(*number);
  }
  return true;
}

void SetDialogPolicy(const DialogPolicy& policy) {
  g_policy = policy;
}

// In Ok mode the first offered button of the affirmative list wins, else UFR_MR_OK; any other mode
// uses the negative list, else UFR_MR_CANCEL. For Yes|No, Ok mode gives Yes's answer and Cancel
// mode gives No's.
int32_t AutomaticAnswer(DialogMode mode, uint16_t buttons) {
  static constexpr uint16_t kAffirmative[] = {UFR_BTN_OK,     UFR_BTN_YES,        UFR_BTN_RETRY,
                                              UFR_BTN_IGNORE, UFR_BTN_YES_TO_ALL, UFR_BTN_ALL};
  static constexpr uint16_t kNegative[] = {UFR_BTN_CANCEL, UFR_BTN_NO, UFR_BTN_ABORT,
                                           UFR_BTN_NO_TO_ALL};
  if (mode == DialogMode::Ok) {
    for (uint16_t bit : kAffirmative) {
      if ((buttons & bit) != 0) return AnswerOfButton(bit);
    }
    return UFR_MR_OK;
  }
  for (uint16_t bit : kNegative) {
    if ((buttons & bit) != 0) return AnswerOfButton(bit);
  }
  return UFR_MR_CANCEL;
}

void UFR_STDCALL HostInterfaceCallback(void* /*instance*/, int32_t number, int32_t one,
                                       int32_t alsoOne, UFRDialogInfo* dialog) {
  if (dialog == nullptr) {
    Line(Format("  InterfaceCallback(device %d, %d, %d): no dialog record", number, one, alsoOne));
    Flush();
    return;
  }
  const std::string title =
      platform::CodePageToUtf8(ShortString(dialog->Title, sizeof dialog->Title), g_policy.codePage);
  const std::string message = platform::CodePageToUtf8(
      ShortString(dialog->Message, sizeof dialog->Message), g_policy.codePage);
  Line(
      Format("  InterfaceCallback(device %d, %d, %d): size %d, kind %s, placement %u, "
             "buttons [%s], pass-through 0x%08X",
             number, one, alsoOne, dialog->Size, DialogKindName(dialog->Kind).c_str(),
             dialog->Placement, DialogButtonsText(dialog->Buttons).c_str(), dialog->PassThrough));
  Line("    Title: " + Quoted(title));
  Line("    Message: " + Quoted(message));
  int32_t answer = UFR_MR_CANCEL;
  switch (g_policy.mode) {
    case DialogMode::Ok:
    case DialogMode::Cancel:
      answer = AutomaticAnswer(g_policy.mode, dialog->Buttons);
      break;
    case DialogMode::Fixed:
      answer = g_policy.fixedAnswer;
      break;
    case DialogMode::Ask:
      // The dialog's lines are flushed so that they show above the prompt; the chosen answer goes
      // back to the driver in the record's Result field.
      Flush();
      answer = AskOnTerminal(dialog->Buttons);
      break;
  }
  dialog->Result = answer;
  Line(Format("    Answer: %d %s", answer, DialogResultName(answer).c_str()));
  Flush();
}

}  // namespace tessan::host
