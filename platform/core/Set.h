/*
 * Keeps membership in one unsigned word: the members turn an enumerator into a mask through Bit
 * and then test, set or clear it, while the operators join, subtract and intersect whole words.
 */
#pragma once
// A set of a small enumeration, stored as bits: bit n stands for ordinal n.
// Stands in for the language sets that published properties use.

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace pickchar {

template <class E, class Bits = std::uint32_t>
class TSet {
    static_assert(std::is_enum_v<E>);
    static_assert(std::is_unsigned_v<Bits>);

public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items) FBits = static_cast<Bits>(FBits | Bit(e));
    }
    static constexpr TSet FromBits(std::uint64_t bits) {
        TSet s;
        // Bits beyond the width of Bits are cut off; the others are kept even where no enumerator
        // has that ordinal.
        s.FBits = static_cast<Bits>(bits);
        return s;
    }

    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr Bits ToBits() const { return FBits; }

    constexpr TSet& Include(E e) { FBits = static_cast<Bits>(FBits | Bit(e)); return *this; }
    constexpr TSet& Exclude(E e) { FBits = static_cast<Bits>(FBits & ~Bit(e)); return *this; }

    friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.FBits | b.FBits); }
    friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.FBits & ~b.FBits); }
    friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(a.FBits & b.FBits); }
    friend constexpr bool operator==(TSet a, TSet b) = default;

private:
    // The ordinal must be below the width of Bits, so at most 31 with the default; ordinal 3 gives
    // the mask 8.
    static constexpr Bits Bit(E e) { return static_cast<Bits>(Bits{1} << static_cast<unsigned>(e)); }
    Bits FBits = 0;
};

}  // namespace pickchar
