// First stand of the client: the store is not built yet, so it answers as a missing client.
#include "platform/btrieve/Btrieve.h"

#include <atomic>

namespace Btrieve {

namespace {
std::atomic<bool> disabledFlag{false};
}

PositionBlock freshPositionBlock()
{
    PositionBlock block;
    block.fill(' ');
    return block;
}

bool clientAvailable()
{
    return false;
}

void setClientDisabled(bool disabled)
{
    disabledFlag = disabled;
}

}  // namespace Btrieve

int16_t BTRCALL(int16_t,
                std::span<uint8_t, Btrieve::PositionBlockSize>,
                std::span<uint8_t>,
                int32_t&,
                std::span<uint8_t>,
                int16_t,
                int16_t)
{
    return Btrieve::Status::RecordManagerInactive;
}
