// TArray: the engine's dynamic array. Contiguous storage, int32 sizes, amortised growth.
#pragma once

#include "CoreTypes.h"
#include "Templates/TypeHash.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

// Keeps elements in one heap block, with raw slots between the element count and the capacity.
// Adding calls go through Grow, which has Reallocate make a larger block when needed, then fill
// the raw slots and raise the count. Removing calls close the gap by moving elements, destroy the
// leftover tail and lower the count; they keep the block, whatever EAllowShrinking argument is
// passed. Empty and Shrink are the calls that trim capacity. A reallocation moves the elements, so
// pointers, references and iterators taken before it become invalid.
enum class EAllowShrinking : uint8 { No, Yes };

template <typename T>
class TArray
{
public:
	using ElementType = T;
	using SizeType = int32;

	TArray() = default;
	TArray(std::initializer_list<T> Init) { Append(Init.begin(), static_cast<int32>(Init.size())); }
	TArray(const T* Ptr, int32 Count) { Append(Ptr, Count); }
	// Capacity is not copied: Grow picks it from the element count, so a copy of 2 elements gets
	// room for 4. Copying an empty array allocates nothing.
	TArray(const TArray& Other) { Append(Other.Data, Other.ArrayNum); }
	// Takes over the block without touching the elements, so pointers into it stay valid. The
	// source is left empty and can be filled again.
	TArray(TArray&& Other) noexcept : Data(Other.Data), ArrayNum(Other.ArrayNum), ArrayMax(Other.ArrayMax)
	{
		Other.Data = nullptr;
		Other.ArrayNum = Other.ArrayMax = 0;
	}
	~TArray() { Release(); }

	TArray& operator=(const TArray& Other)
	{
		// Without this test, self-assignment would destroy the elements before copying them.
		if (this != &Other)
		{
			// Sets the capacity to exactly the source's count, so the Grow inside Append finds
			// enough room and adds no slack.
			Empty(Other.ArrayNum);
			Append(Other.Data, Other.ArrayNum);
		}
		return *this;
	}
	TArray& operator=(TArray&& Other) noexcept
	{
		if (this != &Other)
		{
			// The old elements and block must go before Data is overwritten, or they would leak.
			Release();
			Data = Other.Data;
			ArrayNum = Other.ArrayNum;
			ArrayMax = Other.ArrayMax;
			Other.Data = nullptr;
			Other.ArrayNum = Other.ArrayMax = 0;
		}
		return *this;
	}
	TArray& operator=(std::initializer_list<T> Init)
	{
		Empty(static_cast<int32>(Init.size()));
		Append(Init.begin(), static_cast<int32>(Init.size()));
		return *this;
	}

