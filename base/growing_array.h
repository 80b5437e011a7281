#pragma once

// A growable array of plain values: the little of std::vector that Glimvane needs, without the
// C++ runtime's allocation and exception code that std::vector brings into a static build.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

template <typename T> class GrowingArray {
    // Elements are moved with realloc and memcpy, which only plain values survive.
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    GrowingArray() = default;
    GrowingArray(GrowingArray&& other) noexcept
        : items_(std::exchange(other.items_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0))
    {
    }
    GrowingArray& operator=(GrowingArray&& other) noexcept
    {
        if (this != &other) {
            std::free(items_);
            items_ = std::exchange(other.items_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    GrowingArray(const GrowingArray&) = delete;
    GrowingArray& operator=(const GrowingArray&) = delete;
    ~GrowingArray() { std::free(items_); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return items_; }
    const T* data() const { return items_; }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }
    T* begin() { return items_; }
    T* end() { return items_ + size_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + size_; }

    void push_back(const T& item) { Append(&item, 1); }

    // `from` may not point into this array.
    void Append(const T* from, size_t count)
    {
        if (count == 0) return;
        Reserve(size_ + count);
        std::memcpy(items_ + size_, from, count * sizeof(T));
        size_ += count;
    }

    // Items added this way are zero. Making it smaller, or clearing it, keeps the memory for
    // the next items; assigning an empty array gives it back.
    void Resize(size_t size)
    {
        if (size > size_) {
            Reserve(size);
            std::memset(static_cast<void*>(items_ + size_), 0, (size - size_) * sizeof(T));
        }
        size_ = size;
    }
    void clear() { size_ = 0; }

    // Room for `capacity` items in all. Running out of memory ends the program, as an
    // allocation failure that nothing catches does.
    void Reserve(size_t capacity)
    {
        if (capacity <= capacity_) return;
        size_t grown = capacity_ < 8 ? 8 : capacity_ * 2;
        if (grown < capacity) grown = capacity;
        if (grown > SIZE_MAX / sizeof(T)) std::abort();
        void* moved = std::realloc(items_, grown * sizeof(T));
        if (moved == nullptr) std::abort();
        items_ = static_cast<T*>(moved);
        capacity_ = grown;
    }

  private:
    T* items_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
