// TOptional: a value that may be unset.
#pragma once

#include "CoreTypes.h"

#include <optional>
#include <utility>

template <typename T>
class TOptional
{
public:
	TOptional() = default;
	TOptional(const T& InValue) : Value(InValue) {}
	TOptional(T&& InValue) : Value(std::move(InValue)) {}

	bool IsSet() const { return Value.has_value(); }
	explicit operator bool() const { return IsSet(); }
	// Destroys a value already held, then builds the new one in place from Args, so T needs
	// neither a copy nor a move.
	template <typename... ArgTypes>
	T& Emplace(ArgTypes&&... Args) { return Value.emplace(std::forward<ArgTypes>(Args)...); }
	void Reset() { Value.reset(); }
	// The value must be set: the dereference operators pass through this check too, while Get and
	// GetPtrOrNull accept the unset state.
	T& GetValue() { check(IsSet()); return *Value; }
	const T& GetValue() const { check(IsSet()); return *Value; }
	T* operator->() { return &GetValue(); }
	const T* operator->() const { return &GetValue(); }
	T& operator*() { return GetValue(); }
	const T& operator*() const { return GetValue(); }
	// Returns a reference, possibly to DefaultValue itself, so a temporary default must not be
	// used past the end of the calling expression.
	const T& Get(const T& DefaultValue) const { return IsSet() ? *Value : DefaultValue; }
	T* GetPtrOrNull() { return IsSet() ? &*Value : nullptr; }
	const T* GetPtrOrNull() const { return IsSet() ? &*Value : nullptr; }

private:
	std::optional<T> Value;
};
