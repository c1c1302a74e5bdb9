/*
 * Counts transport system calls for the whole process in one atomic; relaxed ordering is enough
 * because readers only want the running total.
 */
#include "platform/ByteTransport.h"

#include <atomic>

namespace tessan::platform {
namespace {

std::atomic<uint64_t> g_ioCalls{0};

}  // namespace

uint64_t IoSystemCalls() {
  return g_ioCalls.load(std::memory_order_relaxed);
}

void CountIoSystemCall() {
  g_ioCalls.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace tessan::platform
