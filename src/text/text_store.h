// The one store that holds every text of a run: only its room is kept, the sum
// that the texts take.
//
// Accounting: the room in use is the sum, over every non-empty text that exists,
// of its length plus 2 rounded up to even, plus the room of the open-file entries,
// and it never exceeds the capacity. The empty text takes none.
#pragma once

#include "failure/failure.h"

namespace kalmirox::text {

// Capacity of the store, in bytes of room.
constexpr int textStoreCapacity = 59658;

// Room a text of `length` bytes takes: length + 2 rounded up to even; none when empty.
constexpr int roomFor(int length) { return length == 0 ? 0 : (length + 3) & ~1; }

// The room bookkeeping of all texts of a run. Free room is always usable as a
// whole, so only the sum in use matters.
class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  int used() const { return used_; }
  int free() const { return textStoreCapacity - used_; }
  // Takes `room` for a new text; failure 14 when it does not fit beside what exists.
  void takeForText(int room) {
    if (room > free()) [[unlikely]] {
      failure::raiseFailure(failure::FailureCode::outOfStringSpace);
    }
    used_ += room;
  }
  // Takes `room` for something that is not a text; false (nothing taken) when it does not fit.
  bool tryTake(int room) {
    if (room > free()) return false;
    used_ += room;
    return true;
  }
  void give(int room) noexcept { used_ -= room; }

 private:
  int used_ = 0;
};

namespace detail {
extern TextStore* activeStore;  // the run's, installed by RunState
}
inline TextStore& theStore() { return *detail::activeStore; }

}  // namespace kalmirox::text
