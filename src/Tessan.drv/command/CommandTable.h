// The one table of the printer's commands. Every fact about a command code
// lives in its row: the identifier that names an exchange in results and
// messages, the descriptive name and field layouts that the traffic log
// decodes with and the protocol code's typed layouts are checked against
// (Layout.h), the password the link puts in front of the parameters and how
// long the printer may take to answer.
// The link, the decoder and the protocol code all read it; the protocol code
// names commands by the constants of CommandCodes.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tessan {

// What the link puts in front of a command's parameters.
enum class LinkPassword : uint8_t {
  kPassword,      // the link's password, 4 bytes little-endian
  kZeroPassword,  // four zero bytes (fiscal memory reports and the like)
  kNone,          // nothing
  kUnknown,       // a code outside every list: the password is sent, with a warning
};

struct CommandInfo {
  uint16_t code;           // 0x00..0xFF, or 0xFF01..0xFFFF for the fiscal storage
  const char* identifier;  // "11_GET_STATE"; nullptr for a code without one
  // Descriptive name for the log, "long" or "long|short"; nullptr for a code
  // the decoder does not describe (its frames render as unknown).
  const char* name;
  // What the link puts in front of the parameters; the decoder reads a
  // request by it too, so that the log shows what was sent.
  LinkPassword linkPassword;
  // Field layouts in the decoder's format language (see decoder/FieldFormat.h);
  // empty for none.
  const char* request;
  const char* answer;
  // How long the printer may take to answer the command, in milliseconds.
  uint32_t answerTimeoutMs;

  constexpr bool Described() const { return name != nullptr; }
};

// Every row, ascending by code (the rows themselves are in CommandRows.h).
std::span<const CommandInfo> CommandTable();

// The row of a code, or nullptr.
const CommandInfo* FindCommandInfo(uint32_t code);

// The bare identifier of a code ("11_GET_STATE"), or nullptr.
const char* CommandIdentifierName(uint32_t code);

// "Команда " followed by the identifier, for example "Команда E0_OPEN_SHIFT";
// a code without one gives "Команда " and the code as four hexadecimal
// digits followed by "h: ??". UTF-8.
std::string CommandIdentifier(uint32_t code);

// The password the link sends with a command; kUnknown for codes in no list.
LinkPassword LinkPasswordOf(uint32_t code);

// How long the printer may take to answer a command, in milliseconds; a
// code without a row gets the time every command has had (45 s).
uint32_t AnswerTimeoutMsOf(uint32_t code);

}  // namespace tessan
