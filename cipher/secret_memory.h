#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

namespace tw {

// Memory for passwords, key characters and key tables: locked into RAM (never
// swapped), left out of core dumps, guarded against overruns and wiped when
// given back. The first secret allocation also turns core dumps off for the
// rest of the process: copies made by libraries (a widget's text, a stream's
// buffer) are out of our reach, and a dump would carry them.
void* AllocateSecret(std::size_t bytes);
// Gives back a block of the size it was taken with. It is wiped at once; a few blocks
// of each size are kept, still locked, for the next AllocateSecret of that
// size, since a batch of small files would otherwise map, lock, unlock and
// unmap the same key tables thousands of times.
void FreeSecret(void* pointer, std::size_t bytes) noexcept;
// Overwrites bytes so that the compiler cannot leave the stores out.
void WipeSecret(void* pointer, std::size_t bytes) noexcept;
// Turns core dumps off (and keeps other processes of the user from reading
// this one's memory through ptrace), once; safe to call again.
void KeepSecretsOutOfDumps() noexcept;

template <class T>
struct SecretAllocator {
    using value_type = T;

    SecretAllocator() noexcept = default;
    template <class U>
    SecretAllocator(const SecretAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateSecret(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeSecret(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const SecretAllocator<U>&) const noexcept {
        return true;
    }
};

// A string whose characters live in secret memory. Short strings would sit
// inside the object itself (wherever that is), so the buffer is always taken
// from the allocator and the object holds only a pointer to it.
class SecretString {
  public:
    using Storage = std::basic_string<char, std::char_traits<char>, SecretAllocator<char>>;

    SecretString() { Reserve(); }
    SecretString(std::string_view s) {  // NOLINT: converts like a std::string
        Reserve(s.size());
        text_.assign(s.data(), s.size());
    }
    SecretString(const char* s) : SecretString(std::string_view(s)) {}
    SecretString(const SecretString& other) : SecretString(other.view()) {}
    SecretString(SecretString&& other) noexcept : text_(std::move(other.text_)) {}
    SecretString& operator=(const SecretString& other) {
        if (this != &other) assign(other.view());
        return *this;
    }
    SecretString& operator=(SecretString&& other) noexcept {
        if (this != &other) {
            Wipe();
            text_.swap(other.text_);
        }
        return *this;
    }
    SecretString& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    SecretString& operator=(const char* s) { return *this = std::string_view(s); }
    ~SecretString() { Wipe(); }

    void assign(std::string_view s) {
        Wipe();
        Reserve(s.size());
        text_.assign(s.data(), s.size());
    }
    SecretString& operator+=(std::string_view s) {
        Reserve(text_.size() + s.size());
        text_.append(s.data(), s.size());
        return *this;
    }
    SecretString& operator+=(char c) {
        Reserve(text_.size() + 1);
        text_.push_back(c);
        return *this;
    }
    void push_back(char c) { *this += c; }
    void pop_back() { text_.pop_back(); }
    void clear() noexcept { Wipe(); }

    std::string_view view() const noexcept { return {text_.data(), text_.size()}; }
    std::string_view substr(std::size_t pos, std::size_t n = std::string_view::npos) const {
        return view().substr(pos, n);
    }
    operator std::string_view() const noexcept { return view(); }  // NOLINT
    const char* data() const noexcept { return text_.data(); }
    char* data() noexcept { return text_.data(); }
    std::size_t size() const noexcept { return text_.size(); }
    bool empty() const noexcept { return text_.empty(); }
    char back() const { return text_.back(); }
    char operator[](std::size_t k) const { return text_[k]; }
    char& operator[](std::size_t k) { return text_[k]; }
    auto begin() const noexcept { return text_.begin(); }
    auto end() const noexcept { return text_.end(); }
    auto begin() noexcept { return text_.begin(); }
    auto end() noexcept { return text_.end(); }

    friend bool operator==(const SecretString& a, const SecretString& b) noexcept {
        return a.view() == b.view();
    }
    friend bool operator==(const SecretString& a, std::string_view b) noexcept {
        return a.view() == b;
    }
    friend bool operator==(const SecretString& a, const char* b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend SecretString operator+(const SecretString& a, std::string_view b) {
        SecretString r(a);
        r += b;
        return r;
    }

  private:
    // Growing a string moves it to a new buffer; the old one is wiped when
    // the allocator takes it back, but reserving ahead keeps moves rare.
    void Reserve(std::size_t n = 0) {
        // Beyond the size a std::string keeps inside the object, so the
        // characters are never stored in the object itself.
        constexpr std::size_t kBeyondInline = 32;
        if (text_.capacity() < std::max(n, kBeyondInline)) {
            text_.reserve(std::max({n, kBeyondInline, text_.capacity() * 2}));
        }
    }
    void Wipe() noexcept {
        WipeSecret(text_.data(), text_.capacity());
        text_.clear();
    }

    Storage text_;
};

// A fixed array in secret memory, with the value semantics of std::array.
template <class T, std::size_t N>
class SecretArray {
  public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    SecretArray() : data_(static_cast<T*>(AllocateSecret(sizeof(T) * N))) {
        std::fill(data_, data_ + N, T{});
    }
    SecretArray(const SecretArray& other) : SecretArray() {
        std::copy(other.begin(), other.end(), data_);
    }
    explicit SecretArray(const std::array<T, N>& other) : SecretArray() {
        std::copy(other.begin(), other.end(), data_);
    }
    SecretArray& operator=(const SecretArray& other) {
        std::copy(other.begin(), other.end(), data_);
        return *this;
    }
    ~SecretArray() { FreeSecret(data_, sizeof(T) * N); }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    static constexpr std::size_t size() noexcept { return N; }
    T& operator[](std::size_t k) noexcept { return data_[k]; }
    const T& operator[](std::size_t k) const noexcept { return data_[k]; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + N; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + N; }
    void fill(const T& v) { std::fill(data_, data_ + N, v); }

    friend bool operator==(const SecretArray& a, const SecretArray& b) {
        return std::equal(a.begin(), a.end(), b.begin());
    }

  private:
    T* data_;
};

}  // namespace tw
