// Readable renderings of old-protocol frames for the traffic log. Decoding
// never changes what is sent or received: a frame that does not fit yields a
// remark in the text, never a failure.
//
// A request renders as "CMD[11h{name}]", the password remark " Пароль[n]"
// when the command carries one, and its fields; an answer as the command
// part, "ANS[00h(error name)]" and, for error code 0, its fields. The
// command's row in the command table gives the name and both layouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tessan.drv/command/CommandTable.h"
#include "Tessan.drv/command/FrameBytes.h"

namespace tessan {

// A request frame (STX, LEN, command bytes, data, LRC), for "Send " lines.
// Verbose renderings are chosen when the log level is 5 or more.
std::string DecodeRequestFrame(const std::vector<uint8_t>& frame, bool verbose);

// An answer frame (STX, LEN, command bytes, error code, data, LRC), for
// "Recv " lines.
std::string DecodeAnswerFrame(const std::vector<uint8_t>& frame, bool verbose);

// The same renderings of a frame's body (command bytes, then the data),
// which the link has taken out of its frame and checked.
std::string DecodeRequestBody(ByteSpan body, bool verbose);
std::string DecodeAnswerBody(ByteSpan body, bool verbose);
// The rendering of a frame that is not one: the prefix word ("CMD" for a
// request, "ANS" for an answer) and the remark.
std::string FrameFaultText(bool answer, OldFrameFault fault);

// The name of a command in the log: the long name when verbose, else the
// short name after "|" or, when the row has none, one made from the long
// name. "??" for a code the table does not describe.
std::string CommandLogName(const CommandInfo* row, bool verbose);

}  // namespace tessan
