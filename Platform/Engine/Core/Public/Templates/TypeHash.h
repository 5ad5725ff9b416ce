// Hashing used by the engine's hashed containers.
#pragma once

#include "CoreTypes.h"

#include <functional>
#include <type_traits>

inline uint32 HashCombine(uint32 A, uint32 C)
{
	// The shifts act on A alone, so swapping the arguments changes the result; combine fields in
	// one fixed order.
	return A ^ (C + 0x9e3779b9u + (A << 6) + (A >> 2));
}
inline uint32 HashCombineFast(uint32 A, uint32 B) { return HashCombine(A, B); }
inline uint32 PointerHash(const void* Key) { return static_cast<uint32>(std::hash<const void*>{}(Key)); }

template <typename T>
inline std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>, uint32> GetTypeHash(T Value)
{
	// Enums hash through their underlying integer type, so an enumerator and its plain value
	// agree.
	if constexpr (std::is_enum_v<T>)
	{
		return static_cast<uint32>(std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(Value)));
	}
	else
	{
		return static_cast<uint32>(std::hash<T>{}(Value));
	}
}
// Hashes the address, not what it points to: equal objects at different addresses hash
// differently.
template <typename T>
inline uint32 GetTypeHash(T* Pointer) { return PointerHash(Pointer); }
