/*
 * Maps the engine's owning pointer onto std::unique_ptr, so ownership moves and is never copied.
 */
#pragma once

#include "CoreTypes.h"

#include <memory>

template <typename T, typename Deleter = std::default_delete<T>>
using TUniquePtr = std::unique_ptr<T, Deleter>;

template <typename T, typename... ArgsType>
TUniquePtr<T> MakeUnique(ArgsType&&... Args)
{
	return std::make_unique<T>(std::forward<ArgsType>(Args)...);
}
