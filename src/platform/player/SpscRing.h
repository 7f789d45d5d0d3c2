// A bounded single-producer single-consumer ring: one thread writes, one thread reads, neither
// locks nor allocates once it is sized. It carries decoded sound from the decoding worker to the
// audio callback and events from the audio callback to the user-interface thread.
//
// reset() and resize() may only run while neither side touches the ring (the player layer parks
// a player before it does that).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace player {

template <typename T>
class SpscRing {
public:
    SpscRing() = default;
    explicit SpscRing(size_t capacity) { resize(capacity); }

    // Capacity rounded up to a power of two.
    void resize(size_t capacity)
    {
        size_t size = 1;
        while (size < capacity)
            size <<= 1;
        // Left unwritten: only what a producer writes is ever read, and a loaded player that never
        // plays then costs no memory pages beyond its pre-roll.
        data_ = std::make_unique_for_overwrite<T[]>(size);
        size_ = size;
        mask_ = size - 1;
        reset();
    }
    void reset()
    {
        head_.store(0, std::memory_order_relaxed);
        tail_.store(0, std::memory_order_relaxed);
    }
    size_t capacity() const { return size_; }

    // Consumer side.
    size_t readable() const
    {
        return static_cast<size_t>(head_.load(std::memory_order_acquire) -
                                   tail_.load(std::memory_order_relaxed));
    }
    // The element at offset i from the read position (i < readable()).
    const T& peek(size_t i = 0) const { return data_[(tail_.load(std::memory_order_relaxed) + i) & mask_]; }
    // The readable elements as at most two contiguous spans.
    size_t readSpans(const T*& first, size_t& firstCount, const T*& second) const
    {
        const uint64_t tail = tail_.load(std::memory_order_relaxed);
        const size_t count = static_cast<size_t>(head_.load(std::memory_order_acquire) - tail);
        const size_t start = static_cast<size_t>(tail & mask_);
        first = &data_[start];
        firstCount = std::min(count, size_ - start);
        second = data_.get();
        return count;
    }
    void consume(size_t n)
    {
        tail_.store(tail_.load(std::memory_order_relaxed) + n, std::memory_order_release);
    }
    bool pop(T& out)
    {
        if (readable() == 0)
            return false;
        out = peek(0);
        consume(1);
        return true;
    }

    // Producer side.
    size_t writable() const
    {
        return size_ - static_cast<size_t>(head_.load(std::memory_order_relaxed) -
                                           tail_.load(std::memory_order_acquire));
    }
    // Writes up to n elements; returns how many fitted.
    size_t write(const T* items, size_t n)
    {
        const uint64_t head = head_.load(std::memory_order_relaxed);
        const size_t room = writable();
        if (n > room)
            n = room;
        // At most two stretches: to the end of the storage, then from its start.
        const size_t start = static_cast<size_t>(head & mask_);
        const size_t first = std::min(n, size_ - start);
        std::copy_n(items, first, data_.get() + start);
        std::copy_n(items + first, n - first, data_.get());
        head_.store(head + n, std::memory_order_release);
        return n;
    }
    bool push(const T& item) { return write(&item, 1) == 1; }
    // Total elements ever written (the producer's count).
    uint64_t written() const { return head_.load(std::memory_order_acquire); }
    uint64_t read() const { return tail_.load(std::memory_order_acquire); }

private:
    std::unique_ptr<T[]> data_;
    size_t size_ = 0;
    size_t mask_ = 0;
    alignas(64) std::atomic<uint64_t> head_{0};
    alignas(64) std::atomic<uint64_t> tail_{0};
};

}  // namespace player
