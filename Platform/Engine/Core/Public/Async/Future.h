// TFuture and TPromise: a result handed from the thread that makes it to the threads that wait for it.
// Futures share their state, so a copy of a future waits for the same result.
#pragma once

#include "CoreTypes.h"
#include "Misc/Timespan.h"
#include "Templates/SharedPointer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <type_traits>

namespace UE::Core::Private
{
template <typename ResultType>
struct TFutureState
{
	std::mutex Mutex;
	std::condition_variable Condition;
	bool bComplete = false;
	// void results keep a placeholder so that one state serves every result type.
	std::optional<std::conditional_t<std::is_void_v<ResultType>, bool, ResultType>> Result;

	template <typename... ArgTypes>
	void SetResult(ArgTypes&&... Args)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (bComplete) return;
		Result.emplace(Forward<ArgTypes>(Args)...);
		bComplete = true;
		Condition.notify_all();
	}
	void Wait()
	{
		std::unique_lock<std::mutex> Lock(Mutex);
		Condition.wait(Lock, [this] { return bComplete; });
	}
	bool WaitFor(std::chrono::nanoseconds Duration)
	{
		std::unique_lock<std::mutex> Lock(Mutex);
		return Condition.wait_for(Lock, Duration, [this] { return bComplete; });
	}
	bool IsComplete()
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		return bComplete;
	}
};
} // namespace UE::Core::Private

template <typename ResultType>
class TFuture
{
public:
	using FState = UE::Core::Private::TFutureState<ResultType>;

	TFuture() = default;
	explicit TFuture(TSharedPtr<FState> InState) : State(MoveTemp(InState)) {}

	// A default-made or reset future has no result to wait for.
	bool IsValid() const { return State.IsValid(); }
	bool IsReady() const { return State.IsValid() && State->IsComplete(); }
	void Wait() const
	{
		if (State.IsValid()) State->Wait();
	}
	// True when the result arrived within Duration.
	bool WaitFor(const FTimespan& Duration) const
	{
		return State.IsValid() && State->WaitFor(std::chrono::nanoseconds(Duration.GetTicks() * 100));
	}
	// Waits, then returns the result (for a void future: nothing).
	decltype(auto) Get() const
	{
		Wait();
		if constexpr (std::is_void_v<ResultType>)
		{
			return;
		}
		else
		{
			return static_cast<const ResultType&>(*State->Result);
		}
	}
	void Reset() { State.Reset(); }

private:
	TSharedPtr<FState> State;
};

template <typename ResultType>
class TPromise
{
public:
	using FState = UE::Core::Private::TFutureState<ResultType>;

	TPromise() : State(MakeShared<FState>()) {}
	TPromise(TPromise&&) = default;
	TPromise& operator=(TPromise&&) = default;
	UE_NONCOPYABLE(TPromise)

	TFuture<ResultType> GetFuture() const { return TFuture<ResultType>(State); }

	template <typename T = ResultType, typename = std::enable_if_t<!std::is_void_v<T>>>
	void SetValue(T Value)
	{
		State->SetResult(MoveTemp(Value));
	}
	template <typename T = ResultType, typename = std::enable_if_t<std::is_void_v<T>>>
	void SetValue()
	{
		State->SetResult(true);
	}

private:
	TSharedPtr<FState> State;
};
