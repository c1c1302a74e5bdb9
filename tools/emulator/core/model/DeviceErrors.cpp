/*
 * Maps each device error code declared alongside it to a short English phrase for people reading
 * traces and logs. Any code not listed here falls to a generic text.
 */
#include "core/model/DeviceErrors.h"

namespace tessan::emu::errors {

// Only the exact values match; codes that share a meaning still need their own case.
const char* Describe(uint8_t code) {
  switch (code) {
    case kOk:
      return "ok";
    case kBadFormat:
      return "unknown format or parameters";
    case kFnState:
      return "the storage is in another state";
    case kNoArchiveData:
      return "no such data in the storage's archive";
    case kTlvTooLong:
      return "TLV data too long";
    case kBadParameters:
      return "bad parameters";
    case kWrongForSettings:
      return "not allowed by the settings";
    case kNotSupported:
      return "command not supported";
    case kInternal:
      return "internal error";
    case kShiftIsOpen:
      return "the shift is open";
    case kShiftNotOpen:
      return "the shift is not open";
    case kPaymentsShort:
      return "the payments do not cover the total";
    case kNotEnoughCash:
      return "not that much cash in the drawer";
    case kWrongReceiptType:
      return "not in a receipt of this type";
    case kReceiptOpen:
      return "a receipt is open";
    case kNonCashOverTotal:
      return "non-cash payments above the total";
    case kShiftOver24h:
      return "the shift is over 24 hours";
    case kWrongPassword:
      return "wrong password";
    case kPrinting:
      return "still printing";
    case kReceiptClosed:
      return "no receipt open";
    // B0 is the command that resumes a print after the paper is back.
    case kWaitingForContinue:
      return "waiting for B0 to continue the print";
    case kTableNotDefined:
      return "no such table";
    case kNegativeTotal:
      return "negative total";
    case kDepartmentRange:
      return "department out of range";
    case kNoPaper:
      return "no paper";
    case kWrongSubmode:
      return "not in this submode";
    case kWrongMode:
      return "not in this mode";
    // A print with the cover open reaches the printer as no signal from its sensors, hence this
    // wording.
    case kCoverOpen:
      return "no signal from the sensors: the cover is open";
    case kFieldReadOnly:
      return "the field is read-only";
    case kBadDate:
      return "bad date";
    case kZeroTotal:
      return "zero total";
    case kMarkingSequence:
      return "marking commands out of order";
    case kMarkingNotChecked:
      return "marking code not checked";
    case kMarkingNotRecognised:
      return "marking code not recognised";
    // Unlisted codes, whether or not the emulator sends them, all read as "device error".
    default:
      return "device error";
  }
}

}  // namespace tessan::emu::errors
