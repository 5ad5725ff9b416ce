/*
 * Adds IsSet and Reset to std::function; TUniqueFunction is the same type, so its callables must
 * be copyable too.
 */
#pragma once

#include "CoreTypes.h"

#include <functional>

template <typename Signature>
class TFunction : public std::function<Signature>
{
public:
	using std::function<Signature>::function;
	TFunction() = default;
	bool IsSet() const { return static_cast<bool>(*this); }
	void Reset() { *this = nullptr; }
};

template <typename Signature>
using TUniqueFunction = TFunction<Signature>;
