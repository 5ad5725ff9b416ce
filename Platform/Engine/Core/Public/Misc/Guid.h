/*
 * Holds a 128-bit identifier as four 32-bit words, with equality, hashing and a text form of 32
 * hexadecimal digits.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

struct CORE_API FGuid
{
	uint32 A = 0, B = 0, C = 0, D = 0;
	FGuid() = default;
	FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD) : A(InA), B(InB), C(InC), D(InD) {}
	static FGuid NewGuid();
	/* Zero in all four words means unset, the state that default construction and Invalidate
	   leave. */
	bool IsValid() const { return (A | B | C | D) != 0; }
	void Invalidate() { A = B = C = D = 0; }
	FString ToString() const { return FString::Printf(TEXT("%08X%08X%08X%08X"), A, B, C, D); }
	bool operator==(const FGuid& O) const { return A == O.A && B == O.B && C == O.C && D == O.D; }
	bool operator!=(const FGuid& O) const { return !(*this == O); }
};
inline uint32 GetTypeHash(const FGuid& G) { return HashCombine(HashCombine(G.A, G.B), HashCombine(G.C, G.D)); }
