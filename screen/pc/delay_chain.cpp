/*
 * Works out each delay's deadline, counting from the previous deadline while the program keeps
 * pace.
 */
#include "pc/delay_chain.h"

namespace pc {

std::uint64_t DelayChain::next(std::uint64_t now, std::uint64_t ms) {
    const bool chained = end_ && now >= *end_ && now - *end_ <= kLongestLateMs;
    end_ = (chained ? *end_ : now) + ms;
    return *end_;
}

}  // namespace pc
