/*
 * Thin wrappers over the standard mutexes: a recursive lock, a scope guard that releases it on
 * destruction or earlier, and a reader-writer lock that is locked and unlocked by hand.
 */
#pragma once

#include "CoreTypes.h"

#include <mutex>
#include <shared_mutex>

class FCriticalSection
{
public:
	void Lock() { Mutex.lock(); }
	bool TryLock() { return Mutex.try_lock(); }
	void Unlock() { Mutex.unlock(); }
	// For std::lock_guard and friends.
	void lock() { Lock(); }
	void unlock() { Unlock(); }
private:
	std::recursive_mutex Mutex;
};

class FScopeLock
{
public:
	explicit FScopeLock(FCriticalSection* InSection) : Section(InSection) { Section->Lock(); }
	~FScopeLock() { Unlock(); }
	// Clearing Section makes a second call, including the destructor's, do nothing.
	void Unlock()
	{
		if (Section)
		{
			Section->Unlock();
			Section = nullptr;
		}
	}
	UE_NONCOPYABLE(FScopeLock)
private:
	FCriticalSection* Section;
};

// Not recursive: a thread must release its hold before locking again, also when going from reading
// to writing.
class FRWLock
{
public:
	void ReadLock() { Mutex.lock_shared(); }
	void ReadUnlock() { Mutex.unlock_shared(); }
	void WriteLock() { Mutex.lock(); }
	void WriteUnlock() { Mutex.unlock(); }
private:
	std::shared_mutex Mutex;
};
