/*
 * Starts detached, named threads that register themselves, run a body, unregister and then
 * publish.
 */
#include "Async/Async.h"
#include "Containers/Map.h"
#include "HAL/Event.h"

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace
{
int32 NextThreadNumber(const FString& Prefix)
{
	static std::mutex Mutex;
	static TMap<FString, int32> Counters;
	std::lock_guard<std::mutex> Lock(Mutex);
	int32& Counter = Counters.FindOrAdd(Prefix);
	return Counter++;
}
} // namespace

void UE::Core::Private::StartNamedAsyncThread(const TCHAR* Prefix, TFunction<void()> Body, TFunction<void()> Publish)
{
	const FString Name = FString::Printf(TEXT("%s %d"), Prefix, NextThreadNumber(Prefix));
	FEvent Started(true);
	std::thread([Name, &Started, Body = MoveTemp(Body), Publish = MoveTemp(Publish)]() mutable {
		const uint32 Id = FPlatformTLS::GetCurrentThreadId();
		FThreadManager::Get().AddThread(Id, Name);
		// Linux allows 15 bytes and a terminator in a thread name; a longer one is refused.
		const std::string Short = Name.ToUtf8().substr(0, 15);
		pthread_setname_np(pthread_self(), Short.c_str());
		Started.Trigger();
		Body();
		// Releases whatever the body captured before the result is published.
		Body = nullptr;
		FThreadManager::Get().RemoveThread(Id);
		Publish();
		Publish = nullptr;
	}).detach();
	// Started lives on this stack and the thread refers to it, so this function must not return
	// before the trigger.
	Started.Wait();
}
