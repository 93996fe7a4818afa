// The memory held back for the out-of-memory report.
#include "ui/memory_reserve.h"

#include <memory>
#include <new>

namespace calcport::ui {

namespace {
std::unique_ptr<char[]> g_reserve;
}

void MemoryReserve::Refill() {
  if (g_reserve) return;
  g_reserve.reset(new (std::nothrow) char[kBytes]);
}

bool MemoryReserve::Held() { return g_reserve != nullptr; }

MemoryReserve::Spent::Spent() { g_reserve.reset(); }

MemoryReserve::Spent::~Spent() { Refill(); }

}  // namespace calcport::ui
