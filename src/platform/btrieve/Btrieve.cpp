/*
 * Passes each client entry point on to the single BtrieveStore, which holds the state and the
 * lock.
 */
#include "platform/btrieve/Btrieve.h"

#include "platform/btrieve/BtrieveStore.h"

namespace Btrieve {

PositionBlock freshPositionBlock()
{
    PositionBlock block;
    // Spaces do not match the signature the store looks for, so a new block counts as holding no
    // position until Open has written it.
    block.fill(' ');
    return block;
}

bool clientAvailable()
{
    return BtrieveStore::instance().available();
}

void setClientDisabled(bool disabled)
{
    BtrieveStore::instance().setDisabled(disabled);
}

}  // namespace Btrieve

int16_t BTRCALL(int16_t operation,
                std::span<uint8_t, Btrieve::PositionBlockSize> positionBlock,
                std::span<uint8_t> dataBuffer,
                int32_t& dataLength,
                std::span<uint8_t> keyBuffer,
                int16_t keyLength,
                int16_t keyNumber)
{
    return Btrieve::BtrieveStore::instance().call(operation, positionBlock, dataBuffer, dataLength, keyBuffer,
                                                  keyLength, keyNumber);
}
