// What tessan-host prints. Everything goes to stdout in a fixed form, with
// no addresses and no timings, so that two runs of the same calls (native
// and Win32) can be compared line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ufr.h"

namespace tessan::host {

void Line(const std::string& text);
void Flush();

// The text in double quotes; control bytes, quotes and backslashes escaped.
std::string Quoted(std::string_view text);
// A length-prefixed text out of a buffer of `capacity` bytes.
std::string ShortString(const uint8_t* field, size_t capacity);
// A zero-terminated text out of a buffer of `capacity` bytes.
std::string ZeroTerminated(const char* buffer, size_t capacity);
// "  label:" and the text's lines indented below it, or "  label: (empty)".
void Block(const std::string& label, const std::string& text);
// "8 InternalException".
std::string CodeText(int32_t code);

// The record's fields that the mask requests (or reports as filled), in
// record order, followed by XMLBufferSize and the XML text.
void PrintStatus(const UFRStatus& status, uint32_t fields, const char* xmlBuffer,
                 size_t xmlCapacity);
void PrintLastError(const UFRLastLogicError& error);
// "Out, Low" for the paper status bits; "Ok" when none is set.
std::string PaperStatusText(int32_t value);

}  // namespace tessan::host