	int32 Num() const { return ArrayNum; }
	int32 Max() const { return ArrayMax; }
	bool IsEmpty() const { return ArrayNum == 0; }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < ArrayNum; }
	SIZE_T GetAllocatedSize() const { return SIZE_T(ArrayMax) * sizeof(T); }
	static constexpr SIZE_T GetTypeSize() { return sizeof(T); }

	T* GetData() { return Data; }
	const T* GetData() const { return Data; }

	T& operator[](int32 Index) { check(IsValidIndex(Index)); return Data[Index]; }
	const T& operator[](int32 Index) const { check(IsValidIndex(Index)); return Data[Index]; }
	// Counts back from the end: with 3 elements, Last(1) is index 1. On an empty array Last() asks
	// for index -1, which fails the check in operator[].
	T& Last(int32 IndexFromEnd = 0) { return (*this)[ArrayNum - 1 - IndexFromEnd]; }
	const T& Last(int32 IndexFromEnd = 0) const { return (*this)[ArrayNum - 1 - IndexFromEnd]; }
	T& Top() { return Last(); }

	// Allocates exactly Count slots, without the slack that Grow adds. It does not lower the
	// capacity.
	void Reserve(int32 Count)
	{
		if (Count > ArrayMax)
		{
			Reallocate(Count);
		}
	}

	void Empty(int32 Slack = 0)
	{
		DestructRange(0, ArrayNum);
		// The count must be 0 before Reallocate, which would otherwise move elements that are
		// already destroyed.
		ArrayNum = 0;
		if (ArrayMax != Slack)
		{
			Reallocate(Slack);
		}
	}
	// Unlike Empty, this keeps the block, so refilling up to the old capacity allocates nothing.
	void Reset(int32 NewSize = 0)
	{
		DestructRange(0, ArrayNum);
		ArrayNum = 0;
		Reserve(NewSize);
	}
	void Shrink()
	{
		if (ArrayMax != ArrayNum)
		{
			Reallocate(ArrayNum);
		}
	}

	// New elements are value-initialised, so plain numbers start at 0. A smaller NewNum destroys
	// the tail and leaves the capacity alone.
	void SetNum(int32 NewNum, EAllowShrinking = EAllowShrinking::Yes)
	{
		if (NewNum > ArrayNum)
		{
			Grow(NewNum);
			for (int32 Index = ArrayNum; Index < NewNum; ++Index)
			{
				new (Data + Index) T();
			}
			ArrayNum = NewNum;
		}
		else if (NewNum < ArrayNum)
		{
			DestructRange(NewNum, ArrayNum);
			ArrayNum = NewNum;
		}
	}
	void SetNum(int32 NewNum, bool) { SetNum(NewNum); }
	void SetNumZeroed(int32 NewNum)
	{
		static_assert(std::is_trivially_copyable_v<T>, "SetNumZeroed needs a trivial type");
		// Remembered because the next call changes ArrayNum, and only the slots added after the
		// old end are to be zeroed.
		const int32 OldNum = ArrayNum;
		SetNumUninitialized(NewNum);
		if (NewNum > OldNum)
		{
			std::memset(static_cast<void*>(Data + OldNum), 0, SIZE_T(NewNum - OldNum) * sizeof(T));
		}
	}
	// Grows without constructing: for pixel and sample buffers that are overwritten at once.
	void SetNumUninitialized(int32 NewNum, EAllowShrinking = EAllowShrinking::Yes)
	{
		static_assert(std::is_trivially_copyable_v<T>, "SetNumUninitialized needs a trivial type");
		// Lowering the count needs no destructor calls, because a trivially copyable type has a
		// trivial destructor.
		Grow(NewNum);
		ArrayNum = NewNum;
	}
	void SetNumUninitialized(int32 NewNum, bool) { SetNumUninitialized(NewNum); }
	// Returns the index of the first new slot. The slots hold indeterminate values until the
	// caller writes them.
	int32 AddUninitialized(int32 Count = 1)
	{
		static_assert(std::is_trivially_copyable_v<T>, "AddUninitialized needs a trivial type");
		const int32 Index = ArrayNum;
		Grow(ArrayNum + Count);
		ArrayNum += Count;
		return Index;
	}
	int32 AddZeroed(int32 Count = 1)
	{
		const int32 Index = ArrayNum;
		Grow(ArrayNum + Count);
		std::memset(static_cast<void*>(Data + Index), 0, SIZE_T(Count) * sizeof(T));
		ArrayNum += Count;
		return Index;
	}
	int32 AddDefaulted(int32 Count = 1)
	{
		const int32 Index = ArrayNum;
		SetNum(ArrayNum + Count);
		return Index;
	}

	template <typename... ArgsType>
	int32 Emplace(ArgsType&&... Args)
	{
		const int32 Index = ArrayNum;
		if (ArrayNum == ArrayMax)
		{
			// The argument may live in this array: build the new element before the storage moves.
			T Temp(std::forward<ArgsType>(Args)...);
			Grow(ArrayNum + 1);
			new (Data + Index) T(MoveTemp(Temp));
		}
		else
		{
			// With a free slot nothing moves, so arguments that refer to elements of this array
			// stay valid while the new one is built.
			new (Data + Index) T(std::forward<ArgsType>(Args)...);
		}
		++ArrayNum;
		return Index;
	}
	template <typename... ArgsType>
	T& Emplace_GetRef(ArgsType&&... Args)
	{
		// The index first: Emplace may move the elements, so Data must be read after it.
		const int32 Index = Emplace(std::forward<ArgsType>(Args)...);
		return Data[Index];
	}
	int32 Add(const T& Item) { return Emplace(Item); }
	int32 Add(T&& Item) { return Emplace(MoveTemp(Item)); }
	T& Add_GetRef(const T& Item) { return Data[Emplace(Item)]; }
	T& Add_GetRef(T&& Item) { return Data[Emplace(MoveTemp(Item))]; }
	int32 Push(const T& Item) { return Add(Item); }
	int32 Push(T&& Item) { return Add(MoveTemp(Item)); }
	// Scans the whole array for a match, so its cost grows with the count. A duplicate is not
	// added; its existing index is returned.
	int32 AddUnique(const T& Item)
	{
		const int32 Found = Find(Item);
		return Found != INDEX_NONE ? Found : Add(Item);
	}
	// The array must hold at least one element. The value is moved out first, because RemoveAt
	// destroys its slot.
	T Pop(EAllowShrinking = EAllowShrinking::Yes)
	{
		T Result = MoveTemp(Data[ArrayNum - 1]);
		RemoveAt(ArrayNum - 1);
		return Result;
	}

	void Append(const T* Ptr, int32 Count)
	{
		// Also covers an empty source whose Ptr is null, so memcpy does not receive it.
		if (Count <= 0)
		{
			return;
		}
		Grow(ArrayNum + Count);
		if constexpr (std::is_trivially_copyable_v<T>)
		{
			std::memcpy(static_cast<void*>(Data + ArrayNum), Ptr, SIZE_T(Count) * sizeof(T));
		}
		else
		{
			for (int32 Index = 0; Index < Count; ++Index)
			{
				// The target is raw memory, so elements are constructed in place; assignment would
				// need a live object there.
				new (Data + ArrayNum + Index) T(Ptr[Index]);
			}
		}
		ArrayNum += Count;
	}
	void Append(const TArray& Other) { Append(Other.Data, Other.ArrayNum); }
	void Append(TArray&& Other)
	{
		Grow(ArrayNum + Other.ArrayNum);
		for (int32 Index = 0; Index < Other.ArrayNum; ++Index)
		{
			new (Data + ArrayNum + Index) T(MoveTemp(Other.Data[Index]));
		}
		ArrayNum += Other.ArrayNum;
		// The source still holds moved-from elements; this destroys them and frees its block.
		Other.Empty();
	}
	void Append(std::initializer_list<T> Init) { Append(Init.begin(), static_cast<int32>(Init.size())); }
	TArray& operator+=(const TArray& Other) { Append(Other); return *this; }

	// The copy is made before InsertOne grows or shifts anything, so Item may refer to an element
	// of this array.
	void Insert(const T& Item, int32 Index) { InsertOne(T(Item), Index); }
	void Insert(T&& Item, int32 Index) { InsertOne(MoveTemp(Item), Index); }
	// Moves the tail aside, cuts the array at Index, then appends Items and the tail. Inserting
	// [X, Y] at 1 into [A, B, C] sets aside [B, C] and ends as [A, X, Y, B, C].
	void Insert(const TArray& Items, int32 Index)
	{
		check(Index >= 0 && Index <= ArrayNum);
		TArray Tail;
		for (int32 I = Index; I < ArrayNum; ++I)
		{
			Tail.Add(MoveTemp(Data[I]));
		}
		SetNum(Index);
		Append(Items);
		Append(MoveTemp(Tail));
	}

	// Keeps the order by shifting later elements down. Removing 2 at index 1 from [A, B, C, D, E]
	// moves D and E to slots 1 and 2, then destroys slots 3 and 4.
	void RemoveAt(int32 Index, int32 Count = 1, EAllowShrinking = EAllowShrinking::Yes)
	{
		check(Index >= 0 && Count >= 0 && Index + Count <= ArrayNum);
		for (int32 I = Index; I + Count < ArrayNum; ++I)
		{
			Data[I] = MoveTemp(Data[I + Count]);
		}
		DestructRange(ArrayNum - Count, ArrayNum);
		ArrayNum -= Count;
	}
	void RemoveAt(int32 Index, int32 Count, bool) { RemoveAt(Index, Count); }
	// Fills the gap from the end, so it moves at most Count elements but changes the order:
	// removing index 1 from [A, B, C, D] gives [A, D, C].
	void RemoveAtSwap(int32 Index, int32 Count = 1)
	{
		for (int32 I = 0; I < Count; ++I)
		{
			if (Index + I != ArrayNum - 1 - I)
			{
				Data[Index + I] = MoveTemp(Data[ArrayNum - 1 - I]);
			}
		}
		DestructRange(ArrayNum - Count, ArrayNum);
		ArrayNum -= Count;
	}
	// Compacts in one pass and keeps the order of the survivors. Dropping the 2s from [1, 2, 3, 2]
	// moves 3 to slot 1, leaves Write at 2, destroys the last two slots and returns 2.
	template <typename Predicate>
	int32 RemoveAll(Predicate Pred)
	{
		int32 Write = 0;
		for (int32 Read = 0; Read < ArrayNum; ++Read)
		{
			if (!Pred(Data[Read]))
			{
				if (Write != Read)
				{
					Data[Write] = MoveTemp(Data[Read]);
				}
				++Write;
			}
		}
		const int32 Removed = ArrayNum - Write;
		DestructRange(Write, ArrayNum);
		ArrayNum = Write;
		return Removed;
	}
	int32 Remove(const T& Item)
	{
		// Item may refer to an element of this array, which RemoveAll can overwrite while it is
		// still comparing.
		const T Copy = Item;
		return RemoveAll([&Copy](const T& E) { return E == Copy; });
	}
	int32 RemoveSingle(const T& Item)
	{
		const int32 Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAt(Index);
		return 1;
	}
	int32 RemoveSwap(const T& Item) { return Remove(Item); }

	int32 Find(const T& Item) const
	{
		for (int32 Index = 0; Index < ArrayNum; ++Index)
		{
			if (Data[Index] == Item)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	bool Find(const T& Item, int32& OutIndex) const
	{
		OutIndex = Find(Item);
		return OutIndex != INDEX_NONE;
	}
	int32 FindLast(const T& Item) const
	{
		for (int32 Index = ArrayNum - 1; Index >= 0; --Index)
		{
			if (Data[Index] == Item)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	template <typename Predicate>
	int32 IndexOfByPredicate(Predicate Pred) const
	{
		for (int32 Index = 0; Index < ArrayNum; ++Index)
		{
			if (Pred(Data[Index]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	// The pointer refers to the array's own storage, so it holds only until the elements are moved
	// or removed. Null means no match.
	template <typename Predicate>
	T* FindByPredicate(Predicate Pred)
	{
		const int32 Index = IndexOfByPredicate(Pred);
		return Index == INDEX_NONE ? nullptr : Data + Index;
	}
	template <typename Predicate>
	const T* FindByPredicate(Predicate Pred) const
	{
		const int32 Index = IndexOfByPredicate(Pred);
		return Index == INDEX_NONE ? nullptr : Data + Index;
	}
	template <typename Predicate>
	bool ContainsByPredicate(Predicate Pred) const { return IndexOfByPredicate(Pred) != INDEX_NONE; }
	template <typename Predicate>
	TArray FilterByPredicate(Predicate Pred) const
	{
		TArray Result;
		for (const T& Item : *this)
		{
			if (Pred(Item))
			{
				Result.Add(Item);
			}
		}
		return Result;
	}
	bool Contains(const T& Item) const { return Find(Item) != INDEX_NONE; }

	// Elements that compare equal keep their relative order, here and in the overload with a
	// predicate.
	void Sort() { std::stable_sort(begin(), end()); }
	template <typename Predicate>
	void Sort(Predicate Pred) { std::stable_sort(begin(), end(), Pred); }
	void StableSort() { Sort(); }
	template <typename Predicate>
	void StableSort(Predicate Pred) { Sort(Pred); }

	// The constraint takes the operator out of overload resolution for element types that have no
	// == of their own.
	bool operator==(const TArray& Other) const
		requires requires(const T& A) { A == A; }
	{
		if (ArrayNum != Other.ArrayNum)
		{
			return false;
		}
		for (int32 Index = 0; Index < ArrayNum; ++Index)
		{
			if (!(Data[Index] == Other.Data[Index]))
			{
				return false;
			}
		}
		return true;
	}
	bool operator!=(const TArray& Other) const
		requires requires(const T& A) { A == A; }
	{
		return !(*this == Other);
	}

	T* begin() { return Data; }
	T* end() { return Data + ArrayNum; }
	const T* begin() const { return Data; }
	const T* end() const { return Data + ArrayNum; }

private:
	void InsertOne(T&& Item, int32 Index)
	{
		check(Index >= 0 && Index <= ArrayNum);
		Grow(ArrayNum + 1);
		if (Index == ArrayNum)
		{
			new (Data + ArrayNum) T(MoveTemp(Item));
		}
		else
		{
			// The slot past the end is raw, so the last element is move-constructed there; the
			// rest shift by assignment. Inserting X at 1 into [A, B, C] puts C in slot 3, B in
			// slot 2, then X in slot 1.
			new (Data + ArrayNum) T(MoveTemp(Data[ArrayNum - 1]));
			for (int32 I = ArrayNum - 1; I > Index; --I)
			{
				Data[I] = MoveTemp(Data[I - 1]);
			}
			Data[Index] = MoveTemp(Item);
		}
		++ArrayNum;
	}

	// Grows by half plus 4, so capacities run 0, 4, 10, 19 when adding one by one. A larger
	// request wins: needing 100 at capacity 10 gives exactly 100.
	void Grow(int32 Needed)
	{
		if (Needed > ArrayMax)
		{
			int32 NewMax = ArrayMax + ArrayMax / 2 + 4;
			Reallocate(NewMax > Needed ? NewMax : Needed);
		}
	}

	// NewMax must be at least ArrayNum, since every live element is carried over. With 0 the block
	// is freed and Data becomes null.
	void Reallocate(int32 NewMax)
	{
		T* NewData = nullptr;
		if (NewMax > 0)
		{
			// Blocks are aligned to 16 bytes or more; FreeStorage must pass the same alignment to
			// the matching delete.
			NewData = static_cast<T*>(::operator new(SIZE_T(NewMax) * sizeof(T), std::align_val_t(alignof(T) > 16 ? alignof(T) : 16)));
			if constexpr (std::is_trivially_copyable_v<T>)
			{
				if (ArrayNum)
				{
					std::memcpy(static_cast<void*>(NewData), Data, SIZE_T(ArrayNum) * sizeof(T));
				}
			}
			else
			{
				for (int32 Index = 0; Index < ArrayNum; ++Index)
				{
					new (NewData + Index) T(MoveTemp(Data[Index]));
					// Each moved-from element is destroyed here, because FreeStorage releases the
					// block without running destructors.
					Data[Index].~T();
				}
			}
		}
		FreeStorage();
		Data = NewData;
		ArrayMax = NewMax;
	}

	void DestructRange(int32 From, int32 To)
	{
		if constexpr (!std::is_trivially_destructible_v<T>)
		{
			for (int32 Index = From; Index < To; ++Index)
			{
				Data[Index].~T();
			}
		}
	}

	void FreeStorage()
	{
		if (Data)
		{
			::operator delete(Data, std::align_val_t(alignof(T) > 16 ? alignof(T) : 16));
		}
	}

	void Release()
	{
		DestructRange(0, ArrayNum);
		FreeStorage();
		Data = nullptr;
		ArrayNum = ArrayMax = 0;
	}

	// Slots from 0 up to ArrayNum hold the elements, those up to ArrayMax are spare, and Data is
	// null while ArrayMax is 0.
	T* Data = nullptr;
	int32 ArrayNum = 0;
	int32 ArrayMax = 0;
};

// Folds the element hashes in index order, starting from 0, which is also the hash of an empty
// array.
template <typename T>
inline uint32 GetTypeHash(const TArray<T>& Array)
{
	uint32 Hash = 0;
	for (const T& Item : Array)
	{
		Hash = HashCombine(Hash, GetTypeHash(Item));
	}
	return Hash;
}

// Both names are plain TArray: N has no effect on storage, and a TArrayView made from an array
// copies its elements.
template <typename T, int32 N> using TInlineArray = TArray<T>;
template <typename T> using TArrayView = TArray<T>;
