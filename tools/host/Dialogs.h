// The InterfaceCallback of tessan-host: prints each dialog the driver asks
// for and answers it as the command line says.
#pragma once

#include <cstdint>
#include <string>

#include "ufr.h"

namespace tessan::host {

enum class DialogMode {
  Ok,      // the affirmative button offered (OK, else Yes, Retry, Ignore, ...)
  Cancel,  // the negative button offered (Cancel, else No, Abort, NoToAll)
  Ask,     // ask on the terminal
  Fixed,   // always the given answer code
};

struct DialogPolicy {
  DialogMode mode = DialogMode::Cancel;
  int32_t fixedAnswer = 0;
  int codePage = 1251;  // of the dialog texts (the message catalogue's)
};

// "ok", "cancel", "ask" or an answer code.
bool ParseDialogMode(const std::string& text, DialogPolicy& policy);
void SetDialogPolicy(const DialogPolicy& policy);

// The answer the Ok and Cancel modes give for the offered buttons.
int32_t AutomaticAnswer(DialogMode mode, uint16_t buttons);

// Handed to the driver at UFRInitXML / UFRInit.
void UFR_STDCALL HostInterfaceCallback(void* instance, int32_t number, int32_t one, int32_t alsoOne,
                                       UFRDialogInfo* dialog);

}  // namespace tessan::host
