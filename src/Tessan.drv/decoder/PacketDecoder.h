// Readable renderings of old-protocol frames for the traffic log. Decoding
// never changes what is sent or received: a frame that does not fit yields a
// remark in the text, never a failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessan {

// A request frame (STX, LEN, command bytes, data, LRC), for "Send " lines.
// Verbose renderings are chosen when the log level is 5 or more.
std::string DecodeRequestFrame(const std::vector<uint8_t>& frame, bool verbose);

// An answer frame (STX, LEN, command bytes, error code, data, LRC), for
// "Recv " lines.
std::string DecodeAnswerFrame(const std::vector<uint8_t>& frame, bool verbose);

}  // namespace tessan
