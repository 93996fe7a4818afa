// Memory held back so that running out of it can still be told: the report's box needs some.
#pragma once

#include <cstddef>

namespace calcport::ui {

class MemoryReserve {
 public:
  static constexpr size_t kBytes = 256 * 1024;

  // Takes the reserve when it is not held; quietly does without when memory is short.
  static void Refill();
  static bool Held();

  // Gives the reserve back to the allocator for the scope, and takes it again after it.
  class Spent {
   public:
    Spent();
    ~Spent();
    Spent(const Spent&) = delete;
    Spent& operator=(const Spent&) = delete;
  };
};

}  // namespace calcport::ui
