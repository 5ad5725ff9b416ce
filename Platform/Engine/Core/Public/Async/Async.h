// Async and AsyncThread: run a function on a thread of its own and get its result through a TFuture.
#pragma once

#include "CoreTypes.h"
#include "Async/Future.h"
#include "Async/TaskGraphInterfaces.h"
#include "Containers/UnrealString.h"
#include "HAL/RunnableThread.h"
#include "Templates/Function.h"

#include <optional>
#include <type_traits>

enum class EAsyncExecution
{
	TaskGraph,
	TaskGraphMainThread,
	Thread,
	ThreadIfForkSafe,
	ThreadPool,
	LargeThreadPool,
};

namespace UE::Core::Private
{
// Starts a detached thread named "<Prefix> <n>" (n counts per prefix from 0) that runs Body, drops the
// thread's name, then runs Publish. Returns once the thread runs and carries its name.
CORE_API void StartNamedAsyncThread(const TCHAR* Prefix, TFunction<void()> Body, TFunction<void()> Publish);

template <typename ResultType>
TFuture<ResultType> LaunchAsync(const TCHAR* Prefix, TFunction<ResultType()> Function, TFunction<void()> CompletionCallback)
{
	TSharedPtr<TPromise<ResultType>> Promise = MakeShared<TPromise<ResultType>>();
	TFuture<ResultType> Future = Promise->GetFuture();
	using FSlot = std::conditional_t<std::is_void_v<ResultType>, bool, ResultType>;
	TSharedPtr<std::optional<FSlot>> Result = MakeShared<std::optional<FSlot>>();
	auto Body = [Result, Function = MoveTemp(Function), CompletionCallback = MoveTemp(CompletionCallback)]() mutable {
		if constexpr (std::is_void_v<ResultType>)
		{
			Function();
		}
		else
		{
			Result->emplace(Function());
		}
		// Whatever the function captured is gone before a waiter wakes.
		Function = nullptr;
		if (CompletionCallback) CompletionCallback();
		CompletionCallback = nullptr;
	};
	auto Publish = [Promise, Result]() {
		if constexpr (std::is_void_v<ResultType>)
		{
			Promise->SetValue();
		}
		else
		{
			Promise->SetValue(MoveTemp(**Result));
		}
	};
	StartNamedAsyncThread(Prefix, MoveTemp(Body), MoveTemp(Publish));
	return Future;
}
} // namespace UE::Core::Private

// Runs Function as Execution says: on a new thread "TAsync %d" (every mode but TaskGraphMainThread), or on
// the game thread at its next task pass. CompletionCallback runs on the same thread right after it.
template <typename CallableType, typename ResultType = std::invoke_result_t<CallableType>>
TFuture<ResultType> Async(EAsyncExecution Execution, CallableType&& Callable, TFunction<void()> CompletionCallback = nullptr)
{
	TFunction<ResultType()> Function(Forward<CallableType>(Callable));
	if (Execution == EAsyncExecution::TaskGraphMainThread)
	{
		TSharedPtr<TPromise<ResultType>> Promise = MakeShared<TPromise<ResultType>>();
		TFuture<ResultType> Future = Promise->GetFuture();
		AsyncTask(ENamedThreads::GameThread, [Promise, Function = MoveTemp(Function), CompletionCallback = MoveTemp(CompletionCallback)]() {
			if constexpr (std::is_void_v<ResultType>)
			{
				Function();
				if (CompletionCallback) CompletionCallback();
				Promise->SetValue();
			}
			else
			{
				ResultType Result = Function();
				if (CompletionCallback) CompletionCallback();
				Promise->SetValue(MoveTemp(Result));
			}
		});
		return Future;
	}
	return UE::Core::Private::LaunchAsync<ResultType>(TEXT("TAsync"), MoveTemp(Function), MoveTemp(CompletionCallback));
}

// Runs Function on a new thread "TAsyncThread %d". The stack size and priority are accepted as the engine
// accepts them; threads here run with the platform's defaults.
template <typename CallableType, typename ResultType = std::invoke_result_t<CallableType>>
TFuture<ResultType> AsyncThread(CallableType&& Callable, uint32 StackSize = 0, EThreadPriority ThreadPri = TPri_Normal,
	TFunction<void()> CompletionCallback = nullptr)
{
	TFunction<ResultType()> Function(Forward<CallableType>(Callable));
	return UE::Core::Private::LaunchAsync<ResultType>(TEXT("TAsyncThread"), MoveTemp(Function), MoveTemp(CompletionCallback));
}
